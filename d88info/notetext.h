// A note as a person reads it, and sector IDs as text: NoteText fills the
// note's row of the catalogue in the language asked for.
#ifndef D88INFO_NOTETEXT_H
#define D88INFO_NOTETEXT_H

#include <cstdint>
#include <string>

#include "language.h"
#include "notes.h"

// The sentence a person reads, in `language`.
std::string NoteText(const Note& note, Language language);
// A sector ID as shown: C/H/R/N.
std::string IdText(int32_t c, int32_t h, int32_t r, int32_t n);
// The same text written at `at`, which has room for kIdTextRoom bytes; returns
// where it ends. A track listing writes every sector's ID this way, with no
// string made for each.
constexpr int kIdTextRoom = 4 * 11 + 3;
char* WriteIdText(char* at, int32_t c, int32_t h, int32_t r, int32_t n);
// The decimal digits of `value` (a sign first if it is negative) written at
// `at`, which has room for 20; returns where they end.
char* WriteDecimal(char* at, int64_t value);
std::string IdText(uint32_t id);

#endif
