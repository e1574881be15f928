/*
 * Converts UTF-8 to UTF-16 and back through Windows' conversion calls, each called twice: first
 * with no buffer to measure the result, then again to fill a string of that size.
 */
#include "widetext.h"

#ifdef _WIN32
#include <windows.h>

std::wstring WideText(const char* utf8, size_t length, bool exact) {
  const int size = static_cast<int>(length);
  const DWORD flags = exact ? MB_ERR_INVALID_CHARS : 0;
  const int count = MultiByteToWideChar(CP_UTF8, flags, utf8, size, nullptr, 0);
  // A count of zero means failure, which empty input or, with exact, any invalid byte causes;
  // either way the result is an empty string.
  if (count <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(count), L'\0');
  if (MultiByteToWideChar(CP_UTF8, flags, utf8, size, &wide[0], count) != count)
    return std::wstring();
  return wide;
}

std::string Utf8Text(const wchar_t* wide, size_t length) {
  const int size = static_cast<int>(length);
  const int count =
      WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return std::string();
  std::string text(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, size, &text[0], count, nullptr, nullptr);
  return text;
}
#endif
