#include "plan.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "setorder.h"

namespace {

// Opens `path` and diagnoses each of its disks, numbering music files from 0 for
// now; the image is closed again before the next is opened, so that a run over
// any number of images holds one open at a time.
PlannedImage PlanImage(const std::string& path, int32_t given, uint8_t* buffer) {
  PlannedImage planned;
  planned.path = path;
  planned.given = given;
  D88Image image;
  if (!image.Open(path.c_str())) {
    planned.failure = image.GetOpenFailure();
    return planned;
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

// Reads disk `index` of the image at `path` again, its runs into `buffer`; false
// when the image or the disk can no longer be read as it was planned.
bool ReadDisk(const std::string& path, int32_t index, uint8_t* buffer,
              DiskDiagnosis& disk) {
  D88Image image;
  if (!image.Open(path.c_str())) return false;
  int32_t counter = 0;
  disk = DiagnoseDisk(image, index, counter, buffer);
  return disk.selected;
}

// Whether two disks of one kind give the same files: each read whole in both,
// or in neither, and the same bytes where whole.
bool SameFiles(const PlannedImage& a, const PlannedDisk& x, const PlannedImage& b,
               const PlannedDisk& y, uint8_t* buffer) {
  uint8_t* left = buffer;
  uint8_t* right = buffer + kDiskBytes;
  DiskDiagnosis first, second;
  if (!ReadDisk(a.path, x.index, left, first) ||
      !ReadDisk(b.path, y.index, right, second))
    return false;
  if (first.identification.kind != second.identification.kind ||
      first.filecount != second.filecount)
    return false;
  for (int32_t i = 0; i < first.filecount; ++i) {
    const FileOutcome& one = first.files[i];
    const FileOutcome& other = second.files[i];
    const bool whole = one.read.stop == RunStop::whole;
    if (whole != (other.read.stop == RunStop::whole)) return false;
    if (!whole) continue;
    const PlannedFile& file = one.file;
    if (std::memcmp(left + file.at + file.offset, right + file.at + file.offset,
                    static_cast<size_t>(file.size)) != 0)
      return false;
  }
  return true;
}

// Numbers the music files across the set in the plan's order, and finds the
// disks that two images hold.
void NumberSet(RunPlan& plan, uint8_t* buffer) {
  struct Where {
    int32_t image = -1, disk = -1;
  };
  Where first[3];  // by DiskKind: the first disk of each kind in the run
  int32_t counter = 0;
  for (size_t i = 0; i < plan.images.size(); ++i) {
    PlannedImage& image = plan.images[i];
    const int32_t at = static_cast<int32_t>(i);
    bool disk2 = false;
    for (size_t d = 0; d < image.set.size(); ++d) {
      PlannedDisk& disk = image.set[d];
      const DiskKind kind = disk.kind;
      if (kind == DiskKind::disk2) disk2 = true;
      if (kind == DiskKind::disk1 && disk2) {
        plan.odds.push_back({OddCode::disk2first, at, -1, kind});
        disk2 = false;
      }
      Where& known = first[static_cast<int>(kind)];
      if (known.image >= 0 && known.image != at) {
        const PlannedImage& earlier = plan.images[static_cast<size_t>(known.image)];
        const PlannedDisk& original = earlier.set[static_cast<size_t>(known.disk)];
        disk.copyof = known.image;
        disk.copydisk = original.index;
        disk.firstmusic = original.firstmusic;
        disk.differs = !SameFiles(earlier, original, image, disk, buffer);
        plan.odds.push_back({disk.differs ? OddCode::differingdisk : OddCode::samedisk,
                             at, known.image, kind});
      } else {
        disk.firstmusic = counter;
        counter += MusicFileCount(kind);
        if (known.image < 0) known = {at, static_cast<int32_t>(d)};
      }
    }
  }
  if (first[static_cast<int>(DiskKind::disk2)].image >= 0 &&
      first[static_cast<int>(DiskKind::disk1)].image < 0)
    plan.odds.push_back({OddCode::nodisk1, first[static_cast<int>(DiskKind::disk2)].image,
                         -1, DiskKind::disk2});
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
  // Each path is read once; one given again takes the first one's plan.
  std::vector<PlannedImage> given;
  for (size_t i = 0; i < paths.size(); ++i) {
    const auto before =
        std::find(paths.begin(), paths.begin() + static_cast<long>(i), paths[i]);
    if (before != paths.begin() + static_cast<long>(i)) {
      PlannedImage again = given[static_cast<size_t>(before - paths.begin())];
      again.given = static_cast<int32_t>(i);
      again.sameas = 0;  // placed below, once the order is known
      given.push_back(again);
      continue;
    }
    given.push_back(PlanImage(paths[i], static_cast<int32_t>(i), buffer));
  }
  std::stable_sort(given.begin(), given.end(),
                   [](const PlannedImage& a, const PlannedImage& b) {
                     if (Rank(a) != Rank(b)) return Rank(a) < Rank(b);
                     return ComesBefore(a.path, b.path);
                   });
  // A path given again stands right after its first: the sort is stable and
  // the two compare equal.
  for (size_t i = 0; i < given.size(); ++i) {
    PlannedImage& image = given[i];
    if (image.sameas < 0) continue;
    for (size_t j = 0; j < i; ++j) {
      if (given[j].sameas < 0 && given[j].path == image.path) {
        image.sameas = static_cast<int32_t>(j);
        plan.odds.push_back({OddCode::giventwice, static_cast<int32_t>(i),
                             static_cast<int32_t>(j), DiskKind::unrecognised});
        break;
      }
    }
    // It is not read again: none of its disks is cut, and none counted.
    image.set.clear();
    image.failure = OpenFailure();
  }
  plan.images = std::move(given);
  NumberSet(plan, buffer);
  return plan;
}

Verdict Decide(const RunPlan& plan) {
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
    verdict.unwritten += image.unwritten;
    verdict.files += plan.cut ? image.written : image.Whole();
    const ImageWhy why = WhyImage(image);
    if (why != ImageWhy::gives && why != ImageWhy::giventwice && why != ImageWhy::copy)
      ++verdict.silent;
  }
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
