/*
 * Builds one JSON document, piece by piece, into the text buffer that Walk flushes to standard
 * output. The constructor opens the root object and its "images" array. For each image, Image
 * opens an object and its "disks" array. Each Disk opens a disk object, and for a readable disk
 * also a "tracks" array that Track fills and EndDisk closes. EndImage closes the image, and End
 * closes the root after the plan, so the calls must come in exactly that nesting. OpenFailure
 * writes a whole image object in one call.
 */
#include "encoding.h"
#include "planjson.h"
#include "views.h"
#include "wording.h"

namespace {

// The packed ID is split from its top byte down, so 0x01000203 is written as c 1, h 0, r 2, n 3.
void Id(JsonWriter& json, uint32_t id) {
  json.BeginObject();
  const char* parts[] = {"c", "h", "r", "n"};
  for (int shift = 24, i = 0; shift >= 0; shift -= 8, ++i) {
    json.Key(parts[i]);
    json.Number((id >> shift) & 0xFF);
  }
  json.EndObject();
}

// Each note as its code, its fields by the names its shape gives them, and its
// sentence.
void Notes(JsonWriter& json, const std::vector<Note>& notes) {
  for (const Note& note : notes) {
    const NoteShape& shape = ShapeOf(note.code);
    json.BeginObject();
    json.Key("code");
    json.String(shape.word);
    json.Key("fields");
    json.BeginObject();
    // A shape names at most three numeric fields, and the first null name ends them, so a note
    // with one number writes only one key.
    for (size_t i = 0; i < 3 && shape.numbers[i] != nullptr; ++i) {
      json.Key(shape.numbers[i]);
      json.Number(note.numbers[i]);
    }
    switch (shape.extra) {
      case Extra::none:
        break;
      case Extra::id:
        json.Key(shape.extraname);
        Id(json, note.id);
        break;
      case Extra::ids:
        json.Key(shape.extraname);
        json.BeginArray();
        for (const uint32_t id : note.ids) Id(json, id);
        json.EndArray();
        break;
      case Extra::text:
        json.Key(shape.extraname);
        json.String(note.text);
        break;
    }
    json.EndObject();
    json.Key("text");
    // Each note carries its sentence in English and in Japanese, whatever language the run uses.
    json.String(NoteText(note, Language::en));
    json.Key("ja");
    json.String(NoteText(note, Language::ja));
    json.EndObject();
  }
}

void Sector(JsonWriter& json, const SectorAddress& at) {
  json.BeginObject();
  json.Key("track");
  json.Number(at.track);
  json.Key("c");
  json.Number(at.c);
  json.Key("h");
  json.Number(at.h);
  json.Key("r");
  json.Number(at.r);
  json.Key("n");
  json.Number(at.n);
  json.EndObject();
}

// How a run went: its status word, and where it is not "ok", the sector that
// ended it with its figures.
void Read(JsonWriter& json, const RunEnd& read) {
  json.Key("status");
  json.String(StatusWord(read.stop));
  const SectorAddress& at = read.at;
  switch (read.stop) {
    case RunStop::whole:
      return;
    case RunStop::trackabsent:
      json.Key("track");
      json.Number(at.track);
      return;
    case RunStop::sectornotfound:
    case RunStop::sectorshort:
      json.Key("sector");
      Sector(json, at);
      // A sector that was not found gives only its address; a short one also says how many bytes
      // came and how many were wanted.
      if (read.stop == RunStop::sectornotfound) return;
      json.Key("delivered");
      json.Number(read.delivered);
      json.Key("wanted");
      json.Number(read.wanted);
      return;
  }
}

// {"first": a, "second": b}
void Pair(JsonWriter& json, const char* first, int64_t a, const char* second, int64_t b) {
  json.BeginObject();
  json.Key(first);
  json.Number(a);
  json.Key(second);
  json.Number(b);
  json.EndObject();
}

void Named(JsonWriter& json, int32_t byte, const std::string& name) {
  json.BeginObject();
  json.Key("byte");
  json.Number(byte);
  json.Key("name");
  json.String(name);
  json.EndObject();
}

}  // namespace

