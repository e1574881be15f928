#include "plan.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "setorder.h"

namespace {

// The most distinct versions of one kind kept. Once more than the first image
// can hold (kMaxDisks) are met, some copy differs from its counterpart and
// nothing is cut, so this bound never drops a version the cut writes; it keeps a
// run over thousands of different images within a few MiB.
constexpr size_t kMaxVersions = 2 * static_cast<size_t>(kMaxDisks);
static_assert(kMaxVersions > static_cast<size_t>(kMaxDisks), "every version the first image holds is kept");

size_t KindSlot(DiskKind kind) {
  return kind == DiskKind::disk1 ? 0 : 1;
}

// Finds the versions a disk may be (bytes decide), eight bytes a step: a run
// over 64 disks digests almost a megabyte.
uint64_t Digest(uint32_t whole, const uint8_t* bytes, int32_t size) {
  constexpr uint64_t kOdd = 0x9E3779B97F4A7C15u;
  uint64_t hash = (whole + 1) * kOdd;
  auto mix = [&hash](uint64_t word) {
    hash = (hash ^ word) * kOdd;
    hash ^= hash >> 29;
  };
  int32_t at = 0;
  for (; at + 8 <= size; at += 8) {
    const uint8_t* b = bytes + at;
    // Written out, so that the compiler makes it one load.
    mix(static_cast<uint64_t>(b[0]) | static_cast<uint64_t>(b[1]) << 8 |
        static_cast<uint64_t>(b[2]) << 16 | static_cast<uint64_t>(b[3]) << 24 |
        static_cast<uint64_t>(b[4]) << 32 | static_cast<uint64_t>(b[5]) << 40 |
        static_cast<uint64_t>(b[6]) << 48 | static_cast<uint64_t>(b[7]) << 56);
  }
  for (; at < size; ++at) mix(bytes[at]);
  return hash;
}

struct IdentityHash {
  size_t operator()(const FileIdentity& identity) const {
    return std::hash<uint64_t>()(identity.volume * 0x9E3779B97F4A7C15u ^ identity.file);
  }
};

// What planning keeps while it reads the images one after another: the files
// seen, by what they are and (where they could not be opened) by their
// spelling, and the versions of each kind met, by digest.
struct Reading {
  std::unordered_map<FileIdentity, int32_t, IdentityHash> files;  // to the place given
  std::unordered_map<std::string, int32_t> unopened;
  std::unordered_multimap<uint64_t, int32_t> versions[2];
  int32_t last[2] = {-1, -1};  // by kind: the version the last disk held
};

// The version of its kind the disk just read into `buffer` holds: one met
// before, or a new one kept, while there is room.
void FindVersion(RunPlan& plan, Reading& reading, PlannedDisk& disk, uint8_t* buffer) {
  const size_t kind = KindSlot(disk.kind);
  const int32_t size = DiskBytes(disk.kind);
  // The bytes of a file not read whole are those of some earlier read: they
  // neither tell versions apart nor are ever written.
  for (int32_t i = 0; i < disk.filecount; ++i) {
    if (disk.Whole(i)) continue;
    const FilePlace place = PlaceOfFile(disk.kind, i);
    std::memset(buffer + place.at, 0, static_cast<size_t>(place.size));
  }
  std::vector<DiskVersion>& versions = plan.versions[kind];
  auto same = [&disk, buffer, size](const DiskVersion& version) {
    return version.whole == disk.whole &&
           std::memcmp(version.bytes.data(), buffer, static_cast<size_t>(size)) == 0;
  };
  // Copies mostly follow one another: the last disk's version is tried first,
  // which costs less than the digest.
  int32_t& last = reading.last[kind];
  if (last >= 0 && same(versions[static_cast<size_t>(last)])) {
    disk.version = last;
    return;
  }
  const uint64_t digest = Digest(disk.whole, buffer, size);
  const auto [from, to] = reading.versions[kind].equal_range(digest);
  for (auto candidate = from; candidate != to; ++candidate) {
    if (!same(versions[static_cast<size_t>(candidate->second)])) continue;
    disk.version = last = candidate->second;
    return;
  }
  if (versions.size() >= kMaxVersions) return;
  disk.version = last = static_cast<int32_t>(versions.size());
  versions.push_back({disk.whole, digest, std::vector<uint8_t>(buffer, buffer + size)});
  reading.versions[kind].emplace(digest, disk.version);
}

// Opens `path` for `planned`, unless it was given before: by its spelling where
// it could not be opened, else by the file it is, in which case `sameas` says
// at which place it was given. False when it is not to be read.
bool OpenImage(Reading& reading, PlannedImage& planned, D88Image& image) {
  const auto unopened = reading.unopened.find(planned.path);
  if (unopened != reading.unopened.end()) {
    planned.sameas = unopened->second;
    return false;
  }
  if (!image.Open(planned.path.c_str())) {
    planned.failure = image.GetOpenFailure();
    reading.unopened.emplace(planned.path, planned.given);
    return false;
  }
  planned.identity = image.GetFileIdentity();
  if (planned.identity.known) {
    const auto [seen, added] = reading.files.emplace(planned.identity, planned.given);
    if (!added) {
      planned.sameas = seen->second;
      return false;
    }
  }
  planned.size = image.GetFileSize();
  planned.disks = image.GetDiskCount();
  planned.fileclass = ClassifyFile(image);
  for (int32_t index = 0; index < planned.disks && planned.behind < 0; ++index)
    if (image.FoundBehindTracks(index)) {
      planned.behind = index;
      planned.behindat = image.GetDiskStart(index);
    }
  return true;
}

// A disk of the set as the plan keeps it, from its diagnosis, its files' runs in
// `buffer`: which read whole, and the version they are.
PlannedDisk RecordDisk(RunPlan& plan, Reading& reading, const DiskDiagnosis& disk,
                       uint8_t* buffer) {
  PlannedDisk kept;
  kept.index = disk.index;
  kept.kind = disk.identification.kind;
  kept.filecount = disk.filecount;
  for (int32_t i = 0; i < disk.filecount; ++i) {
    const RunEnd& read = disk.files[i].read;
    if (read.stop != RunStop::whole) continue;
    kept.whole |= 1u << i;
    if (read.status == 0) continue;
    kept.flagged |= 1u << i;
    if (kept.status == 0) kept.status = read.status;
  }
  FindVersion(plan, reading, kept, buffer);
  return kept;
}

// Reads the image at `planned.path` whole for the plan: each disk diagnosed, its
// music files numbered from 0 for now. The image is closed again before the next
// is opened, so that a run over any number of images holds one open at a time.
void PlanImage(RunPlan& plan, Reading& reading, PlannedImage& planned, uint8_t* buffer) {
  D88Image image;
  if (!OpenImage(reading, planned, image)) return;
  for (int32_t index = 0; index < planned.disks; ++index) {
    int32_t counter = 0;
    const DiskDiagnosis disk = DiagnoseDisk(image, index, counter, buffer);
    if (!disk.selected) continue;
    if (disk.identification.kind != DiskKind::unrecognised)
      planned.set.push_back(RecordDisk(plan, reading, disk, buffer));
    else if (disk.identification.fill == kFormatFill)
      ++planned.formatted;
  }
  planned.fileclass = SettleFileClass(planned.fileclass, !planned.set.empty());
}

// Tells the disks of the open image apart by their identification sectors
// alone, for a plan whose images are read whole later, in its order.
void TellDisksApart(D88Image& image, PlannedImage& planned, uint8_t* buffer) {
  for (int32_t index = 0; index < planned.disks; ++index) {
    if (!image.SelectDisk(index)) continue;
    image.SetSectorRange(kSectorRange.first, kSectorRange.last);
    const Identification identification = IdentifyDisk(image, buffer);
    if (identification.kind != DiskKind::unrecognised) {
      PlannedDisk disk;
      disk.index = index;
      disk.kind = identification.kind;
      planned.set.push_back(disk);
    } else if (identification.fill == kFormatFill) {
      ++planned.formatted;
    }
  }
  planned.fileclass = SettleFileClass(planned.fileclass, !planned.set.empty());
}

void LookAtImage(Reading& reading, PlannedImage& planned, uint8_t* buffer) {
  D88Image image;
  if (OpenImage(reading, planned, image)) TellDisksApart(image, planned, buffer);
}

// Where images go in the set: those that start with Disk 1, those that start with
// Disk 2, then those with no disk of the set.
int32_t Rank(const PlannedImage& image) {
  switch (image.First()) {
    case DiskKind::disk1:
      return 0;
    case DiskKind::disk2:
      return 1;
    case DiskKind::unrecognised:
      break;
  }
  return 2;
}

// Whether file `file` of two versions of a disk of `kind` has the same bytes.
bool SameFile(const RunPlan& plan, DiskKind kind, int32_t one, int32_t other,
              int32_t file) {
  if (one == other) return true;
  const std::vector<DiskVersion>& versions = plan.versions[KindSlot(kind)];
  const FilePlace place = PlaceOfFile(kind, file);
  return std::memcmp(versions[static_cast<size_t>(one)].bytes.data() + place.at,
                     versions[static_cast<size_t>(other)].bytes.data() + place.at,
                     static_cast<size_t>(place.size)) == 0;
}

// Numbers the music files across the set in the plan's order, and compares each
// disk of a later image with its counterpart in the first image of its kind: the
// disk at the same place among that image's disks of the kind, or its first
// where it holds fewer. Disk by disk, image after image, so that a plan read in
// its own order numbers each disk as it is read.
class Numbering {
 public:
  // Which image first holds each kind, from the plan's images in order.
  explicit Numbering(const RunPlan& plan) {
    for (size_t i = 0; i < plan.images.size(); ++i)
      for (const PlannedDisk& disk : plan.images[i].set)
        if (first[static_cast<int>(disk.kind)] < 0)
          first[static_cast<int>(disk.kind)] = static_cast<int32_t>(i);
  }
  void Image(int32_t place) {
    at = place;
    disk1 = disk2 = false;
    for (size_t& count : seen) count = 0;
  }
  // Numbers `disk`, the next disk of the set of the image at `at`.
  void Disk(RunPlan& plan, PlannedDisk& disk) {
    const DiskKind kind = disk.kind;
    const int slot = static_cast<int>(kind);
    // Said of a Disk 2 before the image's first Disk 1 only: in an image holding
    // the set twice, Disk 1 comes first.
    if (kind == DiskKind::disk2 && !disk1) disk2 = true;
    if (kind == DiskKind::disk1) {
      if (disk2) plan.odds.push_back({OddCode::disk2first, at, -1, kind});
      disk1 = true;
      disk2 = false;
    }
    const size_t place = seen[slot]++;
    if (first[slot] == at) {
      disk.firstmusic = counter;
      counter += MusicFileCount(kind);
      // By place, not by address: the plan's images do not move once numbered.
      Original original = {at, place, {}, {}, {}};
      for (int32_t i = 0; i < disk.filecount; ++i) {
        // -2: read whole, in a version a run of too many did not keep.
        original.reference[i] = !disk.Whole(i) ? -1 : disk.version >= 0 ? disk.version : -2;
        original.from[i] = at;
        original.clean[i] = !disk.Flagged(i);
      }
      originals[slot].push_back(original);
      return;
    }
    std::vector<Original>& kept = originals[slot];
    // None where the first image of its kind changed before its disks were
    // read: the run cuts nothing then.
    if (kept.empty()) return;
    Original& where = kept[place < kept.size() ? place : 0];
    PlannedImage& image = plan.images[static_cast<size_t>(where.image)];
    PlannedDisk& original = *FindNth(image, kind, where.nth);
    disk.copyof = first[slot];
    disk.copydisk = original.index;
    disk.firstmusic = original.firstmusic;
    Combine(plan, at, where, original, disk);
    plan.odds.push_back({disk.differs ? OddCode::differingdisk : OddCode::samedisk, at,
                         disk.differs ? disk.differsfrom : first[slot], kind});
  }
  // Said last: Disk 2 without any Disk 1.
  void End(RunPlan& plan) const {
    const int one = static_cast<int>(DiskKind::disk1);
    const int two = static_cast<int>(DiskKind::disk2);
    if (first[two] >= 0 && first[one] < 0)
      plan.odds.push_back({OddCode::nodisk1, first[two], -1, DiskKind::disk2});
    if (first[one] >= 0 && first[two] < 0)
      plan.odds.push_back({OddCode::nodisk2, first[one], -1, DiskKind::disk1});
  }

