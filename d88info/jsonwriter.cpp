#include "jsonwriter.h"

#include <cstdio>

#include "encoding.h"

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (size_t at = 0; at < utf8.size(); ++at) {
    const char ch = utf8[at];
    const unsigned byte = static_cast<unsigned char>(ch);
    // A character past ASCII that would break or turn a line (C1 controls, the
    // separators, the bidi controls) goes out escaped too.
    size_t length;
    const uint32_t code = CodePointAt(utf8, at, length);
    if (length > 1) {
      if (BreaksLine(code)) {
        char escape[12];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(code));
        out += escape;
      } else {
        out.append(utf8, at, length);
      }
      at += length - 1;
      continue;
    }
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // The other control characters have no short escape; DEL is escaped
        // too, so that no control character reaches a terminal.
        if (byte < 0x20 || byte == 0x7F) {
          char escape[7];
          std::snprintf(escape, sizeof escape, "\\u%04x", byte);
          out += escape;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

void JsonWriter::Value() {
  if (afterkey) {
    afterkey = false;
    return;
  }
  if (!filled.empty()) {
    if (filled.back()) out += ',';
    filled.back() = true;
  }
}

void JsonWriter::Open(char bracket) {
  Value();
  out += bracket;
  filled.push_back(false);
}

void JsonWriter::Close(char bracket) {
  out += bracket;
  filled.pop_back();
}

void JsonWriter::Key(const char* key) {
  Value();
  out += JsonString(key);
  out += ':';
  afterkey = true;
}

void JsonWriter::String(const std::string& utf8) {
  Value();
  out += JsonString(utf8);
}

void JsonWriter::Number(int64_t value) {
  Value();
  out += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  Value();
  out += value ? "true" : "false";
}

void JsonWriter::Null() {
  Value();
  out += "null";
}
