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
// the file once, and looked at again only to find out exactly where a listing
// that ended on an earlier one met it: at most kCheckpointEvery headers for each
// listing.
//
// Memory: a few dozen bytes a listing (at most 64 disks of 164 tracks an image)
// and one file position for every kCheckpointEvery headers listed.
#ifndef D88INFO_LISTINGS_H
#define D88INFO_LISTINGS_H

#include <cstdint>
#include <vector>

#include "d88image.h"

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
  int32_t checkpoints;  // where its checkpoints start in Listings::checkpoints
  ListingRef into;      // an earlier listing it ended on exactly, or none
  RSeen rseen;
};

class Listings {
 public:
  // One position kept for this many headers a listing lists.
  static constexpr int32_t kCheckpointEvery = 256;

  void Clear();
  // Starts a new listing's walk.
  void BeginWalk();
  // Whether the walk, at `position` (growing from call to call), has reached the
  // span of an earlier listing.
  bool Covered(int64_t position);
  // The walk lists the header at `position`, its `index`th.
  void Take(int64_t position, int32_t index) {
    // No header is read past 2^31 - 1: a position fits 32 bits.
    if (index % kCheckpointEvery == 0)
      checkpoints.push_back(static_cast<uint32_t>(position));
  }
  // Which earlier listing the walk reached at `position` (Covered): the innermost
  // whose span holds it; and whether on one of its headers, looked up by walking
  // that listing from its checkpoint before `position`.
  ListingRef Find(D88Image& image, int64_t position);
  // The walk done, as `listed` says: kept for the listings after it, and its
  // number returned, where it listed any header; else -1.
  int32_t EndWalk(Listed listed);
  const Listed& Get(int32_t listing) const {
    return listings[static_cast<size_t>(listing)];
  }

 private:
  bool Exact(D88Image& image, int32_t listing, int64_t position, int32_t& index);

  std::vector<Listed> listings;
  // The listing whose span is the nearest around each one's, or -1: a span is
  // given one when a later listing's span comes to hold it, and keeps it.
  std::vector<int32_t> parents;
  std::vector<uint32_t> checkpoints;
  int32_t walkcheckpoints = 0;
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
