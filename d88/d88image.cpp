#include "d88image.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// A header more than this far past the one before it is read alone: a whole
// window there would hold no more than a few headers.
constexpr int32_t kFar = ImageFile::kWindow / 4;

// Added to once a walk or a listing ends, from the count it keeps itself.
int64_t headersread = 0;

}  // namespace

int64_t SectorHeadersRead() {
  return headersread;
}

bool D88Image::Open(const char* path) {
  file.Close();
  walks.Clear();
  diskcount = 0;
  chainend = 0;
  layout = ImageLayout::d88;
  ForgetDisk();
  if (path == nullptr) return true;
  if (!file.Open(path, openfailure)) return false;
  ChooseLayout();
  WalkChain();
  return true;
}

bool D88Image::OpenMemory(const uint8_t* bytes, size_t size) {
  Open();
  file.Open(bytes, size);
  openfailure = OpenFailure();
  ChooseLayout();
  WalkChain();
  return true;
}

void D88Image::ChooseLayout() {
  D88DiskHeader first;
  const uint8_t* bytes = file.Peek(0, D88DiskHeader::size);
  if (bytes == nullptr) return;
  DecodeDiskHeader(bytes, first);
  // The size is asked only of a start that is no D88 header (the rule asks that
  // first too), so that opening a D88 file costs no call more.
  if (D88Figures(first) != 0 || !IsRaw2D(file.Size(), first)) return;
  layout = ImageLayout::raw2d;
  file.SetLayout(&rawlayout);
}

void D88Image::WalkChain() {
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
  chainend = offset;
}

int64_t D88Image::GetDiskStart(int32_t index) const {
  return index >= 0 && index < diskcount ? disktable[index] : -1;
}

bool D88Image::ReadDiskHeader(int32_t index, D88DiskHeader& header) {
  header = D88DiskHeader();
  uint8_t bytes[D88DiskHeader::size];
  if (index < 0 || index >= diskcount ||
      file.ReadAlone(disktable[index], bytes, D88DiskHeader::size) != D88DiskHeader::size)
    return false;
  DecodeDiskHeader(bytes, header);
  return true;
}

void D88Image::ForgetDisk() {
  disk = D88DiskHeader();
  diskoffset = -1;
}

bool D88Image::SelectDisk(int32_t index) {
  ForgetDisk();
  if (index < 0 || index >= diskcount) return false;
  // From the window where it holds the header, as it does for the first disk
  // after Open; else read with the first tracks of the disk, which every disk's
  // first search needs next.
  const uint8_t* bytes = file.Peek(disktable[index], D88DiskHeader::size);
  if (bytes == nullptr) return false;
  DecodeDiskHeader(bytes, disk);
  diskoffset = disktable[index];
  return true;
}

