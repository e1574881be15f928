/*
 * Turns a disk kind into cut orders and reads each order's sector run: Disk 1 gives its fixed
 * files, then its music table; Disk 2 gives only its music table. ReadCut reads an order and says
 * how it ended, and LastSector steps to the run's final sector.
 */
#include "cutplan.h"

#include <cstdio>

#include "cuttables.h"

namespace {

void PlanTable(const CutEntry* table, int32_t& musiccounter,
               std::vector<CutOrder>& orders) {
  for (const CutEntry* entry = table; entry->track != 0; ++entry) {
    // Track t lies on cylinder t/2, head t%2 (track 23 is C 11, H 1); music runs read N 1 sectors.
    CutOrder order = {{}, entry->track,  entry->track >> 1, entry->track & 1, entry->r,
                      1,  entry->offset, entry->size};
    std::snprintf(order.name, sizeof order.name, "MUS%02d",
                  static_cast<int>(musiccounter));
    // The number is used up even when the file cannot be cut.
    ++musiccounter;
    orders.push_back(order);
  }
}

}  // namespace

std::vector<CutOrder> PlanCuts(DiskKind kind, int32_t& musiccounter) {
  std::vector<CutOrder> orders;
  if (kind == DiskKind::disk1) {
    for (const FixedFile& file : kDisk1Files) {
      CutOrder order = {{},     file.track, file.c,      file.h,
                        file.r, file.n,     file.offset, file.size};
      std::snprintf(order.name, sizeof order.name, "%s", file.name);
      orders.push_back(order);
    }
    PlanTable(kDisk1Cuts, musiccounter, orders);
  } else if (kind == DiskKind::disk2) {
    PlanTable(kDisk2Cuts, musiccounter, orders);
  }
  return orders;
}

CutOutcome ReadCut(D88Image& image, const CutOrder& order, uint8_t* buffer) {
  const int32_t total = order.offset + order.size;
  CutOutcome outcome = {CutStatus::ok, {}, 0};
  int32_t done = image.ReadSectors(order.track, order.c, order.h, order.r, order.n,
                                   buffer, total, &outcome.end);
  int32_t chunk = 128 << order.n;
  // The bytes asked of the last sector read: with N 1 a sector is 256 bytes, so a 0x500 total with
  // 0x480 done asks 0x80. A run read whole uses that sector's delivered count instead.
  outcome.wanted = total - done < chunk ? total - done : chunk;
  if (done == total)
    outcome.wanted = outcome.end.delivered;
  else if (outcome.end.delivered > 0)
    outcome.status = CutStatus::sectorshort;
  else if (!image.HasTrack(outcome.end.track))
    outcome.status = CutStatus::trackabsent;
  else
    outcome.status = CutStatus::sectornotfound;
  return outcome;
}

void LastSector(const D88Image& image, const CutOrder& order, int32_t& track,
                int32_t& r) {
  int32_t c = order.c, h = order.h;
  track = order.track;
  r = order.r;
  int32_t chunk = 128 << order.n;
  // One step for each sector after the first: 0xB00 bytes at 256 a sector is 11 sectors, so 10
  // steps.
  for (int32_t taken = chunk; taken < order.offset + order.size; taken += chunk)
    image.NextSector(track, c, h, r);
}
