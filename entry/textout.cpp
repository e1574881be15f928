#include "textout.h"

namespace {

// Standard error goes out at once, after what was flushed before it: a C runtime
// may give it a buffer at its first fwrite where it is a file, as Wine's does.
bool WriteBytes(std::FILE* stream, const std::string& bytes) {
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  return stream == stderr ? std::fflush(stream) == 0 && written : written;
}

}  // namespace

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "columns.h"
#include "encoding.h"
#include "widetext.h"

namespace {

// The console of `stream`, or nullptr when it is a file or a pipe.
HANDLE ConsoleOf(std::FILE* stream) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
  return handle;
}

bool WriteConsoleWide(HANDLE console, const std::wstring& wide) {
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

// Text in code page 932 as UTF-16. The system's own table decodes it, whatever
// the system's code page.
std::wstring WideShiftJis(const std::string& bytes) {
  const int size = static_cast<int>(bytes.size());
  const int count = MultiByteToWideChar(932, 0, bytes.data(), size, nullptr, 0);
  if (count <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(count), L'\0');
  if (MultiByteToWideChar(932, 0, bytes.data(), size, &wide[0], count) != count)
    return std::wstring();
  return wide;
}

// To a console, the characters of `text` as `widen` decodes them; elsewhere its
// bytes.
// Set where the program's window is its own.
bool wrapping = false;

bool Write(std::FILE* stream, const std::string& text,
           std::wstring (*widen)(const std::string&)) {
  HANDLE console = ConsoleOf(stream);
  if (console == nullptr) return WriteBytes(stream, text);
  // What went out through the stream before comes first.
  if (std::fflush(stream) != 0) return false;
  if (text.empty()) return true;
  const std::wstring wide = widen(text);
  return !wide.empty() && WriteConsoleWide(console, wide);
}

std::wstring WideUtf8(const std::string& utf8) {
  return WideText(utf8.data(), utf8.size());
}

}  // namespace

bool WriteText(std::FILE* stream, const std::string& utf8) {
  if (wrapping && ConsoleOf(stream) != nullptr)
    return Write(stream, WrapLines(utf8, kConsoleColumns), WideUtf8);
  return Write(stream, utf8, WideUtf8);
}

void WrapOnConsole() {
  wrapping = true;
}

bool WriteShiftJis(std::FILE* stream, const std::string& shiftjis) {
  return Write(stream, shiftjis, WideShiftJis);
}

bool WriteBeside(std::FILE* stream, const std::string& utf8) {
  if (ConsoleOf(stream) != nullptr) return WriteText(stream, utf8);
  return WriteBytes(stream, EncodeShiftJis(utf8));
}
#else
#include "encoding.h"
#include "terminal.h"

bool WriteText(std::FILE* stream, const std::string& utf8) {
  return WriteBytes(stream, utf8);
}

bool WriteShiftJis(std::FILE* stream, const std::string& shiftjis) {
  if (ShowsCharacters(stream)) return WriteBytes(stream, DecodeShiftJis(shiftjis));
  return WriteBytes(stream, shiftjis);
}

bool WriteBeside(std::FILE* stream, const std::string& utf8) {
  if (ShowsCharacters(stream)) return WriteBytes(stream, utf8);
  return WriteBytes(stream, EncodeShiftJis(utf8));
}
#endif
