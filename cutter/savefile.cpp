#include "savefile.h"

#include <cerrno>
#include <cstdio>
#include <initializer_list>

#ifdef _WIN32
// rand_s is declared only on request.
#define _CRT_RAND_S
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/random.h>
#endif
#endif

#ifdef TARVISK_SAVEFILE_TEST
// The test of this file alone compiles it so, and may replace each random part
// drawn, to plant files at the names a run will try; a test cannot otherwise know
// them. The programs, in every build, compile this file without it: no input of
// theirs (environment, arguments, files) reaches the names.
void RandomBitsForTest(unsigned char (&bytes)[8]);
#endif

namespace {

// A temporary name whose random part another run has taken is drawn again this
// many times; with 64 random bits only a file of that name left on purpose, or
// by a run stopped long ago, leads here.
constexpr int kNameTries = 8;

#ifdef _WIN32
// The system's random source (RtlGenRandom beneath, in every C runtime).
bool RandomBits(unsigned char (&bytes)[8]) {
  for (int half = 0; half < 2; ++half) {
    unsigned int value = 0;
    if (rand_s(&value) != 0) return false;
    for (int i = 0; i < 4; ++i)
      bytes[half * 4 + i] = static_cast<unsigned char>(value >> (8 * i));
  }
  return true;
}

// Exclusive creation: -1, with `taken` set when a file of that name exists.
int CreateNew(const char* path, bool& taken) {
  int descriptor =
      _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  taken = descriptor < 0 && errno == EEXIST;
  return descriptor;
}

bool WriteAll(int descriptor, const uint8_t* bytes, int32_t size) {
  while (size > 0) {
    int wrote = _write(descriptor, bytes, static_cast<unsigned>(size));
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= wrote;
  }
  return true;
}

bool CloseFile(int descriptor) {
  return _close(descriptor) == 0;
}

// The lock alone keeps the handler from a file under way: no mark is needed.
int CreateOwn(const char* path, bool& taken) {
  return CreateNew(path, taken);
}

void Disown() {}

// Held by a SaveFile from its first step to its last, and by StopSaving for good:
// the handler of Ctrl+C runs on a thread of its own, and cannot remove a file
// that another thread holds open.
SRWLOCK saving = SRWLOCK_INIT;

class Saving {
 public:
  Saving() { AcquireSRWLockExclusive(&saving); }
  ~Saving() { ReleaseSRWLockExclusive(&saving); }
  Saving(const Saving&) = delete;
  Saving& operator=(const Saving&) = delete;
};

// Windows keeps the new file's attributes, as it always has.
void KeepAccess(int, const char*) {}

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
// The system's random source, never waiting for it: getrandom where the kernel
// has it (one call, no file), else /dev/urandom.
bool RandomBits(unsigned char (&bytes)[8]) {
#ifdef __linux__
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bytes))
    return true;
#endif
  int descriptor = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  bool whole =
      read(descriptor, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
  close(descriptor);
  return whole;
}

// Exclusive creation never follows a link, and never shares a file with anyone:
// -1, with `taken` set when a file of that name exists.
int CreateNew(const char* path, bool& taken) {
  int descriptor = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  taken = descriptor < 0 && errno == EEXIST;
  return descriptor;
}

// A full disk or a file size limit shows as a short write, then as an error.
bool WriteAll(int descriptor, const uint8_t* bytes, int32_t size) {
  while (size > 0) {
    ssize_t wrote = write(descriptor, bytes, static_cast<size_t>(size));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= static_cast<int32_t>(wrote);
  }
  return true;
}

bool CloseFile(int descriptor) {
  return close(descriptor) == 0;
}

// Nothing to hold: a signal handler finds the temporary file by its mark.
class Saving {};

// Set while `temporary` (below) names a file this run created and has neither
// renamed nor removed; the signal handler reads it.
volatile sig_atomic_t owned = 0;

// Marks the file as this run's the moment it exists, with every signal held back
// meanwhile: a stop signal that arrives during the open is delivered when the open
// returns, which must not be before the mark.
int CreateOwn(const char* path, bool& taken) {
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  int descriptor = CreateNew(path, taken);
  if (descriptor >= 0) owned = 1;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return descriptor;
}

