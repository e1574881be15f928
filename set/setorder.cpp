#include "setorder.h"

#include <algorithm>
#include <cstddef>

#include "encoding.h"

namespace {

// Upper-case letters and what their lower case lies above them: the Latin, Greek
// and Cyrillic alphabets and the full-width Latin letters of Japanese text. A
// name compares as its lower case, as the page's does.
struct CaseRange {
  uint32_t first, last, down;
};
constexpr CaseRange kCaseRanges[] = {
    {0x41, 0x5A, 0x20},   {0xC0, 0xD6, 0x20},     {0xD8, 0xDE, 0x20},
    {0x391, 0x3A1, 0x20}, {0x3A3, 0x3AB, 0x20},   {0x400, 0x40F, 0x50},
    {0x410, 0x42F, 0x20}, {0xFF21, 0xFF3A, 0x20},
};

uint32_t Lower(uint32_t c) {
  for (const CaseRange& range : kCaseRanges)
    if (c >= range.first && c <= range.last) return c + range.down;
  return c;
}

// The characters of a UTF-8 name. A byte that is not part of a valid sequence
// (a name on Linux is any bytes) stands for itself, apart from every character:
// U+DC80 to U+DCFF, which no valid text holds.
std::u32string Characters(const std::string& text) {
  std::u32string characters;
  for (size_t at = 0, length = 0; at < text.size(); at += length) {
    const uint32_t code = CodePointAt(text, at, length);
    characters.push_back(length == 1 && code >= 0x80 ? 0xDC00 + code : code);
  }
  return characters;
}

bool IsDigit(uint32_t c) {
  return c >= '0' && c <= '9';
}

// The piece of `text` from `at`: a run of digits, or a run of anything else.
std::u32string Piece(const std::u32string& text, size_t& at) {
  const size_t start = at;
  const bool digits = IsDigit(text[at]);
  while (at < text.size() && IsDigit(text[at]) == digits) ++at;
  return text.substr(start, at - start);
}

// Below 0 when `a` comes first, above when `b` does, 0 when they tie.
int Natural(const std::string& a, const std::string& b) {
  const std::u32string left = Characters(a), right = Characters(b);
  size_t i = 0, j = 0;
  while (i < left.size() && j < right.size()) {
    std::u32string x = Piece(left, i), y = Piece(right, j);
    if (IsDigit(x[0]) && IsDigit(y[0])) {
      // By value: fewer digits is smaller once leading zeros are gone.
      x.erase(0, std::min(x.find_first_not_of(U'0'), x.size() - 1));
      y.erase(0, std::min(y.find_first_not_of(U'0'), y.size() - 1));
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    } else {
      std::transform(x.begin(), x.end(), x.begin(), Lower);
      std::transform(y.begin(), y.end(), y.begin(), Lower);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  // A name that is all of the other and more comes after it.
  if (i < left.size()) return 1;
  if (j < right.size()) return -1;
  return 0;
}

std::string FileName(const std::string& path) {
#ifdef _WIN32
  const size_t split = path.find_last_of("/\\:");
#else
  const size_t split = path.find_last_of('/');
#endif
  return split == std::string::npos ? path : path.substr(split + 1);
}

}  // namespace

bool ComesBefore(const std::string& a, const std::string& b) {
  if (int order = Natural(FileName(a), FileName(b))) return order < 0;
  if (int order = Natural(a, b)) return order < 0;
  return a < b;
}

std::vector<int32_t> SetOrder(const std::vector<std::string>& paths) {
  std::vector<int32_t> order(paths.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  // Stable: the same path given twice is cut twice, in the order given.
  std::stable_sort(order.begin(), order.end(), [&paths](int32_t a, int32_t b) {
    return ComesBefore(paths[static_cast<size_t>(a)], paths[static_cast<size_t>(b)]);
  });
  return order;
}