 private:
  struct Original {
    int32_t image;
    size_t nth;  // its place among the image's disks of its kind
    // For each file, the version of the first copy that reads it whole (-1:
    // none yet), and that copy's image: what every later reading is compared with.
    int32_t reference[kMaxDiskFiles];
    int32_t from[kMaxDiskFiles];
    bool clean[kMaxDiskFiles];  // that reading carries no error status
  };
  static PlannedDisk* FindNth(PlannedImage& image, DiskKind kind, size_t nth) {
    for (PlannedDisk& disk : image.set)
      if (disk.kind == kind && nth-- == 0) return &disk;
    return &image.set.front();
  }
  // Compares each file the copy `disk` reads whole with the first reading of it,
  // or makes it the first, which the cut disk `original` then takes it from.
  static void Combine(const RunPlan& plan, int32_t at, Original& where,
                      PlannedDisk& original, PlannedDisk& disk) {
    for (int32_t i = 0; i < disk.filecount && i < original.filecount; ++i) {
      if (!disk.Whole(i)) continue;
      const bool clean = !disk.Flagged(i);
      int32_t& reference = where.reference[i];
      if (reference == -1 && disk.version >= 0) {
        reference = disk.version;
        where.from[i] = at;
        where.clean[i] = clean;
        original.mended |= 1u << i;
        continue;
      }
      // A version not kept (a run of too many) cannot be compared: it is taken
      // to differ, and the run cuts nothing.
      const bool same = reference >= 0 && disk.version >= 0 &&
                        SameFile(plan, disk.kind, reference, disk.version, i);
      const bool comparable = reference >= 0 && disk.version >= 0;
      // A reading the drive reported no error for is preferred: one with an
      // error gives way to it, and is no rival of it.
      if (comparable && !where.clean[i] && clean) {
        reference = disk.version;
        where.from[i] = at;
        where.clean[i] = true;
        continue;
      }
      if (same || (comparable && where.clean[i] && !clean)) continue;
      disk.differing |= 1u << i;
      if (disk.differsfrom < 0) disk.differsfrom = where.from[i];
    }
    disk.differs = disk.differing != 0 || disk.version < 0;
    if (disk.differs && disk.differsfrom < 0) disk.differsfrom = where.image;
  }
  int32_t first[3] = {-1, -1, -1};  // by DiskKind: the first image holding it
  std::vector<Original> originals[3];  // its disks of each kind, in file order
  int32_t counter = 0;
  int32_t at = 0;
  bool disk1 = false;  // the image's disks so far hold a Disk 1
  bool disk2 = false;  // ... a Disk 2 before any Disk 1
  size_t seen[3] = {0, 0, 0};  // by DiskKind: the image's disks of the kind so far
};

}  // namespace

