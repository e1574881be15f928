// ImageFile reads an image file by position, through a window of it held in
// memory; it knows nothing of the D88 format (a raw 2D image presented as a D88
// file is Raw2DLayout's, beneath the window). It can read bytes already in memory
// as a file, too. It states the one limit of every
// read: no read starts past offset 2^31 - 1, the largest offset the format's
// signed 32-bit figures can name.
#ifndef D88_IMAGEFILE_H
#define D88_IMAGEFILE_H

#include <cstdint>
#include <cstdio>
#include <memory>

// Why an image file could not be opened, as the open found it, so that no caller
// asks the system about the path a second time.
struct OpenFailure {
  enum class Kind {
    none,
    missing,     // no file of that name
    denied,      // the system refuses to open it for reading
    inuse,       // another program holds it open and shares it with none (Windows)
    folder,      // a folder
    special,     // neither a regular file nor a block device: a FIFO, a terminal
    unreadable,  // any other error of the open, or of the first read
  };
  Kind kind = Kind::none;
  int error = 0;  // the system's error number behind it (EISDIR for a folder), or 0
};

// What a file is, however its path is spelt: the device and inode on POSIX
// systems, the volume serial number and file ID on Windows. Every spelling, link
// and hard link of one file gives one identity; bytes in memory have none.
struct FileIdentity {
  bool known = false;
  uint64_t volume = 0;
  uint64_t file = 0;

  bool operator==(const FileIdentity& other) const {
    return known && other.known && volume == other.volume && file == other.file;
  }
};

// The identity of what the name `path` (UTF-8 on Windows) itself is: a link is
// not followed, since replacing the name replaces the link, never its target.
// Unknown where there is no such name or the system will not tell.
FileIdentity IdentityOfName(const char* path);

// Presents a raw 2D sector image as the D88 file it stands for (rawlayout.h).
class Raw2DLayout;

class ImageFile {
 public:
  // Bytes read at a time: any sector's data (at most 65,535) fits.
  static constexpr int32_t kWindow = 64 * 1024;
  // Bytes read at once where a read runs on from the window, as a walk over a
  // long track does: the same bytes in a quarter of the calls, and still few
  // enough to stay in the processor's cache.
  static constexpr int32_t kRunOn = 4 * kWindow;
  static constexpr int64_t kMaxOffset = 0x7FFFFFFF;

  ImageFile() = default;
  ~ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  // Opens `path` (UTF-8 on Windows, the name's bytes elsewhere) for binary
  // reading, closing any file open before, without ever waiting. False when it
  // cannot be opened, or cannot be sought or read at its start, or when it is
  // neither a regular file nor a block device (a pipe, a FIFO, a terminal or a
  // folder is no image); `failure` then says which.
  bool Open(const char* path, OpenFailure& failure);
  // Reads the `size` bytes at `bytes` as the file, closing any file open before;
  // they must stay as they are until the next Open or Close. Only the reads
  // beneath the window differ: they copy from these bytes where a file's would
  // ask the system. A fuzzer reads its inputs so, touching no disk.
  void Open(const uint8_t* bytes, size_t size);
  void Close();
  // Presents the open file's bytes through `layout` from now until the next Open
  // or Close (null: as they are); the window is read anew. The layout must
  // outlive that. Every call from a read to the system's is direct, none through
  // a function pointer: the browser edition unwinds those calls while a read
  // waits, and only those.
  void SetLayout(Raw2DLayout* layout);
  // The identity of the file opened by its path; unknown for bytes in memory.
  FileIdentity Identity() const { return identity; }
  // The length of the open file as stored, whatever its layout, or -1 when there
  // is none or it cannot be told.
  int64_t Size();

