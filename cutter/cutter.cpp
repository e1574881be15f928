// The cutter's run: checks the command line, opens the image, and cuts every
// recognised disk's files into the current directory. Where each file lies is
// fixed in the cut tables; nothing is looked up on the disk.
#include "cutter.h"

#include <cstdio>

#include "cutplan.h"
#include "d88image.h"
#include "identify.h"
#include "messages.h"
#include "savefile.h"

namespace {

// Every sector read lands here and every file is written from here. The largest
// run in the tables is 4,096 bytes.
uint8_t transfer[0x50000];

// Numbers the music files across all disks of one run.
int32_t musiccounter = 0;

// Set when an output file or the progress lines could not be written; the run
// then ends with 1.
bool writefailed = false;

D88Image image;

bool CutFile(const CutOrder& order) {
  if (ReadCut(image, order, transfer).status != CutStatus::ok) return false;
  std::printf(kCutting, order.name);
  if (SaveFile(order.name, transfer + order.offset, order.size)) return true;
  std::fflush(stdout);
  std::fprintf(stderr, kCannotWrite, order.name);
  writefailed = true;
  return false;
}

void CutDisk(int32_t index) {
  // The run only asks for disks the walk found, but a disk whose header can no
  // longer be read is passed over.
  if (!image.SelectDisk(index)) return;
  image.SetSectorRange(kFirstSector, kLastSector);
  DiskKind kind = IdentifyDisk(image, transfer).kind;
  if (kind == DiskKind::unrecognised) return;
  std::fputs(kind == DiskKind::disk1 ? kDisk1 : kDisk2, stdout);
  for (const CutOrder& order : PlanCuts(kind, musiccounter)) CutFile(order);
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
