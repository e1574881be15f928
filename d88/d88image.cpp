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
  for (bool& found : foundbehind) found = false;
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
  // a size that leads out of the file, or past what can be read, ends the chain,
  // unless a disk lies right behind the last disk's tracks (BehindTracks).
  int64_t offset = 0;
  uint8_t bytes[D88DiskHeader::size];
  while (diskcount < kMaxDisks) {
    if (file.ReadAlone(offset, bytes, D88DiskHeader::size) < D88DiskHeader::size) {
      const int64_t behind = diskcount > 0 ? BehindTracks(disktable[diskcount - 1]) : -1;
      if (behind < 0) break;
      foundbehind[diskcount] = true;
      offset = behind;
      continue;
    }
    disktable[diskcount++] = offset;
    offset += ReadLE32(bytes + 28);
  }
  chainend = offset;
}

int64_t D88Image::BehindTracks(int64_t start) {
  // Where a damaged size field leads out of the file, dumps still hold the next
  // disk right after this one's data: found where the disk's last track (the
  // one that starts furthest in) ends, and taken only where a whole header with
  // both figures of a D88 one lies there.
  uint8_t bytes[D88DiskHeader::size];
  if (file.ReadAlone(start, bytes, D88DiskHeader::size) < D88DiskHeader::size) return -1;
  D88DiskHeader header;
  DecodeDiskHeader(bytes, header);
  int32_t last = 0;
  for (int32_t i = 0; i < TrackTableLength(header.tracktable); ++i)
    last = std::max(last, header.tracktable[i]);
  if (last <= 0) return -1;
  int64_t at = start + last;
  uint8_t sector[D88SectorHeader::size];
  int32_t count = -1;
  for (int32_t walked = 0; count < 0 || walked < count; ++walked) {
    if (at > ImageFile::kMaxOffset ||
        file.ReadAlone(at, sector, D88SectorHeader::size) < D88SectorHeader::size)
      return -1;
    if (count < 0) count = ReadLE16(sector + 4);
    at += D88SectorHeader::size + ReadLE16(sector + 14);
  }
  if (at <= start || at > ImageFile::kMaxOffset ||
      file.ReadAlone(at, bytes, D88DiskHeader::size) < D88DiskHeader::size)
    return -1;
  DecodeDiskHeader(bytes, header);
  return D88Figures(header) == 2 ? at : -1;
}

bool D88Image::FoundBehindTracks(int32_t index) const {
  return index > 0 && index < diskcount && foundbehind[index];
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
  bool far = false;
  for (;;) {
    uint8_t alone[D88SectorHeader::size];
    const uint8_t* bytes = alone;
    int64_t length = D88SectorHeader::size;
    // A header cut off by the end of the file ends the walk.
    if (far) {
      if (!ReadFar(position, remember, alone)) return;
    } else {
      length = file.Span(position, D88SectorHeader::size, bytes);
      if (length == 0) return;
    }
    Reach reach = take(position, bytes, length);
    if (reach.next < 0) return;
    far = reach.alone || reach.next - reach.last > kFar;
    position += reach.next;
  }
}

