// The structure the mutator parses an image into, and writes back:
//
//   Image: the bytes before the image (left alone), up to 64 disks in their chain,
//          and the bytes after the last disk that parses (raw).
//   Disk:  its 688-byte header; its body as pieces in file order, each a track
//          (sectors whose headers and data tile its bytes) or raw bytes between
//          them; its 164 track entries, each absent, the start of a piece, or a
//          raw value (inside the header, past the disk, negative), kept as it is.
//          Its disk size is written as the length of what is written, plus the
//          difference the input had (a disk the file cuts short keeps it).
//   Track: sectors, each a 16-byte header and its data; every entry that starts
//          a track cuts the body there, so that a track that starts one header
//          into another (a chain of headers listed from many starts) stays so.
//
// Writing the image back lays the pieces out again and sets every entry that
// names a piece to where it now lies, so that inserting, dropping or resizing a
// sector keeps every other track where its entries say it is.
#include "imagemutator.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

// libFuzzer's own byte mutations, for what has no structure.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxsize);

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kDiskHeader = 688;
constexpr int32_t kTracks = 164;
constexpr size_t kMaxDisks = 64;
constexpr size_t kSectorHeader = 16;

uint32_t Le16(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0] | (bytes[1] << 8));
}
uint32_t Le32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) |
         (static_cast<uint32_t>(bytes[3]) << 24);
}
void PutLe16(uint8_t* bytes, uint32_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}
void PutLe32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A small generator of its own: libFuzzer gives a seed per call, and the same
// seed must give the same mutation.
class Random {
 public:
  explicit Random(unsigned int seed) : state(seed * 2654435761u + 1) {}
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // 0 to n - 1; 0 when n is 0.
  size_t Below(size_t n) { return n == 0 ? 0 : Next() % n; }
  bool OneIn(uint32_t n) { return Next() % n == 0; }
  template <typename T, size_t N>
  T Pick(const T (&values)[N]) {
    return values[Below(N)];
  }

 private:
  uint32_t state;
};

// Bytes of the input, or of a buffer a mutation made: a parse copies no data, so
// that a mutation costs little more than the bytes it writes.
struct Span {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
};

struct Sector {
  std::array<uint8_t, kSectorHeader> header;
  Span data;

  uint32_t Count() const { return Le16(header.data() + 4); }
  void SetCount(uint32_t count) { PutLe16(header.data() + 4, count); }
  void SetDataSize(uint32_t size) { PutLe16(header.data() + 14, size); }
};

struct Piece {
  bool raw = true;
  Span bytes;                   // a raw piece's bytes
  std::vector<Sector> sectors;  // a track's sectors
};

struct Entry {
  enum class Kind { absent, piece, value };
  Kind kind = Kind::absent;
  size_t piece = 0;
  uint32_t value = 0;
};

// A disk is parsed only when a mutation reaches into it; until then it is
// written back as the bytes it was.
struct Disk {
  Span whole;
  bool parsed = false;
  Bytes header;  // kDiskHeader bytes, once parsed
  std::vector<Piece> pieces;
  std::vector<Entry> entries;  // kTracks, once parsed
  // The disk size field minus the length of the disk as parsed; or, once a
  // mutation has fixed it, a value written whatever the length.
  int64_t sizedelta = 0;
  bool sizefixed = false;
  uint32_t fixedsize = 0;
};

struct Image {
  Span prefix;
  std::vector<Disk> disks;
  Span tail;
};

// Buffers made by the mutations of one call, which the image's spans may point
// into until it is written.
class Made {
 public:
  Span Keep(Bytes bytes) {
    buffers.push_back(std::move(bytes));
    return {buffers.back().data(), buffers.back().size()};
  }
  void Clear() { buffers.clear(); }

 private:
  std::deque<Bytes> buffers;  // a deque: a new buffer moves none of the others
};

Made made;

