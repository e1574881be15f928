// Where a sector is: the track index a search walks, and the ID it looks for
// there. And how a run of sectors steps from one sector to the next, as a pure
// function of the address and the range of sector numbers a track runs through.
#ifndef D88_SECTORADDRESS_H
#define D88_SECTORADDRESS_H

#include <cstdint>

struct SectorAddress {
  int32_t track, c, h, r, n;
};

// The sector numbers R a track starts and ends with.
struct SectorRange {
  int32_t first, last;
};

// The sector after `at` in a run: R + 1, or after the range's last sector the
// range's first one of the next track, H 0 to 1 of the same C, or H 1 to 0 of
// C + 1. N never changes.
constexpr SectorAddress NextSector(SectorAddress at, SectorRange range) {
  if (at.r != range.last) {
    ++at.r;
    return at;
  }
  ++at.track;
  if (at.h == 0) {
    at.h = 1;
  } else {
    ++at.c;
    at.h = 0;
  }
  at.r = range.first;
  return at;
}

#endif
