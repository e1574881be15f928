#include "findings.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// A track's listing ends by its sector count, which cannot pass 65,535; a track
// whose counts never end it is listed up to this many sectors.
constexpr int32_t kMaxListed = 65536;

// Where a track may start: after the 688-byte header, or after the 672-byte
// header some older images have (its track table then has 160 entries).
constexpr int32_t kShortHeader = 0x2A0;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

std::string Id(const D88SectorHeader& header) {
  return IdText(header.c, header.h, header.r, header.n);
}

const char* Plural(int32_t count, const char* one, const char* many) {
  return count == 1 ? one : many;
}

// The largest disk a header can mean: the largest floppy disk an image holds, a
// 2HD disk of 1.44 MB, takes about 1.5 MB with its headers.
constexpr int32_t kMaxDiskSize = 4 << 20;

// Whether a header can be a D88 disk header: it counts at least itself and at
// most a floppy disk, and every track it names lies inside the disk.
bool CanBeDiskHeader(const D88DiskHeader& header) {
  const int32_t size = header.disksize;
  if (size < D88DiskHeader::size || size > kMaxDiskSize) return false;
  for (const int32_t entry : header.tracktable)
    if (entry != 0 && (entry < kShortHeader || entry > size)) return false;
  return true;
}

// What a file that is no D88 image looks like, where its first bytes or its size
// tell at a glance.
const char* LooksLike(D88Image& image, int64_t filesize) {
  uint8_t start[4096];
  const int32_t got = image.ReadFileBytes(0, start, sizeof start);
  if (got >= 4 && std::memcmp(start, "PK", 2) == 0 &&
      ((start[2] == 3 && start[3] == 4) || (start[2] == 5 && start[3] == 6)))
    return "a ZIP archive";
  if (got >= 7 && start[2] == '-' && start[3] == 'l' &&
      (start[4] == 'h' || start[4] == 'z') && start[6] == '-')
    return "an LZH archive";
  struct Raw {
    int64_t size;
    const char* what;
  };
  // The sector data of a whole disk with nothing around it: 2D 40 x 2 x 16 x 256,
  // 2DD 80 x 2 x 16 x 256, 2HD 77 x 2 x 8 x 1024 and 80 x 2 x 18 x 512.
  static constexpr Raw kRaw[] = {
      {327680, "a raw 2D sector image (327,680 bytes, no D88 headers)"},
      {655360, "a raw 2DD sector image (655,360 bytes, no D88 headers)"},
      {1261568, "a raw 2HD sector image (1,261,568 bytes, no D88 headers)"},
      {1474560, "a raw 2HD sector image (1,474,560 bytes, no D88 headers)"},
  };
  for (const Raw& raw : kRaw)
    if (filesize == raw.size) return raw.what;
  bool text = got > 0;
  for (int32_t i = 0; i < got && text; ++i)
    text = start[i] >= 0x20 || start[i] == '\t' || start[i] == '\n' || start[i] == '\r' ||
           start[i] == '\f';
  return text ? "text" : nullptr;
}

}  // namespace

std::string IdText(int32_t c, int32_t h, int32_t r, int32_t n) {
  return Format("%d/%d/%d/%d", static_cast<int>(c), static_cast<int>(h),
                static_cast<int>(r), static_cast<int>(n));
}

Inspector::Inspector() : headers(kMaxListed), ids(kMaxListed) {}

ImageFindings Inspector::InspectImage(D88Image& image) {
  filesize = image.GetFileSize();
  disk1seen = false;
  starts.clear();
  ImageFindings findings = {filesize, image.GetDiskCount(), true, true, nullptr, {}};
  const int32_t count = findings.diskcount;
  if (count == 0) {
    if (filesize > 0)
      findings.notes.push_back(
          {"file-too-short",
           Format("the file's %lld bytes are too few for a 688-byte disk header",
                  static_cast<long long>(filesize))});
    return findings;
  }
  D88DiskHeader first;
  if (image.ReadDiskHeader(0, first) && !CanBeDiskHeader(first)) {
    findings.plausible = false;
    return findings;
  }
  // Where the chain of disks stops, and what lies beyond it.
  const int64_t last = image.GetDiskStart(count - 1);
  const int64_t end = image.GetChainEnd();
  if (filesize < 0 || end <= last || end >= filesize) return findings;
  if (count < kMaxDisks)
    findings.notes.push_back(
        {"trailing-bytes", Format("%lld bytes after the last disk belong to no disk",
                                  static_cast<long long>(filesize - end))});
  else
    findings.notes.push_back(
        {"disk-limit",
         Format("only 64 disks are read: the %lld bytes from offset %lld on are not",
                static_cast<long long>(filesize - end), static_cast<long long>(end))});
  return findings;
}

