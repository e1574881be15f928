// The cutter's run: checks the command line, plans the run over every image, and
// carries the plan out: every file of the set's disks whose run is read whole is
// written into the current directory. Where each file lies is fixed in the cut
// tables; nothing is looked up on the disk.
#include "cutter.h"

#include <cstdio>
#include <string>
#include <vector>

#include "encoding.h"
#include "savefile.h"
#include "textout.h"
#include "userlanguage.h"
#include "words.h"

namespace {

// As the design of the run has it: one static buffer of 327,680 bytes, far more
// than one disk's runs, where the plan reads every run; made once, never cleared.
uint8_t transfer[0x50000];
static_assert(kDiskBytes <= sizeof transfer, "a disk's runs fit");

// One run's cut: carries out a plan made before it, writing each file from the
// bytes the plan read, and keeps the record of what it wrote. A run is made anew
// for each call, so that the browser page can run again and again.
class CutRun {
 public:
  CutRun(const RunPlan& runplan, CutRecord& runrecord, Language words)
      : plan(runplan), record(runrecord), language(words) {}
  // Carries out the plan, image by image; false when a file or a progress line
  // could not be written.
  bool Cut();

 private:
  void Say(const std::string& shiftjis) {
    if (!WriteShiftJis(stdout, shiftjis)) outputlost = true;
  }
  void Tell(const std::string& utf8) {
    if (!WriteBeside(stdout, utf8)) outputlost = true;
  }
  void CutImage(size_t at);
  void CutDisk(size_t at, const PlannedDisk& disk);
  void CutFile(const std::string& name, const uint8_t* bytes, int32_t size);

  const RunPlan& plan;
  CutRecord& record;
  Language language;
  // Set when an output file could not be written; the run then ends with 1.
  bool writefailed = false;
  // Set when a progress line could not be written to standard output.
  bool outputlost = false;
};

std::string ShownPath(const std::string& path) {
  return Shown(ValidUtf8(path));
}

void CutRun::CutFile(const std::string& name, const uint8_t* bytes, int32_t size) {
  Say(FixedLine(Line::cutting, name));
  if (SaveFile(name.c_str(), bytes, size)) {
    record.Add(name, true);
    return;
  }
  std::fflush(stdout);
  WriteShiftJis(stderr, FixedLine(Line::cannotwrite, name));
  writefailed = true;
  record.Add(name, false);
}

// Exactly the files read whole when planned are written, from the bytes read
// then, here or in the copy that reads them whole: no image is read again.
void CutRun::CutDisk(size_t at, const PlannedDisk& disk) {
  const DiskKind kind = disk.kind;
  Say(FixedLine(kind == DiskKind::disk1 ? Line::disk1 : Line::disk2));
  if (!disk.Cut()) {
    Tell(LineText(Line::copynotcut, language, KindName(kind), disk.copyof + 1));
    return;
  }
  for (int32_t i = 0; i < disk.filecount; ++i) {
    if (!disk.Given(i)) continue;
    int32_t from = 0;
    const PlannedDisk* source = plan.Source(at, disk, i, from);
    const uint8_t* bytes = source != nullptr ? plan.FileBytes(*source, i) : nullptr;
    if (bytes == nullptr) {
      // A plan that cuts a file keeps its bytes; no run comes here.
      record.Add(disk.FileName(i), false);
      writefailed = true;
      continue;
    }
    CutFile(disk.FileName(i), bytes, PlaceOfFile(kind, i).size);
    if (source != &disk) Tell(LineText(Line::cutfrom, language, "", from + 1));
  }
}

void CutRun::CutImage(size_t at) {
  const PlannedImage& image = plan.images[at];
  // Which image the lines after it come from; one image goes unnamed, as it
  // always has.
  if (plan.images.size() > 1)
    Tell(LineText(Line::imageheading, language, "", static_cast<int64_t>(at + 1),
                  static_cast<int64_t>(plan.images.size())) +
         ShownPath(image.path) + "\n");
  if (image.sameas >= 0) {
    Tell(LineText(Line::giventwice, language, "", image.sameas + 1));
    return;
  }
  for (const PlannedDisk& disk : image.set) CutDisk(at, disk);
}

bool CutRun::Cut() {
  for (size_t at = 0; at < plan.images.size(); ++at) CutImage(at);
  // Progress lines that could not be written are a failure too, though every
  // file was cut.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || outputlost) {
    WriteBeside(stderr, LineText(Line::outputlost, language));
    writefailed = true;
  }
  return !writefailed;
}

// Whether `path` is a pattern the program expanded and found nothing for: on
// Windows, where no name holds `*` or `?`. Elsewhere the shell expands them, and a
// name may hold either.
bool Wildcard(const std::string& path) {
#ifdef _WIN32
  return path.find_first_of("*?") != std::string::npos;
#else
  (void)path;
  return false;
#endif
}

// Says on standard error why a plan cuts nothing before anything is cut: the
// images that cannot be opened, each with the fixed message; else the
// verdict's reasons, then its headline.
void SayNothingCut(const RunPlan& plan, const Verdict& verdict, Language language) {
  const bool several = plan.images.size() > 1;
  if (verdict.why == NothingWhy::unopened) {
    for (const PlannedImage& image : plan.images) {
      if (image.failure.kind == OpenFailure::Kind::none) continue;
      // Among several images, the message says which; so it does of a wildcard
      // that matched nothing, which no one typed as a name.
      if (several || Wildcard(image.path))
        WriteBeside(stderr, ShownPath(image.path) + ": ");
      WriteShiftJis(stderr, FixedLine(Line::cannotopen));
    }
    return;
  }
  std::string headline;
  const std::string stop = Stop(language) + std::string("\n");
  TellStory(plan, verdict, [&](const Sentence& sentence) {
    if (sentence.say == Say::nothingcut)
      headline = SentenceText(sentence, language) + stop;
    else
      WriteBeside(stderr, SentenceText(sentence, language) + stop);
  });
  WriteBeside(stderr, headline);
}

}  // namespace

int CarryOut(CutReport& report) {
  report.record = CutRecord();
  // Resolved before anything is written: a plan that cuts nothing says why and
  // writes nothing.
  const Verdict planned = Decide(report.plan);
  if (planned.code == VerdictCode::nothingcut && planned.status != 0) {
    report.verdict = planned;
    SayNothingCut(report.plan, planned, report.language);
    return 1;
  }
  CutRun run(report.plan, report.record, report.language);
  const bool whole = run.Cut();
  report.verdict = Decide(report.plan, &report.record);
  return whole ? report.verdict.status : 1;
}

int RunCutter(int argc, char** argv, CutReport& report) {
  report = CutReport();
  report.language = UserLanguage();
  if (argc < 2) {
    report.plan.usage = true;
    report.verdict = Decide(report.plan);
    WriteShiftJis(stderr, FixedLine(Line::usage));
    return 1;
  }
  report.plan = PlanRun(std::vector<std::string>(argv + 1, argv + argc), transfer);
  FindOverwrites(report.plan);
  return CarryOut(report);
}

int RunCutter(int argc, char** argv) {
  CutReport report;
  return RunCutter(argc, argv, report);
}
