#include "textout.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "widetext.h"

namespace {

// The console of `stream`, or nullptr when it is a file or a pipe.
HANDLE ConsoleOf(std::FILE* stream) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
  return handle;
}

bool WriteConsoleText(HANDLE console, const std::string& utf8) {
  if (utf8.empty()) return true;
  const std::wstring wide = WideText(utf8.data(), utf8.size());
  if (wide.empty()) return false;
  // Older consoles refuse a single write much beyond 64 KB; a surrogate pair is
  // never split between two writes.
  constexpr size_t kChunk = 8192;
  size_t at = 0;
  while (at < wide.size()) {
    size_t count = wide.size() - at < kChunk ? wide.size() - at : kChunk;
    if (at + count < wide.size() && IS_HIGH_SURROGATE(wide[at + count - 1])) --count;
    DWORD wrote = 0;
    if (!WriteConsoleW(console, wide.data() + at, static_cast<DWORD>(count), &wrote,
                       nullptr) ||
        wrote == 0)
      return false;
    at += wrote;
  }
  return true;
}

}  // namespace

bool WriteText(std::FILE* stream, const std::string& utf8) {
  if (HANDLE console = ConsoleOf(stream)) {
    // What went out through the stream before comes first.
    if (std::fflush(stream) != 0) return false;
    return WriteConsoleText(console, utf8);
  }
  return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
}
#else
bool WriteText(std::FILE* stream, const std::string& utf8) {
  return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
}
#endif
