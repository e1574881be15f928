/*
 * Builds d88info's plain listing and its brief one-line-per-disk summary of a D88 image as
 * strings. ListImage selects each disk in turn, sets its sector range, prints the header figures,
 * then passes the disk through IdentifyDisk, PlanCuts and ReadCut and lists every track's sector
 * IDs, with a note helper for each stage that prints a line for each figure that does not add up.
 * One byte buffer and one header array are shared by every stage and every disk. musiccounter is
 * passed by reference to PlanCuts for each disk of one image, so it carries over from one disk to
 * the next; BriefImage runs the same identify and cut steps without any notes.
 */
#include "report.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <vector>

#include "cutplan.h"
#include "identify.h"

namespace {

// A track's listing ends by its sector count, which cannot pass 65,535; a track
// whose counts never end it is shown up to this many sectors.
constexpr int32_t kMaxListed = 65536;

// Where a run of the cut lands while it is looked at: the largest is 4,096 bytes.
constexpr size_t kCutBuffer = 0x10000;

// The format attribute makes the compiler check each call's arguments against its format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Text longer than 511 bytes is cut short by vsnprintf, which still ends it with a terminator.
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

// The C/H/R/N form, for example 0/0/16/1, built through Format on each call.
std::string Id(int32_t c, int32_t h, int32_t r, int32_t n) {
  return Format("%d/%d/%d/%d", static_cast<int>(c), static_cast<int>(h),
                static_cast<int>(r), static_cast<int>(n));
}

std::string Id(const D88SectorHeader& header) {
  return Id(header.c, header.h, header.r, header.n);
}

// Any media byte other than the five listed codes is named unknown; the caller prints the raw
// value beside the name.
const char* MediaName(int32_t mediatype) {
  switch (mediatype) {
    case 0x00:
      return "2D";
    case 0x10:
      return "2DD";
    case 0x20:
      return "2HD";
    case 0x30:
      return "1D";
    case 0x40:
      return "1DD";
    default:
      return "unknown";
  }
}

// Only 0x00 and 0x10 have a meaning here; any other value shows its raw byte, so 0x20 gives "0x20
// (unknown)".
std::string WriteProtect(int32_t value) {
  if (value == 0x00) return "no";
  if (value == 0x10) return "yes";
  return Format("0x%02X (unknown)", static_cast<unsigned>(value));
}

// A recognised kind needs no reason. For an unrecognised one, the reason depends on how many
// identification bytes were delivered: none, fewer than kIdentificationLength, or all of them, in
// which case the value itself is shown.
std::string KindText(const Identification& identification) {
  switch (identification.kind) {
    case DiskKind::disk1:
      return "Disk 1";
    case DiskKind::disk2:
      return "Disk 2";
    case DiskKind::unrecognised:
      break;
  }
  if (identification.delivered == 0)
    return "not recognised: identification sector absent";
  if (identification.delivered < kIdentificationLength)
    return Format("not recognised: identification sector short, %d of %d bytes",
                  static_cast<int>(identification.delivered),
                  static_cast<int>(kIdentificationLength));
  return Format("not recognised: identification value 0x%02X",
                static_cast<unsigned>(identification.value));
}

// Figures of the disk that do not add up: its size against its header, the file
// and its tracks.
void DiskNotes(const D88Image& image, int64_t filesize, std::string& out) {
  // Zero and negative sizes get notes of their own because the chain of disks moves on by this
  // size: the next disk would start at this same offset again, or before it.
  const int64_t size = image.GetDiskSize();
  if (size == 0)
    out +=
        "  note: disk size 0: the next disk is this one again, at the same offset, "
        "until 64 are counted\n";
  else if (size < 0)
    out += Format(
        "  note: disk size %lld is negative: the next disk starts before this one\n",
        static_cast<long long>(size));
  else if (size < D88DiskHeader::size)
    out += Format(
        "  note: disk size %lld is smaller than the 688-byte header: the next "
        "disk starts inside this one\n",
        static_cast<long long>(size));
  // The overrun check is skipped for a size of 0 or less and for a negative file size.
  const int64_t end = image.GetDiskOffset() + size;
  if (size > 0 && filesize >= 0 && end > filesize)
    out += Format("  note: the disk runs %lld bytes past the end of the file\n",
                  static_cast<long long>(end - filesize));

  // past and negative count the tracks of each kind; firstpast and firstnegative keep the first
  // such track so one line can name it. Both counts stay 0 when the track table is clean.
  int32_t past = 0, negative = 0, firstpast = -1, firstnegative = -1;
  bool shortheader = false;
  for (int32_t track = 0; track < kTrackCount; ++track) {
    const int32_t entry = image.GetTrackOffset(track);
    // An offset of 0 means the track is absent, so only positive offsets below the 688-byte header
    // are noted.
    if (entry > 0 && entry < D88DiskHeader::size) {
      out += Format("  note: track %d's offset %d lies inside the 688-byte disk header\n",
                    static_cast<int>(track), static_cast<int>(entry));
      // A track at 0x2A0 sets the flag for the single extra note below, however many tracks start
      // there.
      shortheader = shortheader || entry == 0x2A0;
    }
    // past++ == 0 holds only for the first track past the size, so firstpast is set once. Offsets
    // are compared with the disk size, not the file size, because tracks beyond the disk are not
    // read.
    if (entry > 0 && entry > size && past++ == 0) firstpast = track;
    if (entry < 0 && negative++ == 0) firstnegative = track;
  }
  if (shortheader)
    out +=
        "  note: a track starts at 0x2A0: the disk header is likely 0x2A0 bytes long, "
        "and track table entries 160 to 163 are then bytes of the first track\n";
  if (past > 0)
    out += Format(
        "  note: %d track%s past the disk size, not read (the first: track %d at "
        "offset %d)\n",
        static_cast<int>(past), past == 1 ? " lies" : "s lie",
        static_cast<int>(firstpast), static_cast<int>(image.GetTrackOffset(firstpast)));
  if (negative > 0)
    out += Format(
        "  note: %d track%s a negative offset, not read (the first: track %d at "
        "offset %d)\n",
        static_cast<int>(negative), negative == 1 ? " has" : "s have",
        static_cast<int>(firstnegative),
        static_cast<int>(image.GetTrackOffset(firstnegative)));
}

// Why the identification sector said what it said.
void IdentificationNotes(D88Image& image, const Identification& identification,
                         const uint8_t* bytes, std::vector<D88SectorHeader>& headers,
                         std::string& out) {
  // A Disk 1 result gets a caution rather than a diagnosis: a zero-filled disk identifies the same
  // way.
  if (identification.kind == DiskKind::disk1) {
    out +=
        "  note: an unused, zero-filled disk has the same identification sector: make "
        "sure the files are not blank\n";
    return;
  }
  // Disk 2 gets no notes at all.
  if (identification.kind != DiskKind::unrecognised) return;
  if (identification.delivered == 0) {
    // An offset of 0 is told apart from a nonzero offset that still yields no track.
    if (!image.HasTrack(0)) {
      out += image.GetTrackOffset(0) == 0 ? "  note: track 0 is absent\n"
                                          : "  note: track 0 cannot be read\n";
      return;
    }
    // headers has kMaxListed entries, so the read cannot overrun it; listed is how many headers
    // were filled.
    int32_t listed = image.ReadTrackHeaders(0, headers.data(), kMaxListed);
    std::string others;
    bool exact = false;
    for (int32_t i = 0; i < listed; ++i) {
      const D88SectorHeader& header = headers[static_cast<size_t>(i)];
      // Only R 16 matters. An exact 0/0/16/1 means the sector is listed but the search stopped
      // before reaching it; any other ID with R 16 is named in the note.
      if (header.r != 16) continue;
      if (header.c == 0 && header.h == 0 && header.n == 1)
        exact = true;
      else
        others += (others.empty() ? "" : ", ") + Id(header);
    }
    if (exact)
      out +=
          "  note: sector 0/0/16/1 is listed on track 0, but a search stops before it: "
          "the sector counts end it sooner\n";
    else if (!others.empty())
      out += "  note: track 0 holds R 16 only as " + others + ", not as 0/0/16/1\n";
    else
      out += "  note: track 0 holds no sector R 16\n";
    return;
  }
  // A short sector's reason is already given by KindText, so only a full sector whose value was
  // not recognised is explained further.
  if (identification.delivered < kIdentificationLength) return;
  // Finds the first byte above 1; if every byte is 0 or 1, no note is added.
  for (int32_t i = 0; i < kIdentificationLength; ++i)
    if (bytes[i] > 1) {
      out += Format(
          "  note: the value is the OR of the sector's 256 bytes; the first byte "
          "other than 0 and 1 is 0x%02X, at offset %d\n",
          static_cast<unsigned>(bytes[i]), static_cast<int>(i));
      return;
    }
}

// Every file tarvisk would write from the disk, and what becomes of it.
void CutLines(D88Image& image, DiskKind kind, int32_t& musiccounter,
              std::vector<uint8_t>& buffer, std::string& out) {
  // PlanCuts may change musiccounter, which the caller keeps across disks. An empty plan adds no
  // cut section at all.
  std::vector<CutOrder> orders = PlanCuts(kind, musiccounter);
  if (orders.empty()) return;
  // The per-file lines are gathered separately so the count line, known only after the loop, can
  // come before them.
  std::string lines;
  int32_t written = 0, blank = 0;
  for (const CutOrder& order : orders) {
    // ReadCut fills buffer; the ok case below reads the file from it at order.offset.
    CutOutcome outcome = ReadCut(image, order, buffer.data());
    int32_t lasttrack, lastr;
    // The last track and R of the run are shown whether or not the read succeeded.
    LastSector(image, order, lasttrack, lastr);
    lines += Format("    %s: %d bytes, track %d R %d to track %d R %d: ", order.name,
                    static_cast<int>(order.size), static_cast<int>(order.track),
                    static_cast<int>(order.r), static_cast<int>(lasttrack),
                    static_cast<int>(lastr));
    const D88Image::RunEnd& end = outcome.end;
    switch (outcome.status) {
      case CutStatus::ok: {
        lines += "ok\n";
        ++written;
        const uint8_t* file = buffer.data() + order.offset;
        bool same = true;
        // A file is blank when every byte equals its first one, so a one-byte file always counts
        // as blank.
        for (int32_t i = 1; i < order.size && same; ++i) same = file[i] == file[0];
        if (same) ++blank;
        break;
      }
      case CutStatus::trackabsent:
        lines += Format("track %d absent\n", static_cast<int>(end.track));
        break;
      case CutStatus::sectornotfound:
        lines +=
            Format("sector %s not found on track %d\n",
                   Id(end.c, end.h, end.r, end.n).c_str(), static_cast<int>(end.track));
        break;
      case CutStatus::sectorshort:
        lines +=
            Format("sector %s on track %d short, %d of %d bytes\n",
                   Id(end.c, end.h, end.r, end.n).c_str(), static_cast<int>(end.track),
                   static_cast<int>(end.delivered), static_cast<int>(outcome.wanted));
        break;
    }
  }
  out += Format("  cut: %d of %d files\n", static_cast<int>(written),
                static_cast<int>(orders.size())) +
         lines;
  // The warning needs at least one written file and every written file blank; files that failed to
  // read are left out of both counts.
  if (written > 0 && blank == written)
    out +=
        "  warning: every file would hold one repeated byte: the disk is likely unused\n";
}

// The flags of a sector header that are only shown: 0 is the common value of
// each; another value is noted, by name where it has one.
struct Flag {
  // A pointer to member, so one loop in TrackNotes reads each flag field through the same code.
  int32_t D88SectorHeader::*field;
  const char* what;
  const char* detail;  // the value's format
  // -1 in the rows whose name is empty.
  int32_t named;       // a value with a name of its own
  const char* name;
};
constexpr Flag kFlags[] = {
    {&D88SectorHeader::density, "a density other than double", ", density 0x%02X", 0x40,
     ", single density"},
    {&D88SectorHeader::deleted, "a deleted data mark", ", 0x%02X", -1, ""},
    {&D88SectorHeader::status, "a status from the drive that read them",
     ", status 0x%02X", -1, ""},
};

// How many of `headers` match, and the first of them, as one note.
template <typename Match>
void Summary(const std::vector<D88SectorHeader>& headers, int32_t listed, Match match,
             const char* what, std::string& out) {
  // Counts the matches among the first listed headers and keeps the ID and detail of the first
  // match; match fills detail only for a header it accepts.
  int32_t count = 0;
  std::string first;
  for (int32_t i = 0; i < listed; ++i) {
    const D88SectorHeader& header = headers[static_cast<size_t>(i)];
    std::string detail;
    if (!match(header, detail)) continue;
    if (count++ == 0) first = Id(header) + detail;
  }
  if (count > 0)
    out += Format("    note: %s in %d sector%s (the first: %s)\n", what,
                  static_cast<int>(count), count == 1 ? "" : "s", first.c_str());
}

void TrackNotes(const std::vector<D88SectorHeader>& headers, int32_t listed,
                std::string& out) {
  // Needs listed of at least 1; TrackLines calls this only for a listing that is not empty.
  const D88SectorHeader& first = headers[0];
  const D88SectorHeader& last = headers[static_cast<size_t>(listed) - 1];
  // A listing that reached kMaxListed was cut off by the limit, so the short-file check is not
  // made for it.
  if (listed == kMaxListed) {
    out += Format("    note: the listing stops at %d sectors\n",
                  static_cast<int>(kMaxListed));
  } else if (last.sectorcount != listed && first.sectorcount > listed) {
    // For example, a first header counting 16 sectors with only 10 listed, and a last header that
    // does not count 10, means the file ended partway through the track.
    out += Format(
        "    note: the file ends inside the track, after %d of the %d sectors its "
        "first header counts\n",
        static_cast<int>(listed), static_cast<int>(first.sectorcount));
  }
  // A count of 0 never matches the number listed, so the listing goes on past the track, as the
  // note says.
  if (first.sectorcount == 0)
    out += Format(
        "    note: the first header's sector count is 0, which does not end the "
        "listing: it runs on past the track (%d header%s listed)\n",
        static_cast<int>(listed), listed == 1 ? "" : "s");
  // Only the first header whose count differs is named; the loop stops there.
  for (int32_t i = 1; i < listed; ++i)
    if (headers[static_cast<size_t>(i)].sectorcount != first.sectorcount) {
      out += Format("    note: sector counts differ: %d in the first header, %d in %s\n",
                    static_cast<int>(first.sectorcount),
                    static_cast<int>(headers[static_cast<size_t>(i)].sectorcount),
                    Id(headers[static_cast<size_t>(i)]).c_str());
      break;
    }
  Summary(
      headers, listed,
      [](const D88SectorHeader& header, std::string& detail) {
        // N up to 23 keeps 128 << N within a 32-bit int. N 1 with 256 bytes passes; any larger N
        // is always noted.
        if (header.n <= 23 && header.datasize == (128 << header.n)) return false;
        detail = Format(", %d bytes", static_cast<int>(header.datasize));
        return true;
      },
      "a data size other than 128 << N", out);
  // IDs that appear more than once: a search finds the first of each.
  std::map<uint32_t, int32_t> seen;
  // The first pass counts each packed ID; the second walks the headers in order, so the repeated
  // ID named is the first one found in the track.
  for (int32_t i = 0; i < listed; ++i) {
    const D88SectorHeader& header = headers[static_cast<size_t>(i)];
    ++seen[SectorId(header.c, header.h, header.r, header.n)];
  }
  int32_t repeated = 0;
  std::string firstrepeated;
  for (int32_t i = 0; i < listed; ++i) {
    const D88SectorHeader& header = headers[static_cast<size_t>(i)];
    int32_t& times = seen[SectorId(header.c, header.h, header.r, header.n)];
    if (times < 2) continue;
    if (repeated++ == 0)
      firstrepeated = Format("%s, %d times", Id(header).c_str(), static_cast<int>(times));
    // Zeroing the count after its first sighting stops the same ID from being counted again later
    // in the track.
    times = 0;  // each ID is counted once
  }
  if (repeated > 0)
    out += Format(
        "    note: %d ID%s more than once; a search finds the first (the first: %s)\n",
        static_cast<int>(repeated), repeated == 1 ? " appears" : "s appear",
        firstrepeated.c_str());
  // One summary line per flag row; a value of 0 is never noted.
  for (const Flag& flag : kFlags)
    Summary(
        headers, listed,
        [&flag](const D88SectorHeader& header, std::string& detail) {
          // For example, a density of 0x40 gives ", single density", and 0x80 gives ", density
          // 0x80".
          const int32_t value = header.*flag.field;
          if (value == 0x00) return false;
          detail = value == flag.named ? flag.name : Format(flag.detail, value);
          return true;
        },
        flag.what, out);
}

void TrackLines(D88Image& image, std::vector<D88SectorHeader>& headers,
                std::string& out) {
  for (int32_t track = 0; track < kTrackCount; ++track) {
    // Every track reuses the one headers array; a track with nothing listed prints no line.
    int32_t listed = image.ReadTrackHeaders(track, headers.data(), kMaxListed);
    if (listed == 0) continue;
    out += Format("  track %d:", static_cast<int>(track));
    for (int32_t i = 0; i < listed; ++i) out += " " + Id(headers[static_cast<size_t>(i)]);
    out += "\n";
    TrackNotes(headers, listed, out);
  }
}

// Where the chain of disks stops, and what lies beyond it.
void FileNotes(D88Image& image, int64_t filesize, std::string& out) {
  // A count of 0 means not even one disk header could be read; only a non-empty file gets a note
  // for that.
  const int32_t count = image.GetDiskCount();
  if (count == 0) {
    if (filesize > 0)
      out +=
          Format("note: the file's %lld bytes are too few for a 688-byte disk header\n",
                 static_cast<long long>(filesize));
    return;
  }
  // Selecting the last disk changes the image's current disk; ListImage selects each disk again
  // before reading it.
  if (filesize < 0 || !image.SelectDisk(count - 1)) return;
  const int64_t last = image.GetDiskOffset();
  const int64_t end = last + image.GetDiskSize();
  // No note when the last disk's end is not past its start (size 0 or negative) or reaches the end
  // of the file.
  if (end <= last || end >= filesize) return;
  // At kMaxDisks the leftover bytes may hold further disks that are not read, so the note says so
  // instead.
  if (count < kMaxDisks)
    out += Format("note: %lld bytes after the last disk belong to no disk\n",
                  static_cast<long long>(filesize - end));
  else
    out += Format(
        "note: only 64 disks are read: the %lld bytes from offset %lld on are not\n",
        static_cast<long long>(filesize - end), static_cast<long long>(end));
}

}  // namespace

