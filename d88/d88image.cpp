#include "d88image.h"

#include <algorithm>
#include <initializer_list>

namespace {

// A header more than this far past the one before it is read alone: a whole
// window there would hold no more than a few headers.
constexpr int32_t kFar = ImageFile::kWindow / 4;

}  // namespace

bool D88Image::Open(const char* path) {
  file.Close();
  walks.Clear();
  diskcount = 0;
  ForgetDisk();
  if (path == nullptr) return true;
  if (!file.Open(path)) return false;

  // The chain of disks: each starts where the one before it ends by its disk
  // size. Only headers are read, so a disk whose data is cut short still counts;
  // a size that leads out of the file, or past what can be read, ends the chain.
  int64_t offset = 0;
  while (diskcount < kMaxDisks) {
    uint8_t bytes[D88DiskHeader::size];
    if (file.ReadAlone(offset, bytes, D88DiskHeader::size) < D88DiskHeader::size) break;
    disktable[diskcount++] = offset;
    offset += ReadLE32(bytes + 28);
  }
  return true;
}

void D88Image::ForgetDisk() {
  disk = D88DiskHeader();
  diskoffset = -1;
}

bool D88Image::SelectDisk(int32_t index) {
  ForgetDisk();
  if (index < 0 || index >= diskcount) return false;
  // Read afresh, and with it the first tracks of the disk, which every disk's
  // first search needs next.
  const uint8_t* bytes = file.Reload(disktable[index], D88DiskHeader::size);
  if (bytes == nullptr) return false;
  DecodeDiskHeader(bytes, disk);
  diskoffset = disktable[index];
  return true;
}

void D88Image::SetSectorRange(int32_t first, int32_t last) {
  firstsector = first;
  lastsector = last;
}

// Where track `track` of the selected disk starts in the file. With no disk
// selected the disk size is 0 and every entry 0, so no track is found.
bool D88Image::LocateTrack(int32_t track, int64_t& start) const {
  if (track < 0 || track >= kTrackCount) return false;
  int32_t entry = disk.tracktable[track];
  // 0 is an absent track; an entry past the disk size, or a negative one (which
  // the signed comparison passes), points outside the disk.
  if (entry == 0 || entry > disk.disksize || entry < 0) return false;
  start = diskoffset + entry;
  return true;
}

// Steps through the sector headers of a track, one after another, as far as the
// file holds them whole. Each header comes from the window when it holds it; one
// far from the one before it (a whole window there would hold a few headers at
// most) is read alone, leaving the window as it is, and remembered in the walks.
class D88Image::HeaderCursor {
 public:
  HeaderCursor(ImageFile& source, TrackWalks& memory, int64_t start)
      : file(source), walks(memory), position(start) {}
  int64_t Position() const { return position; }

  // The header here; false when the file does not hold it whole.
  bool Read(D88SectorLink& link) {
    if (stride > kFar) {
      if (walks.FindHeader(position, link)) return true;
      uint8_t bytes[D88SectorHeader::size];
      if (file.ReadAlone(position, bytes, D88SectorHeader::size) < D88SectorHeader::size)
        return false;
      link = DecodeSectorLink(bytes);
      walks.KeepHeader(position, link);
      return true;
    }
    // Inline from the span, the window as it was last taken: a long track passes
    // here for every header.
    int64_t at = position - spanstart;
    if (at < 0 || at + D88SectorHeader::size > spanlength) {
      spanlength = file.Span(position, D88SectorHeader::size, span);
      spanstart = position;
      at = 0;
      if (spanlength == 0) return false;
    }
    link = DecodeSectorLink(span + at);
    return true;
  }
  // On to the header after this one's data.
  void Skip(const D88SectorLink& link) {
    stride = D88SectorHeader::size + link.datasize;
    position += stride;
  }

 private:
  ImageFile& file;
  TrackWalks& walks;
  int64_t position;
  int32_t stride = 0;
  const uint8_t* span = nullptr;
  int64_t spanstart = 0;
  int64_t spanlength = 0;
};

