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

  // The header here as a walk reads it; false when the file does not hold it
  // whole. Far headers are remembered, so that a later walk needs no read.
  bool Read(D88SectorLink& link) {
    if (Far() && walks.FindHeader(position, link)) return true;
    const uint8_t* bytes = Bytes();
    if (bytes == nullptr) return false;
    link = DecodeSectorLink(bytes);
    if (Far()) walks.KeepHeader(position, link);
    return true;
  }
  // The header here with all its fields.
  bool Read(D88SectorHeader& header) {
    const uint8_t* bytes = Bytes();
    if (bytes == nullptr) return false;
    DecodeSectorHeader(bytes, header);
    return true;
  }
  // On to the header after this one's data.
  void Skip(int32_t datasize) {
    stride = D88SectorHeader::size + datasize;
    position += stride;
  }

 private:
  bool Far() const { return stride > kFar; }
  // The 16 bytes here, or null. Inline from the span, the window as it was last
  // taken: a long track passes here for every header.
  const uint8_t* Bytes() {
    if (Far()) {
      return file.ReadAlone(position, alone, D88SectorHeader::size) ==
                     D88SectorHeader::size
                 ? alone
                 : nullptr;
    }
    int64_t at = position - spanstart;
    if (at < 0 || at + D88SectorHeader::size > spanlength) {
      spanlength = file.Span(position, D88SectorHeader::size, span);
      spanstart = position;
      at = 0;
      if (spanlength == 0) return nullptr;
    }
    return span + at;
  }

  ImageFile& file;
  TrackWalks& walks;
  int64_t position;
  int32_t stride = 0;
  const uint8_t* span = nullptr;
  int64_t spanstart = 0;
  int64_t spanlength = 0;
  uint8_t alone[D88SectorHeader::size] = {};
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
    cursor.Skip(link.datasize);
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
  bool found;
  return FindAndRead(track, c, h, r, n, buffer, maximum, found);
}

int32_t D88Image::FindAndRead(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                              uint8_t* buffer, int32_t maximum, bool& found) {
  found = false;
  int64_t start;
  if (!LocateTrack(track, start)) return 0;
  // IDs outside 0 to 255 match no header byte, so they find nothing.
  for (int32_t id : {c, h, r, n})
    if (id < 0 || id > 255) return 0;
  const TrackWalks::Sector* sector =
      TrackWalks::Lookup(WalkTrack(start), SectorId(c, h, r, n));
  if (sector == nullptr) return 0;
  found = true;
  int32_t length = std::min(sector->datasize, maximum);
  return file.Read(static_cast<int64_t>(sector->position) + D88SectorHeader::size, buffer,
                   length);
}

int32_t D88Image::ReadSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                              uint8_t* buffer, int32_t total, RunEnd* end) {
  RunEnd last = {track, c, h, r, n, false, 0};
  int32_t done = 0;
  // 128 << N must stay a positive 32-bit length.
  if (n >= 0 && n <= 23) {
    int32_t chunk = 128 << n;
    while (done < total) {
      if (chunk > total - done) chunk = total - done;
      last = {track, c, h, r, n, false, 0};
      last.delivered = FindAndRead(track, c, h, r, n, buffer + done, chunk, last.found);
      // A chunk found only in part is not counted.
      if (last.delivered < chunk) break;
      done += chunk;
      NextSector(track, c, h, r);
    }
  }
  if (end != nullptr) *end = last;
  return done;
}

void D88Image::NextSector(int32_t& track, int32_t& c, int32_t& h, int32_t& r) const {
  if (r != lastsector) {
    ++r;
    return;
  }
  ++track;
  if (h == 0) {
    h = 1;
  } else {
    ++c;
    h = 0;
  }
  r = firstsector;
}

// The headers of a track in file order, as far as `most` of them, each given to
// `take` with its position in the listing.
template <typename Take>
int32_t D88Image::ListTrack(int32_t track, int32_t most, Take take) {
  int64_t start;
  if (!LocateTrack(track, start)) return 0;
  HeaderCursor cursor(file, walks, start);
  int32_t listed = 0;
  // Unlike a search, a sector count of 0 does not end the listing.
  for (int32_t i = 0; i < most; ++i) {
    D88SectorHeader header;
    if (!cursor.Read(header)) break;
    take(i, header);
    ++listed;
    cursor.Skip(header.datasize);
    if (i == header.sectorcount - 1) break;
  }
  return listed;
}

int32_t D88Image::ReadTrackIds(int32_t track, uint8_t* buffer, int32_t length) {
  return 4 *
         ListTrack(track, length / 4, [buffer](int32_t i, const D88SectorHeader& header) {
           uint8_t* entry = buffer + 4 * i;
           entry[0] = static_cast<uint8_t>(header.c);
           entry[1] = static_cast<uint8_t>(header.h);
           entry[2] = static_cast<uint8_t>(header.r);
           entry[3] = static_cast<uint8_t>(header.n);
         });
}

int32_t D88Image::ReadTrackHeaders(int32_t track, D88SectorHeader* headers,
                                   int32_t count) {
  return ListTrack(track, count, [headers](int32_t i, const D88SectorHeader& header) {
    headers[i] = header;
  });
}

bool D88Image::HasTrack(int32_t track) const {
  int64_t start;
  return LocateTrack(track, start);
}

int32_t D88Image::GetTrackOffset(int32_t track) const {
  return track >= 0 && track < kTrackCount ? disk.tracktable[track] : 0;
}
