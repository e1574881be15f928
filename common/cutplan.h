// What the tool cuts from a disk, file by file, and what becomes of each file:
// one code path for tarvisk, which writes the files, and for d88info, which
// explains them, so that the two cannot disagree.
#ifndef CUTTER_CUTPLAN_H
#define CUTTER_CUTPLAN_H

#include <cstdint>
#include <vector>

#include "d88image.h"
#include "identify.h"

// Tracks of the set's disks run from R 1 to R 16; a run steps by this range.
constexpr int32_t kFirstSector = 1;
constexpr int32_t kLastSector = 16;

// One file of a disk's cut: its name and the run of sectors it is taken from.
struct CutOrder {
  char name[16];
  int32_t track, c, h, r, n;
  int32_t offset, size;
};

// The files a disk of `kind` gives, in the order they are cut; the music files
// are numbered from `musiccounter` on, which is advanced past them.
std::vector<CutOrder> PlanCuts(DiskKind kind, int32_t& musiccounter);

enum class CutStatus { ok, trackabsent, sectornotfound, sectorshort };

// What reading one file's run gave: ok, or why the file is not written and at
// which sector (the one that ended the run, with the bytes it delivered of the
// bytes asked of it).
struct CutOutcome {
  CutStatus status;
  D88Image::RunEnd end;
  int32_t wanted;
};

// Reads the run of `order` into `buffer` (offset + size bytes long). Only a run
// read whole is written: a part would carry bytes of earlier reads.
CutOutcome ReadCut(D88Image& image, const CutOrder& order, uint8_t* buffer);

// The track and R of the last sector the run of `order` takes.
void LastSector(const D88Image& image, const CutOrder& order, int32_t& track, int32_t& r);

#endif
