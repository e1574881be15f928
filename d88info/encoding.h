// One encoding for everything d88info writes: UTF-8. Bytes from the disk (names,
// in Shift_JIS) and paths are turned into UTF-8 here, once; what cannot be
// decoded is written as \xNN, never passed through raw.
#ifndef D88INFO_ENCODING_H
#define D88INFO_ENCODING_H

#include <string>

// A disk name in Shift_JIS (code page 932) as UTF-8; a byte that does not decode
// becomes the text \xNN. Control characters are kept.
std::string DecodeShiftJis(const std::string& bytes);
// `bytes` as UTF-8 where they are; a byte that is not part of a valid UTF-8
// sequence becomes the text \xNN. Control characters are kept.
std::string ValidUtf8(const std::string& bytes);
// Valid UTF-8 as it can be shown on a line: control characters (below 0x20, and
// 0x7F) as \xNN, everything else unchanged.
std::string Shown(const std::string& utf8);

#endif
