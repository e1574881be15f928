// UTF-8, the text of the programs, to and from UTF-16, the text of Windows'
// wide interfaces: the one conversion the entry, the console text and the
// reader's open all use.
#ifndef TEXT_WIDETEXT_H
#define TEXT_WIDETEXT_H

#ifdef _WIN32
#include <cstddef>
#include <string>

// A byte that is not UTF-8 becomes U+FFFD rather than stop the text; with
// `exact`, it makes the whole result empty instead: a file's name is spelled as
// given or not at all, never as a name that merely looks like it.
std::wstring WideText(const char* utf8, size_t length, bool exact = false);
std::string Utf8Text(const wchar_t* wide, size_t length);
#endif

#endif