void Inspector::Decide(D88Image& image, const std::vector<DiskDiagnosis>& disks,
                       ImageFindings& findings) {
  for (const DiskDiagnosis& disk : disks)
    if (disk.identification.kind != DiskKind::unrecognised) return;
  findings.d88 = false;
  findings.lookslike = LooksLike(image, filesize);
}

DiskFindings Inspector::InspectDisk(D88Image& image, const DiskDiagnosis& diagnosis,
                                    const TrackFindings* first) {
  DiskFindings findings = {image.GetDiskOffset(),
                           image.GetDiskName(),
                           image.GetMediaType(),
                           image.GetWriteProtect(),
                           image.GetDiskSize(),
                           {},
                           {}};
  std::vector<Note>& notes = findings.headernotes;
  const int64_t size = findings.disksize;
  if (size == 0)
    notes.push_back({"disk-size-zero",
                     "disk size 0: the next disk is this one again, at the same offset, "
                     "until 64 are counted"});
  else if (size < 0)
    notes.push_back(
        {"disk-size-negative",
         Format("disk size %lld is negative: the next disk starts before this one",
                static_cast<long long>(size))});
  else if (size < D88DiskHeader::size)
    notes.push_back({"disk-size-small",
                     Format("disk size %lld is smaller than the 688-byte header: the "
                            "next disk starts inside this one",
                            static_cast<long long>(size))});
  const int64_t end = findings.offset + size;
  if (size > 0 && filesize >= 0 && end > filesize)
    notes.push_back(
        {"disk-past-file", Format("the disk runs %lld bytes past the end of the file",
                                  static_cast<long long>(end - filesize))});

  int32_t past = 0, negative = 0, firstpast = -1, firstnegative = -1;
  bool shortheader = false;
  for (int32_t track = 0; track < kTrackCount; ++track) {
    const int32_t entry = image.GetTrackOffset(track);
    if (entry > 0 && entry < D88DiskHeader::size) {
      notes.push_back({"track-in-header",
                       Format("track %d's offset %d lies inside the 688-byte disk header",
                              static_cast<int>(track), static_cast<int>(entry))});
      shortheader = shortheader || entry == kShortHeader;
    }
    if (entry > 0 && entry > size && past++ == 0) firstpast = track;
    if (entry < 0 && negative++ == 0) firstnegative = track;
  }
  if (shortheader)
    notes.push_back({"short-header",
                     "a track starts at 0x2A0: the disk header is likely 0x2A0 bytes "
                     "long, and track table entries 160 to 163 are then bytes of the "
                     "first track"});
  if (past > 0)
    notes.push_back(
        {"tracks-past-size",
         Format("%d track%s past the disk size, not read (the first: track %d at "
                "offset %d)",
                static_cast<int>(past), Plural(past, " lies", "s lie"),
                static_cast<int>(firstpast),
                static_cast<int>(image.GetTrackOffset(firstpast)))});
  if (negative > 0)
    notes.push_back(
        {"tracks-negative",
         Format("%d track%s a negative offset, not read (the first: track %d at offset "
                "%d)",
                static_cast<int>(negative), Plural(negative, " has", "s have"),
                static_cast<int>(firstnegative),
                static_cast<int>(image.GetTrackOffset(firstnegative)))});

  IdentificationNotes(image, diagnosis.identification, first,
                      findings.identificationnotes);
  const DiskKind kind = diagnosis.identification.kind;
  if (kind == DiskKind::disk2 && !disk1seen && diagnosis.filecount > 0)
    findings.identificationnotes.push_back(
        {"set-order",
         Format("no Disk 1 comes before this Disk 2 in the image, so its music files are "
                "numbered from %s here. Two image files of one set are cut as one when "
                "joined first: copy /b \"Disk 1.d88\" + \"Disk 2.d88\" set.d88 on "
                "Windows, cat \"Disk 1.d88\" \"Disk 2.d88\" > set.d88 elsewhere",
                diagnosis.files[0].file.name)});
  if (kind == DiskKind::disk1) disk1seen = true;
  return findings;
}

