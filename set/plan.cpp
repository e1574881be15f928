#include "plan.h"

#include <algorithm>
#include <bitset>
#include <cstring>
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

// FNV-1a over 64 bits: finds the versions a disk may be; bytes decide.
uint64_t Digest(uint32_t whole, const uint8_t* bytes, int32_t size) {
  uint64_t hash = 0xCBF29CE484222325u;
  auto mix = [&hash](uint8_t byte) {
    hash ^= byte;
    hash *= 0x100000001B3u;
  };
  for (int shift = 0; shift < 32; shift += 8) mix(static_cast<uint8_t>(whole >> shift));
  for (int32_t i = 0; i < size; ++i) mix(bytes[i]);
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
  disk.digest = Digest(disk.whole, buffer, size);
  std::vector<DiskVersion>& versions = plan.versions[kind];
  const auto [from, to] = reading.versions[kind].equal_range(disk.digest);
  for (auto candidate = from; candidate != to; ++candidate) {
    const DiskVersion& version = versions[static_cast<size_t>(candidate->second)];
    if (version.whole == disk.whole &&
        std::memcmp(version.bytes.data(), buffer, static_cast<size_t>(size)) == 0) {
      disk.version = candidate->second;
      return;
    }
  }
  if (versions.size() >= kMaxVersions) return;
  disk.version = static_cast<int32_t>(versions.size());
  versions.push_back({disk.whole, disk.digest, std::vector<uint8_t>(buffer, buffer + size)});
  reading.versions[kind].emplace(disk.digest, disk.version);
}

