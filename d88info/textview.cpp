#include "encoding.h"
#include "views.h"
#include "wording.h"

namespace {

void AddNotes(std::string& out, const char* indent, const std::vector<Note>& notes) {
  for (const Note& note : notes)
    out += indent + std::string("note: ") + NoteText(note) + "\n";
}

}  // namespace

void TextView::Image(const std::string& path, const ImageFindings& image) {
  if (several) out += "image: " + Shown(ValidUtf8(path)) + "\n";
  if (image.fileclass.kind == FileKind::other) {
    out += FileClassText(image.fileclass) + "\n";
    return;
  }
  if (image.fileclass.kind == FileKind::raw2d) out += FileClassText(image.fileclass) + "\n";
  const int32_t count = image.diskcount;
  out += std::to_string(count) + (count == 1 ? " disk\n" : " disks\n");
  AddNotes(out, "", image.notes);
}

void TextView::Disk(const DiskDiagnosis& diagnosis, const DiskFindings* findings) {
  out += "disk " + std::to_string(diagnosis.index) + "\n";
  if (findings == nullptr) {
    out += "  header cannot be read\n";
    return;
  }
  char figures[160];
  std::snprintf(figures, sizeof figures, "  offset: %ld\n",
                static_cast<long>(findings->offset));
  out += figures;
  out += "  name: " + Shown(DecodeShiftJis(findings->name)) +
         (findings->name.size() == 16 ? " (fills its 16 bytes, no terminator)" : "") +
         "\n";
  std::snprintf(figures, sizeof figures, "  media type: 0x%02X (%s)\n",
                static_cast<unsigned>(findings->mediatype),
                MediaName(findings->mediatype));
  out += figures;
  const int32_t protect = findings->writeprotect;
  if (protect == 0x00 || protect == 0x10)
    std::snprintf(figures, sizeof figures, "  write protect: %s\n",
                  WriteProtectName(protect));
  else
    std::snprintf(figures, sizeof figures, "  write protect: 0x%02X (unknown)\n",
                  static_cast<unsigned>(protect));
  out += figures;
  out += "  disk size: " + std::to_string(findings->disksize) + "\n";
  AddNotes(out, "  ", findings->headernotes);
  out += "  tarvisk: " + KindText(diagnosis.identification) + "\n";
  AddNotes(out, "  ", findings->identificationnotes);
  if (diagnosis.filecount == 0) return;
  out += "  cut: " + std::to_string(diagnosis.Written()) + " of " +
         std::to_string(diagnosis.filecount) + " files\n";
  for (int32_t i = 0; i < diagnosis.filecount; ++i) {
    const FileOutcome& outcome = diagnosis.files[i];
    const PlannedFile& file = outcome.file;
    std::snprintf(figures, sizeof figures,
                  "    %s: %d bytes, track %d R %d to track %d R %d: ", file.name,
                  static_cast<int>(file.size), static_cast<int>(file.first.track),
                  static_cast<int>(file.first.r), static_cast<int>(file.last.track),
                  static_cast<int>(file.last.r));
    out += figures + ReadText(outcome.read) + "\n";
  }
  if (diagnosis.LooksUnused())
    out += std::string(
               "  warning: every file would hold one repeated byte: the disk is "
               "likely unused") +
           (diagnosis.identification.kind == DiskKind::disk1
                ? " (an unused, zero-filled disk reads as Disk 1)"
                : "") +
           "\n";
}

void TextView::Track(const TrackFindings& track) {
  const std::string number = std::to_string(track.track);
  if (!tracks) {
    // Without the listing, a track is named only where something is odd about it.
    for (const Note& note : track.notes)
      out += "  note: track " + number + ": " + NoteText(note) + "\n";
    return;
  }
  out += "  track " + number + ":";
  for (int32_t i = 0; i < track.listed; ++i) {
    const D88SectorHeader& header = track.headers[i];
    out += " " + IdText(header.c, header.h, header.r, header.n);
  }
  const ListingRef& reached = track.reached;
  if (reached.listing >= 0) {
    out += track.listed > 0 ? ", then " : " ";
    const std::string listing = "disk " + std::to_string(track.reacheddisk) + " track " +
                                std::to_string(track.reachedtrack);
    if (reached.exact)
      out +=
          "same sectors as " + listing +
          (reached.index > 0 ? " from sector " + std::to_string(reached.index + 1) : "");
    else
      out += "runs into " + listing + " at offset " + std::to_string(reached.position) +
             ", between its sectors";
  }
  out += "\n";
  AddNotes(out, "    ", track.notes);
}

void TextView::End(const RunPlan& plan, const Verdict& verdict) {
  out += RunText(plan, verdict);
}
