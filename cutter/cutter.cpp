// The cutter's run: checks the command line, plans the run over every image, and
// carries the plan out: every file of the set's disks whose run is read whole is
// written into the current directory. Where each file lies is fixed in the cut
// tables; nothing is looked up on the disk.
#include "cutter.h"

#include <cstdio>
#include <string>
#include <vector>

#include "d88image.h"
#include "encoding.h"
#include "messages.h"
#include "savefile.h"
#include "textout.h"
#include "words.h"

namespace {

// One run's state: the transfer buffer every sector read lands in and every file
// is written from, and whether anything failed to be written. A run is made
// anew for each call, so that the browser page can run again and again.
class CutRun {
 public:
  explicit CutRun(RunPlan& runplan) : plan(runplan), transfer(kTransferBytes) {}
  // Plans the run over `paths` and carries it out; the exit status.
  int Run(const std::vector<std::string>& paths);

 private:
  // As the design of the run has it: 327,680 bytes, far more than one disk's runs.
  static constexpr size_t kTransferBytes = 0x50000;
  static_assert(2 * kDiskBytes <= kTransferBytes, "a plan compares two disks' runs");

  void Say(const std::string& shiftjis) {
    if (!WriteShiftJis(stdout, shiftjis)) outputlost = true;
  }
  void Tell(const std::string& utf8) {
    if (!WriteText(stdout, utf8)) outputlost = true;
  }
  void CutImage(size_t at);
  void CutDisk(D88Image& image, const PlannedDisk& planned, PlannedImage& outcome);
  void CutFile(const PlannedFile& file, PlannedImage& outcome);

  RunPlan& plan;
  std::vector<uint8_t> transfer;
  // Set when an output file could not be written; the run then ends with 1.
  bool writefailed = false;
  // Set when a progress line could not be written to standard output.
  bool outputlost = false;
};

std::string Formatted(const char* format, const char* text) {
  char line[128];
  std::snprintf(line, sizeof line, format, text);
  return line;
}

std::string ShownPath(const std::string& path) {
  return Shown(ValidUtf8(path));
}

void CutRun::CutFile(const PlannedFile& file, PlannedImage& outcome) {
  Say(Formatted(kCutting, file.name));
  if (SaveFile(file.name, transfer.data() + file.at + file.offset, file.size)) {
    ++outcome.written;
    return;
  }
  std::fflush(stdout);
  WriteShiftJis(stderr, Formatted(kCannotWrite, file.name));
  writefailed = true;
  ++outcome.unwritten;
}

// The disk is read whole again, as it was planned; then exactly the files whose
// runs were read whole are written, each from where its run landed.
void CutRun::CutDisk(D88Image& image, const PlannedDisk& planned, PlannedImage& outcome) {
  const DiskKind kind = planned.kind;
  Say(kind == DiskKind::disk1 ? kDisk1 : kDisk2);
  if (!planned.Cut()) {
    char line[160];
    std::snprintf(line, sizeof line, kCopyNotCut, KindName(kind),
                  static_cast<int>(planned.copyof + 1));
    Tell(line);
    return;
  }
  int32_t musiccounter = planned.firstmusic;
  const DiskDiagnosis disk =
      DiagnoseDisk(image, planned.index, musiccounter, transfer.data());
  // A file that changed since it was planned gives only what still reads as
  // planned.
  const bool same = disk.identification.kind == kind;
  for (int32_t i = 0; i < planned.filecount; ++i) {
    const bool whole = planned.Whole(i);
    if (whole && same && disk.files[i].read.stop == RunStop::whole)
      CutFile(disk.files[i].file, outcome);
    else if (whole)
      ++outcome.unwritten;
  }
}

void CutRun::CutImage(size_t at) {
  PlannedImage& outcome = plan.images[at];
  const bool several = plan.images.size() > 1;
  // Which image the lines after it come from; one image goes unnamed, as it
  // always has.
  if (several) {
    char heading[64];
    std::snprintf(heading, sizeof heading, kImageHeading, static_cast<int>(at + 1),
                  static_cast<int>(plan.images.size()));
    Tell(heading + ShownPath(outcome.path) + "\n");
  }
  if (outcome.sameas >= 0) {
    char line[96];
    std::snprintf(line, sizeof line, kGivenTwice, static_cast<int>(outcome.sameas + 1));
    Tell(line);
    return;
  }
  if (outcome.set.empty()) return;
  D88Image image;
  if (!image.Open(outcome.path.c_str())) {
    // It was read a moment ago; what it would have given is lost now.
    std::fflush(stdout);
    if (several) WriteText(stderr, ShownPath(outcome.path) + ": ");
    WriteShiftJis(stderr, kCannotOpen);
    writefailed = true;
    for (const PlannedDisk& disk : outcome.set)
      if (disk.Cut()) outcome.unwritten += disk.Written();
    return;
  }
  for (const PlannedDisk& disk : outcome.set) CutDisk(image, disk, outcome);
}

int CutRun::Run(const std::vector<std::string>& paths) {
  plan = PlanRun(paths, transfer.data());
  const bool several = paths.size() > 1;
  // A set with an image that cannot be opened is not cut in part.
  if (!plan.Opened()) {
    for (const PlannedImage& image : plan.images) {
      if (image.failure.kind == OpenFailure::Kind::none) continue;
      // Among several images, the message says which.
      if (several) WriteText(stderr, ShownPath(image.path) + ": ");
      WriteShiftJis(stderr, kCannotOpen);
    }
    return 1;
  }
  // Two images with one disk of the set in two versions: the person chooses.
  if (plan.Differs()) {
    TellStory(plan, Decide(plan), [](const Sentence& sentence) {
      if (sentence.say == Say::differs) WriteText(stderr, English(sentence) + ".\n");
    });
    WriteText(stderr, kNothingCutDiffers);
    return 1;
  }
  for (size_t at = 0; at < plan.images.size(); ++at) CutImage(at);
  plan.cut = true;
  // Progress lines that could not be written are a failure too, though every
  // file was cut.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || outputlost) {
    WriteShiftJis(stderr, kCannotWriteOutput);
    writefailed = true;
  }
  return writefailed ? 1 : 0;
}

}  // namespace

int RunCutter(int argc, char** argv, CutReport& report) {
  report = CutReport();
  if (argc < 2) {
    report.plan.usage = true;
    report.verdict = Decide(report.plan);
    WriteShiftJis(stderr, kUsage);
    return 1;
  }
  std::vector<std::string> paths(argv + 1, argv + argc);
  CutRun run(report.plan);
  const int status = run.Run(paths);
  report.verdict = Decide(report.plan);
  return status != 0 ? status : report.verdict.status;
}

int RunCutter(int argc, char** argv) {
  CutReport report;
  return RunCutter(argc, argv, report);
}