  // The `length` bytes (at most a window) at `position`: from the window when it
  // holds them all, else from a whole window read anew from `position` on, for
  // what is read next. Null when the file does not hold them all. Valid until the
  // next call that reads. Inline: a walk over a long track passes here for every
  // header.
  const uint8_t* Peek(int64_t position, int32_t length) {
    int64_t at = position - windowstart;
    if (Readable(position) && at >= 0 && at + length <= windowlength)
      return window.get() + at;
    return Load(position, length);
  }
  // For reading pieces of `length` bytes one after another from `position` on:
  // makes the window hold the first (as Peek does), points `bytes` at it, and
  // returns how many bytes from there may be taken without asking again. Every
  // piece within them starts where a read may start. 0 when the file does not
  // hold the first piece.
  int64_t Span(int64_t position, int32_t length, const uint8_t*& bytes) {
    bytes = Peek(position, length);
    if (bytes == nullptr) return 0;
    int64_t end = windowstart + windowlength;
    if (end > kMaxOffset + length) end = kMaxOffset + length;
    return end - position;
  }
  // Copies the bytes from `position` on, at most `length` (at most a window):
  // fewer where the file ends, 0 where it holds none.
  int32_t Read(int64_t position, uint8_t* destination, int32_t length);
  // The same, but the window is never read anew: the bytes come from it when it
  // holds them all, else straight from the file. For pieces far from each other,
  // where a whole window would be read for nothing.
  int32_t ReadAlone(int64_t position, uint8_t* destination, int32_t length);

 private:
  // The one limit of every read: offsets are signed 32-bit in the format, so no
  // read starts past what its figures can name, even where the window holds the
  // bytes. It also keeps every position within what a `long` holds on every
  // platform. (A negative offset, at most one disk size below 0, fails at the
  // read.)
  static bool Readable(int64_t position) { return position <= kMaxOffset; }
  // Reads a window from `position` and gives its first `length` bytes, or null.
  const uint8_t* Load(int64_t position, int32_t length);
  // Reads up to `length` bytes at `position` into `destination`, and at least
  // `needed` of them where the file holds them; the count read, or -1 on a seek
  // or read error (the end of the file is none). Every read beneath the window
  // passes here, through the layout where there is one; only in ReadStored do a
  // file and bytes in memory part ways.
  int64_t ReadAt(int64_t position, uint8_t* destination, int32_t length,
                 int32_t needed = 0);
  // The same of the bytes as stored, beneath any layout, which reads them here.
  friend class Raw2DLayout;
  int64_t ReadStored(int64_t position, uint8_t* destination, int32_t length,
                     int32_t needed);
  int64_t ReadFileAt(int64_t position, uint8_t* destination, int32_t length,
                     int32_t needed);
  int64_t ReadMemoryAt(int64_t position, uint8_t* destination, int32_t length) const;

#ifdef _WIN32
  std::FILE* stream = nullptr;
#else
  int descriptor = -1;
  // The length of a regular file when it was opened: nothing is read from past
  // it, so the read that would only find the end is not made. -1 for a device.
  int64_t openedsize = -1;
#endif
  // The bytes read in place of a file, set only by the Open that takes them and
  // forgotten by Close, which every Open calls first: a file opened by its path
  // never reads from here.
  Raw2DLayout* layout = nullptr;
  FileIdentity identity;
  bool inmemory = false;
  const uint8_t* memory = nullptr;
  int64_t memorysize = 0;
  // Grows the window to hold `size` bytes, dropping what it held: only a read
  // that fills it anew asks. Its bytes are never set before they are read into,
  // as a vector's would be: the cutter and d88info make a reader per image.
  void MakeWindow(int32_t size);
  // The length of the file as it was opened, or of the bytes in memory, as its
  // layout presents it; -1 where it is not known (a device, or on Windows).
  int64_t KnownLength() const;
  std::unique_ptr<uint8_t[]> window;
  int32_t windowsize = 0;
  int64_t windowstart = 0;
  int32_t windowlength = 0;
};

// The reads beneath the windows of every ImageFile of the process so far, from
// files and bytes in memory alike: a check that a program reads an image in few
// calls compares it before and after a run. Not for use across threads.
int64_t ImageReadsMade();

#endif