// What a sector search of the track starting at `start` finds, for every ID at
// once: the search examines the same headers whatever it looks for, so one walk
// answers every search of the track. Where it reaches a long run of headers alike
// that an earlier walk of the image read, it goes through the run by its figures:
// where the walk ends among them follows from the sector count they share, and
// the run's ID is found at the first of them the walk takes; so tracks that all
// run on into one tail of headers read that tail once.
const TrackWalks::Walk& D88Image::WalkTrack(int64_t start) {
  if (const TrackWalks::Walk* kept = walks.Find(start)) return *kept;
  // The first header of each run of headers alike, in file order: the runs this
  // walk read, kept for later walks where they are long, and the earlier runs it
  // went through.
  struct First {
    TrackWalks::Sector sector;
    int32_t sectorcount;
    int32_t index;  // its number in the walk
    bool known;     // a run an earlier walk read
  };
  std::vector<First> firsts;
  // The ID, sector count and data size of the header before: compared as they
  // lie, and decoded only where they change. No data size is -1, so the first
  // header's differ from them.
  uint64_t previous = UINT64_MAX;
  int32_t previoussize = -1;
  int32_t walked = 0;
  int64_t decoded = 0;
  // The earlier runs about the walk: the last to start at or before it, and where
  // the next starts.
  const TrackWalks::Run* behind = nullptr;
  int64_t ahead = INT64_MAX;
  if (walks.HasRuns()) walks.RunsAround(start, behind, ahead);
  StepHeaders(start, true, [&](int64_t position, const uint8_t* bytes, int64_t length) {
    // Gathered here and kept after the loop, so that the loop calls nothing and
    // holds all it needs in registers: the walk's figures too, as locals.
    First gathered[kGather];
    int32_t count = 0;
    Reach reach = {-1, 0};
    const TrackWalks::Run* joined = nullptr;
    bool around = false;  // it reached where the next earlier run starts
    uint64_t last = previous;
    int32_t lastsize = previoussize;
    int32_t taken = walked;
    int64_t seen = 0;
    const TrackWalks::Run* near = behind;
    // The loop stops before the next earlier run's start as it stops before the
    // piece's end, and the walk goes on there in a piece of its own.
    const int64_t nextrun = ahead - position;
    const int64_t limit = std::min<int64_t>(length - D88SectorHeader::size, nextrun - 1);
    if (nextrun <= 0) {
      around = true;
      reach = {0, 0};
    }
    for (int64_t at = 0; !around;) {
      const uint8_t* header = bytes + at;
      ++seen;
      const int32_t sectorcount = ReadLE16(header + 4);
      // A sector count of 0 ends the search at once, before the ID is compared.
      if (sectorcount == 0) break;
      const int32_t datasize = ReadLE16(header + 14);
      // The ID and the sector count (with the two flag bytes after it) as they
      // lie, in one load: only compared, never decoded.
      uint64_t key;
      std::memcpy(&key, header, sizeof key);
      if (key != last || datasize != lastsize) {
        if (near != nullptr && TrackWalks::Holds(*near, position + at)) {
          joined = near;
          reach = {at, at};
          --seen;
          break;
        }
        // Full: the walk goes on from this header, which the window holds, in
        // another pass.
        if (count == kGather) {
          reach = {at, at};
          --seen;
          break;
        }
        gathered[count++] = {{SectorId(header[0], header[1], header[2], header[3]),
                              static_cast<int32_t>(position + at), datasize},
                             sectorcount,
                             taken,
                             false};
        last = key;
        lastsize = datasize;
      }
      // The count is taken anew from each header.
      if (++taken >= sectorcount) break;
      int64_t next = at + D88SectorHeader::size + datasize;
      if (next > limit) {
        reach = {next, at};
        break;
      }
      at = next;
    }
    previous = last;
    previoussize = lastsize;
    walked = taken;
    decoded += seen;
    if (around) {
      // Where the next earlier run starts: the walk joins it there, or, out of
      // step with it, goes on from the same header.
      const int64_t here = position + reach.next;
      walks.RunsAround(here, behind, ahead);
      if (behind->start == here) joined = behind;
    }
    firsts.insert(firsts.end(), gathered, gathered + count);
    if (joined == nullptr) return reach;
    // The walk takes the run's headers from the one it reached on, and ends at the
    // first whose number in the walk reaches the sector count they all give.
    const TrackWalks::Run& run = *joined;
    const int64_t here = position + reach.next;
    const int64_t left = run.length - (here - run.start) / run.Stride();
    firsts.push_back({{run.id, static_cast<int32_t>(here), run.datasize},
                      run.sectorcount,
                      walked,
                      true});
    const int64_t before = std::max<int64_t>(0, run.sectorcount - 1 - walked);
    if (before < left) {
      walked += static_cast<int32_t>(before) + 1;
      return Reach{-1, 0};
    }
    walked += static_cast<int32_t>(left);
    previoussize = -1;
    // The header after the run is read alone: the window holds the run's start,
    // and what follows is mostly another run, or a header read before.
    const int64_t next = reach.next + left * run.Stride();
    return Reach{next, next - run.Stride(), true};
  });
  headersread += decoded;
  // The long runs this walk read, each ending where the next begins, the last
  // where the walk ended.
  TrackWalks::Walk found;
  found.reserve(firsts.size());
  for (size_t i = 0; i < firsts.size(); ++i) {
    const First& first = firsts[i];
    found.push_back(first.sector);
    const int32_t length =
        (i + 1 < firsts.size() ? firsts[i + 1].index : walked) - first.index;
    if (!first.known && length >= TrackWalks::kMinRun)
      walks.KeepRun({first.sector.position, length, first.sector.id, first.sectorcount,
                     first.sector.datasize});
  }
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

int32_t D88Image::ReadSector(const SectorAddress& at, uint8_t* buffer, int32_t maximum) {
  return ReadOne(at, buffer, maximum).delivered;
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
  // The status byte, from the header the walk found, through the window: the
  // data that follows it is then read from there too.
  if (const uint8_t* header = file.Peek(sector->position, D88SectorHeader::size))
    end.status = header[8];
  const int32_t length = std::min(sector->datasize, wanted);
  end.delivered = file.Read(
      static_cast<int64_t>(sector->position) + D88SectorHeader::size, buffer, length);
  // Found, though it gives less than asked: fewer data bytes than that, or the
  // file ends inside them; none at all is still short, not absent.
  end.stop = end.delivered < wanted ? RunStop::sectorshort : RunStop::whole;
  return end;
}

int32_t D88Image::ReadSectors(const SectorAddress& first, uint8_t* buffer, int32_t total,
                              RunEnd* end) {
  SectorAddress at = first;
  const int32_t track = first.track, n = first.n;
  RunEnd last = {RunStop::whole, at, 0, 0, -1};
  int32_t done = 0;
  int32_t status = 0;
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
      if (status == 0) status = last.status;
      // A chunk found only in part is not counted.
      if (last.stop != RunStop::whole) break;
      done += chunk;
      at = NextSector(at, range);
    }
  }
  last.status = status;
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
  // Every header decoded, the one the visitor stops before included.
  int64_t decoded = 0;
  StepHeaders(start, false, [&](int64_t position, const uint8_t* bytes, int64_t length) {
    for (int64_t at = 0;;) {
      D88SectorHeader header;
      DecodeSectorHeader(bytes + at, header);
      ++decoded;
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
  headersread += decoded;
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
