/*
 * Reads the disks of a D88 image, or of a raw 2D image converted to D88, straight from the whole
 * image in memory. The constructor finds each disk's start by following header size fields, and
 * falls back to Behind when a size leads out of range. SelectDisk must run before any read: it
 * loads the name, size and 164-entry track table that Locate uses. The read methods then walk a
 * track's 16-byte sector headers from Locate's position.
 */
#include "referencereader.h"

#include <algorithm>
#include <cstring>

#include "d88format.h"
#include "rawlayout.h"

namespace {
constexpr int64_t kLimit = 0x7FFFFFFF;
}

// Returns either the caller's image, which must then outlive the reader, or `d88`; the constructor
// can pass `laidout` only because it is declared before `bytes` and so is already constructed.
const Bytes& ReferenceReader::AsD88(const Bytes& image, Bytes& d88) {
  D88DiskHeader first;
  // 688 is the 32-byte header plus 164 four-byte track entries, the most any header read here can
  // reach.
  if (image.size() < 688) return image;
  DecodeDiskHeader(image.data(), first);
  if (!IsRaw2D(static_cast<int64_t>(image.size()), first)) return image;
  DiskBuilder disk;
  for (int32_t track = 0; track < 80; ++track) {
    for (int32_t r = 1; r <= 16; ++r) {
      // Sectors lie track by track at 256 bytes each: track 3, sector 2 starts at (3*16+1)*256 =
      // 12544.
      const auto at = image.begin() + (track * 16 + r - 1) * 256;
      disk.tracks[track].push_back(Sector(static_cast<uint8_t>(track / 2),
                                          static_cast<uint8_t>(track % 2),
                                          static_cast<uint8_t>(r), 16, Bytes(at, at + 256)));
    }
  }
  d88 = disk.Build();
  return d88;
}

ReferenceReader::ReferenceReader(const Bytes& image) : bytes(AsD88(image, laidout)) {
  int64_t offset = 0;
  // Each pass records one disk, up to the 64 slots of `offsets`. A disk of size 0x55EB0 at offset
  // 0 puts the next disk at 0x55EB0.
  while (count < 64) {
    offsets[count] = static_cast<int32_t>(offset);
    if (offset + 688 > static_cast<int64_t>(bytes.size())) {
      // A size field that led out of the file: the next disk may lie right
      // behind the last track of the one before.
      const int64_t behind = count > 0 ? Behind(offsets[count - 1]) : -1;
      if (behind < 0) break;
      offset = behind;
      continue;
    }
    // The size is read as signed, so a value of 0x80000000 or more makes `next` negative and sends
    // it to Behind.
    int64_t next = offset + static_cast<int32_t>(U32(offset + 28));
    ++count;
    if (next < 0 || next > kLimit) {
      const int64_t behind = Behind(offset);
      if (behind < 0) break;
      next = behind;
    }
    offset = next;
  }
}

int64_t ReferenceReader::Behind(int64_t start) const {
  const int64_t size = static_cast<int64_t>(bytes.size());
  // The older layout has 160 tracks: one of them starts at 0x2A0.
  int entries = 164;
  // Any entry equal to 0x2A0, which is 32 + 160*4, marks the 160-track header. Otherwise all 164
  // entries count.
  for (int i = 0; i < 160; ++i)
    if (U32(start + 32 + 4 * i) == 0x2A0) entries = 160;
  int64_t furthest = 0;
  for (int i = 0; i < entries; ++i)
    furthest = std::max<int64_t>(furthest, static_cast<int32_t>(U32(start + 32 + 4 * i)));
  if (furthest <= 0) return -1;
  int64_t at = start + furthest;
  int64_t sectors = -1;
  // The sector count comes from the first sector's header. Each sector then advances past its
  // 16-byte header and its data size from bytes 14 and 15.
  for (int64_t walked = 0; sectors < 0 || walked < sectors; ++walked) {
    if (at > kLimit || at + 16 > size) return -1;
    const size_t i = static_cast<size_t>(at);
    if (sectors < 0) sectors = bytes[i + 4] | (bytes[i + 5] << 8);
    at += 16 + (bytes[i + 14] | (bytes[i + 15] << 8));
  }
  // A candidate is accepted only if its header fits, its size lies between 0x2A0 and 4 MiB, and
  // some track entry is 0x2A0 or 0x2B0.
  if (at <= start || at > kLimit || at + 688 > size) return -1;
  // Both figures of a D88 header: a size from 0x2A0 to 4 MiB, and a track that
  // starts right after a header of either layout.
  const uint32_t size32 = U32(at + 28);
  bool table = false;
  for (int i = 0; i < 164; ++i) {
    const uint32_t entry = U32(at + 32 + 4 * i);
    table = table || entry == 0x2A0 || entry == 0x2B0;
  }
  return size32 >= 0x2A0 && size32 <= (4u << 20) && table ? at : -1;
}