// Why the identification sector said what it said: from how its read ended, and
// where it was not found, from what track 0 holds.
void Inspector::IdentificationNotes(D88Image& image, const Identification& identification,
                                    const TrackFindings* first,
                                    std::vector<Note>& notes) {
  const RunEnd& read = identification.read;
  const SectorAddress& id = kIdentificationSector;
  switch (read.stop) {
    case RunStop::whole:
      if (identification.oddoffset >= 0)
        notes.push_back(
            {"id-value",
             Format("the value is the OR of the sector's 256 bytes; the first "
                    "byte other than 0 and 1 is 0x%02X, at offset %d",
                    static_cast<unsigned>(identification.oddbyte),
                    static_cast<int>(identification.oddoffset))});
      return;
    case RunStop::trackabsent:
      if (image.GetTrackOffset(id.track) == 0)
        notes.push_back({"id-track-absent", "track 0 is absent"});
      else
        notes.push_back({"id-track-unreadable", "track 0 cannot be read"});
      return;
    case RunStop::sectorshort:
      if (read.datasize < read.wanted)
        notes.push_back({"id-data-size", Format("its header gives it %d data bytes",
                                                static_cast<int>(read.datasize))});
      else
        notes.push_back(
            {"id-file-ends", Format("the file ends after %d of its data bytes",
                                    static_cast<int>(read.delivered))});
      return;
    case RunStop::sectornotfound:
      break;
  }
  if (first == nullptr) return;
  // Track 0 as the view lists it; where an earlier track started at the same
  // place, it was listed there, and is listed here once more for this.
  const D88SectorHeader* listing = first->headers;
  int32_t listed = first->listed;
  if (first->samedisk >= 0) {
    listed = image.ReadTrackHeaders(id.track, headers.data(), kMaxListed);
    listing = headers.data();
  }
  std::string others;
  bool exact = false;
  for (int32_t i = 0; i < listed; ++i) {
    const D88SectorHeader& header = listing[i];
    if (header.r != id.r) continue;
    if (header.c == id.c && header.h == id.h && header.n == id.n)
      exact = true;
    else
      others += (others.empty() ? "" : ", ") + Id(header);
  }
  if (exact)
    notes.push_back({"id-search-stops",
                     "sector 0/0/16/1 is listed on track 0, but a search stops before "
                     "it: the sector counts end it sooner"});
  else if (!others.empty())
    notes.push_back(
        {"id-other-ids", "track 0 holds R 16 only as " + others + ", not as 0/0/16/1"});
  else
    notes.push_back({"id-no-sector", "track 0 holds no sector R 16"});
}

bool Inspector::InspectTrack(D88Image& image, int32_t disk, int32_t track,
                             TrackFindings& findings) {
  findings = {track, 0, headers.data(), -1, -1, {}};
  if (!image.HasTrack(track)) return false;
  // A track that starts where one listed before starts holds the same sectors:
  // said once, however many disks or tracks point there.
  const int64_t start =
      static_cast<int64_t>(image.GetDiskOffset()) + image.GetTrackOffset(track);
  auto seen = starts.find(start);
  if (seen != starts.end()) {
    findings.samedisk = seen->second.first;
    findings.sametrack = seen->second.second;
    return true;
  }
  findings.listed = image.ReadTrackHeaders(track, headers.data(), kMaxListed);
  if (findings.listed == 0) return false;
  starts[start] = {disk, track};
  TrackNotes(findings.listed, findings.notes);
  return true;
}

// How many of `listed` headers match, and the first of them, as one note.
template <typename Match>
void Summary(const std::vector<D88SectorHeader>& headers, int32_t listed, Match match,
             const char* code, const char* what, std::vector<Note>& notes) {
  int32_t count = 0;
  std::string first;
  for (int32_t i = 0; i < listed; ++i) {
    const D88SectorHeader& header = headers[static_cast<size_t>(i)];
    std::string detail;
    if (!match(header, detail)) continue;
    if (count++ == 0) first = Id(header) + detail;
  }
  if (count > 0)
    notes.push_back(
        {code, Format("%s in %d sector%s (the first: %s)", what, static_cast<int>(count),
                      Plural(count, "", "s"), first.c_str())});
}

