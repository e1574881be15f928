// Wildcards in paths, expanded by the program itself on Windows, where a command
// prompt passes `*.d88` through as it was typed.
#ifndef ENTRY_WILDCARDS_H
#define ENTRY_WILDCARDS_H

#ifdef _WIN32
#include <string>
#include <vector>

// `arguments` (the program's name first) with each path whose last part holds `*`
// (any run of characters) or `?` (any one) replaced by the names it matches in
// its folder, sorted by name regardless of case, the folder part kept as typed. A
// path that matches nothing stays as given, and fails as a missing file would.
// Options (`-...` and `/?` before `--`) stay as they are, and a name matched there
// that starts with `-` is given as `.\-...`, never taken for one. Hidden and system files, and
// "." and "..", are not matched, as a command prompt lists none of them.
std::vector<std::wstring> ExpandWildcards(const std::vector<std::wstring>& arguments);
#endif

#endif
