// Fuzzes d88info: the input is an image file, listed in every view. Beyond not
// crashing, every view must keep what the README promises of it:
//   - the JSON parses, as one line, and holds the documented keys, each of its
//     documented type;
//   - all text is valid UTF-8, one record a line: no control character, no line
//     or paragraph separator and no bidi control is written unescaped (the tab
//     only as the brief view's separator);
//   - the files marked ok are exactly the files tarvisk writes for the image;
//   - the work is bounded by the image: each view's output, and the sector
//     headers read for it, stay within a fixed multiple of the image's size
//     plus a constant.
// The image is listed under a name chosen by the input among names a path could
// break a line with. The programs open the image and write their output as they
// do for a user, all of it in memory (see memoryfiles.h); the cut's files are kept
// by the fuzzer's SaveFile (see savedfiles.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cutter.h"
#include "d88image.h"
#include "fuzzcheck.h"
#include "imagemutator.h"
#include "info.h"
#include "memoryfiles.h"
#include "nlohmann/json.hpp"
#include "savedfiles.h"

namespace {

// JSON objects whose keys are compared a byte at a time. libFuzzer records every
// memcmp made while an input runs, as a hint for its next mutations; the
// checker's own lookups of keys would fill that record with JSON keys instead of
// what the program compares, and cost a tenth of every run.
struct KeyLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
      if (a[i] != b[i])
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    return a.size() < b.size();
  }
};
template <class Key, class Value, class... Rest>
using KeyMap = std::map<Key, Value, KeyLess>;
using Json = nlohmann::basic_json<KeyMap>;

// The bound on a view's work. Every header of the image may be listed a few
// times (by the cut's searches, by the listing, once more where a track runs into
// one listed before); a disk header alone gives 164 track lines, and a disk size
// of 0 makes 64 disks of one header, hence the constant.
constexpr int64_t kOutputPerByte = 64;
constexpr int64_t kOutputConstant = int64_t{4} << 20;
constexpr int64_t kHeadersPerHeader = 64;
constexpr int64_t kHeadersConstant = int64_t{64} * 164 * 16;

struct View {
  const char* name;
  std::vector<const char*> options;
  bool json;
  bool tabs;  // the brief view separates its fields with tabs
};

const View kViews[] = {
    {"text", {}, false, false},
    {"text --tracks", {"--tracks"}, false, false},
    {"--brief", {"--brief"}, false, true},
    {"--json", {"--json"}, true, false},
    {"--json --tracks", {"--json", "--tracks"}, true, false},
};

// Says what failed, with the start of the output in plain ASCII (every other
// byte as \xNN), and stops.
[[noreturn]] void Fail(const View& view, const char* what, const std::string& text) {
  std::string shown;
  for (size_t i = 0; i < text.size() && i < 2000; ++i) {
    const uint8_t byte = static_cast<uint8_t>(text[i]);
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    shown += byte == '\n' || (byte >= 0x20 && byte < 0x7F) ? std::string(1, text[i])
                                                           : std::string(escaped);
  }
  std::fprintf(stderr, "d88info %s: %s\noutput (%zu bytes, the first 2000):\n%s\n",
               view.name, what, text.size(), shown.c_str());
  std::abort();
}

// Decodes one UTF-8 sequence at `at`; -1 where it is not one (overlong, a
// surrogate, past U+10FFFF, cut short).
int32_t NextCodePoint(const std::string& text, size_t& at) {
  const auto byte = [&text](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t first = byte(at);
  size_t length = first < 0x80         ? 1
                  : (first >> 5) == 6  ? 2
                  : (first >> 4) == 14 ? 3
                  : (first >> 3) == 30 ? 4
                                       : 0;
  if (length == 0 || at + length > text.size()) return -1;
  int32_t point = length == 1 ? first : first & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return -1;
    point = (point << 6) | (byte(at + i) & 0x3F);
  }
  static const int32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kLeast[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
    return -1;
  at += length;
  return point;
}

// What may never stand unescaped in a line: C0 controls, DEL, C1 controls, the
// line and paragraph separators, and the bidi controls that reorder a line.
bool Forbidden(int32_t point, bool tabs) {
  if (point == '\n') return false;
  if (point == '\t') return !tabs;
  return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x2028 ||
         point == 0x2029 || (point >= 0x202A && point <= 0x202E) ||
         (point >= 0x2066 && point <= 0x2069);
}

void CheckText(const View& view, const std::string& text) {
  if (text.empty() || text.back() != '\n') Fail(view, "output does not end a line", text);
  for (size_t at = 0; at < text.size();) {
    // Printable ASCII, most of any output, needs no decoding.
    const uint8_t byte = static_cast<uint8_t>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      ++at;
      continue;
    }
    const size_t start = at;
    const int32_t point = NextCodePoint(text, at);
    if (point < 0)
      Fail(view, ("invalid UTF-8 at byte " + std::to_string(start)).c_str(), text);
    if (Forbidden(point, view.tabs))
      Fail(view, ("control character unescaped at byte " + std::to_string(start)).c_str(),
           text);
  }
}