void D88Image::SetSectorRange(int32_t first, int32_t last) {
  range = {first, last};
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

namespace {

// A header's bytes as far as a walk reads them, rebuilt from what the walks keep
// of a far header: the ID, the sector count and the data size, in their places.
void EncodeSectorLink(const D88SectorLink& link, uint8_t* bytes) {
  std::memset(bytes, 0, D88SectorHeader::size);
  bytes[0] = static_cast<uint8_t>(link.id >> 24);
  bytes[1] = static_cast<uint8_t>(link.id >> 16);
  bytes[2] = static_cast<uint8_t>(link.id >> 8);
  bytes[3] = static_cast<uint8_t>(link.id);
  bytes[4] = static_cast<uint8_t>(link.sectorcount);
  bytes[5] = static_cast<uint8_t>(link.sectorcount >> 8);
  bytes[14] = static_cast<uint8_t>(link.datasize);
  bytes[15] = static_cast<uint8_t>(link.datasize >> 8);
}

// Entries a walk gathers in one pass over the window before it keeps them.
constexpr int32_t kGather = 64;

}  // namespace

// A far header, read alone; with `remember`, taken from the walks or kept in
// them, so that a chain of far headers that several disks start on is read once.
inline bool D88Image::ReadFar(int64_t position, bool remember, uint8_t* bytes) {
  D88SectorLink link;
  if (remember && walks.FindHeader(position, link)) {
    EncodeSectorLink(link, bytes);
    return true;
  }
  if (file.ReadAlone(position, bytes, D88SectorHeader::size) != D88SectorHeader::size)
    return false;
  if (remember) walks.KeepHeader(position, DecodeSectorLink(bytes));
  return true;
}

// Steps through the sector headers of a track from `start`, one after another, as
// far as the file holds them whole. `take(position, bytes, length)` walks the
// headers of a piece of the file: from the first, at `position` and `bytes`, as
// long as they lie whole in its `length` bytes, with no question per header of
// where the next one lies; so a long track of short sectors costs a few
// instructions a header. Only past the piece is that asked: a header far from the
// one before it (a whole window there would hold a few headers at most) is read
// alone and is a piece of its own, leaving the window as it is; for a near one the
// window is read anew.
template <typename Take>
void D88Image::StepHeaders(int64_t start, bool remember, Take take) {
  int64_t position = start;
  int64_t stride = 0;
  for (;;) {
    uint8_t alone[D88SectorHeader::size];
    const uint8_t* bytes = alone;
    int64_t length = D88SectorHeader::size;
    // A header cut off by the end of the file ends the walk.
    if (stride > kFar) {
      if (!ReadFar(position, remember, alone)) return;
    } else {
      length = file.Span(position, D88SectorHeader::size, bytes);
      if (length == 0) return;
    }
    Reach reach = take(position, bytes, length);
    if (reach.next < 0) return;
    stride = reach.next - reach.last;
    position += reach.next;
  }
}

// What a sector search of the track starting at `start` finds, for every ID at
// once: the search examines the same headers whatever it looks for, so one walk
// answers every search of the track.
const TrackWalks::Walk& D88Image::WalkTrack(int64_t start) {
  if (const TrackWalks::Walk* kept = walks.Find(start)) return *kept;
  TrackWalks::Walk found;
  // The four ID bytes of the header before, as they lie in the file: compared as
  // one value, and decoded only where they change. Wider than they are, so that
  // the first header's differ from it.
  int64_t previous = INT64_MAX;
  int32_t walked = 0;
  int64_t decoded = 0;
  StepHeaders(start, true, [&](int64_t position, const uint8_t* bytes, int64_t length) {
    // The first header of each run of one ID, gathered here and kept after the
    // loop, so that the loop calls nothing and holds all it needs in registers.
    TrackWalks::Sector firsts[kGather];
    int32_t gathered = 0;
    Reach reach = {-1, 0};
    const int64_t limit = length - D88SectorHeader::size;
    for (int64_t at = 0;;) {
      const uint8_t* header = bytes + at;
      ++decoded;
      int32_t count = ReadLE16(header + 4);
      // A sector count of 0 ends the search at once, before the ID is compared.
      if (count == 0) break;
      int64_t idbytes = ReadLE32(header);
      int32_t datasize = ReadLE16(header + 14);
      // Runs of one ID, such as the filler of a long track, are kept once.
      if (idbytes != previous) {
        // Full: the walk goes on from this header, which the window holds, in
        // another pass.
        if (gathered == kGather) {
          reach = {at, at};
          break;
        }
        firsts[gathered++] = {SectorId(header[0], header[1], header[2], header[3]),
                              static_cast<int32_t>(position + at), datasize};
        previous = idbytes;
      }
      // The count is taken anew from each header.
      if (++walked >= count) break;
      int64_t next = at + D88SectorHeader::size + datasize;
      if (next > limit) {
        reach = {next, at};
        break;
      }
      at = next;
    }
    if (gathered > 0) found.insert(found.end(), firsts, firsts + gathered);
    return reach;
  });
  headersread += decoded;
  // One entry per ID, the first in file order: positions only grow along a walk,
  // and a track of ordinary sectors is walked in order of ID already.
  auto before = [](const TrackWalks::Sector& a, const TrackWalks::Sector& b) {
    return a.id < b.id || (a.id == b.id && a.position < b.position);
  };
  if (!std::is_sorted(found.begin(), found.end(), before))
    std::sort(found.begin(), found.end(), before);
  found.erase(std::unique(found.begin(), found.end(),
                          [](const TrackWalks::Sector& a, const TrackWalks::Sector& b) {
                            return a.id == b.id;
                          }),
              found.end());
  return walks.Keep(start, std::move(found));
}

int32_t D88Image::ReadSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                             uint8_t* buffer, int32_t maximum) {
  return ReadOne({track, c, h, r, n}, buffer, maximum).delivered;
}

