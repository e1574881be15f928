// Text a person reads, in UTF-8. Every line d88info writes goes out here, so that
// where the text lands (a file, a pipe, a console) is decided in one place.
#ifndef ENTRY_TEXTOUT_H
#define ENTRY_TEXTOUT_H

#include <cstdio>
#include <string>

// Writes `utf8` to `stream`; false when it could not be written. A file or a pipe
// gets the UTF-8 bytes, each line ending as the stream's text mode ends it (CR LF
// on Windows). A Windows console gets the characters themselves, through its wide
// interface, so that every name shows whatever the console's code page is.
bool WriteText(std::FILE* stream, const std::string& utf8);

#endif
