#include "jsonwriter.h"

#include <cstdio>

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (char ch : utf8) {
    const unsigned byte = static_cast<unsigned char>(ch);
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
