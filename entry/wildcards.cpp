#include "wildcards.h"

#include <windows.h>

#include <algorithm>

namespace {

std::wstring Upper(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

// A character is one UTF-16 unit, or two for a surrogate pair.
size_t CharLength(const std::wstring& text, size_t at) {
  return at + 1 < text.size() && IS_HIGH_SURROGATE(text[at]) &&
                 IS_LOW_SURROGATE(text[at + 1])
             ? 2
             : 1;
}

// Whether `name` matches `pattern`, both upper-cased: Windows names ignore case.
// The last `*` seen is retried one character further on a mismatch, which
// settles every pattern in time proportional to their lengths' product at most.
bool Matches(const std::wstring& pattern, const std::wstring& name) {
  size_t p = 0, n = 0;
  size_t starp = std::wstring::npos, starn = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      starp = ++p;
      starn = n;
    } else if (p < pattern.size() && pattern[p] == L'?') {
      ++p;
      n += CharLength(name, n);
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (starp != std::wstring::npos) {
      p = starp;
      starn += CharLength(name, starn);
      n = starn;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// The names in the folder `folder` (as typed, ending in a separator or empty for
// the current folder) that match `pattern`, sorted.
std::vector<std::wstring> Matching(const std::wstring& folder,
                                   const std::wstring& pattern) {
  struct Found {
    std::wstring key;  // upper-cased: the order ignores case, as Windows names do
    std::wstring name;
  };
  std::vector<Found> found;
  const std::wstring upperpattern = Upper(pattern);
  WIN32_FIND_DATAW data;
  // Every entry is listed and matched here, by its long name only: the system's
  // own matching also tries each short (8.3) name, so that `*.d8` would match
  // "LONGNAME.D88" through "LONGNA~1.D88".
  HANDLE search = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return {};
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    std::wstring key = Upper(name);
    if (Matches(upperpattern, key)) found.push_back({key, name});
  } while (FindNextFileW(search, &data));
  FindClose(search);
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.key != b.key ? a.key < b.key : a.name < b.name;
  });
  std::vector<std::wstring> paths;
  for (const Found& entry : found) paths.push_back(folder + entry.name);
  return paths;
}

}  // namespace

std::vector<std::wstring> ExpandWildcards(const std::vector<std::wstring>& arguments) {
  std::vector<std::wstring> expanded;
  bool options = true;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::wstring& argument = arguments[i];
    // "/?" asks for help: an option, though it looks like a pattern.
    if (i == 0 ||
        (options && ((!argument.empty() && argument[0] == L'-') || argument == L"/?"))) {
      if (i > 0 && argument == L"--") options = false;
      expanded.push_back(argument);
      continue;
    }
    // Only the last part is a pattern; the folder before it is taken as typed.
    const size_t split = argument.find_last_of(L"\\/:");
    const size_t start = split == std::wstring::npos ? 0 : split + 1;
    const std::wstring pattern = argument.substr(start);
    std::vector<std::wstring> paths;
    if (pattern.find_first_of(L"*?") != std::wstring::npos)
      paths = Matching(argument.substr(0, start), pattern);
    // A name that starts like an option is still an image: named from the current
    // folder, so that no option is read from it.
    for (std::wstring& path : paths)
      if (options && start == 0 && !path.empty() && path[0] == L'-') path = L".\\" + path;
    if (paths.empty())
      expanded.push_back(argument);
    else
      expanded.insert(expanded.end(), paths.begin(), paths.end());
  }
  return expanded;
}