// The documented keys of each kind of JSON object, with their types.
enum class Type { string, number, boolean, object, array, stringornull, numberornull };

struct Key {
  const char* name;
  Type type;
};

bool Is(const Json& value, Type type) {
  switch (type) {
    case Type::string:
      return value.is_string();
    case Type::number:
      return value.is_number_integer();
    case Type::boolean:
      return value.is_boolean();
    case Type::object:
      return value.is_object();
    case Type::array:
      return value.is_array();
    case Type::stringornull:
      return value.is_string() || value.is_null();
    case Type::numberornull:
      return value.is_number_integer() || value.is_null();
  }
  return false;
}

const Key kImageKeys[] = {{"path", Type::string},  {"size", Type::numberornull},
                          {"class", Type::string}, {"d88", Type::boolean},
                          {"disks", Type::array},  {"notes", Type::array}};
const Key kDiskKeys[] = {{"index", Type::number}, {"readable", Type::boolean}};
const Key kReadableDiskKeys[] = {
    {"offset", Type::number},         {"name", Type::string},
    {"media", Type::object},          {"write_protect", Type::object},
    {"size", Type::number},           {"kind", Type::stringornull},
    {"likely_unused", Type::boolean}, {"identification", Type::object},
    {"files", Type::array},           {"notes", Type::array},
    {"tracks", Type::array}};
const Key kNamedKeys[] = {{"byte", Type::number}, {"name", Type::string}};
const Key kFileKeys[] = {{"name", Type::string},
                         {"bytes", Type::number},
                         {"first", Type::object},
                         {"last", Type::object},
                         {"status", Type::string}};
const Key kSectorKeys[] = {{"track", Type::number},
                           {"c", Type::number},
                           {"h", Type::number},
                           {"r", Type::number},
                           {"n", Type::number}};
const Key kNoteKeys[] = {
    {"code", Type::string}, {"fields", Type::object}, {"text", Type::string}};
const Key kTrackKeys[] = {{"track", Type::number}};
const Key kSameKeys[] = {
    {"disk", Type::number}, {"track", Type::number}, {"sector", Type::number}};
const Key kRunsIntoKeys[] = {
    {"disk", Type::number}, {"track", Type::number}, {"offset", Type::number}};

template <size_t N>
void Keys(const View& view, const std::string& text, const Json& object,
          const Key (&keys)[N], const char* what) {
  if (!object.is_object())
    Fail(view, (std::string(what) + " is no object").c_str(), text);
  for (const Key& key : keys) {
    auto found = object.find(key.name);
    if (found == object.end() || !Is(*found, key.type))
      Fail(view,
           (std::string(what) + " lacks " + key.name + " or it has another type").c_str(),
           text);
  }
}

// A run's status word, and the fields each status documents.
void Run(const View& view, const std::string& text, const Json& run) {
  const std::string status = run.at("status").get<std::string>();
  if (status == "ok") return;
  if (status == "track_absent") {
    Keys(view, text, run, kTrackKeys, "a run whose track is absent");
  } else if (status == "not_found" || status == "short") {
    if (!run.contains("sector")) Fail(view, "a run's sector is missing", text);
    Keys(view, text, run.at("sector"), kSectorKeys, "a run's sector");
    if (status == "short") {
      const Key figures[] = {{"delivered", Type::number}, {"wanted", Type::number}};
      Keys(view, text, run, figures, "a short run");
    }
  } else {
    Fail(view, ("unknown status " + status).c_str(), text);
  }
}

