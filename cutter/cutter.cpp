// The cutter's run: checks the command line, opens every image, and cuts every
// recognised disk's files into the current directory. Where each file lies is
// fixed in the cut tables; nothing is looked up on the disk.
#include "cutter.h"

#include <cstdio>
#include <memory>

#include "classify.h"
#include "d88image.h"
#include "diagnosis.h"
#include "messages.h"
#include "savefile.h"
#include "setorder.h"
#include "textout.h"

namespace {

// Every sector read lands here and every file is written from here.
uint8_t transfer[0x50000];
static_assert(kDiskBytes <= sizeof transfer, "one disk's runs fit the transfer buffer");

// Numbers the music files across all disks of one run, over every image.
int32_t musiccounter = 0;

// Set when an output file or the progress lines could not be written; the run
// then ends with 1.
bool writefailed = false;
// Set when a progress line could not be written to the console.
bool outputlost = false;

void Say(const std::string& shiftjis) {
  if (!WriteShiftJis(stdout, shiftjis)) outputlost = true;
}

std::string Formatted(const char* format, const char* text) {
  char line[128];
  std::snprintf(line, sizeof line, format, text);
  return line;
}

void CutFile(const PlannedFile& file, ImageOutcome& outcome) {
  Say(Formatted(kCutting, file.name));
  if (SaveFile(file.name, transfer + file.at + file.offset, file.size)) {
    ++outcome.written;
    return;
  }
  std::fflush(stdout);
  WriteShiftJis(stderr, Formatted(kCannotWrite, file.name));
  writefailed = true;
  ++outcome.unwritten;
}

// A disk is read whole first; then exactly the files whose runs were read whole
// are written, each from where its run landed.
void CutDisk(D88Image& image, int32_t index, ImageOutcome& outcome) {
  const int32_t firstmusic = musiccounter;
  const DiskDiagnosis disk = DiagnoseDisk(image, index, musiccounter, transfer);
  const DiskKind kind = disk.identification.kind;
  if (kind == DiskKind::unrecognised) {
    if (disk.identification.fill == kFormatFill) ++outcome.formatted;
    return;
  }
  ++outcome.recognised;
  if (kind == DiskKind::disk2 && firstmusic == 0) outcome.disk2first = true;
  Say(kind == DiskKind::disk1 ? kDisk1 : kDisk2);
  outcome.files += disk.filecount;
  for (int32_t i = 0; i < disk.filecount; ++i) {
    if (disk.files[i].read.stop == RunStop::whole)
      CutFile(disk.files[i].file, outcome);
    else
      ++outcome.unread;
  }
}

// What the file, now cut, is, where no disk of the set was found in it: empty,
// or no D88 image at all, in the set library's words (ClassifyFile), which
// d88info and the page say too. Asked only here, so that a run that cuts a disk
// makes no call for it.
void TellWhatFileIs(D88Image& image, ImageOutcome& outcome) {
  if (outcome.recognised > 0) return;
  if (outcome.disks == 0) outcome.size = image.GetFileSize();
  const FileClass fileclass = SettleFileClass(ClassifyFile(image), false);
  // A file in which the reader finds no disk is none, whatever its first bytes
  // look like: a summary never offers disks where there are none.
  outcome.notimage =
      outcome.disks == 0 ? outcome.size != 0 : fileclass.kind != FileKind::d88;
  if (outcome.notimage) outcome.lookslike = fileclass.lookslike;
}

}  // namespace

int RunCutter(int argc, char** argv, CutReport& report) {
  musiccounter = 0;
  writefailed = false;
  outputlost = false;
  report = CutReport();
  if (argc < 2) {
    report.usage = true;
    WriteShiftJis(stderr, kUsage);
    return 1;
  }
  std::vector<std::string> paths(argv + 1, argv + argc);
  const bool several = paths.size() > 1;
  // Every image is opened before anything is cut: a set with an image missing is
  // not cut in part.
  std::vector<std::unique_ptr<D88Image>> images;
  for (int32_t at : SetOrder(paths)) {
    ImageOutcome outcome;
    outcome.path = paths[static_cast<size_t>(at)];
    images.push_back(std::make_unique<D88Image>());
    if (images.back()->Open(outcome.path.c_str())) {
      outcome.disks = images.back()->GetDiskCount();
    } else {
      outcome.failure = images.back()->GetOpenFailure();
      // Among several images, the message says which.
      if (several) WriteText(stderr, outcome.path + ": ");
      WriteShiftJis(stderr, kCannotOpen);
    }
    report.images.push_back(outcome);
  }
  for (const ImageOutcome& outcome : report.images)
    if (outcome.failure.kind != OpenFailure::Kind::none) return 1;
  report.opened = true;
  for (size_t i = 0; i < images.size(); ++i) {
    ImageOutcome& outcome = report.images[i];
    // Which image the lines after it come from; one image goes unnamed, as it
    // always has.
    if (several) {
      char heading[64];
      std::snprintf(heading, sizeof heading, kImageHeading, static_cast<int>(i + 1),
                    static_cast<int>(images.size()));
      if (!WriteText(stdout, heading + outcome.path + "\n")) outputlost = true;
    }
    for (int32_t index = 0; index < outcome.disks; ++index)
      CutDisk(*images[i], index, outcome);
    TellWhatFileIs(*images[i], outcome);
    // Its file is closed and its memory given back before the next is read.
    images[i].reset();
  }
  // Progress lines that could not be written are a failure too, though every
  // file was cut.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || outputlost) {
    WriteShiftJis(stderr, kCannotWriteOutput);
    writefailed = true;
  }
  return writefailed ? 1 : 0;
}

int RunCutter(int argc, char** argv) {
  CutReport report;
  return RunCutter(argc, argv, report);
}