// The flags of a sector header that are only shown: 0 is the common value of
// each; another value is noted, by name where it has one.
struct Flag {
  int32_t D88SectorHeader::*field;
  const char* code;
  const char* what;
  const char* detail;  // the value's format
  int32_t named;       // a value with a name of its own
  const char* name;
};
constexpr Flag kFlags[] = {
    {&D88SectorHeader::density, "density", "a density other than double",
     ", density 0x%02X", 0x40, ", single density"},
    {&D88SectorHeader::deleted, "deleted", "a deleted data mark", ", 0x%02X", -1, ""},
    {&D88SectorHeader::status, "status", "a status from the drive that read them",
     ", status 0x%02X", -1, ""},
};

void Inspector::TrackNotes(int32_t listed, std::vector<Note>& notes) {
  const D88SectorHeader& first = headers[0];
  const D88SectorHeader& last = headers[static_cast<size_t>(listed) - 1];
  if (listed == kMaxListed) {
    notes.push_back({"listing-limit", Format("the listing stops at %d sectors",
                                             static_cast<int>(kMaxListed))});
  } else if (last.sectorcount != listed && first.sectorcount > listed) {
    notes.push_back(
        {"track-cut-off",
         Format("the file ends inside the track, after %d of the %d sectors "
                "its first header counts",
                static_cast<int>(listed), static_cast<int>(first.sectorcount))});
  }
  if (first.sectorcount == 0)
    notes.push_back(
        {"count-zero",
         Format("the first header's sector count is 0, which does not end the "
                "listing: it runs on past the track (%d header%s listed)",
                static_cast<int>(listed), Plural(listed, "", "s"))});
  for (int32_t i = 1; i < listed; ++i) {
    const D88SectorHeader& header = headers[static_cast<size_t>(i)];
    if (header.sectorcount == first.sectorcount) continue;
    notes.push_back({"counts-differ",
                     Format("sector counts differ: %d in the first header, %d in %s",
                            static_cast<int>(first.sectorcount),
                            static_cast<int>(header.sectorcount), Id(header).c_str())});
    break;
  }
  Summary(
      headers, listed,
      [](const D88SectorHeader& header, std::string& detail) {
        if (header.n <= 23 && header.datasize == (128 << header.n)) return false;
        detail = Format(", %d bytes", static_cast<int>(header.datasize));
        return true;
      },
      "data-size", "a data size other than 128 << N", notes);

  // IDs that appear more than once: a search finds the first of each. Counted on
  // a sorted copy, then named in file order.
  for (int32_t i = 0; i < listed; ++i) {
    const D88SectorHeader& header = headers[static_cast<size_t>(i)];
    ids[static_cast<size_t>(i)] = SectorId(header.c, header.h, header.r, header.n);
  }
  std::sort(ids.begin(), ids.begin() + listed);
  int32_t repeated = 0;
  for (int32_t i = 1; i < listed; ++i)
    if (ids[static_cast<size_t>(i)] == ids[static_cast<size_t>(i) - 1] &&
        (i == 1 || ids[static_cast<size_t>(i) - 1] != ids[static_cast<size_t>(i) - 2]))
      ++repeated;
  if (repeated > 0) {
    for (int32_t i = 0; i < listed; ++i) {
      const D88SectorHeader& header = headers[static_cast<size_t>(i)];
      const uint32_t id = SectorId(header.c, header.h, header.r, header.n);
      auto range = std::equal_range(ids.begin(), ids.begin() + listed, id);
      const auto times = range.second - range.first;
      if (times < 2) continue;
      notes.push_back(
          {"repeated-ids",
           Format("%d ID%s more than once; a search finds the first (the first: %s, %d "
                  "times)",
                  static_cast<int>(repeated), Plural(repeated, " appears", "s appear"),
                  Id(header).c_str(), static_cast<int>(times))});
      break;
    }
  }
  for (const Flag& flag : kFlags)
    Summary(
        headers, listed,
        [&flag](const D88SectorHeader& header, std::string& detail) {
          const int32_t value = header.*flag.field;
          if (value == 0x00) return false;
          detail = value == flag.named ? flag.name : Format(flag.detail, value);
          return true;
        },
        flag.code, flag.what, notes);
}
