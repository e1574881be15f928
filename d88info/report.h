// What d88info says of one image: the listing of every disk with its diagnosis,
// or one line per disk for a collection. Text only; the entry decides where it
// goes and what the exit status is.
#ifndef D88INFO_REPORT_H
#define D88INFO_REPORT_H

#include <string>

#include "d88image.h"

// The whole listing of the open image: each disk's figures, what tarvisk would
// make of it and of each of its files, the sector IDs of every track, and a note
// for each figure that does not add up.
std::string ListImage(D88Image& image);

// One line per disk: `path`, the disk's index, what tarvisk would make of it and
// how many of its files it would write, separated by tabs.
std::string BriefImage(D88Image& image, const std::string& path);

// The bytes of a name as they can be shown on a terminal: control bytes escaped
// as \xNN, everything else unchanged (names are often Shift_JIS).
std::string SafeText(const std::string& text);

#endif