// Splits a disk's body [0, length) at every track start and walks each track's
// sectors as far as they lie whole before the next start.
void ParseBody(const uint8_t* disk, size_t length, Disk& out) {
  std::vector<size_t> starts;
  for (int32_t track = 0; track < kTracks; ++track) {
    const uint32_t entry = Le32(disk + 32 + 4 * track);
    Entry& parsed = out.entries[static_cast<size_t>(track)];
    if (entry == 0) {
      parsed.kind = Entry::Kind::absent;
    } else if (entry >= kDiskHeader && entry < length) {
      parsed.kind = Entry::Kind::piece;
      parsed.value = entry;
      starts.push_back(entry);
    } else {
      parsed.kind = Entry::Kind::value;
      parsed.value = entry;
    }
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  std::vector<size_t> pieceof(starts.size());
  size_t at = kDiskHeader;
  for (size_t i = 0; i <= starts.size(); ++i) {
    const size_t start = i < starts.size() ? starts[i] : length;
    if (start > at) {
      Piece gap;
      gap.bytes = {disk + at, start - at};
      out.pieces.push_back(std::move(gap));
    }
    if (i == starts.size()) break;
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : length;
    Piece track;
    track.raw = false;
    size_t position = start;
    while (position + kSectorHeader <= end) {
      const size_t datasize = Le16(disk + position + 14);
      if (position + kSectorHeader + datasize > end) break;
      Sector sector;
      std::memcpy(sector.header.data(), disk + position, kSectorHeader);
      sector.data = {disk + position + kSectorHeader, datasize};
      track.sectors.push_back(std::move(sector));
      position += kSectorHeader + datasize;
    }
    // A start with no whole header is kept as raw bytes that an entry names.
    if (track.sectors.empty()) {
      track.raw = true;
      track.bytes = {disk + start, end - start};
      position = end;
    }
    pieceof[i] = out.pieces.size();
    out.pieces.push_back(std::move(track));
    at = position;
  }
  for (Entry& entry : out.entries)
    if (entry.kind == Entry::Kind::piece) {
      const size_t index = static_cast<size_t>(
          std::lower_bound(starts.begin(), starts.end(), entry.value) - starts.begin());
      entry.piece = pieceof[index];
    }
}

Disk& Parsed(Disk& disk) {
  if (disk.parsed) return disk;
  disk.parsed = true;
  disk.header.assign(disk.whole.bytes, disk.whole.bytes + kDiskHeader);
  disk.entries.resize(kTracks);
  ParseBody(disk.whole.bytes, disk.whole.size, disk);
  return disk;
}

Image Parse(const uint8_t* data, size_t size, size_t prefix) {
  Image image;
  if (prefix > size) prefix = size;
  image.prefix = {data, prefix};
  const uint8_t* bytes = data + prefix;
  const size_t length = size - prefix;
  size_t offset = 0;
  while (image.disks.size() < kMaxDisks && length - offset >= kDiskHeader) {
    const uint32_t disksize = Le32(bytes + offset + 28);
    // A disk size that ends the chain or leads back into it is left to the byte
    // mutations: the structure cannot say it.
    if (disksize < kDiskHeader || disksize > 0x7FFFFFFF) break;
    const size_t available = std::min<size_t>(disksize, length - offset);
    Disk disk;
    disk.whole = {bytes + offset, available};
    disk.sizedelta = static_cast<int64_t>(disksize) - static_cast<int64_t>(available);
    image.disks.push_back(std::move(disk));
    offset += available;
  }
  image.tail = {bytes + offset, length - offset};
  return image;
}

size_t Length(const Image& image) {
  size_t length = image.prefix.size + image.tail.size;
  for (const Disk& disk : image.disks) {
    if (!disk.parsed) {
      length += disk.whole.size;
      continue;
    }
    length += kDiskHeader;
    for (const Piece& piece : disk.pieces) {
      length += piece.bytes.size;
      for (const Sector& sector : piece.sectors)
        length += kSectorHeader + sector.data.size;
    }
  }
  return length;
}

// Writes the image to `out`, which holds Length(image) bytes.
void Write(const Image& image, uint8_t* out) {
  uint8_t* at = out;
  auto put = [&at](const uint8_t* bytes, size_t size) {
    if (size > 0) std::memcpy(at, bytes, size);
    at += size;
  };
  put(image.prefix.bytes, image.prefix.size);
  for (const Disk& source : image.disks) {
    if (!source.parsed) {
      put(source.whole.bytes, source.whole.size);
      continue;
    }
    uint8_t* const start = at;
    put(source.header.data(), kDiskHeader);
    std::vector<size_t> positions;
    for (const Piece& piece : source.pieces) {
      positions.push_back(static_cast<size_t>(at - start));
      put(piece.bytes.bytes, piece.bytes.size);
      for (const Sector& sector : piece.sectors) {
        put(sector.header.data(), kSectorHeader);
        put(sector.data.bytes, sector.data.size);
      }
    }
    for (int32_t track = 0; track < kTracks; ++track) {
      const Entry& entry = source.entries[static_cast<size_t>(track)];
      uint32_t value = 0;
      if (entry.kind == Entry::Kind::piece && entry.piece < positions.size())
        value = static_cast<uint32_t>(positions[entry.piece]);
      else if (entry.kind == Entry::Kind::value)
        value = entry.value;
      PutLe32(start + 32 + 4 * track, value);
    }
    const int64_t length = static_cast<int64_t>(at - start);
    PutLe32(start + 28, source.sizefixed
                            ? source.fixedsize
                            : static_cast<uint32_t>(length + source.sizedelta));
  }
  put(image.tail.bytes, image.tail.size);
}

// Where sectors are: a disk, a track piece of it, a sector of that.
struct Place {
  Disk* disk = nullptr;
  Piece* track = nullptr;
  size_t piece = 0;
  size_t sector = 0;
};

// A track of a disk, both at random: a few disks are tried, for one that has one.
bool PickTrack(Image& image, Random& random, Place& place) {
  for (int tries = 0; tries < 4 && !image.disks.empty(); ++tries) {
    Disk& disk = Parsed(image.disks[random.Below(image.disks.size())]);
    std::vector<size_t> tracks;
    for (size_t p = 0; p < disk.pieces.size(); ++p)
      if (!disk.pieces[p].raw) tracks.push_back(p);
    if (tracks.empty()) continue;
    place.disk = &disk;
    place.piece = tracks[random.Below(tracks.size())];
    place.track = &disk.pieces[place.piece];
    place.sector = random.Below(place.track->sectors.size());
    return true;
  }
  return false;
}

// A data size a sector may be given: the nominal ones, near its own, the few
// that decide a walk (0, a far header), or any.
uint32_t DataSize(Random& random, const Sector& sector) {
  const uint32_t now = static_cast<uint32_t>(sector.data.size);
  switch (random.Below(6)) {
    case 0:
      return 128u << random.Below(4);
    case 1:
      return now + 1;
    case 2:
      return now > 0 ? now - 1 : 0;
    case 3:
      return random.Pick({0u, 1u, 16u, 255u, 257u, 20000u});
    case 4:
      return 128u << (sector.header[3] & 3);
    default:
      return static_cast<uint32_t>(random.Below(4096));
  }
}

// A sector count: 0 ends a search at once, 1 after the first header, others
// before or past the track's end.
uint32_t SectorCount(Random& random, size_t sectors) {
  const uint32_t actual = static_cast<uint32_t>(sectors);
  return random.Pick({0u, 1u, actual, actual + 1, actual > 0 ? actual - 1 : 0u, 16u,
                      0xFFFFu, static_cast<uint32_t>(random.Below(40))});
}

// Sets the count of every header of a track that counted it whole.
void Recount(Piece& track, size_t before) {
  for (Sector& sector : track.sectors)
    if (sector.Count() == before)
      sector.SetCount(static_cast<uint32_t>(track.sectors.size()));
}

// A new sector with the ID a track of the set would give it, and data of a byte
// the set's disks tell each other by.
Sector NewSector(Random& random, int32_t track, uint32_t r, uint32_t count) {
  Sector sector;
  sector.header.fill(0);
  sector.header[0] = static_cast<uint8_t>(track >> 1);
  sector.header[1] = static_cast<uint8_t>(track & 1);
  sector.header[2] = static_cast<uint8_t>(r);
  sector.header[3] = 1;
  sector.SetCount(count);
  static const uint8_t kFills[3][256] = {{0}, {1}, {0xE5}};
  sector.data = {kFills[random.Below(3)], 256};
  sector.SetDataSize(256);
  return sector;
}

// Which track a piece is, as its first entry says; -1 when none names it.
int32_t TrackOf(const Disk& disk, size_t piece) {
  for (int32_t track = 0; track < kTracks; ++track) {
    const Entry& entry = disk.entries[static_cast<size_t>(track)];
    if (entry.kind == Entry::Kind::piece && entry.piece == piece) return track;
  }
  return -1;
}

// Inserts a piece at `at`, keeping every entry on the piece it named.
void InsertPiece(Disk& disk, size_t at, Piece piece) {
  disk.pieces.insert(disk.pieces.begin() + static_cast<std::ptrdiff_t>(at),
                     std::move(piece));
  for (Entry& entry : disk.entries)
    if (entry.kind == Entry::Kind::piece && entry.piece >= at) ++entry.piece;
}

bool MutateSector(Image& image, Random& random) {
  Place place;
  if (!PickTrack(image, random, place)) return false;
  Piece& track = *place.track;
  Sector& sector = track.sectors[place.sector];
  switch (random.Below(9)) {
    case 0: {  // one byte of the ID
      const size_t field = random.Below(4);
      const int32_t number = TrackOf(*place.disk, place.piece);
      const uint8_t likely[] = {static_cast<uint8_t>(number >= 0 ? number >> 1 : 0),
                                static_cast<uint8_t>(number >= 0 ? number & 1 : 1),
                                static_cast<uint8_t>(1 + random.Below(16)),
                                static_cast<uint8_t>(random.Below(4))};
      sector.header[field] =
          random.OneIn(3) ? static_cast<uint8_t>(random.Next())
          : random.OneIn(2)
              ? likely[field]
              : static_cast<uint8_t>(sector.header[field] + (random.OneIn(2) ? 1 : 255));
      return true;
    }
    case 1: {  // the sector count, of this header or of every header of the track
      const uint32_t count = SectorCount(random, track.sectors.size());
      if (random.OneIn(2))
        sector.SetCount(count);
      else
        for (Sector& each : track.sectors) each.SetCount(count);
      return true;
    }
    case 2: {  // the data size with the data: every later header moves with it
      const uint32_t size = DataSize(random, sector);
      Bytes data(sector.data.bytes,
                 sector.data.bytes + std::min<size_t>(size, sector.data.size));
      data.resize(size,
                  sector.data.size > 0 ? sector.data.bytes[sector.data.size - 1] : 0);
      sector.data = made.Keep(std::move(data));
      sector.SetDataSize(size);
      return true;
    }
    case 3:  // the data size alone: the header now claims other than it carries
      sector.SetDataSize(DataSize(random, sector));
      return true;
    case 4: {  // a sector inserted, a copy of this one or a new R
      const size_t before = track.sectors.size();
      Sector copy = sector;
      if (random.OneIn(2)) copy.header[2] = static_cast<uint8_t>(1 + random.Below(17));
      track.sectors.insert(
          track.sectors.begin() + static_cast<std::ptrdiff_t>(random.Below(before + 1)),
          std::move(copy));
      Recount(track, before);
      return true;
    }
    case 5: {  // a sector dropped
      const size_t before = track.sectors.size();
      if (before <= 1) return false;
      track.sectors.erase(track.sectors.begin() +
                          static_cast<std::ptrdiff_t>(place.sector));
      Recount(track, before);
      return true;
    }
    case 6: {  // the order of the sectors
      if (random.OneIn(2))
        std::reverse(track.sectors.begin(), track.sectors.end());
      else
        std::swap(sector, track.sectors[random.Below(track.sectors.size())]);
      return true;
    }
    case 7: {  // density, deleted mark, status: the fields only shown
      sector.header[6 + random.Below(3)] =
          random.Pick({uint8_t{0}, uint8_t{0x40}, uint8_t{0x10}, uint8_t{0xB0},
                       static_cast<uint8_t>(random.Next())});
      return true;
    }
    default: {  // the data: one byte value throughout (how the set's disks are
                // told), or byte mutations of the same length
      const size_t size = sector.data.size;
      if (size == 0) return false;
      Bytes data;
      if (random.OneIn(2)) {
        data.assign(size, random.Pick({uint8_t{0}, uint8_t{1}, uint8_t{0xE5},
                                       static_cast<uint8_t>(random.Next())}));
      } else {
        data.assign(sector.data.bytes, sector.data.bytes + size);
        data.resize(LLVMFuzzerMutate(data.data(), size, size));
        data.resize(size, 0);
      }
      sector.data = made.Keep(std::move(data));
      return true;
    }
  }
}

bool MutateEntry(Image& image, Random& random) {
  if (image.disks.empty()) return false;
  Disk& disk = Parsed(image.disks[random.Below(image.disks.size())]);
  const int32_t track = random.OneIn(2) ? static_cast<int32_t>(random.Below(kTracks))
                                        : random.Pick({0, 8, 9, 10, 11, 20, 23, 39, 76});
  Entry& entry = disk.entries[static_cast<size_t>(track)];
  std::vector<size_t> tracks;
  for (size_t p = 0; p < disk.pieces.size(); ++p)
    if (!disk.pieces[p].raw) tracks.push_back(p);
  switch (random.Below(5)) {
    case 0:  // absent
      entry = Entry();
      return true;
    case 1:  // the start of another track: two entries, one track
      if (tracks.empty()) return false;
      entry.kind = Entry::Kind::piece;
      entry.piece = tracks[random.Below(tracks.size())];
      return true;
    case 2: {  // a start inside a track, at one of its headers: the track is cut
               // there, and its first part keeps its entries
      if (tracks.empty()) return false;
      const size_t p = tracks[random.Below(tracks.size())];
      Piece& whole = disk.pieces[p];
      if (whole.sectors.size() < 2) return false;
      const size_t at = 1 + random.Below(whole.sectors.size() - 1);
      Piece rest;
      rest.raw = false;
      rest.sectors.assign(whole.sectors.begin() + static_cast<std::ptrdiff_t>(at),
                          whole.sectors.end());
      whole.sectors.resize(at);
      InsertPiece(disk, p + 1, std::move(rest));
      entry.kind = Entry::Kind::piece;
      entry.piece = p + 1;
      return true;
    }
    case 3: {  // a new track of 1 to 16 sectors, where a track of the set would be
      const uint32_t count = random.Pick({1u, 4u, 16u, 16u});
      Piece piece;
      piece.raw = false;
      for (uint32_t r = 1; r <= count; ++r)
        piece.sectors.push_back(NewSector(random, track, count == 1 ? 16 : r, count));
      const size_t at = random.Below(disk.pieces.size() + 1);
      InsertPiece(disk, at, std::move(piece));
      entry.kind = Entry::Kind::piece;
      entry.piece = at;
      return true;
    }
    default: {  // a value the layout cannot name: in the header, past the disk,
                // negative, near the largest offset
      entry.kind = Entry::Kind::value;
      entry.value = random.Pick({16u, 0x2A0u, 0x2AFu, 0x7FFFFFF0u, 0x7FFFFFFFu,
                                 0xFFFFFFF0u, 0x80000000u, random.Next()});
      return true;
    }
  }
}

bool MutateDisk(Image& image, Random& random) {
  if (image.disks.empty()) return false;
  Disk& disk = Parsed(image.disks[random.Below(image.disks.size())]);
  switch (random.Below(4)) {
    case 0: {  // the name: Shift_JIS, control bytes, no terminator
      const size_t at = random.Below(17);
      disk.header[at] = random.Pick(
          {uint8_t{0}, uint8_t{0x0A}, uint8_t{0x1B}, uint8_t{0x5C}, uint8_t{0x7F},
           uint8_t{0x80}, uint8_t{0x81}, uint8_t{0x82}, uint8_t{0xA0}, uint8_t{0xE0},
           uint8_t{0xFD}, uint8_t{0xFF}, static_cast<uint8_t>(random.Next())});
      return true;
    }
    case 1:
      disk.header[26 + random.Below(2)] =
          random.Pick({uint8_t{0}, uint8_t{0x10}, uint8_t{0x20}, uint8_t{0x30},
                       uint8_t{0x40}, static_cast<uint8_t>(random.Next())});
      return true;
    case 2:  // the disk size, against the length written
      disk.sizefixed = false;
      disk.sizedelta =
          random.Pick({int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{16}, int64_t{-16},
                       int64_t{4096}, int64_t{-4096}, int64_t{0x7FFF0000},
                       static_cast<int64_t>(random.Below(1 << 20)) - (1 << 19)});
      return true;
    default:  // a disk size the chain cannot follow: 0 (the same disk again),
              // inside the header, negative, past the largest offset
      disk.sizefixed = true;
      disk.fixedsize = random.Pick(
          {0u, 16u, 0x2A0u, 687u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFF0u, random.Next()});
      return true;
  }
}

// A small disk of its own: Disk 1 or Disk 2 of the set by its identification
// sector, or neither, with a track or two of the set's.
Disk NewDisk(Random& random) {
  Disk disk;
  disk.parsed = true;
  disk.header.assign(kDiskHeader, 0);
  disk.entries.resize(kTracks);
  const char* name = random.Pick({"NEW", "\x82\xA0\x82\xA2", "\x85\x80", "A\tB"});
  std::memcpy(disk.header.data(), name, std::strlen(name));
  Piece zero;
  zero.raw = false;
  for (uint32_t r = 1; r <= 16; ++r) zero.sectors.push_back(NewSector(random, 0, r, 16));
  disk.pieces.push_back(std::move(zero));
  disk.entries[0].kind = Entry::Kind::piece;
  disk.entries[0].piece = 0;
  if (random.OneIn(2)) {
    const int32_t track = random.Pick({8, 9, 10, 11, 20, 23, 39, 69, 70, 76});
    Piece other;
    other.raw = false;
    for (uint32_t r = 1; r <= 16; ++r)
      other.sectors.push_back(NewSector(random, track, r, 16));
    disk.pieces.push_back(std::move(other));
    disk.entries[static_cast<size_t>(track)].kind = Entry::Kind::piece;
    disk.entries[static_cast<size_t>(track)].piece = 1;
  }
  return disk;
}

bool MutateDisks(Image& image, Random& random) {
  std::vector<Disk>& disks = image.disks;
  const size_t count = disks.size();
  switch (random.Below(5)) {
    case 0:  // a disk again, right after itself or at the end
      if (count == 0 || count > kMaxDisks) return false;
      disks.insert(random.OneIn(2) ? disks.end()
                                   : disks.begin() + static_cast<std::ptrdiff_t>(
                                                         random.Below(count + 1)),
                   disks[random.Below(count)]);
      return true;
    case 1:  // a disk dropped
      if (count < 2) return false;
      disks.erase(disks.begin() + static_cast<std::ptrdiff_t>(random.Below(count)));
      return true;
    case 2:  // two disks swapped
      if (count < 2) return false;
      std::swap(disks[random.Below(count)], disks[random.Below(count)]);
      return true;
    case 3:  // many copies of one, up to the limit of the chain and past it
      if (count == 0) return false;
      disks.resize(random.Pick({kMaxDisks, kMaxDisks + 1, count + 8}),
                   disks[random.Below(count)]);
      return true;
    default:  // a new disk
      if (count > kMaxDisks) return false;
      disks.insert(disks.begin() + static_cast<std::ptrdiff_t>(random.Below(count + 1)),
                   NewDisk(random));
      return true;
  }
}

// Byte mutations of bytes that have no structure: a gap between tracks, or what
// follows the last disk.
bool MutateRaw(Image& image, Random& random) {
  std::vector<Span*> raws = {&image.tail};
  if (!image.disks.empty())
    for (Piece& piece : Parsed(image.disks[random.Below(image.disks.size())]).pieces)
      if (piece.raw) raws.push_back(&piece.bytes);
  Span& span = *raws[random.Below(raws.size())];
  Bytes bytes(span.bytes, span.bytes + span.size);
  bytes.resize(span.size + 64);
  bytes.resize(LLVMFuzzerMutate(bytes.data(), span.size, span.size + 64));
  span = made.Keep(std::move(bytes));
  return true;
}

bool BytesOnly() {
  static const bool only = std::getenv("TARVISK_FUZZ_BYTES_ONLY") != nullptr;
  return only;
}

// Writes the image to `out` when it fits, through a buffer kept from call to call
// (`out` may hold the bytes the image points into); 0 when it does not fit.
size_t Deliver(const Image& image, uint8_t* out, size_t maxsize) {
  static Bytes written;
  const size_t length = Length(image);
  if (length > maxsize || length == 0) return 0;
  written.resize(length);
  Write(image, written.data());
  std::memcpy(out, written.data(), length);
  return length;
}

}  // namespace

