// Where the set's files lie, and how a disk of the set is told. What the tool cuts
// from each kind of disk lives here and only here; adding a row never means adding
// code. Every size derived from the tables is derived here, once.
#ifndef SET_CUTTABLES_H
#define SET_CUTTABLES_H

#include <cstdint>

#include "sectoraddress.h"

// Tracks of the set's disks run from R 1 to R 16; a run steps by this range.
constexpr SectorRange kSectorRange = {1, 16};

// The sector that tells which disk of the set a disk is: 256 bytes that are all 0
// make it Disk 1; all 0 or 1, with a 1 among them, Disk 2.
constexpr SectorAddress kIdentificationSector = {0, 0, 0, 16, 1};
constexpr int32_t kIdentificationLength = 256;

struct CutEntry {
  int32_t track;
  int32_t r;
  int32_t offset;
  int32_t size;
};

// Numbered music files; each table ends with a row whose track index is 0. Every
// row is read with N 1, C = track >> 1, H = track & 1.
constexpr CutEntry kDisk1Cuts[] = {
    {8, 1, 0, 0xB00},  {8, 11, 0, 0x600}, {9, 1, 0, 0x400},
    {9, 5, 0, 0x1000}, {0, 0, 0, 0},
};
constexpr CutEntry kDisk2Cuts[] = {
    {20, 13, 0, 0x800}, {23, 1, 0, 0x800},  {23, 9, 0, 0x600},  {23, 14, 0, 0x800},
    {39, 1, 0, 0x200},  {39, 3, 0, 0x600},  {69, 13, 0, 0x300}, {70, 13, 0, 0x400},
    {76, 13, 0, 0x300}, {76, 16, 0, 0x100}, {0, 0, 0, 0},
};

struct FixedFile {
  const char* name;
  SectorAddress first;
  int32_t offset, size;
};

// Disk 1 also holds two named files, cut before its table.
constexpr FixedFile kDisk1Files[] = {
    {"DRIVER", {10, 5, 0, 3, 1}, 0, 0xE00},
    {"SEDAT", {11, 5, 1, 1, 1}, 0, 0x500},
};

// The bytes every run of a disk reads together, offsets included: all of a
// disk's runs lie side by side in the transfer buffer, so that a disk is read
// whole before anything is written.
constexpr int32_t TableBytes(const CutEntry* table) {
  int32_t total = 0;
  for (; table->track != 0; ++table) total += table->offset + table->size;
  return total;
}
constexpr int32_t FixedBytes() {
  int32_t total = 0;
  for (const FixedFile& file : kDisk1Files) total += file.offset + file.size;
  return total;
}
constexpr int32_t TableRows(const CutEntry* table) {
  int32_t rows = 0;
  for (; table->track != 0; ++table) ++rows;
  return rows;
}
constexpr int32_t kDisk1Bytes = FixedBytes() + TableBytes(kDisk1Cuts);
constexpr int32_t kDisk2Bytes = TableBytes(kDisk2Cuts);
// What one disk's cut needs of the transfer buffer: its runs, or the
// identification sector, whichever is larger.
constexpr int32_t kDiskBytes = kDisk1Bytes > kDisk2Bytes ? kDisk1Bytes : kDisk2Bytes;
static_assert(kDiskBytes >= kIdentificationLength, "the identification sector fits");
// The most files one disk gives.
constexpr int32_t kDisk1FixedCount =
    static_cast<int32_t>(sizeof kDisk1Files / sizeof kDisk1Files[0]);
constexpr int32_t kDisk1FileCount = kDisk1FixedCount + TableRows(kDisk1Cuts);
constexpr int32_t kDisk2FileCount = TableRows(kDisk2Cuts);
constexpr int32_t kMaxDiskFiles =
    kDisk1FileCount > kDisk2FileCount ? kDisk1FileCount : kDisk2FileCount;

// The first sector of a row's run: N 1, C = track >> 1, H = track & 1.
constexpr SectorAddress RunStart(const CutEntry& entry) {
  return {entry.track, entry.track >> 1, entry.track & 1, entry.r, 1};
}

// The sector a run of `length` bytes from `first` ends on.
constexpr SectorAddress RunLast(SectorAddress first, int32_t length) {
  const int32_t chunk = 128 << first.n;
  for (int32_t taken = chunk; taken < length; taken += chunk)
    first = NextSector(first, kSectorRange);
  return first;
}

// Whether anything is read from `track` of Disk `disk` (1 or 2) of the set: its
// identification sector, or a sector of one of its files' runs. For images made
// to measure, which need hold only these tracks.
constexpr bool ReadsTrack(int32_t disk, int32_t track) {
  auto covers = [track](SectorAddress at, int32_t length) {
    const int32_t chunk = 128 << at.n;
    for (int32_t taken = 0; taken < length; taken += chunk) {
      if (at.track == track) return true;
      at = NextSector(at, kSectorRange);
    }
    return false;
  };
  if (track == kIdentificationSector.track) return true;
  if (disk == 1)
    for (const FixedFile& file : kDisk1Files)
      if (covers(file.first, file.offset + file.size)) return true;
  for (const CutEntry* entry = disk == 1 ? kDisk1Cuts : kDisk2Cuts; entry->track != 0;
       ++entry)
    if (covers(RunStart(*entry), entry->offset + entry->size)) return true;
  return false;
}

#endif
