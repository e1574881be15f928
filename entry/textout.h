// Text a person reads. Every line the programs write goes out here, so that where
// the text lands (a file, a pipe, a console) is decided in one place.
#ifndef ENTRY_TEXTOUT_H
#define ENTRY_TEXTOUT_H

#include <cstdio>
#include <string>

// Writes `utf8` to `stream`; false when it could not be written. A file or a pipe
// gets the UTF-8 bytes, each line ending as the stream's text mode ends it (CR LF
// on Windows). A Windows console gets the characters themselves, through its wide
// interface, so that every name shows whatever the console's code page is.
bool WriteText(std::FILE* stream, const std::string& utf8);

#ifdef _WIN32
// From now on, text WriteText writes to a console is broken to fit its 80
// columns at word boundaries (WrapLines), where the console would break it
// inside a word: for a window of the program's own, which a person reads as it
// stands. A file or a pipe gets every line whole.
void WrapOnConsole();
#endif

// Writes `shiftjis`, text in code page 932 (tarvisk's fixed messages), to
// `stream`; false when it could not be written. A file or a pipe gets these very
// bytes, each line ending as the stream's text mode ends it; a Windows console
// gets the characters they stand for, through its wide interface, whatever its
// code page; a POSIX terminal whose locale reads UTF-8 gets them in UTF-8
// (terminal.h).
bool WriteShiftJis(std::FILE* stream, const std::string& shiftjis);

// Writes `utf8` among lines written by WriteShiftJis (tarvisk's own lines beside
// its fixed messages), so that a stream reads in one encoding: a terminal or a
// console that shows characters gets the characters, a file or a pipe Shift_JIS,
// a character code page 932 lacks as the \xNN of its UTF-8 bytes.
bool WriteBeside(std::FILE* stream, const std::string& utf8);

#endif