int32_t PlannedDisk::Written() const {
  // Only the bits of its files are ever set.
  return static_cast<int32_t>(std::bitset<32>(whole | mended).count());
}

std::string PlannedDisk::FileName(int32_t file) const {
  // The music files follow the named ones, which only Disk 1 has.
  const int32_t named = filecount - MusicFileCount(kind);
  if (file < named) return kDisk1Files[file].name;
  char name[16];
  MusicName(name, firstmusic + file - named);
  return name;
}

DiskKind PlannedImage::First() const {
  return set.empty() ? DiskKind::unrecognised : set.front().kind;
}

int32_t PlannedImage::Whole() const {
  int32_t whole = 0;
  for (const PlannedDisk& disk : set)
    if (disk.Cut()) whole += disk.Written();
  return whole;
}

const uint8_t* RunPlan::FileBytes(const PlannedDisk& disk, int32_t file) const {
  if (disk.kind == DiskKind::unrecognised || disk.version < 0 || !disk.Whole(file))
    return nullptr;
  const std::vector<DiskVersion>& kept = versions[KindSlot(disk.kind)];
  if (static_cast<size_t>(disk.version) >= kept.size()) return nullptr;
  return kept[static_cast<size_t>(disk.version)].bytes.data() +
         PlaceOfFile(disk.kind, file).at;
}