JsonView::JsonView(std::string& text, bool listtracks)
    : out(text), json(text), tracks(listtracks) {
  json.BeginObject();
  json.Key("version");
  json.Number(kPlanJsonVersion);
  json.Key("images");
  json.BeginArray();
}

// The path as text, and where it is not UTF-8, its bytes beside it, so that a
// script can open the very file.
void JsonView::Path(const std::string& path) {
  json.Key("path");
  if (IsValidUtf8(path)) {
    json.String(path);
    return;
  }
  // For a path that is not valid UTF-8, "path" holds the ReplacedUtf8 text and "path_hex" holds
  // the HexBytes form of the exact bytes.
  json.String(ReplacedUtf8(path));
  json.Key("path_hex");
  json.String(HexBytes(path));
}

void JsonView::OpenFailure(const std::string& path, const std::string& reason) {
  json.BeginObject();
  Path(path);
  json.Key("error");
  json.String("cannot open: " + reason);
  json.EndObject();
}

void JsonView::Image(const std::string& path, const ImageFindings& image) {
  json.BeginObject();
  Path(path);
  json.Key("size");
  if (image.filesize >= 0)
    json.Number(image.filesize);
  else
    json.Null();
  const FileClass& fileclass = image.fileclass;
  json.Key("d88");
  // True for any class except other, so a raw2d file counts as well.
  json.Bool(fileclass.kind != FileKind::other);
  json.Key("class");
  json.String(ClassWord(fileclass.kind));
  if (fileclass.kind == FileKind::other) {
    // Only a file of class other gets "looks_like", which is null when the classifier named
    // nothing.
    json.Key("looks_like");
    if (fileclass.lookslike != nullptr)
      json.String(fileclass.lookslike);
    else
      json.Null();
  }
  json.Key("disks");
  json.BeginArray();
  // The notes are copied and held because the image's "notes" key must follow its "disks" array,
  // which stays open until EndImage.
  imagenotes = image.notes;
}

void JsonView::Disk(const DiskDiagnosis& diagnosis, const DiskFindings* findings) {
  json.BeginObject();
  json.Key("index");
  json.Number(diagnosis.index);
  json.Key("readable");
  json.Bool(findings != nullptr);
  // An unreadable disk's object holds only index and readable:false, and tracklist stays false, so
  // EndDisk closes the object alone.
  if (findings == nullptr) return;
  json.Key("offset");
  json.Number(findings->offset);
  json.Key("name");
  // The name field holds Shift_JIS bytes and is decoded here, with bytes that do not decode
  // written as \xNN text.
  json.String(DecodeShiftJis(findings->name));
  json.Key("media");
  Named(json, findings->mediatype, MediaName(findings->mediatype, Language::en));
  json.Key("write_protect");
  Named(json, findings->writeprotect,
        WriteProtectName(findings->writeprotect, Language::en));
  json.Key("size");
  json.Number(findings->disksize);

  const Identification& identification = diagnosis.identification;
  json.Key("kind");
  if (identification.kind == DiskKind::unrecognised)
    json.Null();
  else
    json.String(KindText(identification, Language::en));
  json.Key("likely_unused");
  json.Bool(diagnosis.LooksUnused());
  json.Key("identification");
  json.BeginObject();
  Read(json, identification.read);
  // The value, the first odd byte and formatted_empty exist only when the identification sector
  // was read whole.
  if (identification.read.stop == RunStop::whole) {
    json.Key("value");
    json.Number(identification.value);
    if (identification.oddoffset >= 0) {
      json.Key("first_odd_byte");
      Pair(json, "offset", identification.oddoffset, "value", identification.oddbyte);
    }
    json.Key("formatted_empty");
    json.Bool(FormattedEmpty(identification));
  }
  json.EndObject();

  json.Key("files");
  json.BeginArray();
  for (int32_t i = 0; i < diagnosis.filecount; ++i) {
    const FileOutcome& outcome = diagnosis.files[i];
    const PlannedFile& file = outcome.file;
    json.BeginObject();
    json.Key("name");
    json.String(file.name);
    json.Key("bytes");
    json.Number(file.size);
    json.Key("first");
    Sector(json, file.first);
    json.Key("last");
    Sector(json, file.last);
    Read(json, outcome.read);
    json.EndObject();
  }
  json.EndArray();

  json.Key("notes");
  json.BeginArray();
  Notes(json, findings->headernotes);
  Notes(json, findings->identificationnotes);
  json.EndArray();
  json.Key("tracks");
  json.BeginArray();
  // Records that a tracks array is open, for EndDisk to close.
  tracklist = true;
}

