#include "imagefile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "rawlayout.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>

#include <string>

#include "widetext.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// What an error number of an open says of the file.
OpenFailure FailureOf(int error) {
  OpenFailure failure;
  failure.error = error;
  switch (error) {
    case ENOENT:
      failure.kind = OpenFailure::Kind::missing;
      break;
    case EACCES:
    case EPERM:
      failure.kind = OpenFailure::Kind::denied;
      break;
    case EISDIR:
      failure.kind = OpenFailure::Kind::folder;
      break;
    default:
      failure.kind = OpenFailure::Kind::unreadable;
      break;
  }
  return failure;
}

constexpr OpenFailure kFolder = {OpenFailure::Kind::folder, EISDIR};
constexpr OpenFailure kSpecial = {OpenFailure::Kind::special, 0};

#ifdef _WIN32
// Windows opens by a UTF-16 name: the narrow open reaches only the names that the
// system's code page can spell, and images are named in every script.
std::FILE* OpenForReading(const char* path, OpenFailure& failure) {
  const std::wstring wide = WideText(path, std::strlen(path), true);
  if (wide.empty()) {
    failure = {OpenFailure::Kind::unreadable, 0};
    return nullptr;
  }
  std::FILE* file = _wfopen(wide.c_str(), L"rb");
  if (file != nullptr) return file;
  const int error = errno;
  const DWORD systemerror = GetLastError();
  // No Windows name can hold `*` or `?`: a wildcard that matched nothing, left
  // as typed, names no file, whatever the system says of it.
  if (wide.find_first_of(L"*?") != std::wstring::npos) {
    failure = FailureOf(ENOENT);
  } else {
    // Windows refuses to open a folder as a file with "permission denied".
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    const bool folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    // The C library says "permission denied" of a file another program holds
    // without sharing it too; the system's own error tells the two apart.
    const bool inuse = systemerror == ERROR_SHARING_VIOLATION;
    failure = error == EACCES && folder ? kFolder : FailureOf(error);
    if (inuse && !folder) failure.kind = OpenFailure::Kind::inuse;
  }
  return nullptr;
}

// The file behind an open handle, as Windows numbers it: the same file on one
// volume has one ID, however its name is spelt or cased.
FileIdentity IdentityOf(HANDLE handle) {
  FileIdentity identity;
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
    return identity;
  identity.known = true;
  identity.volume = info.dwVolumeSerialNumber;
  identity.file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return identity;
}
#else
FileIdentity IdentityOf(const struct stat& info) {
  FileIdentity identity;
  identity.known = true;
  identity.volume = static_cast<uint64_t>(info.st_dev);
  identity.file = static_cast<uint64_t>(info.st_ino);
  return identity;
}

// What the file at `path` is where it cannot be opened: a folder or a special
// file says more than the error does (a FIFO or a folder without read
// permission is still no image).
OpenFailure FailureAt(const char* path, int error) {
  struct stat info;
  if (stat(path, &info) == 0) {
    if (S_ISDIR(info.st_mode)) return kFolder;
    if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) return kSpecial;
  }
  return FailureOf(error);
}

// Only a regular file or a block device can be an image. The open itself never
// waits: a FIFO with no writer would block a plain open forever, and a terminal
// must not become the run's controlling one. Reads go straight to the descriptor
// (ReadAt): a stream on it would only add calls. `size` is the length of a
// regular file, -1 for a device, whose length its status does not give.
int OpenForReading(const char* path, int64_t& size, FileIdentity& identity,
                   OpenFailure& failure) {
  int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    failure = FailureAt(path, errno);
    return -1;
  }
  // Clearing every status flag at the end leaves the descriptor read-only and
  // waiting again, as an image is read.
  struct stat info;
  if (fstat(descriptor, &info) != 0) {
    failure = FailureOf(errno);
  } else if (S_ISDIR(info.st_mode)) {
    failure = kFolder;
  } else if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) {
    failure = kSpecial;
  } else if (fcntl(descriptor, F_SETFL, 0) != 0) {
    failure = FailureOf(errno);
  } else {
    size = S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : -1;
    identity = IdentityOf(info);
    return descriptor;
  }
  close(descriptor);
  return -1;
}
#endif

}  // namespace

