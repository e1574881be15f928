// d88info's encoding and JSON writer on their own: every Shift_JIS pair against
// the C library's conversion, the UTF-8 it lets through, and every escape.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>

#include "columns.h"
#include "d88format.h"
#include "encoding.h"
#include "jsonwriter.h"
#include "notetext.h"
#include "words.h"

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

namespace {

// The names a text's {fields} use, each once, forms ({n=/s}, {byte:x}) aside;
// "(unbalanced)" where a brace does not close.
std::set<std::string> FieldsUsed(const char* text) {
  std::set<std::string> names;
  const std::string s = text;
  for (size_t at = 0; (at = s.find('{', at)) != std::string::npos;) {
    const size_t close = s.find('}', at);
    if (close == std::string::npos || s.find('{', at + 1) < close) return {"(unbalanced)"};
    const std::string token = s.substr(at + 1, close - at - 1);
    names.insert(token.substr(0, token.find_first_of(":=?")));
    at = close;
  }
  return names;
}

std::set<std::string> Words(const std::string& spaced) {
  std::set<std::string> words;
  for (size_t at = 0; at < spaced.size();) {
    const size_t end = std::min(spaced.find(' ', at), spaced.size());
    if (end > at) words.insert(spaced.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

}  // namespace

// Every row of the catalogue says the same in both languages: its English and its
// Japanese fill in the same fields, each one the row has; the English carries no
// break marks; only the plan's notes borrow the plan's sentence.
TEST(CatalogueTest, EachRowTheSameFieldsInBothLanguages) {
  for (size_t i = 0; i < static_cast<size_t>(Say::count); ++i) {
    const SayRow& row = RowOf(static_cast<Say>(i));
    SCOPED_TRACE(row.code);
    std::set<std::string> allowed = Words(row.fields);
    allowed.insert("n");  // a count is every sentence's to give
    EXPECT_EQ(FieldsUsed(row.en), FieldsUsed(row.ja));
    for (const std::string& name : FieldsUsed(row.en)) EXPECT_EQ(allowed.count(name), 1u) << name;
    EXPECT_EQ(std::string(row.en).find('|'), std::string::npos);
  }
  const std::set<NoteCode> borrowed = {NoteCode::samefile, NoteCode::setorder,
                                       NoteCode::disk2first, NoteCode::samedisk,
                                       NoteCode::differingdisk};
  for (size_t i = 0; i < static_cast<size_t>(NoteCode::count); ++i) {
    const NoteShape& shape = ShapeOf(static_cast<NoteCode>(i));
    SCOPED_TRACE(shape.word);
    EXPECT_EQ(static_cast<size_t>(shape.code), i);
    if (borrowed.count(shape.code) != 0) {
      EXPECT_EQ(shape.en, nullptr);
      EXPECT_EQ(shape.ja, nullptr);
      continue;
    }
    ASSERT_NE(shape.en, nullptr);
    ASSERT_NE(shape.ja, nullptr);
    std::set<std::string> allowed = {"header_size", "disk_limit", "density"};
    for (const char* number : shape.numbers)
      if (number != nullptr) allowed.insert(number);
    if (shape.extraname != nullptr) allowed.insert(shape.extraname);
    EXPECT_EQ(FieldsUsed(shape.en), FieldsUsed(shape.ja));
    for (const std::string& name : FieldsUsed(shape.en)) EXPECT_EQ(allowed.count(name), 1u) << name;
    EXPECT_EQ(std::string(shape.en).find('|'), std::string::npos);
  }
  for (size_t i = 0; i < static_cast<size_t>(Line::count); ++i) {
    const LineRow& row = RowOf(static_cast<Line>(i));
    SCOPED_TRACE(row.en);
    EXPECT_EQ(static_cast<size_t>(row.line), i);
    // A fixed line is said in Japanese alone; its English is what it means.
    if (!row.fixed) {
      EXPECT_EQ(FieldsUsed(row.en), FieldsUsed(row.ja));
    }
  }
  for (size_t i = 0; i < static_cast<size_t>(Label::count); ++i) {
    const LabelRow& row = RowOf(static_cast<Label>(i));
    SCOPED_TRACE(row.en);
    EXPECT_EQ(FieldsUsed(row.en), FieldsUsed(row.ja));
  }
}

// A note reads the same in the JSON and in the text view, in each language; its
// numbers go where its row names them, in English and in Japanese alike.
TEST(CatalogueTest, NotesFilledByName) {
  Note note = MakeNote(NoteCode::trackspastsize, 1, 40, 4352);
  EXPECT_EQ(NoteText(note, Language::en),
            "1 track lies past the disk size, not read (the first: track 40 at offset 4352)");
  note.numbers[0] = 3;
  EXPECT_EQ(NoteText(note, Language::en),
            "3 tracks lie past the disk size, not read (the first: track 40 at offset 4352)");
  EXPECT_EQ(NoteText(note, Language::ja),
            "3 個のトラックがディスクサイズの外にあり、読みません（最初はオフセット 4352 "
            "のトラック 40）");
  Note density = MakeNote(NoteCode::density, 2, 0x40);
  density.id = SectorId(1, 0, 3, 1);
  EXPECT_EQ(NoteText(density, Language::en),
            "a density other than double in 2 sectors (the first: 1/0/3/1, single density)");
  density.numbers[1] = 0x41;
  EXPECT_EQ(NoteText(density, Language::ja),
            "2 個のセクタが倍密度ではありません（最初は 1/0/3/1、記録密度 0x41）");
  Note others = MakeNote(NoteCode::idotherids, 1);
  others.ids = {SectorId(0, 0, 16, 2)};
  EXPECT_EQ(NoteText(others, Language::en),
            "track 0 holds R 16 only as 0/0/16/2, and more, not as 0/0/16/1");
  EXPECT_EQ(NoteText(MakeNote(NoteCode::idvalue, 0xE5, 5), Language::en),
            "the value is the OR of the sector's 256 bytes; the first byte other than 0 and "
            "1 is 0xE5, at offset 5");
}

// Every character code page 932 has comes back from UTF-8 as bytes that decode to
// it, the first pair of two where Windows writes the first; a character it lacks
// is kept as the \xNN of its bytes.
TEST(EncodingTest, ShiftJisFromUtf8) {
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead)
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::string text = DecodeShiftJis(pair);
      if (text.find("\\x") != std::string::npos) continue;
      EXPECT_EQ(DecodeShiftJis(EncodeShiftJis(text)), text) << std::hex << lead << trail;
    }
  EXPECT_EQ(EncodeShiftJis("Disk 1を認識しました."),
            "Disk 1\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.");
  EXPECT_EQ(EncodeShiftJis("ムー"), "\x83\x80\x81\x5B");
  EXPECT_EQ(EncodeShiftJis("a\xF0\x9F\x98\x80"), "a\\xF0\\x9F\\x98\\x80");
}

// A window's lines broken to fit its columns: at spaces, between Japanese
// characters but never before a closing mark, a word too long for a line where
// the line is full; the rest of a line indented two beyond it; a line that fits
// left as it is.
TEST(ColumnsTest, LinesBrokenToFit) {
  struct Case {
    const char* text;
    size_t columns;
    const char* wrapped;
  };
  const Case cases[] = {
      {"fits as it is  \n", 20, "fits as it is  \n"},
      {"  note: the disk runs 308848 bytes past the end", 20,
       "  note: the disk\n    runs 308848\n    bytes past the\n    end"},
      {"  注意: ディスクが終わりを越えています。", 20,
       "  注意: ディスクが終\n    わりを越えていま\n    す。"},
      {"ディスク、ファイル", 10, "ディスク、\n  ファイル"},
      {"ディスク、ファイル", 9, "ディス\n  ク、フ\n  ァイル"},
      {"abcdefghijklmnopqrstuvwxyz", 10, "abcdefghij\n  klmnopqr\n  stuvwxyz"},
      {"a b\nc d e f g h i\n", 7, "a b\nc d e f\n  g h i\n"},
      // Too narrow for an indent: none.
      {"c d e f g h i", 5, "c d e\nf g h\ni"},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapLines(c.text, c.columns), c.wrapped) << c.text;
  EXPECT_EQ(ColumnsOf("ディスク 2"), 10u);
}