void JsonView::Track(const TrackFindings& track) {
  // Without the listing, only the tracks something is said of.
  if (!tracks && track.notes.empty()) return;
  json.BeginObject();
  json.Key("track");
  json.Number(track.track);
  if (tracks) {
    // A track lists up to 65,535 IDs, each the program's own digits and
    // slashes: the array is made a piece at a time, with nothing to escape,
    // and written as one value.
    json.Key("sectors");
    sectors.assign(1, '[');
    char piece[4096];
    char* at = piece;
    for (int32_t i = 0; i < track.listed; ++i) {
      // The piece is moved into sectors once fewer bytes are left than one ID's text plus a comma
      // and two quotes, so no ID is ever split across pieces.
      if (piece + sizeof piece - at < kIdTextRoom + 3) {
        sectors.append(piece, at);
        at = piece;
      }
      if (i > 0) *at++ = ',';
      *at++ = '"';
      const D88SectorHeader& header = track.headers[i];
      at = WriteIdText(at, header.c, header.h, header.r, header.n);
      *at++ = '"';
    }
    sectors.append(piece, at);
    sectors += ']';
    // The sectors string is reused for every track and keeps its capacity, so a track with tens of
    // thousands of IDs costs few allocations.
    json.Raw(sectors);
    const ListingRef& reached = track.reached;
    if (reached.listing >= 0) {
      // "same_as" means the listing ended exactly on a header of an earlier listing and gives that
      // sector. "runs_into" means it reached that listing's span elsewhere and gives the file
      // offset.
      json.Key(reached.exact ? "same_as" : "runs_into");
      json.BeginObject();
      json.Key("disk");
      json.Number(track.reacheddisk);
      json.Key("track");
      json.Number(track.reachedtrack);
      if (reached.exact) {
        json.Key("sector");
        // The index counts from 0 and is shown from 1, so a listing that ended on the earlier
        // track's first header reads sector 1.
        json.Number(reached.index + 1);
      } else {
        json.Key("offset");
        json.Number(reached.position);
      }
      json.EndObject();
    }
  }
  json.Key("notes");
  json.BeginArray();
  Notes(json, track.notes);
  json.EndArray();
  json.EndObject();
}

void JsonView::EndDisk() {
  // A disk whose header cannot be read has no track list open.
  if (tracklist) json.EndArray();
  tracklist = false;
  json.EndObject();
}

void JsonView::EndImage() {
  json.EndArray();
  json.Key("notes");
  json.BeginArray();
  Notes(json, imagenotes);
  json.EndArray();
  json.EndObject();
}

void JsonView::End(const RunPlan& plan, const Verdict& verdict,
                   const std::function<void()>& flush) {
  json.EndArray();
  // The flush callback (in Walk, the one that writes out the gathered listing) is handed on to
  // WritePlanJson along with the plan and verdict.
  WritePlanJson(json, plan, verdict, flush);
  json.EndObject();
  // The newline follows the closed root object, so the whole run's output is one JSON value on its
  // own line.
  out += "\n";
}
