// The two on-disk records of a D88 image file and the little-endian decoding they use.
//
// A D88 file holds disks back to back from offset 0, with no file header and no
// disk count; each disk starts at the previous disk's start plus its disk size.
//
// Disk header, 688 bytes:
//   0   16  disk name, up to the first NUL (16 non-NUL bytes have no terminator)
//   16  10  not interpreted
//   26   1  write protect: 0x00 off, 0x10 on; only reported
//   27   1  media type, kept unchanged
//   28   4  disk size: bytes from this disk's first byte to the next disk's
//   32 656  track table: 164 offsets from the disk's first byte; 0 = absent
//
// An older layout has a 672-byte (0x2A0) header whose track table holds 160
// entries: its first track starts at 0x2A0, where entry 160 would be, so that
// the bytes read as entries 160 to 163 are the first sector header's.
//
// Sector header, 16 bytes, followed at once by the sector's data:
//   0    4  C, H, R, N: the sector's ID; nominal length 128 << N
//   4    2  sector count of the track
//   6    1  density: 0x00 double, 0x40 single; only reported
//   7    1  deleted data mark: 0x00 none, 0x10 deleted; only reported
//   8    1  status the drive gave when the sector was read: 0x00 none; only reported
//   9    5  not interpreted
//   14   2  data size: bytes of data after this header (this, not N, says how
//           far the next header is)
#ifndef D88_D88FORMAT_H
#define D88_D88FORMAT_H

#include <cstdint>

constexpr int32_t ReadLE16(const uint8_t* bytes) {
  return static_cast<int32_t>(bytes[0] | (bytes[1] << 8));
}

// Assembled unsigned, then taken as the signed 32-bit value the reader compares.
constexpr int32_t ReadLE32(const uint8_t* bytes) {
  return static_cast<int32_t>(
      static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
      (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
}

constexpr int32_t kMaxDisks = 64;
constexpr int32_t kTrackCount = 164;
constexpr int32_t kShortHeaderSize = 0x2A0;
constexpr int32_t kShortTrackCount = (kShortHeaderSize - 32) / 4;
static_assert(kShortTrackCount == 160, "the older track table has 160 entries");

// A default header is no disk: no name, no media type, no size, no track.
struct D88DiskHeader {
  static constexpr int32_t size = 688;
  char name[17] = {};  // the name field up to its first NUL, zero-filled, terminated
  int32_t writeprotect = -1;
  int32_t mediatype = -1;
  int32_t disksize = 0;
  int32_t tracktable[kTrackCount] = {};
};

struct D88SectorHeader {
  static constexpr int32_t size = 16;
  int32_t c, h, r, n;
  int32_t sectorcount;
  int32_t density, deleted, status;
  int32_t datasize;
};

// A sector's ID as one value, C in the highest byte; each part is 0 to 255.
constexpr uint32_t SectorId(int32_t c, int32_t h, int32_t r, int32_t n) {
  return (static_cast<uint32_t>(c) << 24) | (static_cast<uint32_t>(h) << 16) |
         (static_cast<uint32_t>(r) << 8) | static_cast<uint32_t>(n);
}

// What a walk over a track reads of each sector header: the ID it compares and
// the two fields that say whether and where the walk goes on.
struct D88SectorLink {
  uint32_t id;
  int32_t sectorcount;
  int32_t datasize;
};

// Inline: a walk over a long track decodes tens of thousands of these.
inline D88SectorLink DecodeSectorLink(const uint8_t* bytes) {
  return {SectorId(bytes[0], bytes[1], bytes[2], bytes[3]), ReadLE16(bytes + 4),
          ReadLE16(bytes + 14)};
}

void DecodeDiskHeader(const uint8_t* bytes, D88DiskHeader& header);

// The two figures of a disk header that tell a D88 one from other bytes: a disk
// size between 0x2A0 (the older, shorter header) and 4 MiB (the largest floppy
// disk an image holds, 1.44 MB, with its headers, fits well within it), and a
// track table entry of 0x2A0 or 0x2B0 (a track starting right after a header of
// either layout, as every writer lays them out). How many of the two `header`
// shows: 0, 1 or 2.
constexpr int32_t kMinDiskSize = kShortHeaderSize;
constexpr int32_t kMaxDiskSize = 4 << 20;
int32_t D88Figures(const D88DiskHeader& header);

// How many entries of a disk's track table are tracks: kShortTrackCount in the
// older layout, where one of the first 160 entries is 0x2A0 (a track of the
// usual layout cannot start there, inside the header), else all 164.
int32_t TrackTableLength(const int32_t (&tracktable)[kTrackCount]);

inline void DecodeSectorHeader(const uint8_t* bytes, D88SectorHeader& header) {
  header.c = bytes[0];
  header.h = bytes[1];
  header.r = bytes[2];
  header.n = bytes[3];
  header.sectorcount = ReadLE16(bytes + 4);
  header.density = bytes[6];
  header.deleted = bytes[7];
  header.status = bytes[8];
  header.datasize = ReadLE16(bytes + 14);
}

#endif
