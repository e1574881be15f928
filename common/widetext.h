// UTF-8, the text of the programs, to and from UTF-16, the text of Windows'
// wide interfaces. A byte that is not UTF-8 becomes U+FFFD rather than stop the
// text.
#ifndef COMMON_WIDETEXT_H
#define COMMON_WIDETEXT_H

#ifdef _WIN32
#include <cstddef>
#include <string>

std::wstring WideText(const char* utf8, size_t length);
std::string Utf8Text(const wchar_t* wide, size_t length);
#endif

#endif
