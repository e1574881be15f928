// d88info [--brief | --json] [--tracks] IMAGE...: shows what D88 image files hold
// and what is wrong with them, disk by disk: where each disk starts, its name,
// media type and size, what tarvisk makes of it and of each of its files, and a
// note for each figure that does not add up. Everything it writes is UTF-8.
#include "info.h"

#include <cstdio>
#include <string>
#include <vector>

#include "classify.h"
#include "d88image.h"
#include "diagnosis.h"
#include "encoding.h"
#include "findings.h"
#include "messages.h"
#include "options.h"
#include "plan.h"
#include "textout.h"
#include "views.h"
#include "wording.h"
#include "words.h"

namespace {

// What the views write, gathered between two writes to standard output.
struct Listing {
  std::string text;     // the views append here
  bool written = true;  // false once a write has failed

  // Writes what has gathered and forgets it; false once any write has failed,
  // after which the run stops: no one reads what it would write.
  bool Flush() {
    written = WriteText(stdout, text) && written;
    text.clear();
    return written;
  }
};

// Where the files' runs land while they are looked at, as in tarvisk; the plan
// compares two disks' runs in it.
uint8_t transfer[2 * kDiskBytes];

// Where music numbering starts on disk `index` of the image at `place`, as the
// plan numbers it; an image given twice is numbered as its first.
int32_t FirstMusic(const RunPlan& plan, size_t place, int32_t index) {
  const PlannedImage& planned = plan.images[place];
  const PlannedImage& source =
      planned.sameas >= 0 ? plan.images[static_cast<size_t>(planned.sameas)] : planned;
  for (const PlannedDisk& disk : source.set)
    if (disk.index == index) return disk.firstmusic;
  return 0;
}

// What the plan says of a disk of the set beyond its own findings: that it is a
// copy, or differs from the copy before it, or is numbered from MUS00 for want of
// a Disk 1 before it.
void PlanNotes(const RunPlan& plan, size_t place, const DiskDiagnosis& diagnosis,
               std::vector<Note>& notes) {
  const DiskKind kind = diagnosis.identification.kind;
  for (const PlannedDisk& disk : plan.images[place].set) {
    if (disk.index != diagnosis.index) continue;
    if (disk.copyof >= 0) {
      Note note = MakeNote(disk.differs ? NoteCode::differingdisk : NoteCode::samedisk,
                           disk.copyof, disk.copydisk);
      note.text = KindName(kind);
      notes.push_back(note);
    }
  }
  if (kind != DiskKind::disk2 || diagnosis.filecount == 0 ||
      FirstMusic(plan, place, diagnosis.index) != 0)
    return;
  for (const Odd& odd : plan.odds) {
    const bool here =
        odd.code == OddCode::disk2first && odd.image == static_cast<int32_t>(place);
    if (odd.code != OddCode::nodisk1 && !here) continue;
    Note note = MakeNote(here ? NoteCode::disk2first : NoteCode::setorder);
    note.text = diagnosis.files[0].file.name;
    notes.push_back(note);
    return;
  }
}

// One image through one view: each disk diagnosed once, as tarvisk diagnoses it,
// inspected beyond that, and handed to the view as it is found; what the view
// says of it goes out at once. False once standard output cannot be written.
template <typename View>
bool WalkImage(View& view, Listing& listing, D88Image& image, Inspector& inspector,
               const RunPlan& plan, size_t place) {
  const char* path = plan.images[place].path.c_str();
  ImageFindings findings = inspector.InspectImage(image);
  const int32_t count = findings.diskcount;
  if (plan.images[place].sameas >= 0)
    findings.notes.push_back(MakeNote(NoteCode::samefile, plan.images[place].sameas));
  // Where the bytes alone say the file is no D88 image, its disks are diagnosed
  // before anything is said of it: one tarvisk cuts a file from is an image,
  // whatever it looks like. These diagnoses are the ones listed.
  std::vector<DiskDiagnosis> ahead;
  if (!findings.fileclass.settled) {
    bool setdisk = false;
    for (int32_t index = 0; index < count; ++index) {
      int32_t musiccounter = FirstMusic(plan, place, index);
      ahead.push_back(DiagnoseDisk(image, index, musiccounter, transfer));
      setdisk = setdisk || ahead.back().identification.kind != DiskKind::unrecognised;
    }
    findings.fileclass = SettleFileClass(findings.fileclass, setdisk);
  }
  view.Image(path, findings);
  const bool d88 = findings.fileclass.kind == FileKind::d88 ||
                   findings.fileclass.kind == FileKind::raw2d;
  for (int32_t index = 0; d88 && index < count; ++index) {
    const size_t known = static_cast<size_t>(index);
    int32_t musiccounter = FirstMusic(plan, place, index);
    const DiskDiagnosis diagnosis =
        known < ahead.size() ? ahead[known]
                             : DiagnoseDisk(image, index, musiccounter, transfer);
    // A disk diagnosed ahead is selected again to be inspected.
    if (!diagnosis.selected || (known < ahead.size() && !image.SelectDisk(index))) {
      view.Disk(diagnosis, nullptr);
      view.EndDisk();
      if (!listing.Flush()) return false;
      continue;
    }
    // Track 0 is inspected first: a failed identification is explained from it.
    TrackFindings track;
    const bool first =
        View::WantsTracks() && inspector.InspectTrack(image, index, 0, track);
    DiskFindings disk =
        inspector.InspectDisk(image, diagnosis, View::WantsTracks() ? &track : nullptr);
    PlanNotes(plan, place, diagnosis, disk.identificationnotes);
    view.Disk(diagnosis, &disk);
    if (View::WantsTracks()) {
      if (!listing.Flush()) return false;
      if (first) {
        view.Track(track);
        if (!listing.Flush()) return false;
      }
      for (int32_t number = 1; number < disk.tracks; ++number) {
        if (!inspector.InspectTrack(image, index, number, track)) continue;
        view.Track(track);
        if (!listing.Flush()) return false;
      }
    }
    view.EndDisk();
    if (!listing.Flush()) return false;
  }
  view.EndImage();
  return listing.Flush();
}

// Every image through one view, in the order of the plan tarvisk cuts them in,
// one open at a time; an image that cannot be opened is said on standard error,
// where it falls among the listings. The plan's verdict comes last.
template <typename View>
int Walk(View& view, Listing& listing, const std::vector<const char*>& images) {
  const RunPlan plan =
      PlanRun(std::vector<std::string>(images.begin(), images.end()), transfer);
  Inspector inspector;
  int status = 0;
  bool going = true;
  for (size_t place = 0; going && place < plan.images.size(); ++place) {
    const std::string& path = plan.images[place].path;
    OpenFailure failure = plan.images[place].failure;
    D88Image image;
    if (failure.kind == OpenFailure::Kind::none && !image.Open(path.c_str()))
      failure = image.GetOpenFailure();
    if (failure.kind != OpenFailure::Kind::none) {
      const std::string reason = OpenFailureText(failure);
      const std::string line = Shown(ValidUtf8(path)) + ": cannot open: " + reason + "\n";
      going = listing.Flush() && std::fflush(stdout) == 0;
      if (!going) break;
      WriteText(stderr, line);
      view.OpenFailure(path, reason);
      status = 1;
      continue;
    }
    going = WalkImage(view, listing, image, inspector, plan, place);
  }
  if (going) {
    view.End(plan, Decide(plan), [&listing] { listing.Flush(); });
    listing.Flush();
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || !listing.written) {
    WriteText(stderr, kCannotWriteOutput);
    status = 1;
  }
  return status;
}

}  // namespace

int RunInfo(int argc, char** argv) {
  const Options options = ReadOptions(argc, argv);
  if (options.help) {
    WriteText(stdout, kInfoHelp);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (options.version) {
    WriteText(stdout, "d88info " TARVISK_VERSION "\n");
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (!options.error.empty()) {
    WriteText(stderr, "d88info: " + options.error + "\n" + kInfoUsage);
    return 1;
  }
  if (options.images.empty()) {
    WriteText(stderr, kInfoUsage);
    return 1;
  }
  Listing listing;
  switch (options.style) {
    case Style::brief: {
      BriefView view(listing.text);
      return Walk(view, listing, options.images);
    }
    case Style::json: {
      JsonView view(listing.text, options.tracks);
      return Walk(view, listing, options.images);
    }
    case Style::text:
      break;
  }
  TextView view(listing.text, options.tracks, options.images.size() > 1);
  return Walk(view, listing, options.images);
}
