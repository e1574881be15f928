#include "columns.h"

#include "encoding.h"

namespace {

// Marks a Japanese line neither starts with nor ends with (kinsoku).
bool Closing(uint32_t code) {
  switch (code) {
    case 0x3001:  // 、
    case 0x3002:  // 。
    case 0xFF0C:  // ，
    case 0xFF0E:  // ．
    case 0xFF09:  // ）
    case 0x300D:  // 」
    case 0x300F:  // 』
    case 0x3011:  // 】
    case 0x3015:  // 〕
    case 0xFF1A:  // ：
    case 0x30FC:  // ー
    case ')':
    case ',':
    case '.':
    case ':':
      return true;
    default:
      return false;
  }
}

bool Opening(uint32_t code) {
  return code == 0xFF08 || code == 0x300C || code == 0x300E || code == 0x3010 ||
         code == 0x3014 || code == '(';
}

// One line broken to fit, appended to `out` without its line end.
void WrapLine(const std::string& line, size_t columns, std::string& out) {
  size_t indent = 0;
  while (indent < line.size() && line[indent] == ' ') ++indent;
  const std::string hanging(indent + 2 < columns / 2 ? indent + 2 : 0, ' ');
  std::string current = line.substr(0, indent);  // the line being filled
  size_t width = indent;
  size_t breakat = std::string::npos;  // where in `current` it may break
  size_t start = indent;               // where its words start
  uint32_t previous = ' ';
  for (size_t at = indent, length = 0; at < line.size(); at += length) {
    const uint32_t code = CodePointAt(line, at, length);
    const bool wide = ColumnsOf(code) == 2 || ColumnsOf(previous) == 2;
    if (current.size() > start && !Closing(code) && !Opening(previous) &&
        (previous == ' ' || (wide && code != ' ')))
      breakat = current.size();
    if (width + ColumnsOf(code) > columns && code != ' ') {
      // What follows the last place it may break goes on the next line, where it
      // fits; else the line breaks here.
      std::string rest;
      if (breakat != std::string::npos &&
          hanging.size() + ColumnsOf(current.substr(breakat)) + ColumnsOf(code) <= columns) {
        rest = current.substr(breakat);
        current.erase(breakat);
      }
      while (!current.empty() && current.back() == ' ') current.pop_back();
      out += current + "\n";
      current = hanging + rest;
      start = hanging.size();
      width = ColumnsOf(current);
      breakat = std::string::npos;
    }
    current.append(line, at, length);
    width += ColumnsOf(code);
    previous = code;
  }
  out += current;
}

}  // namespace

size_t ColumnsOf(uint32_t code) {
  const bool wide =
      (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
      (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
      (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
      (code >= 0xFFE0 && code <= 0xFFE6) || code >= 0x20000;
  return wide ? 2 : 1;
}

size_t ColumnsOf(const std::string& utf8) {
  size_t width = 0;
  for (size_t at = 0, length = 0; at < utf8.size(); at += length)
    width += ColumnsOf(CodePointAt(utf8, at, length));
  return width;
}

std::string WrapLines(const std::string& utf8, size_t columns) {
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    size_t end = utf8.find('\n', at);
    const bool ended = end != std::string::npos;
    if (!ended) end = utf8.size();
    WrapLine(utf8.substr(at, end - at), columns, out);
    if (ended) out += "\n";
    at = end + 1;
  }
  return out;
}