const PlannedDisk* RunPlan::Source(size_t place, const PlannedDisk& disk, int32_t file,
                                   int32_t& from) const {
  // The first copy in the plan's order that reads the file whole with no error
  // the drive reported, else the first that reads it whole.
  from = static_cast<int32_t>(place);
  if (disk.Whole(file) && !disk.Flagged(file)) return &disk;
  const PlannedDisk* first = disk.Whole(file) ? &disk : nullptr;
  int32_t firstfrom = from;
  if (disk.Given(file))
    for (size_t at = place + 1; at < images.size(); ++at)
      for (const PlannedDisk& copy : images[at].set) {
        if (copy.copyof != static_cast<int32_t>(place) || copy.copydisk != disk.index ||
            copy.kind != disk.kind || !copy.Whole(file))
          continue;
        if (!copy.Flagged(file)) {
          from = static_cast<int32_t>(at);
          return &copy;
        }
        if (first == nullptr) {
          first = &copy;
          firstfrom = static_cast<int32_t>(at);
        }
      }
  from = firstfrom;
  return first;
}

ImageWhy WhyImage(const PlannedImage& image) {
  switch (image.failure.kind) {
    case OpenFailure::Kind::none:
      break;
    case OpenFailure::Kind::missing:
      return ImageWhy::missing;
    case OpenFailure::Kind::denied:
      return ImageWhy::denied;
    case OpenFailure::Kind::inuse:
      return ImageWhy::inuse;
    case OpenFailure::Kind::folder:
      return ImageWhy::folder;
    case OpenFailure::Kind::special:
      return ImageWhy::special;
    case OpenFailure::Kind::unreadable:
      return ImageWhy::unreadable;
  }
  if (image.sameas >= 0) return ImageWhy::giventwice;
  if (image.changed) return ImageWhy::changed;
  if (!image.set.empty()) {
    bool cut = false, differs = false;
    for (const PlannedDisk& disk : image.set) {
      cut = cut || disk.Cut();
      differs = differs || disk.differs;
    }
    if (differs) return ImageWhy::differs;
    if (!cut) return ImageWhy::copy;
    return image.Whole() > 0 ? ImageWhy::gives : ImageWhy::damaged;
  }
  if (image.size == 0) return ImageWhy::empty;
  if (image.fileclass.kind == FileKind::tooshort) return ImageWhy::tooshort;
  if (image.fileclass.kind == FileKind::other) return ImageWhy::notd88;
  if (image.disks > 0 && image.formatted == image.disks) return ImageWhy::formatted;
  return ImageWhy::noset;
}