FileIdentity IdentityOfName(const char* path) {
#ifdef _WIN32
  const std::wstring wide = WideText(path, std::strlen(path), true);
  if (wide.empty()) return FileIdentity();
  // Asks for no access to the contents, so that a file another program holds
  // without sharing is still told.
  HANDLE handle = CreateFileW(
      wide.c_str(), FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FileIdentity();
  const FileIdentity identity = IdentityOf(handle);
  CloseHandle(handle);
  return identity;
#else
  struct stat info;
  if (lstat(path, &info) != 0) return FileIdentity();
  return IdentityOf(info);
#endif
}

ImageFile::~ImageFile() {
  Close();
}

bool ImageFile::Open(const char* path, OpenFailure& failure) {
  Close();
  failure = OpenFailure();
#ifdef _WIN32
  std::FILE* file = OpenForReading(path, failure);
  if (file == nullptr) return false;
  // The window is the only buffer: a second one in the stream would copy every
  // byte twice.
  std::setvbuf(file, nullptr, _IONBF, 0);
  stream = file;
  identity = IdentityOf(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
#else
  descriptor = OpenForReading(path, openedsize, identity, failure);
  if (descriptor < 0) return false;
#endif
  MakeWindow(kWindow);
  // The start is read at once, both to know the file can be read and because the
  // first disk's header lies there.
  errno = 0;
  windowlength = static_cast<int32_t>(ReadAt(0, window.get(), kWindow));
  if (windowlength >= 0) return true;
  failure = {OpenFailure::Kind::unreadable, errno};
  Close();
  return false;
}

void ImageFile::Open(const uint8_t* bytes, size_t size) {
  Close();
  inmemory = true;
  memory = bytes;
  memorysize = static_cast<int64_t>(size);
  MakeWindow(kWindow);
  windowlength = static_cast<int32_t>(ReadAt(0, window.get(), kWindow));
}

void ImageFile::Close() {
  layout = nullptr;
  identity = FileIdentity();
  inmemory = false;
  memory = nullptr;
  memorysize = 0;
#ifdef _WIN32
  if (stream != nullptr) std::fclose(stream);
  stream = nullptr;
#else
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
  openedsize = -1;
#endif
  windowstart = 0;
  windowlength = 0;
}

void ImageFile::SetLayout(Raw2DLayout* presented) {
  layout = presented;
  windowstart = 0;
  windowlength = 0;
  const int64_t got = ReadAt(0, window.get(), windowsize);
  windowlength = got > 0 ? static_cast<int32_t>(got) : 0;
}

int64_t ImageFile::Size() {
  if (inmemory) return memorysize;
#ifdef _WIN32
  if (stream == nullptr) return -1;
  // Past 2 GiB a `long` may not hold the length; this asks in 64 bits.
  if (_fseeki64(stream, 0, SEEK_END) != 0) return -1;
  return _ftelli64(stream);
#else
  if (descriptor < 0) return -1;
  const off_t end = lseek(descriptor, 0, SEEK_END);
  return end < 0 ? -1 : static_cast<int64_t>(end);
#endif
}

int64_t ImageFile::KnownLength() const {
#ifdef _WIN32
  const int64_t stored = inmemory ? memorysize : -1;
#else
  const int64_t stored = inmemory ? memorysize : openedsize;
#endif
  return layout != nullptr ? layout->PresentedLength(stored) : stored;
}

void ImageFile::MakeWindow(int32_t size) {
  if (windowsize >= size) return;
  window.reset(new uint8_t[static_cast<size_t>(size)]);
  windowsize = size;
  windowlength = 0;
}

const uint8_t* ImageFile::Load(int64_t position, int32_t length) {
  // Only a read that runs on from the window takes more than a window: one that
  // jumps, as a search among a disk's tracks does, would copy bytes for nothing.
  // Nor more than the file holds from there, where its length is known: a small
  // image needs no larger window.
  int32_t size = kWindow;
  if (windowlength > 0 && position >= windowstart &&
      position <= windowstart + windowlength) {
    const int64_t rest = KnownLength() - position;
    size = KnownLength() < 0 || rest >= kRunOn ? kRunOn
           : rest > kWindow                    ? static_cast<int32_t>(rest)
                                               : kWindow;
    MakeWindow(size);
  }
  windowstart = position;
  windowlength = 0;
  if (!Readable(position)) return nullptr;
  int64_t got = ReadAt(position, window.get(), size, length);
  windowlength = got > 0 ? static_cast<int32_t>(got) : 0;
  return windowlength >= length ? window.get() : nullptr;
}

int32_t ImageFile::Read(int64_t position, uint8_t* destination, int32_t length) {
  if (length <= 0) return 0;
  int64_t at = position - windowstart;
  if (!Readable(position) || at < 0 || at + length > windowlength) {
    Load(position, length);
    at = 0;
  }
  int64_t available = windowlength - at;
  if (available <= 0) return 0;
  int32_t delivered = available < length ? static_cast<int32_t>(available) : length;
  std::memcpy(destination, window.get() + at, static_cast<size_t>(delivered));
  return delivered;
}

int32_t ImageFile::ReadAlone(int64_t position, uint8_t* destination, int32_t length) {
  if (length <= 0 || !Readable(position)) return 0;
  int64_t at = position - windowstart;
  if (at >= 0 && at + length <= windowlength) {
    std::memcpy(destination, window.get() + at, static_cast<size_t>(length));
    return length;
  }
  int64_t got = ReadAt(position, destination, length, length);
  return got > 0 ? static_cast<int32_t>(got) : 0;
}

namespace {

int64_t readsmade = 0;

}  // namespace

int64_t ImageReadsMade() {
  return readsmade;
}

int64_t ImageFile::ReadAt(int64_t position, uint8_t* destination, int32_t length,
                          int32_t needed) {
  return layout != nullptr ? layout->Read(*this, position, destination, length, needed)
                           : ReadStored(position, destination, length, needed);
}

int64_t ImageFile::ReadStored(int64_t position, uint8_t* destination, int32_t length,
                              int32_t needed) {
  ++readsmade;
  return inmemory ? ReadMemoryAt(position, destination, length)
                  : ReadFileAt(position, destination, length, needed);
}

// As a read of a file of these bytes ends: every byte up to the end, and a
// negative position an error, as the system calls it.
int64_t ImageFile::ReadMemoryAt(int64_t position, uint8_t* destination,
                                int32_t length) const {
  if (position < 0) return -1;
  if (position >= memorysize) return 0;
  const int64_t got = std::min<int64_t>(length, memorysize - position);
  std::memcpy(destination, memory + position, static_cast<size_t>(got));
  return got;
}

#ifdef _WIN32
int64_t ImageFile::ReadFileAt(int64_t position, uint8_t* destination, int32_t length,
                              int32_t) {
  if (stream == nullptr) return 0;
  if (std::fseek(stream, static_cast<long>(position), SEEK_SET) != 0) return -1;
  size_t got = std::fread(destination, 1, static_cast<size_t>(length), stream);
  bool failed = std::ferror(stream) != 0;
  std::clearerr(stream);
  return failed ? -1 : static_cast<int64_t>(got);
}
#else
// One system call a read: a read that says where it reads needs no seek before
// it. A regular file gives every byte asked for up to its end, so a second call,
// which would only find that end, is made only when the first gave fewer bytes
// than are needed, as a file that delivers in parts might.
int64_t ImageFile::ReadFileAt(int64_t position, uint8_t* destination, int32_t length,
                              int32_t needed) {
  if (descriptor < 0) return 0;
  // What lies past the file as it was opened is not read.
  if (openedsize >= 0 && position >= openedsize) return 0;
  int64_t got = 0;
  while (got < length) {
    ssize_t part = pread(descriptor, destination + got, static_cast<size_t>(length - got),
                         static_cast<off_t>(position + got));
    if (part < 0) return -1;
    if (part == 0) break;
    got += part;
    if (got >= needed) break;
  }
  return got;
}
#endif