// Checks the JSON of one image against the documented keys, and gives the names
// of the files it marks ok.
std::set<std::string> CheckJson(const View& view, const std::string& text) {
  if (text.find('\n') != text.size() - 1) Fail(view, "JSON is not one line", text);
  const Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded()) Fail(view, "JSON does not parse", text);
  if (!root.is_object() || !root.contains("images") || !root.at("images").is_array() ||
      root.at("images").size() != 1)
    Fail(view, "JSON holds no list of one image", text);
  const Json& image = root.at("images").at(0);
  Keys(view, text, image, kImageKeys, "the image");
  for (const Json& note : image.at("notes")) Keys(view, text, note, kNoteKeys, "a note");
  if (!image.at("d88").get<bool>() && !image.contains("looks_like"))
    Fail(view, "a file that is no image says nothing of what it looks like", text);
  const std::string fileclass = image.at("class").get<std::string>();
  if (fileclass != "d88" && fileclass != "not_d88" && fileclass != "too_short")
    Fail(view, ("unknown class " + fileclass).c_str(), text);
  if (image.at("d88").get<bool>() == (fileclass == "not_d88"))
    Fail(view, "d88 and class disagree", text);
  if (fileclass == "too_short" && !image.at("disks").empty())
    Fail(view, "a file too short for a disk header has disks", text);
  std::set<std::string> ok;
  for (const Json& disk : image.at("disks")) {
    Keys(view, text, disk, kDiskKeys, "a disk");
    if (!disk.at("readable").get<bool>()) continue;
    Keys(view, text, disk, kReadableDiskKeys, "a readable disk");
    Keys(view, text, disk.at("media"), kNamedKeys, "the media type");
    Keys(view, text, disk.at("write_protect"), kNamedKeys, "the write protect byte");
    const Key status[] = {{"status", Type::string}};
    Keys(view, text, disk.at("identification"), status, "the identification");
    Run(view, text, disk.at("identification"));
    for (const Json& file : disk.at("files")) {
      Keys(view, text, file, kFileKeys, "a file");
      Keys(view, text, file.at("first"), kSectorKeys, "a file's first sector");
      Keys(view, text, file.at("last"), kSectorKeys, "a file's last sector");
      Run(view, text, file);
      // A name may be marked ok twice (Disk 1 twice in one image): the cut
      // writes that file twice, the second replacing the first.
      if (file.at("status") == "ok") ok.insert(file.at("name").get<std::string>());
    }
    for (const Json& note : disk.at("notes")) Keys(view, text, note, kNoteKeys, "a note");
    for (const Json& track : disk.at("tracks")) {
      Keys(view, text, track, kTrackKeys, "a track");
      if (track.contains("same_as"))
        Keys(view, text, track.at("same_as"), kSameKeys, "a track's same_as");
      if (track.contains("runs_into"))
        Keys(view, text, track.at("runs_into"), kRunsIntoKeys, "a track's runs_into");
      if (track.contains("notes"))
        for (const Json& note : track.at("notes"))
          Keys(view, text, note, kNoteKeys, "a note");
    }
  }
  return ok;
}

// Names the image is listed under, one chosen by the input: each a way a path
// could break a line or hide its bytes if it were passed through as it is.
const char* const kNames[] = {
    "plain.d88",           "nel\xC2\x85.d88",    "csi\xC2\x9B.d88",
    "ls\xE2\x80\xA8.d88",  "ps\xE2\x80\xA9.d88", "rlo\xE2\x80\xAE.d88",
    "lri\xE2\x81\xA6.d88", "byte\xFF.d88",       "text\\xFF.d88",
    "tab\t.d88",           "newline\n.d88",      "escape\x1B.d88",
    "delete\x7F.d88",      "return\r.d88",       "back\\slash.d88",
};

// The input as a number, to choose by.
uint32_t Hash(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

MemoryImage* memoryimage = nullptr;
CapturedOutput* output = nullptr;

}  // namespace

IMAGE_MUTATOR_HOOKS(0)

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  memoryimage = new MemoryImage();
  output = new CapturedOutput();
  EnterMemoryFolder("info-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  memoryimage->Set(data, size);
  const std::string path = memoryimage->NamedPath(
      kNames[Hash(data, size) % (sizeof kNames / sizeof kNames[0])]);
  const int64_t bytes = static_cast<int64_t>(size);
  std::set<std::string> ok;
  for (const View& view : kViews) {
    std::vector<std::string> arguments = {"d88info"};
    arguments.insert(arguments.end(), view.options.begin(), view.options.end());
    arguments.push_back(path);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    const int64_t before = SectorHeadersRead();
    const int status = RunInfo(static_cast<int>(argv.size()), argv.data());
    const int64_t headers = SectorHeadersRead() - before;
    const std::string text = output->Take();
    if (status != 0) Fail(view, "status other than 0", text);
    if (static_cast<int64_t>(text.size()) > kOutputPerByte * bytes + kOutputConstant)
      Fail(view,
           ("output of " + std::to_string(text.size()) + " bytes for an image of " +
            std::to_string(size) + " bytes")
               .c_str(),
           text.substr(0, 2000));
    if (headers > kHeadersPerHeader * (bytes / 16) + kHeadersConstant)
      Fail(view,
           (std::to_string(headers) + " sector headers read for an image of " +
            std::to_string(size) + " bytes")
               .c_str(),
           text.substr(0, 2000));
    CheckText(view, text);
    if (view.json) {
      const std::set<std::string> marked = CheckJson(view, text);
      if (view.options.size() == 1) ok = marked;
      if (marked != ok) Fail(view, "the files marked ok differ between JSON views", text);
    }
  }
  // The files the cut writes, against those d88info marks ok.
  char program[] = "tarvisk";
  std::string image = memoryimage->Path();
  char* argv[] = {program, image.data(), nullptr};
  CHECK(RunCutter(2, argv) == 0);
  output->Take();
  std::set<std::string> written;
  for (const auto& file : TakeSavedFiles()) written.insert(file.first);
  CHECK(FolderIsEmpty());
  if (written != ok) {
    for (const std::string& name : written)
      std::fprintf(stderr, "written: %s\n", name.c_str());
    for (const std::string& name : ok)
      std::fprintf(stderr, "marked ok: %s\n", name.c_str());
    CHECK(written == ok);
  }
  return 0;
}