size_t MutateImage(uint8_t* data, size_t size, size_t maxsize, unsigned int seed,
                   size_t prefix) {
  Random random(seed);
  // Byte mutations alone when asked (to measure what the structure adds), for a
  // tenth of the calls, and for what holds no disk.
  if (BytesOnly() || random.OneIn(10)) return LLVMFuzzerMutate(data, size, maxsize);
  Image image = Parse(data, size, prefix);
  if (prefix > 0 && size >= prefix && random.OneIn(5)) {
    // The control bytes before the image, apart from it.
    LLVMFuzzerMutate(data, prefix, prefix);
    return size;
  }
  if (image.disks.empty()) return LLVMFuzzerMutate(data, size, maxsize);
  const size_t steps = 1 + random.Below(3);
  bool changed = false;
  for (size_t step = 0; step < steps; ++step) {
    const size_t kind = random.Below(10);
    if (kind < 5)
      changed |= MutateSector(image, random);
    else if (kind < 7)
      changed |= MutateEntry(image, random);
    else if (kind < 8)
      changed |= MutateDisk(image, random);
    else if (kind < 9)
      changed |= MutateDisks(image, random);
    else
      changed |= MutateRaw(image, random);
  }
  const size_t written = changed ? Deliver(image, data, maxsize) : 0;
  made.Clear();
  return written > 0 ? written : LLVMFuzzerMutate(data, size, maxsize);
}

