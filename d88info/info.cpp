// d88info [--brief | --json] [--tracks] IMAGE...: shows what D88 image files hold
// and what is wrong with them, disk by disk: where each disk starts, its name,
// media type and size, what tarvisk makes of it and of each of its files, and a
// note for each figure that does not add up. Everything it writes is UTF-8.
#include "info.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classify.h"
#include "d88image.h"
#include "diagnosis.h"
#include "encoding.h"
#include "findings.h"
#include "options.h"
#include "plan.h"
#include "textout.h"
#include "userlanguage.h"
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

// What the plan says of a disk of the set beyond its own findings: that it is a
// copy, or differs from its counterpart, or is numbered from MUS00 for want of a
// Disk 1 before it. Said as the disk is read: what the images after it hold is
// known only by their disks' kinds, which the plan told apart first.
void PlanNotes(const RunPlan& plan, size_t place, const DiskDiagnosis& diagnosis,
               const PlannedDisk* disk, std::vector<Note>& notes) {
  if (disk == nullptr) return;
  const DiskKind kind = diagnosis.identification.kind;
  if (disk->copyof >= 0) {
    Note note = MakeNote(disk->differs ? NoteCode::differingdisk : NoteCode::samedisk,
                         disk->copyof, disk->copydisk);
    note.text = KindName(kind);
    note.said = std::make_shared<const Sentence>(CopySentence(plan, place, *disk));
    notes.push_back(note);
  }
  if (kind != DiskKind::disk2 || diagnosis.filecount == 0 || disk->firstmusic != 0)
    return;
  // A Disk 1 after a Disk 2 in this image, or none in any.
  bool disk2 = false, here = false, disk1 = false;
  for (const PlannedDisk& planned : plan.images[place].set) {
    disk2 = disk2 || planned.kind == DiskKind::disk2;
    here = here || (disk2 && planned.kind == DiskKind::disk1);
  }
  for (const PlannedImage& image : plan.images)
    for (const PlannedDisk& planned : image.set)
      disk1 = disk1 || planned.kind == DiskKind::disk1;
  if (!here && disk1) return;
  Note note = MakeNote(here ? NoteCode::disk2first : NoteCode::setorder);
  note.text = diagnosis.files[0].file.name;
  note.said = std::make_shared<const Sentence>(SetOrderSentence(plan, place, here));
  notes.push_back(note);
}

// One image through one view: each disk diagnosed once, as tarvisk diagnoses it,
// inspected beyond that, and handed to the view as it is found; what the view
// says of it goes out at once. False once standard output cannot be written.
template <typename View>
bool WalkImage(View& view, Listing& listing, D88Image& image, Inspector& inspector,
               PlanReading& reading, size_t place) {
  const RunPlan& plan = reading.Plan();
  const char* path = plan.images[place].path.c_str();
  ImageFindings findings = inspector.InspectImage(image);
  const int32_t count = findings.diskcount;
  if (plan.images[place].sameas >= 0) {
    Note note = MakeNote(NoteCode::samefile, plan.images[place].sameas);
    note.said = std::make_shared<const Sentence>(SameFileSentence(plan, place));
    findings.notes.push_back(note);
  }
  // Where the bytes alone say the file is no D88 image, its disks are diagnosed
  // before anything is said of it: one tarvisk cuts a file from is an image,
  // whatever it looks like. These diagnoses are the ones listed.
  std::vector<DiskDiagnosis> ahead;
  std::vector<const PlannedDisk*> aheadplanned;
  if (!findings.fileclass.settled) {
    bool setdisk = false;
    for (int32_t index = 0; index < count; ++index) {
      int32_t musiccounter = 0;
      ahead.push_back(DiagnoseDisk(image, index, musiccounter, transfer));
      aheadplanned.push_back(reading.Record(ahead.back()));
      setdisk = setdisk || ahead.back().identification.kind != DiskKind::unrecognised;
    }
    findings.fileclass = SettleFileClass(findings.fileclass, setdisk);
  }
  view.Image(path, findings);
  const bool d88 = findings.fileclass.kind == FileKind::d88 ||
                   findings.fileclass.kind == FileKind::raw2d;
  for (int32_t index = 0; d88 && index < count; ++index) {
    const size_t known = static_cast<size_t>(index);
    int32_t musiccounter = 0;
    DiskDiagnosis diagnosis = known < ahead.size()
                                  ? ahead[known]
                                  : DiagnoseDisk(image, index, musiccounter, transfer);
    const PlannedDisk* planned =
        known < ahead.size() ? aheadplanned[known] : reading.Record(diagnosis);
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
    PlanNotes(plan, place, diagnosis, planned, disk.identificationnotes);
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
int Walk(View& view, Listing& listing, const std::vector<const char*>& images,
         Language language, const std::string& outputs, RunPlan* kept) {
  Inspector inspector;
  int status = 0;
  bool going = true;
  PlanReading reading(std::vector<std::string>(images.begin(), images.end()), transfer);
  for (size_t place = 0; going && place < reading.Plan().images.size(); ++place) {
    if (D88Image* image = reading.Open(place)) {
      going = WalkImage(view, listing, *image, inspector, reading, place);
      continue;
    }
    const PlannedImage& planned = reading.Plan().images[place];
    const std::string reason = OpenFailureText(planned.failure, language);
    going = listing.Flush() && std::fflush(stdout) == 0;
    if (!going) break;
    WriteText(stderr, Shown(ValidUtf8(planned.path)) + ": " +
                          LabelText(Label::cannotopen, language,
                                    [&reason](const std::string&) {
                                      return WordsField(reason);
                                    }) +
                          "\n");
    view.OpenFailure(planned.path, OpenFailureText(planned.failure, Language::en));
    status = 1;
  }
  RunPlan plan = reading.Finish();
  FindOverwrites(plan, outputs);
  if (going) {
    view.End(plan, Decide(plan), [&listing] { listing.Flush(); });
    listing.Flush();
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || !listing.written) {
    WriteText(stderr, LineText(Line::outputlost, language));
    status = 1;
  }
  if (kept != nullptr) *kept = std::move(plan);
  return status;
}

int Run(int argc, char** argv, const std::string& outputs, RunPlan* kept) {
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
  const Language language = options.languagegiven ? options.language : UserLanguage();
  switch (options.style) {
    case Style::brief: {
      BriefView view(listing.text, language);
      return Walk(view, listing, options.images, language, outputs, kept);
    }
    case Style::json: {
      JsonView view(listing.text, options.tracks);
      return Walk(view, listing, options.images, language, outputs, kept);
    }
    case Style::text:
      break;
  }
  TextView view(listing.text, options.tracks, options.images.size() > 1, language);
  return Walk(view, listing, options.images, language, outputs, kept);
}

}  // namespace

int RunInfo(int argc, char** argv) {
  return Run(argc, argv, "", nullptr);
}

int RunInfoForCut(int argc, char** argv, const std::string& outputs, RunPlan& kept) {
  return Run(argc, argv, outputs, &kept);
}
