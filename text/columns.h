// How much room text takes on a console, and text broken to fit it: a Windows
// console is 80 columns wide unless someone widens it, and breaks a longer line
// wherever the 80th column falls, inside a word or a number.
#ifndef TEXT_COLUMNS_H
#define TEXT_COLUMNS_H

#include <cstddef>
#include <cstdint>
#include <string>

// A line that fills all 80 columns leaves a blank line after it: 79 are used.
constexpr size_t kConsoleColumns = 79;

// Columns a character takes on a console: the wide characters of East Asian text
// two, any other one.
size_t ColumnsOf(uint32_t code);
size_t ColumnsOf(const std::string& utf8);

// `utf8` with each line longer than `columns` broken into lines that fit: at a
// space, or between two characters where either is an East Asian wide one, but
// never before a closing mark (、。）」 and the like) or after an opening one; a
// word longer than a line is broken where the line is full. A line after a break
// is indented two columns beyond the line it continues, which keeps the
// listing's indents readable; the spaces at a break are dropped.
std::string WrapLines(const std::string& utf8, size_t columns);

#endif