RunEnd D88Image::ReadOne(const SectorAddress& at, uint8_t* buffer, int32_t wanted) {
  RunEnd end = {RunStop::trackabsent, at, wanted, 0, -1};
  int64_t start;
  if (!LocateTrack(at.track, start)) return end;
  end.stop = RunStop::sectornotfound;
  // IDs outside 0 to 255 match no header byte, so they find nothing.
  for (int32_t id : {at.c, at.h, at.r, at.n})
    if (id < 0 || id > 255) return end;
  const TrackWalks::Sector* sector =
      TrackWalks::Lookup(WalkTrack(start), SectorId(at.c, at.h, at.r, at.n));
  if (sector == nullptr) return end;
  end.datasize = sector->datasize;
  const int32_t length = std::min(sector->datasize, wanted);
  end.delivered = file.Read(
      static_cast<int64_t>(sector->position) + D88SectorHeader::size, buffer, length);
  // Found, though it gives less than asked: fewer data bytes than that, or the
  // file ends inside them; none at all is still short, not absent.
  end.stop = end.delivered < wanted ? RunStop::sectorshort : RunStop::whole;
  return end;
}

int32_t D88Image::ReadSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                              uint8_t* buffer, int32_t total, RunEnd* end) {
  SectorAddress at = {track, c, h, r, n};
  RunEnd last = {RunStop::whole, at, 0, 0, -1};
  int32_t done = 0;
  int64_t start;
  // 128 << N must stay a positive 32-bit length; no sector of another N is read.
  if (total > 0 && (n < 0 || n > 23)) {
    last.stop =
        LocateTrack(track, start) ? RunStop::sectornotfound : RunStop::trackabsent;
    last.wanted = total;
  } else if (total > 0) {
    int32_t chunk = 128 << n;
    while (done < total) {
      if (chunk > total - done) chunk = total - done;
      last = ReadOne(at, buffer + done, chunk);
      // A chunk found only in part is not counted.
      if (last.stop != RunStop::whole) break;
      done += chunk;
      at = NextSector(at, range);
    }
  }
  if (end != nullptr) *end = last;
  return done;
}

// The headers from `start` in file order, as far as `most` of them, each given to
// `take` with its position and its number in the listing; `take` may end the
// listing before a header by returning false.
template <typename Take>
ListingEnd D88Image::ListFrom(int64_t start, int32_t first, int32_t most, Take take) {
  if (most <= 0) return ListingEnd::limit;
  ListingEnd end = ListingEnd::fileend;
  int32_t listed = 0;
  StepHeaders(start, false, [&](int64_t position, const uint8_t* bytes, int64_t length) {
    for (int64_t at = 0;;) {
      D88SectorHeader header;
      DecodeSectorHeader(bytes + at, header);
      if (!take(position + at, listed, header)) {
        end = ListingEnd::stopped;
        return Reach{-1, 0};
      }
      ++listed;
      // Unlike a search, a sector count of 0 does not end the listing.
      if (listed == most) {
        end = ListingEnd::limit;
        return Reach{-1, 0};
      }
      if (first + listed == header.sectorcount) {
        end = ListingEnd::counted;
        return Reach{-1, 0};
      }
      int64_t next = at + D88SectorHeader::size + header.datasize;
      if (next + D88SectorHeader::size > length) return Reach{next, at};
      at = next;
    }
  });
  return end;
}

// The headers of a track in file order, as far as `most` of them, each given to
// `take` with its position in the listing.
template <typename Take>
int32_t D88Image::ListTrack(int32_t track, int32_t most, Take take) {
  int64_t start;
  if (most <= 0 || !LocateTrack(track, start)) return 0;
  int32_t listed = 0;
  ListFrom(start, 0, most, [&](int64_t, int32_t i, const D88SectorHeader& header) {
    take(i, header);
    ++listed;
    return true;
  });
  headersread += listed;
  return listed;
}

ListingEnd D88Image::ListHeaders(int64_t start, int32_t first, int32_t most,
                                 HeaderVisitor& visitor) {
  return ListFrom(start, first, most,
                  [&visitor](int64_t position, int32_t, const D88SectorHeader& header) {
                    return visitor.Visit(position, header);
                  });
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

int64_t D88Image::GetTrackStart(int32_t track) const {
  int64_t start;
  return LocateTrack(track, start) ? start : -1;
}

int32_t D88Image::GetTrackOffset(int32_t track) const {
  return track >= 0 && track < kTrackCount ? disk.tracktable[track] : 0;
}
