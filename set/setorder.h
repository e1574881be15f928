// The order in which the images of one set are cut: the natural order of their
// file names, ignoring case, so that "Disk 1" comes before "Disk 2" and "Disk 2"
// before "Disk 10", whatever order a command line or a drop gave them in. The
// browser page orders the files given to it by the same rule.
#ifndef SET_SETORDER_H
#define SET_SETORDER_H

#include <cstdint>
#include <string>
#include <vector>

// Whether the image at `a` comes before the one at `b`. File names (the part
// after the last folder separator) are compared piece by piece: a run of digits
// against a run of digits by its value (leading zeros aside), anything else
// letter by letter with case ignored. Names that tie are ordered by their
// whole paths by the same rule, and paths that still tie by their bytes, so
// that the order never depends on the order given.
bool ComesBefore(const std::string& a, const std::string& b);

// The indices of `paths` in the order their images are cut.
std::vector<int32_t> SetOrder(const std::vector<std::string>& paths);

#endif