// Opens `path` and diagnoses each of its disks, numbering music files from 0 for
// now; the image is closed again before the next is opened, so that a run over
// any number of images holds one open at a time. A file given before is not
// read again: `sameas` says which place it was given at.
PlannedImage PlanImage(RunPlan& plan, Reading& reading, const std::string& path,
                       int32_t given, uint8_t* buffer) {
  PlannedImage planned;
  planned.path = path;
  planned.given = given;
  const auto unopened = reading.unopened.find(path);
  if (unopened != reading.unopened.end()) {
    planned.sameas = unopened->second;
    return planned;
  }
  D88Image image;
  if (!image.Open(path.c_str())) {
    planned.failure = image.GetOpenFailure();
    reading.unopened.emplace(path, given);
    return planned;
  }
  planned.identity = image.GetFileIdentity();
  if (planned.identity.known) {
    const auto [seen, added] = reading.files.emplace(planned.identity, given);
    if (!added) {
      planned.sameas = seen->second;
      return planned;
    }
  }
  planned.size = image.GetFileSize();
  planned.disks = image.GetDiskCount();
  planned.fileclass = ClassifyFile(image);
  for (int32_t index = 0; index < planned.disks; ++index) {
    int32_t counter = 0;
    const DiskDiagnosis disk = DiagnoseDisk(image, index, counter, buffer);
    if (!disk.selected) continue;
    if (disk.identification.kind != DiskKind::unrecognised) {
      PlannedDisk kept;
      kept.index = disk.index;
      kept.kind = disk.identification.kind;
      kept.filecount = disk.filecount;
      for (int32_t i = 0; i < disk.filecount; ++i)
        if (disk.files[i].read.stop == RunStop::whole) kept.whole |= 1u << i;
      FindVersion(plan, reading, kept, buffer);
      planned.set.push_back(kept);
    } else if (disk.identification.fill == kFormatFill) {
      ++planned.formatted;
    }
  }
  planned.fileclass = SettleFileClass(planned.fileclass, !planned.set.empty());
  return planned;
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

// Whether two disks of one kind give the same files: each read whole in both,
// or in neither, and the same bytes where whole. Only where a run met more
// versions than are kept does the digest stand in, and then some disk of the
// run differs from its counterpart all the same.
bool SameFiles(const PlannedDisk& x, const PlannedDisk& y) {
  if (x.version >= 0 && y.version >= 0) return x.version == y.version;
  return x.whole == y.whole && x.digest == y.digest;
}

// Numbers the music files across the set in the plan's order, and compares each
// disk of a later image with its counterpart in the first image of its kind: the
// disk at the same place among that image's disks of the kind, or its first
// where it holds fewer.
void NumberSet(RunPlan& plan) {
  int32_t first[3] = {-1, -1, -1};  // by DiskKind: the first image holding it
  for (size_t i = 0; i < plan.images.size(); ++i)
    for (const PlannedDisk& disk : plan.images[i].set)
      if (first[static_cast<int>(disk.kind)] < 0)
        first[static_cast<int>(disk.kind)] = static_cast<int32_t>(i);
  // The disks of each kind in its first image, in file order.
  std::vector<const PlannedDisk*> originals[3];
  int32_t counter = 0;
  for (size_t i = 0; i < plan.images.size(); ++i) {
    PlannedImage& image = plan.images[i];
    const int32_t at = static_cast<int32_t>(i);
    bool disk2 = false;
    size_t seen[3] = {0, 0, 0};  // by DiskKind: its disks of the kind so far
    for (PlannedDisk& disk : image.set) {
      const DiskKind kind = disk.kind;
      const int slot = static_cast<int>(kind);
      if (kind == DiskKind::disk2) disk2 = true;
      if (kind == DiskKind::disk1 && disk2) {
        plan.odds.push_back({OddCode::disk2first, at, -1, kind});
        disk2 = false;
      }
      const size_t place = seen[slot]++;
      if (first[slot] == at) {
        disk.firstmusic = counter;
        counter += MusicFileCount(kind);
        originals[slot].push_back(&disk);
        continue;
      }
      const std::vector<const PlannedDisk*>& kept = originals[slot];
      const PlannedDisk& original = *kept[place < kept.size() ? place : 0];
      disk.copyof = first[slot];
      disk.copydisk = original.index;
      disk.firstmusic = original.firstmusic;
      disk.differs = !SameFiles(original, disk);
      plan.odds.push_back(
          {disk.differs ? OddCode::differingdisk : OddCode::samedisk, at, first[slot], kind});
    }
  }
  const int disk1 = static_cast<int>(DiskKind::disk1);
  const int disk2 = static_cast<int>(DiskKind::disk2);
  if (first[disk2] >= 0 && first[disk1] < 0)
    plan.odds.push_back({OddCode::nodisk1, first[disk2], -1, DiskKind::disk2});
}

// Finds the files the cut would write over an image given: each name it writes,
// looked up once in the current folder, against the files the images are.
void FindOverwrites(RunPlan& plan) {
  std::unordered_map<FileIdentity, int32_t, IdentityHash> inputs;
  for (size_t i = 0; i < plan.images.size(); ++i)
    if (plan.images[i].identity.known && plan.images[i].sameas < 0)
      inputs.emplace(plan.images[i].identity, static_cast<int32_t>(i));
  if (inputs.empty()) return;
  std::unordered_set<std::string> looked;
  for (const PlannedImage& image : plan.images) {
    for (const PlannedDisk& disk : image.set) {
      if (!disk.Cut()) continue;
      for (int32_t file = 0; file < disk.filecount; ++file) {
        if (!disk.Whole(file)) continue;
        std::string name = disk.FileName(file);
        if (!looked.insert(name).second) continue;
        const auto input = inputs.find(IdentityOfPath(name.c_str()));
        if (input != inputs.end()) plan.overwrites.push_back({input->second, name});
      }
    }
  }
}

}  // namespace

