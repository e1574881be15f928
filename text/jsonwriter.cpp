#include "jsonwriter.h"

#include <cstdio>

#include "encoding.h"

namespace {

// Whether a byte stands for itself in a JSON string: printable ASCII but the
// quote and the backslash. Most of what d88info writes is such bytes.
bool Plain(unsigned byte) {
  return byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\';
}

void AppendJsonString(std::string& out, const std::string& utf8) {
  out += '"';
  for (size_t at = 0; at < utf8.size(); ++at) {
    // A run of plain bytes goes out at once.
    size_t plain = at;
    while (plain < utf8.size() && Plain(static_cast<unsigned char>(utf8[plain]))) ++plain;
    if (plain > at) {
      out.append(utf8, at, plain - at);
      at = plain;
      if (at == utf8.size()) break;
    }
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
  out += '"';
}

}  // namespace

std::string JsonString(const std::string& utf8) {
  std::string out;
  AppendJsonString(out, utf8);
  return out;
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
  // Keys are the program's own names, plain ASCII: nothing in them to escape.
  out += '"';
  out += key;
  out += "\":";
  afterkey = true;
}

void JsonWriter::String(const std::string& utf8) {
  Value();
  AppendJsonString(out, utf8);
}

void JsonWriter::Raw(const std::string& json) {
  Value();
  out += json;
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
