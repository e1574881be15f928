#include "savefile.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
unsigned long ProcessId() {
  static const unsigned long id = GetCurrentProcessId();
  return id;
}

// The C runtime's streams have no exclusive mode here; the descriptor does.
std::FILE* CreateNew(const char* path) {
  int descriptor =
      _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (descriptor < 0) return nullptr;
  std::FILE* file = _fdopen(descriptor, "wb");
  if (file == nullptr) _close(descriptor);
  return file;
}

// A plain rename will not replace a file on Windows. A file open elsewhere (the
// image itself, say) cannot be replaced, and so is kept. So is a read-only one, as
// Windows itself refuses to replace it; asked here, since not every layer that
// runs Windows programs refuses it.
bool TakeName(const char* from, const char* to) {
  DWORD attributes = GetFileAttributesA(to);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    return false;
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}
#else
unsigned long ProcessId() {
  static const unsigned long id = static_cast<unsigned long>(getpid());
  return id;
}

// Exclusive creation never follows a link, and never shares a file with anyone.
std::FILE* CreateNew(const char* path) {
  return std::fopen(path, "wbx");
}

// Atomic: the name holds the old file or the new one, whenever the run stops. A
// link of that name is itself replaced, and the image keeps being read through
// its open stream even when it had this name.
bool TakeName(const char* from, const char* to) {
  return std::rename(from, to) == 0;
}
#endif

}  // namespace

bool SaveFile(const char* name, const uint8_t* bytes, int32_t size) {
  // Named for the file it becomes and the run that writes it, so that a user who
  // finds one after a crash knows what it is, and two runs in one folder never
  // share one.
  char temporary[64];
  int length =
      std::snprintf(temporary, sizeof temporary, "%s.tarvisk-%lu.tmp", name, ProcessId());
  if (length < 0 || length >= static_cast<int>(sizeof temporary)) return false;
  std::FILE* file = CreateNew(temporary);
  if (file == nullptr) {
    // Left by an earlier run that had this process number and was stopped.
    std::remove(temporary);
    file = CreateNew(temporary);
    if (file == nullptr) return false;
  }
  // One write of the whole file; a stream buffer would only copy it once more.
  std::setvbuf(file, nullptr, _IONBF, 0);
  bool written =
      std::fwrite(bytes, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
  if (std::fclose(file) != 0) written = false;
  if (written && TakeName(temporary, name)) return true;
  std::remove(temporary);
  return false;
}
