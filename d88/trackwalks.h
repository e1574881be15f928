// TrackWalks remembers what walks over a track's sector headers found, so that
// a track searched again costs no walk, and a header far from the one before it
// is read from the file only once. It holds what it is given and decides nothing
// about the format; the image is taken not to change while it is open.
#ifndef D88_TRACKWALKS_H
#define D88_TRACKWALKS_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "d88format.h"

class TrackWalks {
 public:
  // The first sector header of one ID in a walk.
  struct Sector {
    uint32_t id;       // C, H, R, N, one byte each, C highest
    int32_t position;  // file position of the header
    int32_t datasize;
  };
  using Walk = std::vector<Sector>;  // sorted by ID, one entry per ID

  // The walk kept for the track that starts at `start`, or null.
  const Walk* Find(int64_t start);
  // Keeps a walk, forgetting the walks least recently found to make room.
  const Walk& Keep(int64_t start, Walk walk);
  static const Sector* Lookup(const Walk& walk, uint32_t id);

  // Headers that were read alone, by their position. A walk asks only for
  // positions below 2^32 - 1: it goes on only from a header it could read, at
  // most 2^31 - 1, and at most 65,551 bytes on.
  bool FindHeader(int64_t position, D88SectorLink& link) const;
  void KeepHeader(int64_t position, const D88SectorLink& link);

  // Headers alike (ID, sector count and data size), one right after another, as
  // a walk read them: a later walk that reaches one of them knows where its walk
  // ends among them, or that it goes on past them, without reading them again.
  struct Run {
    int64_t start;  // file position of the first
    int32_t length;
    uint32_t id;
    int32_t sectorcount;
    int32_t datasize;
    int64_t Stride() const { return 16 + datasize; }
  };
  // Runs shorter than this are not kept: walked again, they cost little.
  static constexpr int32_t kMinRun = 64;
  // The last run that starts at or before `position` (null where none), and where
  // the first run after it starts (INT64_MAX where none). A header that a run
  // starting earlier than `behind` holds is not found: walked again, it is read
  // again, and nothing else changes.
  void RunsAround(int64_t position, const Run*& behind, int64_t& ahead) const;
  // Whether `run` holds a header at `position`.
  static bool Holds(const Run& run, int64_t position) {
    const int64_t offset = position - run.start;
    return offset >= 0 && offset < run.length * run.Stride() &&
           offset % run.Stride() == 0;
  }
  bool HasRuns() const { return !runs.empty(); }
  void KeepRun(const Run& run);

  void Clear();

 private:
  struct Kept {
    int64_t start;
    uint64_t used;
    Walk walk;
  };
  // One slot of an open-addressed table of headers; position + 1, 0 when empty.
  struct Header {
    uint32_t key;
    uint32_t id;
    uint16_t sectorcount;
    uint16_t datasize;
  };

  // Bounds on memory: at most this many walks and this many sectors in them all,
  // and a table of headers that grows from the first size to the largest as it
  // fills past half, and is emptied when the largest is half full. Most images
  // have no far header, or a few: a reader made for each image costs nothing
  // for them.
  static constexpr size_t kMaxWalks = 32;
  static constexpr size_t kMaxSectors = 1 << 16;
  static constexpr int kFirstHeaderBits = 10;
  static constexpr int kLastHeaderBits = 17;
  // At most this many runs an image; past them walks read their headers as before.
  static constexpr size_t kMaxRuns = 4096;

  size_t Slot(uint32_t key) const;
  // The table of headers twice as large, with the headers it held; emptied
  // instead where it is as large as it gets.
  void GrowHeaders();

  std::vector<Kept> walks;
  size_t sectors = 0;
  uint64_t clock = 0;
  std::vector<Run> runs;        // sorted by start, none starting where another does
  std::vector<Header> headers;  // empty until a header is kept
  int headerbits = 0;           // the table holds 2^headerbits slots
  size_t headercount = 0;
};

#endif