// Only bytes below 0x20 and 0x7F are escaped, so an ESC byte becomes \x1B, while bytes of 0x80 and
// above pass through, keeping multi-byte names intact.
std::string SafeText(const std::string& text) {
  std::string out;
  for (char byte : text) {
    unsigned value = static_cast<unsigned char>(byte);
    if (value < 0x20 || value == 0x7F)
      out += Format("\\x%02X", value);
    else
      out += byte;
  }
  return out;
}

std::string ListImage(D88Image& image) {
  const int32_t count = image.GetDiskCount();
  const int64_t filesize = image.GetFileSize();
  std::string out = Format("%d disk%s\n", static_cast<int>(count), count == 1 ? "" : "s");
  FileNotes(image, filesize, out);
  // Carried across every disk of this image and given to PlanCuts for each one.
  int32_t musiccounter = 0;
  // One buffer for the identification sector and then the files' runs, one for
  // the headers of a track, for every disk of the image.
  std::vector<uint8_t> buffer(kCutBuffer);
  std::vector<D88SectorHeader> headers(kMaxListed);
  for (int32_t index = 0; index < count; ++index) {
    out += Format("disk %d\n", static_cast<int>(index));
    // A disk whose header cannot be read still gets its heading, so the headings still match the
    // disk count.
    if (!image.SelectDisk(index)) {
      out += "  header cannot be read\n";
      continue;
    }
    // Set for each disk right after it is selected and before any of its sectors are read.
    image.SetSectorRange(kFirstSector, kLastSector);
    std::string name = image.GetDiskName();
    out += Format("  offset: %ld\n", static_cast<long>(image.GetDiskOffset()));
    // A 16-byte name filled its field with no terminator, which is noted after the name.
    out += "  name: " + SafeText(name) +
           (name.size() == 16 ? " (fills its 16 bytes, no terminator)" : "") + "\n";
    out +=
        Format("  media type: 0x%02X (%s)\n", static_cast<unsigned>(image.GetMediaType()),
               MediaName(image.GetMediaType()));
    out += "  write protect: " + WriteProtect(image.GetWriteProtect()) + "\n";
    out += Format("  disk size: %ld\n", static_cast<long>(image.GetDiskSize()));
    DiskNotes(image, filesize, out);
    // The identification sector lands in buffer; IdentificationNotes must read it before CutLines
    // overwrites the buffer with the files' runs.
    Identification kind = IdentifyDisk(image, buffer.data());
    out += "  tarvisk: " + KindText(kind) + "\n";
    IdentificationNotes(image, kind, buffer.data(), headers, out);
    CutLines(image, kind.kind, musiccounter, buffer, out);
    // Comes last because it reuses headers, which IdentificationNotes also filled.
    TrackLines(image, headers, out);
  }
  return out;
}

std::string BriefImage(D88Image& image, const std::string& path) {
  const int32_t count = image.GetDiskCount();
  // An image with no disk still gets one line with its path.
  if (count == 0) return path + "\tno disk\n";
  std::string out;
  int32_t musiccounter = 0;
  std::vector<uint8_t> buffer(kCutBuffer);
  for (int32_t index = 0; index < count; ++index) {
    out += path + Format("\tdisk %d\t", static_cast<int>(index));
    if (!image.SelectDisk(index)) {
      out += "header cannot be read\t0 of 0 files\n";
      continue;
    }
    image.SetSectorRange(kFirstSector, kLastSector);
    Identification kind = IdentifyDisk(image, buffer.data());
    std::vector<CutOrder> orders = PlanCuts(kind.kind, musiccounter);
    int32_t written = 0;
    // Only ok reads count toward the written files.
    for (const CutOrder& order : orders)
      if (ReadCut(image, order, buffer.data()).status == CutStatus::ok) ++written;
    out += Format("%s\t%d of %d files\n", KindText(kind).c_str(),
                  static_cast<int>(written), static_cast<int>(orders.size()));
  }
  return out;
}
