// The cutter's run: checks the command line, opens the image, and cuts every
// recognised disk's files into the current directory. Where each file lies is
// fixed in the cut tables; nothing is looked up on the disk.
#include "cutter.h"

#include <cstdio>

#include "d88image.h"
#include "diagnosis.h"
#include "messages.h"
#include "savefile.h"

namespace {

// Every sector read lands here and every file is written from here.
uint8_t transfer[0x50000];
static_assert(kDiskBytes <= sizeof transfer, "one disk's runs fit the transfer buffer");

// Numbers the music files across all disks of one run.
int32_t musiccounter = 0;

// Set when an output file or the progress lines could not be written; the run
// then ends with 1.
bool writefailed = false;

D88Image image;

void CutFile(const PlannedFile& file) {
  std::printf(kCutting, file.name);
  if (SaveFile(file.name, transfer + file.at + file.offset, file.size)) return;
  std::fflush(stdout);
  std::fprintf(stderr, kCannotWrite, file.name);
  writefailed = true;
}

// A disk is read whole first; then exactly the files whose runs were read whole
// are written, each from where its run landed.
void CutDisk(int32_t index) {
  const DiskDiagnosis disk = DiagnoseDisk(image, index, musiccounter, transfer);
  const DiskKind kind = disk.identification.kind;
  if (kind == DiskKind::unrecognised) return;
  std::fputs(kind == DiskKind::disk1 ? kDisk1 : kDisk2, stdout);
  for (int32_t i = 0; i < disk.filecount; ++i)
    if (disk.files[i].read.stop == RunStop::whole) CutFile(disk.files[i].file);
}

}  // namespace

int RunCutter(int argc, char** argv) {
  musiccounter = 0;
  writefailed = false;
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  if (!image.Open(argv[1])) {
    std::fputs(kCannotOpen, stderr);
    return 1;
  }
  int32_t count = image.GetDiskCount();
  for (int32_t index = 0; index < count; ++index) CutDisk(index);
  // Progress lines that could not be written are a failure too, though every
  // file was cut.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs(kCannotWriteOutput, stderr);
    writefailed = true;
  }
  return writefailed ? 1 : 0;
}
