/*
 * Caches what track walks learned, in three bounded stores: whole walks keyed by track start and
 * evicted least recently used, runs of alike headers sorted by start, and single headers in an
 * open-addressed hash table keyed by position. Each store only records and returns what callers
 * hand it. Clear empties all three and releases their memory between images.
 */
#include "trackwalks.h"

#include <algorithm>

const TrackWalks::Walk* TrackWalks::Find(int64_t start) {
  for (Kept& kept : walks)
    if (kept.start == start) {
      // Stamps the walk with a rising clock, so that Keep can evict the one found longest ago.
      kept.used = ++clock;
      return &kept.walk;
    }
  return nullptr;
}

const TrackWalks::Walk& TrackWalks::Keep(int64_t start, Walk walk) {
  // Evicts until both the walk count and the sector total fit; a single walk larger than
  // kMaxSectors is still kept once every other walk is gone.
  while (!walks.empty() &&
         (walks.size() >= kMaxWalks || sectors + walk.size() > kMaxSectors)) {
    auto oldest =
        std::min_element(walks.begin(), walks.end(),
                         [](const Kept& a, const Kept& b) { return a.used < b.used; });
    sectors -= oldest->walk.size();
    walks.erase(oldest);
  }
  sectors += walk.size();
  walks.push_back({start, ++clock, std::move(walk)});
  return walks.back().walk;
}

const TrackWalks::Sector* TrackWalks::Lookup(const Walk& walk, uint32_t id) {
  // The binary search relies on the walk being sorted by ID, with one entry for each ID.
  auto found = std::lower_bound(
      walk.begin(), walk.end(), id,
      [](const Sector& sector, uint32_t key) { return sector.id < key; });
  return found != walk.end() && found->id == id ? &*found : nullptr;
}

namespace {

// The first run that starts after `position`.
template <typename Runs>
auto RunAfter(Runs& runs, int64_t position) {
  return std::upper_bound(
      runs.begin(), runs.end(), position,
      [](int64_t at, const TrackWalks::Run& run) { return at < run.start; });
}

}  // namespace

void TrackWalks::RunsAround(int64_t position, const Run*& behind, int64_t& ahead) const {
  auto after = RunAfter(runs, position);
  behind = after == runs.begin() ? nullptr : &*std::prev(after);
  ahead = after == runs.end() ? std::numeric_limits<int64_t>::max() : after->start;
}

void TrackWalks::KeepRun(const Run& run) {
  if (runs.size() >= kMaxRuns) return;
  auto at = RunAfter(runs, run.start);
  // A run that already starts at the same position is kept, and the new one is dropped rather than
  // replacing it.
  if (at != runs.begin() && std::prev(at)->start == run.start) return;
  runs.insert(at, run);
}

// Keeps the top headerbits bits of the 32-bit product, so it is called only once the table exists
// and headerbits is nonzero.
size_t TrackWalks::Slot(uint32_t key) const {
  // Fibonacci hashing: headers evenly spaced in the file spread over the table.
  return static_cast<size_t>((key * 2654435769u) >> (32 - headerbits));
}

bool TrackWalks::FindHeader(int64_t position, D88SectorLink& link) const {
  if (headers.empty()) return false;
  // Keys are position + 1, so that 0 can mark an empty slot.
  const uint32_t key = static_cast<uint32_t>(position) + 1;
  // Linear probing ends at an empty slot, and one always exists because the table is grown or
  // wiped before it passes half full.
  for (size_t slot = Slot(key);; slot = (slot + 1) & (headers.size() - 1)) {
    const Header& kept = headers[slot];
    if (kept.key == 0) return false;
    if (kept.key != key) continue;
    link = {kept.id, kept.sectorcount, kept.datasize};
    return true;
  }
}

void TrackWalks::KeepHeader(int64_t position, const D88SectorLink& link) {
  // An empty table grows here too, since 0 >= 0, so the first kept header makes the first table of
  // 2^10 slots.
  if (headercount >= headers.size() / 2) GrowHeaders();
  const uint32_t key = static_cast<uint32_t>(position) + 1;
  size_t slot = Slot(key);
  while (headers[slot].key != 0 && headers[slot].key != key)
    slot = (slot + 1) & (headers.size() - 1);
  // Replacing the header at an existing position does not count it twice.
  if (headers[slot].key == 0) ++headercount;
  headers[slot] = {key, link.id, static_cast<uint16_t>(link.sectorcount),
                   static_cast<uint16_t>(link.datasize)};
}

void TrackWalks::GrowHeaders() {
  headercount = 0;
  // At 2^17 slots the table is wiped instead of grown, and the forgotten headers are read from the
  // file again.
  if (headerbits == kLastHeaderBits) {
    std::fill(headers.begin(), headers.end(), Header{0, 0, 0, 0});
    return;
  }
  std::vector<Header> old = std::move(headers);
  headerbits = old.empty() ? kFirstHeaderBits : headerbits + 1;
  // Every kept header is rehashed into the doubled table, since a header's slot depends on
  // headerbits.
  headers.assign(size_t{1} << headerbits, Header{0, 0, 0, 0});
  for (const Header& kept : old) {
    if (kept.key == 0) continue;
    size_t slot = Slot(kept.key);
    while (headers[slot].key != 0) slot = (slot + 1) & (headers.size() - 1);
    headers[slot] = kept;
    ++headercount;
  }
}

void TrackWalks::Clear() {
  walks.clear();
  sectors = 0;
  // Swapping with an empty vector frees its capacity, which clear alone would keep.
  std::vector<Run>().swap(runs);
  // Back to no table: the next image starts small again.
  std::vector<Header>().swap(headers);
  headerbits = 0;
  headercount = 0;
}
