// Files in memory for the fuzzers that run a whole program: the input image as a
// memfd that the program opens by a path, as it opens any image; standard output
// captured in a memfd; a folder on a tmpfs as the current directory. No byte goes
// to a disk, and the program opens and writes through the system as it does for
// a user, only the system keeps it all in memory. (The cut's files are kept by a
// seam: see savedfiles.h.) Linux only, as the fuzzers are.
#ifndef FUZZ_MEMORYFILES_H
#define FUZZ_MEMORYFILES_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The image handed to the program. Every failure of the system aborts: the
// fuzzer cannot go on without it.
class MemoryImage {
 public:
  MemoryImage();
  // A path the program opens the image by, as by a file name.
  const char* Path() const { return path.c_str(); }
  // Makes the image these bytes, and only these.
  void Set(const uint8_t* data, size_t size);
  // A path of the image under another name (any bytes but '/' and NUL): a
  // symbolic link in a folder of links, made on first use.
  std::string NamedPath(const std::string& name);

 private:
  int descriptor;
  std::vector<uint8_t> held;  // what the memfd holds
  std::string path;
  std::string links;  // the folder of links, once made
  std::vector<std::string> made;
};

// Makes a new folder in memory (on /dev/shm, a tmpfs on every Linux, else in
// TMPDIR) the current directory: a run that wrote a file where it should not
// would write it there. Removed with what it holds when the process exits
// normally.
void EnterMemoryFolder(const char* name);

// Whether the current directory holds no file.
bool FolderIsEmpty();

// Standard output, from the start of a run to its end, kept in memory.
class CapturedOutput {
 public:
  // Points standard output at a memfd for good.
  CapturedOutput();
  // What was written since the last call, after which the memfd is emptied.
  std::string Take();

 private:
  int descriptor;
};

#endif