// Called only once the file has its name or is gone: a signal before the call
// removes a name that no longer exists, which does nothing.
void Disown() {
  owned = 0;
}

// A replaced file's owner, group and permission bits pass to the new one, each
// where this process may set it (the owner only as root, the group where it
// belongs to it), and a set-ID bit only with what it names; a new file keeps
// what the umask gave it. A link's are not taken: the link itself is replaced.
void KeepAccess(int descriptor, const char* name) {
  struct stat old;
  if (lstat(name, &old) != 0 || !S_ISREG(old.st_mode)) return;
  bool both = fchown(descriptor, old.st_uid, old.st_gid) == 0;
  bool group = both || fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) == 0;
  mode_t kept = 01777;
  if (both) kept |= S_ISUID;
  if (group) kept |= S_ISGID;
  // A file system without permissions (FAT, say) may refuse; the file is no
  // less whole for that.
  fchmod(descriptor, old.st_mode & kept);
}

// Atomic: the name holds the old file or the new one, whenever the run stops. A
// link of that name is itself replaced, and the image keeps being read through
// its open stream even when it had this name.
bool TakeName(const char* from, const char* to) {
  return std::rename(from, to) == 0;
}
#endif

// The random part of this run's temporary names: drawn once, and again only when
// a name is taken.
char randompart[17] = "";

// The temporary file's name, kept here for StopSaving, which may not allocate.
// Named for the file it becomes, so that a user who finds one after a crash knows
// what it is.
char temporary[64];

// Names `temporary` NAME.tarvisk-RANDOM.tmp, spliced rather than formatted: a
// run writes hundreds of files. False where it does not fit.
bool TemporaryName(const char* name) {
  size_t at = 0;
  for (const char* part : {name, ".tarvisk-", static_cast<const char*>(randompart), ".tmp"})
    for (; *part != '\0'; ++part) {
      if (at + 1 >= sizeof temporary) return false;
      temporary[at++] = *part;
    }
  temporary[at] = '\0';
  return true;
}

bool DrawRandomPart() {
  unsigned char bytes[8];
  if (!RandomBits(bytes)) return false;
#ifdef TARVISK_SAVEFILE_TEST
  RandomBitsForTest(bytes);
#endif
  for (int i = 0; i < 8; ++i)
    std::snprintf(randompart + 2 * i, 3, "%02x", static_cast<unsigned>(bytes[i]));
  return true;
}

}  // namespace

bool SaveFile(const char* name, const uint8_t* bytes, int32_t size) {
  [[maybe_unused]] Saving saving;
  // The random part, not the process number, keeps runs apart: two runs in
  // separate containers may both be process 1. A file of the name is never
  // removed, whoever left it: it may be another run's, still being written.
  int file = -1;
  for (int attempt = 0; file < 0 && attempt < kNameTries; ++attempt) {
    if ((randompart[0] == '\0' || attempt > 0) && !DrawRandomPart()) return false;
    if (!TemporaryName(name)) return false;
    bool taken = false;
    file = CreateOwn(temporary, taken);
    if (file < 0 && !taken) return false;
  }
  if (file < 0) return false;
  // The whole file in one write where the system takes it; no stream buffer, which
  // would only copy it once more.
  bool written = WriteAll(file, bytes, size);
  if (written) KeepAccess(file, name);
  // Not forced to the disk before the rename: on ext4 that made a cut of 64 disks
  // eight to eleven times slower, and a stopped run, unlike a power cut, loses
  // nothing without it.
  if (!CloseFile(file)) written = false;
  if (written && TakeName(temporary, name)) {
    Disown();
    return true;
  }
  // Only the file this run created is removed.
  std::remove(temporary);
  Disown();
  return false;
}

#ifdef _WIN32
void StopSaving() {
  // Never released: the process ends while this thread holds it.
  AcquireSRWLockExclusive(&saving);
}
#else
void StopSaving() {
  if (owned) unlink(temporary);
}
#endif
