#include "encoding.h"

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

#include "cp932table.inc"

void AppendEscape(std::string& out, unsigned byte) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  out += text;
}

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The row of the pair table for a lead byte, or -1 when it leads no pair.
int LeadRow(unsigned byte) {
  if (byte >= 0x81 && byte <= 0x9F) return static_cast<int>(byte - 0x81);
  if (byte >= 0xE0 && byte <= 0xFC) return static_cast<int>(byte - 0xE0 + 0x1F);
  return -1;
}

// The length of the valid UTF-8 sequence at `at`, or 0.
size_t SequenceLength(const std::string& bytes, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned first = byte(at);
  size_t length;
  uint32_t code, least;
  if (first < 0x80) return 1;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2, code = first & 0x1F, least = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3, code = first & 0x0F, least = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4, code = first & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Overlong forms, surrogates and what lies past U+10FFFF are not characters.
  if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

// Whether the escape \xNN starts at `at`: a backslash, x and two hex digits.
bool ReadsAsEscape(const std::string& bytes, size_t at) {
  const auto hex = [&](size_t i) {
    if (i >= bytes.size()) return false;
    const char digit = bytes[i];
    return (digit >= '0' && digit <= '9') || (digit >= 'A' && digit <= 'F') ||
           (digit >= 'a' && digit <= 'f');
  };
  return bytes[at] == '\\' && at + 1 < bytes.size() &&
         (bytes[at + 1] == 'x' || bytes[at + 1] == 'X') && hex(at + 2) && hex(at + 3);
}

// Appends the ASCII byte at `at` of `bytes`, a backslash that would read as an
// escape escaped itself.
void AppendAscii(std::string& out, const std::string& bytes, size_t at) {
  if (ReadsAsEscape(bytes, at))
    AppendEscape(out, '\\');
  else
    out += bytes[at];
}

}  // namespace

// Characters that must not reach a line as they are: they end it, move it, or
// turn the text that follows around.
bool BreaksLine(uint32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 ||
         code == 0x2029 || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

uint32_t CodePointAt(const std::string& utf8, size_t at, size_t& length) {
  length = SequenceLength(utf8, at);
  uint32_t code = static_cast<unsigned char>(utf8[at]);
  if (length <= 1) {
    length = 1;
    return code;
  }
  code &= 0x7Fu >> length;
  for (size_t k = 1; k < length; ++k)
    code = (code << 6) | (static_cast<unsigned char>(utf8[at + k]) & 0x3Fu);
  return code;
}

std::string DecodeShiftJis(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      AppendAscii(out, bytes, i);
      continue;
    }
    const int row = LeadRow(byte);
    if (row >= 0 && i + 1 < bytes.size()) {
      const unsigned trail = static_cast<unsigned char>(bytes[i + 1]);
      const uint16_t code =
          trail >= 0x40 && trail <= 0xFC ? kCp932Pairs[row][trail - 0x40] : 0;
      if (code != 0) {
        AppendUtf8(out, code);
        ++i;
        continue;
      }
    }
    // A lead byte whose pair does not decode says nothing of the byte after it,
    // which is read again on its own.
    const uint16_t single = kCp932Single[byte - 0x80];
    if (single != 0)
      AppendUtf8(out, single);
    else
      AppendEscape(out, byte);
  }
  return out;
}

namespace {

// The byte pair (or byte) of code page 932 for `code`, or 0. Kana, the most of
// any Japanese message, by their runs; anything else looked up in the decoding
// table, where two pairs stand for one character the first in its order, as
// Windows writes it. A run says few characters, each looked up once.
uint16_t Cp932Of(uint32_t code) {
  if (code >= 0x3041 && code <= 0x3093)
    return static_cast<uint16_t>(0x829F + code - 0x3041);
  if (code >= 0x30A1 && code <= 0x30F6) {
    // The katakana run skips the trail byte 0x7F.
    const uint32_t pair = 0x8340 + code - 0x30A1;
    return static_cast<uint16_t>(pair >= 0x837F ? pair + 1 : pair);
  }
  static std::vector<std::pair<uint32_t, uint16_t>> known;
  for (const auto& [character, bytes] : known)
    if (character == code) return bytes;
  uint16_t found = 0;
  for (unsigned byte = 0x80; found == 0 && byte <= 0xFF; ++byte)
    if (kCp932Single[byte - 0x80] == code) found = static_cast<uint16_t>(byte);
  for (unsigned lead = 0x81; found == 0 && lead <= 0xFC; ++lead) {
    const int row = LeadRow(lead);
    if (row < 0) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail)
      if (kCp932Pairs[row][trail - 0x40] == code) {
        found = static_cast<uint16_t>(lead << 8 | trail);
        break;
      }
  }
  known.emplace_back(code, found);
  return found;
}

}  // namespace

std::string EncodeShiftJis(const std::string& utf8) {
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    size_t length = 0;
    const uint32_t code = CodePointAt(utf8, at, length);
    const uint16_t bytes = code < 0x80 ? static_cast<uint16_t>(code) : Cp932Of(code);
    if (code >= 0x80 && bytes == 0) {
      for (size_t k = 0; k < length; ++k)
        AppendEscape(out, static_cast<unsigned char>(utf8[at + k]));
    } else {
      if (bytes > 0xFF) out += static_cast<char>(bytes >> 8);
      out += static_cast<char>(bytes & 0xFF);
    }
    at += length;
  }
  return out;
}

std::string ValidUtf8(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = SequenceLength(bytes, i);
    if (length == 0)
      AppendEscape(out, static_cast<unsigned char>(bytes[i]));
    else if (length == 1)
      AppendAscii(out, bytes, i);
    else
      out.append(bytes, i, length);
    i += length == 0 ? 1 : length;
  }
  return out;
}

std::string Shown(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    size_t length;  // 1 for a byte not from the two above: shown as a byte
    const uint32_t code = CodePointAt(utf8, i, length);
    if (BreaksLine(code) || (length == 1 && code >= 0x80))
      for (size_t k = 0; k < length; ++k)
        AppendEscape(out, static_cast<unsigned char>(utf8[i + k]));
    else
      out.append(utf8, i, length);
    i += length;
  }
  return out;
}

bool IsValidUtf8(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = SequenceLength(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string ReplacedUtf8(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = SequenceLength(bytes, i);
    if (length == 0)
      AppendUtf8(out, 0xFFFD);
    else
      out.append(bytes, i, length);
    i += length == 0 ? 1 : length;
  }
  return out;
}

std::string HexBytes(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : bytes) {
    const unsigned byte = static_cast<unsigned char>(ch);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}