// What a sector search of the track starting at `start` finds, for every ID at
// once: the search examines the same headers whatever it looks for, so one walk
// answers every search of the track.
const TrackWalks::Walk& D88Image::WalkTrack(int64_t start) {
  if (const TrackWalks::Walk* kept = walks.Find(start)) return *kept;
  TrackWalks::Walk found;
  HeaderCursor cursor(file, walks, start);
  uint32_t previous = 0;
  for (int32_t i = 0;; ++i) {
    D88SectorLink link;
    // A header cut off by the end of the file ends the search.
    if (!cursor.Read(link)) break;
    // A sector count of 0 ends it at once, before the ID is compared.
    if (link.sectorcount == 0) break;
    // Runs of one ID, such as the filler of a long track, are kept once.
    if (i == 0 || link.id != previous)
      found.push_back({link.id, static_cast<int32_t>(cursor.Position()), link.datasize});
    previous = link.id;
    cursor.Skip(link);
    // The count is taken anew from each header.
    if (i >= link.sectorcount - 1) break;
  }
  // One entry per ID, the first in file order: positions only grow along a walk.
  std::sort(found.begin(), found.end(),
            [](const TrackWalks::Sector& a, const TrackWalks::Sector& b) {
              return a.id < b.id || (a.id == b.id && a.position < b.position);
            });
  found.erase(std::unique(found.begin(), found.end(),
                          [](const TrackWalks::Sector& a, const TrackWalks::Sector& b) {
                            return a.id == b.id;
                          }),
              found.end());
  return walks.Keep(start, std::move(found));
}

int32_t D88Image::ReadSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                             uint8_t* buffer, int32_t maximum) {
  int64_t start;
  if (!LocateTrack(track, start)) return 0;
  // IDs outside 0 to 255 match no header byte, so they find nothing.
  for (int32_t id : {c, h, r, n})
    if (id < 0 || id > 255) return 0;
  const TrackWalks::Sector* sector =
      TrackWalks::Lookup(WalkTrack(start), SectorId(c, h, r, n));
  if (sector == nullptr) return 0;
  int32_t length = std::min(sector->datasize, maximum);
  return file.Read(static_cast<int64_t>(sector->position) + D88SectorHeader::size, buffer,
                   length);
}

int32_t D88Image::ReadSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                              uint8_t* buffer, int32_t total) {
  // 128 << N must stay a positive 32-bit length.
  if (n < 0 || n > 23) return 0;
  int32_t chunk = 128 << n;
  int32_t done = 0;
  while (done < total) {
    if (chunk > total - done) chunk = total - done;
    // A chunk found only in part is not counted.
    if (ReadSector(track, c, h, r, n, buffer + done, chunk) < chunk) return done;
    done += chunk;
    // The read matched a header, so C, H and R are bytes here and cannot overflow.
    if (r != lastsector) {
      ++r;
    } else {
      ++track;
      if (h == 0) {
        h = 1;
      } else {
        ++c;
        h = 0;
      }
      r = firstsector;
    }
  }
  return done;
}

int32_t D88Image::ReadTrackIds(int32_t track, uint8_t* buffer, int32_t length) {
  int64_t start;
  if (!LocateTrack(track, start)) return 0;
  HeaderCursor cursor(file, walks, start);
  int32_t result = 0;
  // Unlike a search, a sector count of 0 does not end the listing.
  for (int32_t i = 0; 4 * (static_cast<int64_t>(i) + 1) <= length; ++i) {
    D88SectorLink link;
    if (!cursor.Read(link)) break;
    for (int32_t byte = 0; byte < 4; ++byte)
      buffer[4 * i + byte] = static_cast<uint8_t>(link.id >> (24 - 8 * byte));
    result += 4;
    cursor.Skip(link);
    if (i == link.sectorcount - 1) break;
  }
  return result;
}
