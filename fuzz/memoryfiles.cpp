#include "memoryfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzzcheck.h"

namespace {

int NewMemoryFile(const char* name) {
  const int descriptor = memfd_create(name, MFD_CLOEXEC);
  CHECK(descriptor >= 0);
  return descriptor;
}

// Writes all of `size` bytes at `position`.
void WriteAll(int descriptor, const uint8_t* data, size_t size, size_t position) {
  size_t done = 0;
  while (done < size) {
    const ssize_t wrote =
        pwrite(descriptor, data + done, size - done, static_cast<off_t>(position + done));
    CHECK(wrote > 0);
    done += static_cast<size_t>(wrote);
  }
}

// The folders made in memory, removed with what they hold at the end.
std::vector<std::string> folders;

void RemoveFolders() {
  if (chdir("/") != 0) return;
  for (const std::string& folder : folders) {
    DIR* dir = opendir(folder.c_str());
    if (dir != nullptr) {
      while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") unlink((folder + "/" + name).c_str());
      }
      closedir(dir);
    }
    rmdir(folder.c_str());
  }
}

// A new folder in memory: on /dev/shm, a tmpfs on every Linux, else in TMPDIR.
std::string NewFolder(const char* name) {
  struct stat info;
  const char* base = std::getenv("TMPDIR");
  if (stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode))
    base = "/dev/shm";
  else if (base == nullptr)
    base = "/tmp";
  std::string pattern = std::string(base) + "/" + name + "-XXXXXX";
  CHECK(mkdtemp(pattern.data()) != nullptr);
  if (folders.empty()) std::atexit(RemoveFolders);
  folders.push_back(pattern);
  return pattern;
}

}  // namespace

MemoryImage::MemoryImage() : descriptor(NewMemoryFile("image")) {
  path = "/proc/self/fd/" + std::to_string(descriptor);
}

void MemoryImage::Set(const uint8_t* data, size_t size) {
  // Runs that follow one another mostly mutate one input a few bytes at a time:
  // only the pages that differ from what the memfd holds are written again.
  constexpr size_t kPage = 4096;
  // Compared a byte at a time rather than by memcmp, which libFuzzer would record
  // as a comparison the program made.
  const auto differs = [&](size_t at) {
    for (size_t i = at; i < std::min(at + kPage, size); ++i)
      if (held[i] != data[i]) return true;
    return false;
  };
  if (size < held.size()) CHECK(ftruncate(descriptor, static_cast<off_t>(size)) == 0);
  const size_t before = held.size();
  held.resize(size);
  for (size_t at = 0; at < size; at += kPage) {
    if (at + kPage <= before && !differs(at)) continue;
    size_t end = at + kPage;
    while (end < size && (end + kPage > before || differs(end))) end += kPage;
    end = std::min(end, size);
    WriteAll(descriptor, data + at, end - at, at);
    std::memcpy(held.data() + at, data + at, end - at);
    at = end - kPage;  // the loop steps past the last page written
  }
}

std::string MemoryImage::NamedPath(const std::string& name) {
  if (links.empty()) links = NewFolder("image-names");
  const std::string named = links + "/" + name;
  if (std::find(made.begin(), made.end(), name) == made.end()) {
    CHECK(symlink(path.c_str(), named.c_str()) == 0);
    made.push_back(name);
  }
  return named;
}

void EnterMemoryFolder(const char* name) {
  CHECK(chdir(NewFolder(name).c_str()) == 0);
}

bool FolderIsEmpty() {
  // The folder is opened once and read again from its start each time: a
  // rewound stream shows the folder as it is now.
  static DIR* dir = opendir(".");
  CHECK(dir != nullptr);
  rewinddir(dir);
  bool empty = true;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) empty = false;
  }
  return empty;
}

CapturedOutput::CapturedOutput() : descriptor(NewMemoryFile("output")) {
  std::fflush(stdout);
  CHECK(dup2(descriptor, STDOUT_FILENO) == STDOUT_FILENO);
}

std::string CapturedOutput::Take() {
  std::fflush(stdout);
  struct stat info;
  CHECK(fstat(descriptor, &info) == 0);
  std::string text(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t got =
        pread(descriptor, &text[done], text.size() - done, static_cast<off_t>(done));
    CHECK(got > 0);
    done += static_cast<size_t>(got);
  }
  CHECK(ftruncate(descriptor, 0) == 0);
  // Standard output shares the memfd's offset: the next run writes from 0 again.
  CHECK(lseek(STDOUT_FILENO, 0, SEEK_SET) == 0);
  return text;
}