uint32_t ReferenceReader::U32(int64_t at) const {
  // Reads little-endian without a bounds check: callers keep `at + 4` within the image.
  size_t i = static_cast<size_t>(at);
  return static_cast<uint32_t>(bytes[i]) | (static_cast<uint32_t>(bytes[i + 1]) << 8) |
         (static_cast<uint32_t>(bytes[i + 2]) << 16) |
         (static_cast<uint32_t>(bytes[i + 3]) << 24);
}

bool ReferenceReader::SelectDisk(int32_t index) {
  // Reset first, so that a failed selection leaves `diskoffset` at -1 and every Locate fails.
  diskoffset = -1;
  mediatype = -1;
  disksize = 0;
  name.clear();
  if (index < 0 || index >= count) return false;
  int64_t at = offsets[index];
  if (at + 688 > static_cast<int64_t>(bytes.size())) return false;
  for (int i = 0; i < 16 && bytes[static_cast<size_t>(at + i)] != 0; ++i)
    name += static_cast<char>(bytes[static_cast<size_t>(at + i)]);
  mediatype = bytes[static_cast<size_t>(at + 27)];
  disksize = static_cast<int32_t>(U32(at + 28));
  for (int i = 0; i < 164; ++i) tracks[i] = static_cast<int32_t>(U32(at + 32 + 4 * i));
  diskoffset = offsets[index];
  return true;
}

void ReferenceReader::SetSectorRange(int32_t firstsector, int32_t lastsector) {
  first = firstsector;
  last = lastsector;
}

bool ReferenceReader::Locate(int32_t track, int64_t& position) const {
  if (track < 0 || track > 163) return false;
  int32_t entry = tracks[track];
  // Entries are relative to the disk start. Zero means no track, and an entry past the disk size
  // is refused.
  if (entry == 0 || entry > disksize || entry < 0 || diskoffset < 0) return false;
  position = static_cast<int64_t>(diskoffset) + entry;
  return position <= kLimit;
}

int32_t ReferenceReader::ReadSector(int32_t track, int32_t c, int32_t h, int32_t r,
                                    int32_t n, uint8_t* buffer, int32_t maximum) const {
  int64_t at;
  if (!Locate(track, at)) return 0;
  const int64_t size = static_cast<int64_t>(bytes.size());
  // Stops after as many headers as the current header's sector count, or at the first header whose
  // count is zero.
  for (int32_t i = 0;; ++i) {
    if (at > kLimit || at + 16 > size) return 0;
    const uint8_t* header = &bytes[static_cast<size_t>(at)];
    int32_t sectorcount = header[4] | (header[5] << 8);
    int32_t datasize = header[14] | (header[15] << 8);
    if (sectorcount == 0) return 0;
    at += 16;
    if (header[0] == c && header[1] == h && header[2] == r && header[3] == n) {
      int32_t length = std::min(datasize, maximum);
      if (length <= 0 || at > kLimit || at >= size) return 0;
      int64_t delivered = std::min<int64_t>(length, size - at);
      std::memcpy(buffer, &bytes[static_cast<size_t>(at)],
                  static_cast<size_t>(delivered));
      return static_cast<int32_t>(delivered);
    }
    at += datasize;
    if (i >= sectorcount - 1) return 0;
  }
}

int32_t ReferenceReader::ReadSectors(int32_t track, int32_t c, int32_t h, int32_t r,
                                     int32_t n, uint8_t* buffer, int32_t total) const {
  // Values of `n` above 23 are refused because 128 << 24 would overflow int32. With n = 1, each
  // chunk is 256 bytes.
  if (n < 0 || n > 23) return 0;
  int32_t chunk = 128 << n;
  int32_t done = 0;
  while (done < total) {
    chunk = std::min(chunk, total - done);
    // Returns at the first short read, so the result counts only the whole chunks read before it.
    if (ReadSector(track, c, h, r, n, buffer + done, chunk) < chunk) return done;
    done += chunk;
    if (r != last) {
      ++r;
    } else {
      // Passing the last sector moves on to the next track and flips the head. The cylinder
      // advances only when leaving head 1, so C0 H1 R16 becomes C1 H0 R`first`.
      ++track;
      c += h != 0 ? 1 : 0;
      h = h == 0 ? 1 : 0;
      r = first;
    }
  }
  return done;
}

int32_t ReferenceReader::ReadTrackIds(int32_t track, uint8_t* buffer,
                                      int32_t length) const {
  int64_t at;
  if (!Locate(track, at)) return 0;
  const int64_t size = static_cast<int64_t>(bytes.size());
  int32_t result = 0;
  // Copies each sector's 4-byte C, H, R, N while the buffer still has room for all four bytes.
  for (int64_t i = 0; 4 * (i + 1) <= length; ++i) {
    if (at > kLimit || at + 16 > size) break;
    const uint8_t* header = &bytes[static_cast<size_t>(at)];
    std::memcpy(buffer + 4 * i, header, 4);
    result += 4;
    at += 16 + (header[14] | (header[15] << 8));
    if (i == (header[4] | (header[5] << 8)) - 1) break;
  }
  return result;
}
