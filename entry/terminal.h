// Whether tarvisk's fixed messages, Shift_JIS bytes, go out as the characters
// they stand for. On a POSIX terminal whose locale reads UTF-8, as most Linux
// terminals do, the bytes themselves would show as broken characters: there they
// are written in UTF-8. To a file or a pipe, and in any other locale, they stay
// the very bytes a script or a log has always had. (A Windows console is given
// the characters through its wide interface instead: textout.cpp.)
#ifndef ENTRY_TERMINAL_H
#define ENTRY_TERMINAL_H

#ifndef _WIN32
#include <cstdio>

// True when `stream` is a terminal and the character set of the locale that
// LC_CTYPE takes from the environment (setlocale(LC_CTYPE, "")) is UTF-8. Decided
// for standard output and standard error at their first message and kept for the
// run; the locale is asked only for a terminal, and the program's own locale is
// left as it was.
bool ShowsCharacters(std::FILE* stream);
#endif

#endif
