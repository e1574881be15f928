// Writes D88 image files in code, for the sample image and for every test
// fixture. Each knob breaks exactly one thing, so a fixture shows one fault.
#ifndef IMAGEBUILDER_IMAGEBUILDER_H
#define IMAGEBUILDER_IMAGEBUILDER_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct SectorRecord {
  uint8_t c = 0, h = 0, r = 0, n = 1;
  uint16_t sectorcount = 16;
  uint8_t density = 0x00, deleted = 0x00, status = 0x00;
  // The data size the header gives: the length of `data` unless set, so that a
  // header claims other than it carries only where a fixture says so.
  std::optional<uint16_t> datasize;
  Bytes data;  // written after the header, whatever the header says

  // The 16-byte header and the data after it, as they lie in a track.
  Bytes Encode() const;
};

// The sector C/H/R/N 1 in a track whose headers count `sectorcount` sectors.
SectorRecord Sector(uint8_t c, uint8_t h, uint8_t r, uint16_t sectorcount, Bytes data);

struct DiskBuilder {
  Bytes name;  // raw bytes of the name field; at most 16 are written
  uint8_t writeprotect = 0x00;
  uint8_t mediatype = 0x00;
  // Tracks by index, laid out in increasing index order after the header.
  std::map<int32_t, std::vector<SectorRecord>> tracks;
  // Knobs: a disk size field other than the real length, raw track table entries.
  bool overridesize = false;
  uint32_t disksize = 0;
  std::map<int32_t, uint32_t> trackentries;

  Bytes Build() const;
  // The data of the first sector of `track` with this ID, or null.
  const Bytes* Find(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n) const;
};

// A track of `count` sectors R 1..count with C = track >> 1, H = track & 1 and N 1,
// each header counting `count`, each holding `length` bytes of text that names
// disk, track, sector and row.
std::vector<SectorRecord> Track(int32_t disknumber, int32_t track, int32_t count = 16,
                                int32_t length = 256);
// Disk 1 or Disk 2 of the set: 80 tracks of 16 sectors of 256 bytes; its identification
// sector (track 0, R 16) is all 0 for Disk 1 and holds only 0 and 1 bytes for Disk 2.
DiskBuilder SetDisk(int32_t disknumber);
// The same with only the tracks the cutter reads from either disk of the set (0, 8
// to 11, 20, 21, 23, 24, 39, 69, 70, 76, as the set's tables give them), for small
// images.
DiskBuilder CompactSetDisk(int32_t disknumber);
// A disk as a format leaves it: the set's 80 tracks of 16 sectors of 256 bytes,
// every byte 0xE5. No disk of the set.
DiskBuilder FormattedDisk();
// Disk 1 then Disk 2 of the set: the sample image.
Bytes SetImage();
// 64 disks of 64 KiB, each a header whose 164 tracks start at the first 164 of
// the empty sector headers (sector count 0, data size 0) that fill the rest of it:
// every track runs on through the disks after it as one chain of headers. A
// listing of every track from its start lists that chain again and again. Each
// empty header's sector count is `sectorcount`: with 0xFFFF a listing runs on
// for 65,535 headers, through the disks after it.
Bytes ChainImage(uint16_t sectorcount = 0);
// A chain of 257 sector headers 16,400 bytes apart (16,384 data bytes each,
// sector count 0xFFFF), after a disk whose track 0 starts at the chain's first
// header and whose 163 other tracks start at its header 255; inside the data of
// that header, a disk with no track whose negative disk size leads back to the
// first: 64 disks, the first one 32 times. Every track after the first listing
// starts deep inside it, among headers far apart.
Bytes FarChainImage();
// `disks` disks of the set, Disk 1 and Disk 2 alternating, each holding only the
// tracks the cutter reads, whose every header counts 65,535 sectors: each track's
// walk runs on through the disk's later tracks into one tail of 65,535 empty
// headers. The first disk lies at the start, the tail after it, and each other
// disk inside the data of one of the tail's headers, 1,024 apart: its walks join
// the tail right after that header.
Bytes SharedTailImage(int32_t disks);
// `disk` as a raw 2D sector image: for each of its first 80 tracks, sectors R 1 to
// 16 of ID C = track / 2, H = track % 2, N 1 in that order, 256 bytes each, with
// no header. A sector the disk lacks, or the part of one it holds short, is
// filled with `fill`.
Bytes RawImage(const DiskBuilder& disk, uint8_t fill = 0xE5);
// Data of `length` bytes that identifies disk, track and sector in a hex dump.
Bytes SectorText(int32_t disknumber, int32_t track, int32_t r, int32_t length);

void PutLE16(Bytes& bytes, size_t at, uint32_t value);
void PutLE32(Bytes& bytes, size_t at, uint32_t value);
Bytes Concat(const std::vector<Bytes>& parts);
Bytes ToBytes(const std::string& text);
bool WriteBytes(const std::string& path, const Bytes& bytes);
// Writes (offset, bytes) pieces in increasing order of offset, leaving holes
// between them; the file ends with the last piece. For the images of gigabytes
// that hold a few disks far apart.
bool WriteSparse(const std::string& path,
                 const std::vector<std::pair<int64_t, Bytes>>& pieces);
bool ReadBytes(const std::string& path, Bytes& bytes);

#endif
