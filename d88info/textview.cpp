/*
 * Implements TextView, the plain-text view: Image, Disk, Track and End are called with findings,
 * and each appends lines to out in the view's language. AddNotes prints a list of notes and
 * records in said every note that carries a sentence; End hands that set, with the plan and the
 * verdict, to WriteRunText, so it sees only notes from calls made before it. Track writes its
 * sector listing by hand into a fixed 4,096-byte piece, flushed to out whenever the next ID or the
 * tail might not fit.
 */
#include <cstdio>

#include "encoding.h"
#include "views.h"
#include "wording.h"
#include "words.h"

void TextView::AddNotes(const char* indent, const std::vector<Note>& notes) {
  for (const Note& note : notes) {
    out += indent + LabelText(Label::note, language) + NoteText(note, language) + "\n";
    // The key lets End know which sentences this view has already printed.
    if (note.said != nullptr) said.insert(SaidKey(*note.said));
  }
}

void TextView::Image(const std::string& path, const ImageFindings& image) {
  // The image's path is shown only when several images are listed.
  if (several) out += LabelText(Label::image, language) + Shown(ValidUtf8(path)) + "\n";
  // A file of another kind gets only its class line, with no disk count or notes; a raw 2D file
  // gets its class line and then the full listing.
  if (image.fileclass.kind == FileKind::other) {
    out += FileClassText(image.fileclass, language) + "\n";
    return;
  }
  if (image.fileclass.kind == FileKind::raw2d)
    out += FileClassText(image.fileclass, language) + "\n";
  const int32_t count = image.diskcount;
  out += LabelText(Label::disks, language,
                   [count](const std::string&) { return NumberField(count); }) +
         "\n";
  AddNotes("", image.notes);
}

void TextView::Disk(const DiskDiagnosis& diagnosis, const DiskFindings* findings) {
  // The lambda copies the language, so label does not capture this.
  const Language words = language;
  const auto label = [words](Label which) { return LabelText(which, words); };
  out += DiskText(diagnosis.index, language) + "\n";
  if (findings == nullptr) {
    out += "  " + label(Label::headerunread) + "\n";
    return;
  }
  out += "  " + label(Label::offset) + ": " + std::to_string(findings->offset) + "\n";
  // The name is decoded from Shift_JIS for display; a 16-byte name filled its field with no
  // terminator, which gets a label of its own.
  out += "  " + label(Label::name) + ": " + Shown(DecodeShiftJis(findings->name)) +
         (findings->name.size() == 16 ? label(Label::nameunended) : "") + "\n";
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(findings->mediatype));
  out += "  " + label(Label::mediatype) + ": " + hex + " (" +
         MediaName(findings->mediatype, language) + ")\n";
  const int32_t protect = findings->writeprotect;
  std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(protect));
  // Only 0x00 and 0x10 have names; any other value is shown in hex with the unknown label, so 0x20
  // gives "0x20 (" with that label and ")".
  out += "  " + label(Label::writeprotect) + ": " +
         (protect == 0x00 || protect == 0x10
              ? WriteProtectName(protect, language)
              : hex + std::string(" (") + label(Label::unknown) + ")") +
         "\n";
  out += "  " + label(Label::disksize) + ": " + std::to_string(findings->disksize) + "\n";
  AddNotes("  ", findings->headernotes);
  out += "  tarvisk: " + KindText(diagnosis.identification, language) + "\n";
  AddNotes("  ", findings->identificationnotes);
  // A disk with no planned files stops after the identification notes: no cut line, file lines or
  // unused warning.
  if (diagnosis.filecount == 0) return;
  out += "  " + label(Label::cut) + ": " +
         FilesCutText(diagnosis.Written(), diagnosis.filecount, language) + "\n";
  for (int32_t i = 0; i < diagnosis.filecount; ++i) {
    const FileOutcome& outcome = diagnosis.files[i];
    const PlannedFile& file = outcome.file;
    out += "    " +
           LabelText(Label::filebytes, language,
                     [&file](const std::string& name) {
                       if (name == "name") return WordsField(file.name);
                       if (name == "size") return NumberField(file.size);
                       if (name == "track") return NumberField(file.first.track);
                       if (name == "r") return NumberField(file.first.r);
                       if (name == "lasttrack") return NumberField(file.last.track);
                       return NumberField(file.last.r);
                     }) +
           ReadText(outcome.read, language) + "\n";
  }
  // A Disk 1 result adds a second label, as a zero-filled disk also identifies as Disk 1.
  if (diagnosis.LooksUnused())
    out += "  " + label(Label::unused) +
           (diagnosis.identification.kind == DiskKind::disk1 ? label(Label::unusedzero)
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
    if (track.notes.empty()) return;
    const std::string lead =
        "  " + LabelText(Label::tracknote, language, [&track](const std::string&) {
          return NumberField(track.track);
        });
    for (const Note& note : track.notes) out += lead + NoteText(note, language) + "\n";
    return;
  }
  // The line goes out a piece at a time, written in place; the longest piece is
  // what follows the last ID, well within kTail.
  constexpr size_t kTail = 160;
  // Before each ID, the piece is flushed when one space and kIdTextRoom more bytes might not fit,
  // so a track of any length fits.
  char piece[4096];
  // The opening "  track N:" always fits in the empty piece.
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
  // The tail is bounded by kTail, so a single flush here keeps it within the piece.
  if (end + kTail > piece + sizeof piece) {
    out.append(piece, end);
    end = piece;
  }
  const ListingRef& reached = track.reached;
  // A listing index below 0 adds no tail to the line.
  if (reached.listing >= 0) {
    // ", then " follows the IDs when there are some; with no IDs a single space follows the colon.
    end = WriteWords(end, track.listed > 0 ? ", then " : " ");
    end = WriteWords(end, reached.exact ? "same sectors as disk " : "runs into disk ");
    end = WriteDecimal(WriteWords(WriteDecimal(end, track.reacheddisk), " track "),
                       track.reachedtrack);
    // An exact match names the sector it starts from, counted from 1, only when that is not the
    // first: index 2 is shown as "from sector 3".
    if (!reached.exact)
      end = WriteWords(WriteDecimal(WriteWords(end, " at offset "), reached.position),
                       ", between its sectors");
    else if (reached.index > 0)
      end = WriteDecimal(WriteWords(end, " from sector "), int64_t{reached.index} + 1);
  }
  *end++ = '\n';
  // The rest of the piece, ending in the newline, goes out before the track's notes.
  out.append(piece, end);
  AddNotes("    ", track.notes);
}

void TextView::End(const RunPlan& plan, const Verdict& verdict,
                   const std::function<void()>& flush) {
  // Everything said by notes so far is in said, and flush is passed on to WriteRunText.
  WriteRunText(out, plan, verdict, language, said, flush);
}
