// d88info's encoding and JSON writer on their own: every Shift_JIS pair against
// the C library's conversion, the UTF-8 it lets through, and every escape.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include "encoding.h"
#include "jsonwriter.h"
#include "notetext.h"

namespace {

// What the C library makes of `bytes` as code page 932, or "" when it does not
// decode them whole.
std::string Iconv(const std::string& bytes) {
  static iconv_t convert = iconv_open("UTF-8", "CP932");
  if (convert == reinterpret_cast<iconv_t>(-1)) return "(no CP932)";
  std::string in = bytes;
  char out[16] = {};
  char* from = &in[0];
  char* to = out;
  size_t left = in.size(), room = sizeof out;
  iconv(convert, nullptr, nullptr, nullptr, nullptr);
  if (iconv(convert, &from, &left, &to, &room) == static_cast<size_t>(-1) || left != 0)
    return "";
  return std::string(out, sizeof out - room);
}

TEST(EncodingTest, ShiftJisAsTheCLibraryDecodesIt) {
  int pairs = 0;
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    const std::string single(1, static_cast<char>(lead));
    const std::string expected = Iconv(single);
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", lead);
    // A lead byte alone, as at the end of a name, is escaped.
    ASSERT_EQ(DecodeShiftJis(single), expected.empty() ? escaped : expected) << lead;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::string whole = Iconv(pair);
      if (whole.empty()) continue;
      ++pairs;
      ASSERT_EQ(DecodeShiftJis(pair), whole) << std::hex << lead << " " << trail;
    }
  }
  EXPECT_GT(pairs, 7000);
  // ASCII is ASCII; a pair that does not decode leaves its second byte to be
  // read on its own.
  EXPECT_EQ(DecodeShiftJis("DISK 1\\"), "DISK 1\\");
  EXPECT_EQ(DecodeShiftJis("\x81\x20"
                           "A"),
            "\\x81 A");
  EXPECT_EQ(DecodeShiftJis("\x85\x40"), "\\x85@");
}

TEST(EncodingTest, OnlyValidUtf8PassesAndControlsAreShownEscaped) {
  struct Case {
    std::string bytes, valid;
  };
  for (const Case& c : std::vector<Case>{
           {"plain", "plain"},
           {"\u00E9\u30C7\U0001F3B5", "\u00E9\u30C7\U0001F3B5"},
           {"a\xFF"
            "b",
            "a\\xFFb"},
           {"\xC3", "\\xC3"},                             // cut short
           {"\xC0\xAF", "\\xC0\\xAF"},                    // overlong
           {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
           {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
           {"\xE3\x81"
            "A",
            "\\xE3\\x81A"},
       })
    EXPECT_EQ(ValidUtf8(c.bytes), c.valid) << c.bytes;
  EXPECT_EQ(Shown("a\nb\tc\x7F"
                  "d\u00E9"),
            "a\\x0Ab\\x09c\\x7Fd\u00E9");
}

// In a text view \xNN is always a byte of what was given: characters that would
// break, move or turn a line are their UTF-8 bytes, and a backslash that would
// read as such an escape is \x5C; any other backslash, as in a Windows path, stays.
TEST(EncodingTest, EveryEscapeIsAByte) {
  // C1 controls, first and last, then the character after them.
  EXPECT_EQ(Shown("\u0080\u0085\u009B\u009F\u00A0"),
            "\\xC2\\x80\\xC2\\x85\\xC2\\x9B\\xC2\\x9F\u00A0");
  EXPECT_EQ(Shown("\u2028\u2029\u202A\u202E\u2066\u2069\u206A"),
            "\\xE2\\x80\\xA8\\xE2\\x80\\xA9\\xE2\\x80\\xAA"
            "\\xE2\\x80\\xAE\\xE2\\x81\\xA6\\xE2\\x81\\xA9\u206A");
  EXPECT_EQ(ValidUtf8("C:\\disks\\x41.d88"), "C:\\disks\\x5Cx41.d88");
  EXPECT_EQ(ValidUtf8("\\xF\\\\xab\\"), "\\xF\\\\x5Cxab\\");
  EXPECT_EQ(DecodeShiftJis("A\\xFF\x81"), "A\\x5CxFF\\x81");
  // For JSON: the bytes of a path that is not UTF-8, and text that stands for it.
  EXPECT_TRUE(IsValidUtf8("\u00E9\\xFF"));
  EXPECT_FALSE(IsValidUtf8("a\xFF"));
  EXPECT_EQ(ReplacedUtf8("a\xFF\xC3"), "a\uFFFD\uFFFD");
  EXPECT_EQ(HexBytes(std::string("a\xFF\x00", 3)), "61FF00");
}

TEST(JsonWriterTest, EveryEscape) {
  struct Case {
    std::string text, json;
  };
  for (const Case& c : std::vector<Case>{
           {"", "\"\""},
           {"\"", "\"\\\"\""},
           {"\\", "\"\\\\\""},
           {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
           {std::string("\x00\x01\x1F\x7F", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
           {"/ \u00E9 \U0001F3B5", "\"/ \u00E9 \U0001F3B5\""},
           // C1 controls, first and last, and the character after them.
           {"\u0080\u009F\u00A0", "\"\\u0080\\u009f\u00A0\""},
       }) {
    EXPECT_EQ(JsonString(c.text), c.json);
    EXPECT_EQ(nlohmann::json::parse(c.json).get<std::string>(), c.text);
  }
}

TEST(JsonWriterTest, CommasAndNesting) {
  std::string out;
  JsonWriter json(out);
  json.BeginObject();
  json.Key("a");
  json.BeginArray();
  json.Number(-1);
  json.Bool(true);
  json.Null();
  json.BeginObject();
  json.EndObject();
  json.BeginArray();
  json.EndArray();
  json.String("x");
  json.Raw("[\"0/0/1/1\"]");
  json.EndArray();
  json.Key("b");
  json.Number(4294967296);
  json.EndObject();
  EXPECT_EQ(out, "{\"a\":[-1,true,null,{},[],\"x\",[\"0/0/1/1\"]],\"b\":4294967296}");
}

// Every byte value as its digits, and a part past a byte written whole.
TEST(IdTextTest, BytesAndWholeValues) {
  struct Case {
    int32_t c, h, r, n;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {0, 0, 1, 1, "0/0/1/1"},
           {9, 10, 99, 100, "9/10/99/100"},
           {255, 256, -1, 1000, "255/256/-1/1000"},
           {INT32_MIN, INT32_MAX, 0, 0, "-2147483648/2147483647/0/0"},
       })
    EXPECT_EQ(IdText(c.c, c.h, c.r, c.n), c.text);
  for (int32_t value = 0; value < 256; ++value)
    EXPECT_EQ(IdText(0, 0, value, 0), "0/0/" + std::to_string(value) + "/0");
}

}  // namespace
