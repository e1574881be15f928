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
  if (image.fileclass.kind == FileKind::raw2d)
    out += FileClassText(image.fileclass) + "\n";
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

namespace {

// A listing line is put together in place, as thousands of them may go out.
char* WriteWords(char* at, const char* words) {
  while (*words != '\0') *at++ = *words++;
  return at;
}

}  // namespace

void TextView::Track(const TrackFindings& track) {
  if (!tracks) {
    // Without the listing, a track is named only where something is odd about it.
    const std::string number = std::to_string(track.track);
    for (const Note& note : track.notes)
      out += "  note: track " + number + ": " + NoteText(note) + "\n";
    return;
  }
  // The line goes out a piece at a time, written in place; the longest piece is
  // what follows the last ID, well within kTail.
  constexpr size_t kTail = 160;
  char piece[4096];
  char* end = WriteDecimal(WriteWords(piece, "  track "), track.track);
  *end++ = ':';
  for (int32_t i = 0; i < track.listed; ++i) {
    if (end + 1 + kIdTextRoom > piece + sizeof piece) {
      out.append(piece, end);
      end = piece;
    }
    const D88SectorHeader& header = track.headers[i];
    *end++ = ' ';
    end = WriteIdText(end, header.c, header.h, header.r, header.n);
  }
  if (end + kTail > piece + sizeof piece) {
    out.append(piece, end);
    end = piece;
  }
  const ListingRef& reached = track.reached;
  if (reached.listing >= 0) {
    end = WriteWords(end, track.listed > 0 ? ", then " : " ");
    end = WriteWords(end, reached.exact ? "same sectors as disk " : "runs into disk ");
    end = WriteDecimal(WriteWords(WriteDecimal(end, track.reacheddisk), " track "),
                       track.reachedtrack);
    if (!reached.exact)
      end = WriteWords(WriteDecimal(WriteWords(end, " at offset "), reached.position),
                       ", between its sectors");
    else if (reached.index > 0)
      end = WriteDecimal(WriteWords(end, " from sector "), int64_t{reached.index} + 1);
  }
  *end++ = '\n';
  out.append(piece, end);
  AddNotes(out, "    ", track.notes);
}

void TextView::End(const RunPlan& plan, const Verdict& verdict,
                   const std::function<void()>& flush) {
  WriteRunText(out, plan, verdict, flush);
}
