/*
 * Turns a run plan, its verdict and the story told of them into JSON through a JsonWriter.
 * WritePlanJson writes three keys in order. First comes "plan": Image writes each image, Disk
 * writes each of its disks, and Disk writes each disk's files; the plan's odds follow. Then comes
 * "verdict", then "story", whose lines come from TellStoryLines and are written by StoryLineJson.
 * Enum codes become words by indexing fixed tables with the enum's value, and a place below 0
 * becomes null.
 */
#include "planjson.h"

#include <cstring>

#include "encoding.h"
#include "words.h"

namespace {

// The codes' words, in the order of their enums.
constexpr const char* kImageWhyWords[] = {
    "gives",      "missing",     "denied",      "in_use",  "folder", "special",
    "unreadable", "given_twice", "changed",     "copy",    "differs", "empty",  "too_short",
    "not_d88",    "formatted",   "no_set_disk", "damaged",
};
// Only the count is checked, not the order, so a new code's word must go at the same position as
// its enum value.
static_assert(sizeof kImageWhyWords / sizeof kImageWhyWords[0] ==
                  static_cast<size_t>(ImageWhy::damaged) + 1,
              "a word for every reason an image gives nothing");
constexpr const char* kOddWords[] = {"no_disk1",  "disk2_first",    "given_twice",
                                     "same_disk", "differing_disk", "no_disk2"};
static_assert(sizeof kOddWords / sizeof kOddWords[0] ==
                  static_cast<size_t>(OddCode::nodisk2) + 1,
              "a word for every oddity");
constexpr const char* kVerdictWords[] = {"usage", "all_cut", "some_cut", "nothing_cut"};
static_assert(sizeof kVerdictWords / sizeof kVerdictWords[0] ==
                  static_cast<size_t>(VerdictCode::nothingcut) + 1,
              "a word for every verdict");
constexpr const char* kNothingWords[] = {"none",    "unopened",    "changed", "overwrites",
                                         "differs", "no_set_disk", "damaged",
                                         "unwritten"};
static_assert(sizeof kNothingWords / sizeof kNothingWords[0] ==
                  static_cast<size_t>(NothingWhy::unwritten) + 1,
              "a word for every reason nothing is cut");

// The table is indexed by the code's integer value, so `code` must be one of that table's enum
// values; the static_asserts above tie each table's length to its enum.
template <typename Code, size_t count>
const char* WordOf(const char* const (&words)[count], Code code) {
  return words[static_cast<size_t>(code)];
}

// A place is an index into plan.images or a disk number; below 0 means there is none and is
// written as null, so -1 for "copy_of" gives "copy_of": null.
void Place(JsonWriter& json, const char* key, int32_t place) {
  json.Key(key);
  if (place >= 0)
    json.Number(place);
  else
    json.Null();
}

// An unrecognised disk is written as null rather than as the empty string KindName gives it.
void Kind(JsonWriter& json, DiskKind kind) {
  json.Key("kind");
  if (kind == DiskKind::unrecognised)
    json.Null();
  else
    json.String(KindName(kind));
}

// `place` is the image's index in plan.images; it is passed to plan.Source so the source of each
// file is looked up for this image.
void Disk(JsonWriter& json, const RunPlan& plan, size_t place, const PlannedDisk& disk) {
  json.BeginObject();
  json.Key("disk");
  json.Number(disk.index);
  Kind(json, disk.kind);
  json.Key("first_music");
  json.Number(disk.firstmusic);
  json.Key("cut");
  json.Bool(disk.Cut());
  Place(json, "copy_of", disk.copyof);
  Place(json, "copy_of_disk", disk.copydisk);
  json.Key("differs");
  json.Bool(disk.differs);
  json.Key("files");
  json.BeginArray();
  for (int32_t i = 0; i < disk.filecount; ++i) {
    json.BeginObject();
    json.Key("name");
    json.String(disk.FileName(i));
    json.Key("whole");
    json.Bool(disk.Whole(i));
    json.Key("flagged");
    json.Bool(disk.Flagged(i));
    // The image the file is cut from: this one, or a copy that reads it whole.
    int32_t from = -1;
    // Source's out value is used only when Source returns a disk. A disk that is not cut, or a
    // file with no source, gets null.
    if (!disk.Cut() || plan.Source(place, disk, i, from) == nullptr) from = -1;
    Place(json, "from", from);
    // Only a disk that is not cut has per-file differences. Bit i of `differing` is file i, so
    // differing 0b101 marks files 0 and 2.
    if (!disk.Cut()) {
      json.Key("differs");
      json.Bool(((disk.differing >> i) & 1u) != 0);
    }
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

void Image(JsonWriter& json, const RunPlan& plan, size_t place, const PlannedImage& image) {
  json.BeginObject();
  json.Key("path");
  json.String(ValidUtf8(image.path));
  json.Key("given");
  json.Number(image.given);
  json.Key("why");
  // The word comes from WhyImage, the same reason the story's sentences are chosen from.
  json.String(WordOf(kImageWhyWords, WhyImage(image)));
  Place(json, "same_as", image.sameas);
  json.Key("disks");
  json.BeginArray();
  for (const PlannedDisk& disk : image.set) Disk(json, plan, place, disk);
  json.EndArray();
  json.EndObject();
}

// A sentence's fields, those its row names.
void Fields(JsonWriter& json, const Sentence& sentence) {
  const SayFields& fields = sentence.fields;
  json.BeginObject();
  // The row's field list is separated by spaces: "image kind other" gives the keys image, kind and
  // other in that order. An empty list, as for nothing_cut, gives an empty object.
  const std::string names = RowOf(sentence.say).fields;
  for (size_t at = 0; at < names.size();) {
    size_t end = names.find(' ', at);
    if (end == std::string::npos) end = names.size();
    const std::string name = names.substr(at, end - at);
    // Moving past the space before the empty check means doubled spaces only yield empty names,
    // which are skipped.
    at = end + 1;
    if (name.empty()) continue;
    json.Key(name.c_str());
    if (name == "n")
      json.Number(fields.n);
    else if (name == "size")
      json.Number(fields.size);
    else if (name == "image")
      json.String(fields.image);
    else if (name == "other")
      json.String(fields.other);
    else if (name == "kind")
      json.String(fields.kind);
    else if (name == "what")
      json.String(fields.what);
    else if (name == "files")
      json.String(fields.files);
    // A "what" field also carries its Japanese text under "what_ja", since the lookalike's name
    // differs by language.
    if (name == "what") {
      json.Key("what_ja");
      json.String(fields.whatja);
    }
  }
  json.EndObject();
}

void StoryLineJson(JsonWriter& json, const StoryLine& line) {
  json.BeginObject();
  json.Key("sentences");
  json.BeginArray();
  for (const Sentence& sentence : line.sentences) {
    json.BeginObject();
    json.Key("code");
    // Each sentence is written as its row's code word plus the fields that row names.
    json.String(RowOf(sentence.say).code);
    json.Key("fields");
    Fields(json, sentence);
    json.EndObject();
  }
  json.EndArray();
  json.Key("en");
  json.String(line.en);
  json.Key("ja");
  // The Japanese is written both joined and as its parts: the pieces between the row's | marks,
  // with any named prefix as a part of its own.
  json.String(StoryText(line, Language::ja));
  json.Key("ja_parts");
  json.BeginArray();
  for (const std::string& part : line.ja) json.String(part);
  json.EndArray();
  json.EndObject();
}

}  // namespace

// Writes keys only; the caller must have an object open on `json` and closes it afterwards.
void WritePlanJson(JsonWriter& json, const RunPlan& plan, const Verdict& verdict,
                   const std::function<void()>& between) {
  json.Key("plan");
  json.BeginObject();
  json.Key("images");
  json.BeginArray();
  for (size_t place = 0; place < plan.images.size(); ++place) {
    Image(json, plan, place, plan.images[place]);
    // Called once each image's object is complete.
    if (between) between();
  }
  json.EndArray();
  json.Key("odds");
  json.BeginArray();
  for (const Odd& odd : plan.odds) {
    json.BeginObject();
    json.Key("code");
    json.String(WordOf(kOddWords, odd.code));
    Place(json, "image", odd.image);
    Place(json, "other", odd.other);
    Kind(json, odd.kind);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();

  json.Key("verdict");
  json.BeginObject();
  json.Key("code");
  json.String(WordOf(kVerdictWords, verdict.code));
  json.Key("why");
  json.String(WordOf(kNothingWords, verdict.why));
  // The counts are written in this fixed order under these keys.
  const std::pair<const char*, int32_t> figures[] = {
      {"files", verdict.files},   {"total", verdict.total},
      {"unread", verdict.unread}, {"unwritten", verdict.unwritten},
      {"silent", verdict.silent},
  };
  for (const auto& [key, value] : figures) {
    json.Key(key);
    json.Number(value);
  }
  Place(json, "image", verdict.image);
  Place(json, "other", verdict.other);
  json.Key("status");
  json.Number(verdict.status);
  json.EndObject();

  json.Key("story");
  json.BeginArray();
  // Each story line is written as soon as TellStoryLines hands it on, with `between` called after
  // it, so the lines are not gathered first.
  TellStoryLines(plan, verdict, [&json, &between](const StoryLine& line) {
    StoryLineJson(json, line);
    if (between) between();
  });
  json.EndArray();
}