namespace {

// Puts the images given, planned in the order given, in the order of the set;
// a file given again is not read, and none of its disks is cut or counted.
void OrderImages(RunPlan& plan, std::vector<PlannedImage> given) {
  for (PlannedImage& image : given) {
    if (image.sameas < 0) continue;
    // Placed as its first is, so that it stands beside it.
    const PlannedImage& first = given[static_cast<size_t>(image.sameas)];
    image.set = first.set;
    image.failure = first.failure;
  }
  // A file given again is placed by its first's path, so that it stands right
  // after it: the sort is stable, and it was given later.
  std::vector<size_t> order(given.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto key = [&given](size_t i) -> const std::string& {
    const PlannedImage& image = given[i];
    return image.sameas >= 0 ? given[static_cast<size_t>(image.sameas)].path : image.path;
  };
  std::stable_sort(order.begin(), order.end(), [&given, &key](size_t a, size_t b) {
    const int32_t ranka = Rank(given[a]), rankb = Rank(given[b]);
    if (ranka != rankb) return ranka < rankb;
    return ComesBefore(key(a), key(b));
  });
  // Places in the plan, by the place each image was given at.
  std::vector<int32_t> placeof(given.size());
  for (size_t i = 0; i < order.size(); ++i)
    placeof[order[i]] = static_cast<int32_t>(i);
  plan.images.reserve(given.size());
  for (size_t i : order) {
    PlannedImage& image = given[i];
    const int32_t at = static_cast<int32_t>(plan.images.size());
    if (image.sameas >= 0) {
      image.sameas = placeof[static_cast<size_t>(image.sameas)];
      plan.odds.push_back({OddCode::giventwice, at, image.sameas, DiskKind::unrecognised});
      image.set.clear();
      image.failure = OpenFailure();
    }
    plan.images.push_back(std::move(image));
  }
}

std::vector<PlannedImage> Given(const std::vector<std::string>& paths) {
  std::vector<PlannedImage> given(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    given[i].path = paths[i];
    given[i].given = static_cast<int32_t>(i);
  }
  return given;
}

}  // namespace

RunPlan PlanRun(const std::vector<std::string>& paths, uint8_t* buffer) {
  RunPlan plan;
  plan.usage = paths.empty();
  Reading reading;
  std::vector<PlannedImage> given = Given(paths);
  for (PlannedImage& image : given) PlanImage(plan, reading, image, buffer);
  OrderImages(plan, std::move(given));
  Numbering numbering(plan);
  for (size_t place = 0; place < plan.images.size(); ++place) {
    numbering.Image(static_cast<int32_t>(place));
    for (PlannedDisk& disk : plan.images[place].set) numbering.Disk(plan, disk);
  }
  numbering.End(plan);
  return plan;
}

// What a plan read in its own order keeps while a program reads its images.
struct PlanReading::State {
  explicit State(uint8_t* runs) : buffer(runs) {}
  RunPlan plan;
  Reading reading;
  std::unique_ptr<Numbering> numbering;
  uint8_t* buffer;
  size_t place = 0;
  size_t next = 0;  // the image's next disk of the set, as first told apart
  bool open = false;  // an image is being read
  // One image stays open from the first look to its reading: the walks of its
  // track 0 are remembered, not made again.
  bool alone = false;
  D88Image image;
};

PlanReading::PlanReading(const std::vector<std::string>& paths, uint8_t* buffer)
    : state(new State(buffer)) {
  RunPlan& plan = state->plan;
  plan.usage = paths.empty();
  std::vector<PlannedImage> given = Given(paths);
  // One image is opened once, whether or not it opens: opened again, a file that
  // could not be opened would pass for one given twice.
  const bool single = given.size() == 1;
  state->alone = single && OpenImage(state->reading, given[0], state->image);
  if (state->alone) TellDisksApart(state->image, given[0], buffer);
  for (PlannedImage& image : given)
    if (!single) LookAtImage(state->reading, image, buffer);
  OrderImages(plan, std::move(given));
  state->numbering.reset(new Numbering(plan));
}

PlanReading::~PlanReading() = default;

const RunPlan& PlanReading::Plan() const {
  return state->plan;
}

D88Image* PlanReading::Open(size_t place) {
  End();
  PlannedImage& planned = state->plan.images[place];
  state->numbering->Image(static_cast<int32_t>(place));
  state->place = place;
  state->next = 0;
  state->open = true;
  D88Image& image = state->image;
  if (planned.failure.kind != OpenFailure::Kind::none) return nullptr;
  if (state->alone) return &image;
  if (!image.Open(planned.path.c_str())) {
    // Gone since it was first opened: it cannot be read now.
    planned.failure = image.GetOpenFailure();
    planned.changed = true;
    return nullptr;
  }
  if (planned.sameas < 0 && !(image.GetFileIdentity() == planned.identity))
    planned.changed = true;
  return &image;
}

void PlanReading::End() {
  if (!state->open) return;
  state->open = false;
  PlannedImage& planned = state->plan.images[state->place];
  if (planned.sameas < 0 && state->next != planned.set.size()) planned.changed = true;
  if (!state->alone) state->image.Open();
}

RunPlan PlanReading::Finish() {
  End();
  state->numbering->End(state->plan);
  return std::move(state->plan);
}

const PlannedDisk* PlanReading::Record(DiskDiagnosis& disk) {
  RunPlan& plan = state->plan;
  PlannedImage& image = plan.images[state->place];
  const DiskKind kind = disk.identification.kind;
  const PlannedDisk* planned = nullptr;
  if (image.sameas >= 0) {
    // A file given again is numbered as its first, and not read for the plan.
    for (const PlannedDisk& first : plan.images[static_cast<size_t>(image.sameas)].set)
      if (first.index == disk.index && first.kind == kind) planned = &first;
  } else if (kind != DiskKind::unrecognised || (state->next < image.set.size() &&
                                                image.set[state->next].index == disk.index)) {
    // The disks of the set must be those told apart before, one for one.
    PlannedDisk* expected =
        state->next < image.set.size() ? &image.set[state->next] : nullptr;
    if (expected == nullptr || expected->index != disk.index || expected->kind != kind) {
      image.changed = true;
      return nullptr;
    }
    ++state->next;
    // The same index and kind, now with what its reading gave.
    *expected = RecordDisk(plan, state->reading, disk, state->buffer);
    state->numbering->Disk(plan, *expected);
    planned = expected;
  }
  if (planned != nullptr) NameMusicFiles(disk, planned->firstmusic);
  return planned;
}

void FindOverwrites(RunPlan& plan, const std::string& folder) {
  // A name can be an image only on the folder's own volume: where none of the
  // images lies there, no name is looked up.
  const std::string prefix = folder.empty() ? "" : folder + "/";
  const FileIdentity there = IdentityOfName(folder.empty() ? "." : folder.c_str());
  std::unordered_map<FileIdentity, int32_t, IdentityHash> inputs;
  for (size_t i = 0; i < plan.images.size(); ++i) {
    const FileIdentity& identity = plan.images[i].identity;
    if (identity.known && plan.images[i].sameas < 0 &&
        (!there.known || identity.volume == there.volume))
      inputs.emplace(identity, static_cast<int32_t>(i));
  }
  if (inputs.empty()) return;
  std::unordered_set<std::string> looked;
  for (const PlannedImage& image : plan.images) {
    for (const PlannedDisk& disk : image.set) {
      if (!disk.Cut()) continue;
      for (int32_t file = 0; file < disk.filecount; ++file) {
        if (!disk.Given(file)) continue;
        std::string name = disk.FileName(file);
        if (!looked.insert(name).second) continue;
        const auto input = inputs.find(IdentityOfName((prefix + name).c_str()));
        if (input != inputs.end()) plan.overwrites.push_back({input->second, name});
      }
    }
  }
}

int32_t CutRecord::Written() const {
  int32_t written = 0;
  for (const auto& name : names) written += name.second ? 1 : 0;
  return written;
}

int32_t CutRecord::Unwritten() const {
  return static_cast<int32_t>(names.size()) - Written();
}

Verdict Decide(const RunPlan& plan, const CutRecord* record) {
  Verdict verdict;
  if (plan.usage) {
    verdict.status = 1;
    return verdict;
  }
  verdict.code = VerdictCode::nothingcut;
  for (size_t i = 0; i < plan.images.size(); ++i) {
    if (plan.images[i].failure.kind == OpenFailure::Kind::none) continue;
    verdict.why = NothingWhy::unopened;
    verdict.image = static_cast<int32_t>(i);
    verdict.status = 1;
    return verdict;
  }
  for (size_t i = 0; i < plan.images.size(); ++i) {
    if (!plan.images[i].changed) continue;
    verdict.why = NothingWhy::changed;
    verdict.image = static_cast<int32_t>(i);
    verdict.status = 1;
    return verdict;
  }
  if (!plan.overwrites.empty()) {
    verdict.why = NothingWhy::overwrites;
    verdict.image = plan.overwrites.front().image;
    verdict.status = 1;
    return verdict;
  }
  for (const Odd& odd : plan.odds) {
    if (odd.code != OddCode::differingdisk) continue;
    verdict.why = NothingWhy::differs;
    verdict.image = odd.other;
    verdict.other = odd.image;
    verdict.status = 1;
    return verdict;
  }
  // Counted by name: a name two disks of one image give is one file, written
  // where any of them gives it.
  std::unordered_map<std::string, bool> given;
  for (const PlannedImage& image : plan.images) {
    for (const PlannedDisk& disk : image.set) {
      if (!disk.Cut()) continue;
      for (int32_t i = 0; i < disk.filecount; ++i) given[disk.FileName(i)] |= disk.Given(i);
    }
    const ImageWhy why = WhyImage(image);
    if (why != ImageWhy::gives && why != ImageWhy::giventwice && why != ImageWhy::copy)
      ++verdict.silent;
  }
  int32_t whole = 0;
  for (const auto& name : given) whole += name.second ? 1 : 0;
  verdict.total = static_cast<int32_t>(given.size());
  verdict.files = record != nullptr ? record->Written() : whole;
  verdict.unwritten = record != nullptr ? record->Unwritten() : 0;
  verdict.unread = verdict.total - whole;
  verdict.status = verdict.unwritten > 0 ? 1 : 0;
  if (verdict.total == 0) {
    verdict.why = NothingWhy::noset;
  } else if (verdict.files == 0) {
    verdict.why = whole == 0 ? NothingWhy::damaged : NothingWhy::unwritten;
  } else {
    // A set given without one of its disks is not all cut, whatever the disk
    // given gave.
    bool half = false;
    for (const Odd& odd : plan.odds)
      half = half || odd.code == OddCode::nodisk1 || odd.code == OddCode::nodisk2;
    verdict.code = verdict.unread == 0 && verdict.unwritten == 0 && verdict.silent == 0 &&
                           !half
                       ? VerdictCode::allcut
                       : VerdictCode::somecut;
  }
  return verdict;
}