size_t CrossOverImages(const uint8_t* first, size_t firstsize, const uint8_t* second,
                       size_t secondsize, uint8_t* out, size_t maxsize, unsigned int seed,
                       size_t prefix) {
  Random random(seed);
  if (BytesOnly()) {
    const size_t size = std::min(firstsize, maxsize);
    std::memcpy(out, first, size);
    return LLVMFuzzerMutate(out, size, maxsize);
  }
  Image image = Parse(first, firstsize, prefix);
  Image other = Parse(second, secondsize, prefix);
  if (image.disks.empty() || other.disks.empty()) return 0;
  if (random.OneIn(2)) {
    // The first disks of one, then the last disks of the other.
    image.disks.resize(1 + random.Below(image.disks.size()));
    const size_t from = random.Below(other.disks.size());
    image.disks.insert(image.disks.end(),
                       other.disks.begin() + static_cast<std::ptrdiff_t>(from),
                       other.disks.end());
    if (image.disks.size() > kMaxDisks + 1) image.disks.resize(kMaxDisks + 1);
    image.tail = other.tail;
    // No larger than the larger of the two, give or take a disk header: splices
    // would otherwise only grow, and a large input costs every run.
    const size_t most = std::max(firstsize, secondsize) + kDiskHeader;
    while (image.disks.size() > 1 && Length(image) > most)
      image.disks.erase(image.disks.begin() +
                        static_cast<std::ptrdiff_t>(random.Below(image.disks.size())));
  } else {
    // One track of the other taken in for a track of a disk of this one.
    Place mine, theirs;
    if (!PickTrack(image, random, mine) || !PickTrack(other, random, theirs)) return 0;
    *mine.track = *theirs.track;
  }
  const size_t written = Deliver(image, out, maxsize);
  made.Clear();
  return written;
}

size_t RewriteImage(const uint8_t* data, size_t size, uint8_t* out, size_t prefix) {
  Image image = Parse(data, size, prefix);
  for (Disk& disk : image.disks) Parsed(disk);
  const size_t written = Deliver(image, out, size);
  made.Clear();
  return written;
}
