// One encoding for everything the programs write for a person or a script:
// UTF-8. Bytes from the disk (names, in Shift_JIS) and paths are turned into
// UTF-8 here, once. In the text views
// \xNN always stands for one byte of what was given: a byte that does not decode,
// a character that would break or turn a line (its UTF-8 bytes), or a backslash
// that would otherwise read as such an escape (\x5C); any other backslash stays as
// it is, so that a Windows path reads as typed.
#ifndef TEXT_ENCODING_H
#define TEXT_ENCODING_H

#include <cstddef>
#include <cstdint>
#include <string>

// A disk name in Shift_JIS (code page 932) as UTF-8; a byte that does not decode
// becomes the text \xNN, a backslash before x and two hex digits \x5C. Control
// characters are kept.
std::string DecodeShiftJis(const std::string& bytes);
// UTF-8 text in Shift_JIS (code page 932): tarvisk's fixed messages, written in
// the source as UTF-8, and a log that must read in one encoding. A character
// code page 932 lacks becomes the text \xNN of each of its UTF-8 bytes.
std::string EncodeShiftJis(const std::string& utf8);
// `bytes` as UTF-8 where they are; a byte that is not part of a valid UTF-8
// sequence becomes the text \xNN, a backslash before x and two hex digits \x5C.
// Control characters are kept.
std::string ValidUtf8(const std::string& bytes);
// What DecodeShiftJis or ValidUtf8 gave, as it can be shown on a line: each
// control character (C0, DEL, C1), the line and paragraph separators (U+2028,
// U+2029) and the bidi controls (U+202A to U+202E, U+2066 to U+2069) as the \xNN
// of its UTF-8 bytes, everything else unchanged.
std::string Shown(const std::string& utf8);

// Whether the character `code` must not reach a line as it is: a control character
// (C0, DEL, C1), the line and paragraph separators, a bidi control. The text
// views show its bytes as \xNN; JSON, which some readers split at U+0085 and
// U+2028 too, as \uXXXX.
bool BreaksLine(uint32_t code);

// The character of the UTF-8 sequence at `at`, and in `length` its bytes; a byte
// that starts no valid sequence is itself, of length 1.
uint32_t CodePointAt(const std::string& utf8, size_t at, size_t& length);

// Whether `bytes` are valid UTF-8 throughout.
bool IsValidUtf8(const std::string& bytes);
// `bytes` as UTF-8, each byte that is not part of a valid sequence replaced by
// U+FFFD: text for JSON, given beside the bytes themselves (HexBytes).
std::string ReplacedUtf8(const std::string& bytes);
// `bytes` as hexadecimal digits, two a byte, upper case.
std::string HexBytes(const std::string& bytes);

#endif