int32_t PlannedDisk::Written() const {
  // Only the bits of its files are ever set.
  return static_cast<int32_t>(std::bitset<32>(whole).count());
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

int32_t PlannedImage::Files() const {
  int32_t files = 0;
  for (const PlannedDisk& disk : set)
    if (disk.Cut()) files += disk.filecount;
  return files;
}

int32_t PlannedImage::Whole() const {
  int32_t whole = 0;
  for (const PlannedDisk& disk : set)
    if (disk.Cut()) whole += disk.Written();
  return whole;
}

bool RunPlan::Opened() const {
  for (const PlannedImage& image : images)
    if (image.failure.kind != OpenFailure::Kind::none) return false;
  return true;
}

bool RunPlan::Differs() const {
  for (const PlannedImage& image : images)
    for (const PlannedDisk& disk : image.set)
      if (disk.differs) return true;
  return false;
}

const uint8_t* RunPlan::FileBytes(const PlannedDisk& disk, int32_t file) const {
  if (disk.kind == DiskKind::unrecognised || disk.version < 0 || !disk.Whole(file))
    return nullptr;
  const std::vector<DiskVersion>& kept = versions[KindSlot(disk.kind)];
  if (static_cast<size_t>(disk.version) >= kept.size()) return nullptr;
  return kept[static_cast<size_t>(disk.version)].bytes.data() +
         PlaceOfFile(disk.kind, file).at;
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

RunPlan PlanRun(const std::vector<std::string>& paths, uint8_t* buffer) {
  RunPlan plan;
  plan.usage = paths.empty();
  Reading reading;
  std::vector<PlannedImage> given;
  given.reserve(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    PlannedImage image =
        PlanImage(plan, reading, paths[i], static_cast<int32_t>(i), buffer);
    if (image.sameas >= 0) {
      // Placed as its first is, so that it stands beside it; it is not read
      // again, and none of its disks is cut or counted.
      PlannedImage again = given[static_cast<size_t>(image.sameas)];
      again.path = image.path;
      again.given = image.given;
      again.sameas = image.sameas;
      image = std::move(again);
    }
    given.push_back(std::move(image));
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
  std::vector<PlannedImage> sorted;
  sorted.reserve(given.size());
  for (size_t i : order) sorted.push_back(std::move(given[i]));
  given = std::move(sorted);
  // Places in the plan, by the place each image was given at.
  std::vector<int32_t> placeof(given.size());
  for (size_t i = 0; i < given.size(); ++i)
    placeof[static_cast<size_t>(given[i].given)] = static_cast<int32_t>(i);
  for (size_t i = 0; i < given.size(); ++i) {
    PlannedImage& image = given[i];
    if (image.sameas < 0) continue;
    image.sameas = placeof[static_cast<size_t>(image.sameas)];
    plan.odds.push_back(
        {OddCode::giventwice, static_cast<int32_t>(i), image.sameas, DiskKind::unrecognised});
    image.set.clear();
    image.failure = OpenFailure();
  }
  plan.images = std::move(given);
  NumberSet(plan);
  FindOverwrites(plan);
  return plan;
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
  int32_t whole = 0;
  for (const PlannedImage& image : plan.images) {
    verdict.total += image.Files();
    whole += image.Whole();
    const ImageWhy why = WhyImage(image);
    if (why != ImageWhy::gives && why != ImageWhy::giventwice && why != ImageWhy::copy)
      ++verdict.silent;
  }
  verdict.files = record != nullptr ? record->written : whole;
  verdict.unwritten = record != nullptr ? record->unwritten : 0;
  verdict.unread = verdict.total - whole;
  verdict.status = verdict.unwritten > 0 ? 1 : 0;
  if (verdict.total == 0) {
    verdict.why = NothingWhy::noset;
  } else if (verdict.files == 0) {
    verdict.why = whole == 0 ? NothingWhy::damaged : NothingWhy::unwritten;
  } else {
    verdict.code = verdict.unread == 0 && verdict.unwritten == 0 && verdict.silent == 0
                       ? VerdictCode::allcut
                       : VerdictCode::somecut;
  }
  return verdict;
}
