// What the track listings of one image have covered, so that no sector header is
// listed twice, however an image points its tracks into one chain of headers.
//
// A listing walks headers at growing file positions. It ends where it reaches a
// header inside the span (first to last header) of an earlier listing: exactly
// on one of that listing's headers, from there on the two walk the same headers,
// and it is said to be the same sectors as that listing from that header; else it
// is out of step with that listing's headers and is said to run into it. So every
// header position is listed at most once, and no listing starts or lies inside
// another's span: spans nest or lie apart. A header the view lists is taken from
// the file once, and never again: where a listing that ended on an earlier one met
// it is looked up among the positions that listing kept.
//
// Memory: a few dozen bytes a listing (at most 64 disks of 164 tracks an image),
// and 8 bytes for each run of equally spaced headers a listing lists: one for a
// track of equal sectors or a chain of empty headers, at most one a header.
#ifndef D88INFO_LISTINGS_H
#define D88INFO_LISTINGS_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Where a listing that ended on an earlier one met it.
struct ListingRef {
  int32_t listing = -1;  // the earlier listing, or -1 where it ended otherwise
  bool exact = false;    // on one of its headers: this one, counted from 0
  int32_t index = 0;
  int64_t position = 0;  // where the walk stood
};

// What an identification note needs of a listing's headers with the R of the
// identification sector, so that a track 0 that is the same sectors as an
// earlier listing is explained without listing them again.
struct RSeen {
  static constexpr int32_t kKept = 8;
  uint32_t ids[kKept];    // other IDs with that R, each once, in file order
  int32_t firsts[kKept];  // where in the listing each is first
  int32_t kept = 0;
  bool more = false;       // more such IDs than are kept
  int32_t lastexact = -1;  // the last header that is the sector itself, or -1
};

struct Listed {
  int32_t disk, track;
  int64_t first, last;  // the positions of its first and last headers
  int32_t count;        // headers listed
  int32_t runs;         // where its runs start in Listings::runs
  ListingRef into;      // an earlier listing it ended on exactly, or none
  RSeen rseen;
};

class Listings {
 public:
  void Clear();
  // Starts a new listing's walk.
  void BeginWalk();
  // Whether the walk, at `position` (growing from call to call), has reached the
  // span of an earlier listing. Inline, as Take: a walk asks for every header.
  bool Covered(int64_t position) {
    if (position > clearfrom && position < clearto) return false;
    return CoveredBeyond(position);
  }
  // The walk lists the header at `position`, its `index`th: kept as one more step
  // of the run of equally spaced headers it continues, or as the start of one.
  void Take(int64_t position, int32_t index) {
    const int64_t from = previous;
    previous = position;
    if (index > 0 && position - from == step) return;
    NewStep(from, position, index);
  }
  // Which earlier listing the walk reached at `position` (Covered): the innermost
  // whose span holds it; and whether on one of its headers, looked up among that
  // listing's runs.
  ListingRef Find(int64_t position) const;
  // The walk done, as `listed` says: kept for the listings after it, and its
  // number returned, where it listed any header; else -1.
  int32_t EndWalk(Listed listed);
  const Listed& Get(int32_t listing) const {
    return listings[static_cast<size_t>(listing)];
  }

 private:
  bool CoveredBeyond(int64_t position);
  void NewStep(int64_t from, int64_t position, int32_t index);
  bool Exact(int32_t listing, int64_t position, int32_t& index) const;

  std::vector<Listed> listings;
  // The listing whose span is the nearest around each one's, or -1: a span is
  // given one when a later listing's span comes to hold it, and keeps it.
  std::vector<int32_t> parents;
  // Runs of headers at equal steps, each by its first header; a run ends at the
  // next one's first header, which it also reaches, or at its listing's last. No
  // header is read past 2^31 - 1: a position fits 32 bits.
  struct Run {
    uint32_t position;
    int32_t index;
  };
  std::vector<Run> runs;
  int32_t walkruns = 0;
  // The walk's last header, and the step of its last run (0 until it has one).
  int64_t previous = 0, step = 0;
  // Every listing's span by its first position, and those no other span holds,
  // which lie apart; each sorted by first position. Tracks mostly come in file
  // order, so that most are added at the end; the vectors keep their room from
  // image to image.
  struct Span {
    int64_t first;
    int32_t listing;
  };
  std::vector<Span> spans;
  std::vector<Span> outermost;
  // Between two outermost spans: positions past `clearfrom` and before
  // `clearto` are covered by none, until a listing is added.
  int64_t clearfrom = 0, clearto = -1;
};

#endif
