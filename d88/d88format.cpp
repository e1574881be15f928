/*
 * Decodes a D88 disk header from its bytes and judges it: how many track table entries are tracks,
 * and how many of the two D88 figures it shows.
 */
#include "d88format.h"

#include <cstring>

void DecodeDiskHeader(const uint8_t* bytes, D88DiskHeader& header) {
  // The name ends at its first NUL; the rest of the 16 bytes are not part of it.
  std::memset(header.name, 0, sizeof header.name);
  // At most 16 bytes are copied, so a name with no NUL still ends at name[16], which the memset
  // left zero.
  for (int32_t i = 0; i < 16 && bytes[i] != 0; ++i)
    header.name[i] = static_cast<char>(bytes[i]);
  header.writeprotect = bytes[26];
  header.mediatype = bytes[27];
  header.disksize = ReadLE32(bytes + 28);
  for (int32_t i = 0; i < kTrackCount; ++i)
    header.tracktable[i] = ReadLE32(bytes + 32 + 4 * i);
}

int32_t TrackTableLength(const int32_t (&tracktable)[kTrackCount]) {
  for (int32_t i = 0; i < kShortTrackCount; ++i)
    if (tracktable[i] == kShortHeaderSize) return kShortTrackCount;
  return kTrackCount;
}

int32_t D88Figures(const D88DiskHeader& header) {
  const bool size = header.disksize >= kMinDiskSize && header.disksize <= kMaxDiskSize;
  bool table = false;
  for (const int32_t entry : header.tracktable)
    table = table || entry == kShortHeaderSize || entry == D88DiskHeader::size;
  // For example, a disk size of 0x2A0 with no table entry of 0x2A0 or 0x2B0 gives 1.
  return (size ? 1 : 0) + (table ? 1 : 0);
}
