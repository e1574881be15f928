#include "listings.h"

#include <algorithm>
#include <limits>

void Listings::Clear() {
  listings.clear();
  parents.clear();
  checkpoints.clear();
  spans.clear();
  outermost.clear();
  clearfrom = 0;
  clearto = -1;
}

void Listings::BeginWalk() {
  walkcheckpoints = static_cast<int32_t>(checkpoints.size());
}

namespace {

// The first span that starts after `position`.
template <typename Spans>
auto After(Spans& spans, int64_t position) {
  return std::upper_bound(
      spans.begin(), spans.end(), position,
      [](int64_t at, const typename Spans::value_type& span) { return at < span.first; });
}

}  // namespace

bool Listings::Covered(int64_t position) {
  if (position > clearfrom && position < clearto) return false;
  auto after = After(outermost, position);
  int64_t from = std::numeric_limits<int64_t>::min();
  if (after != outermost.begin()) {
    const Listed& before = Get(std::prev(after)->listing);
    if (before.last >= position) return true;
    from = before.last;
  }
  clearfrom = from;
  clearto = after != outermost.end() ? after->first : std::numeric_limits<int64_t>::max();
  return false;
}

namespace {

// Walks a listing again from one of its checkpoints, as far as `target`.
class Seek : public HeaderVisitor {
 public:
  explicit Seek(int64_t goal) : target(goal) {}
  bool Visit(int64_t position, const D88SectorHeader&) override {
    if (position >= target) {
      found = position == target;
      return false;
    }
    ++steps;
    return true;
  }
  int64_t target;
  int32_t steps = 0;
  bool found = false;
};

}  // namespace

bool Listings::Exact(D88Image& image, int32_t listing, int64_t position, int32_t& index) {
  const Listed& listed = Get(listing);
  if (position < listed.first || position > listed.last) return false;
  const int32_t kept = (listed.count + kCheckpointEvery - 1) / kCheckpointEvery;
  const auto begin = checkpoints.begin() + listed.checkpoints;
  // The last checkpoint at or before `position`: the first is the listing's first
  // header, which is.
  const auto at =
      std::upper_bound(begin, begin + kept, static_cast<uint32_t>(position)) - 1;
  const int32_t from = static_cast<int32_t>(at - begin) * kCheckpointEvery;
  Seek seek(position);
  image.ListHeaders(*at, from, kCheckpointEvery + 1, seek);
  index = from + seek.steps;
  return seek.found;
}

ListingRef Listings::Find(D88Image& image, int64_t position) {
  ListingRef ref;
  ref.position = position;
  // The innermost span that holds `position`: the last to start before it, or the
  // nearest span around that one which reaches it. Only its headers can be met
  // exactly: a header of an outer span never lies inside an inner one, which was
  // there first.
  auto last = After(spans, position);
  if (last == spans.begin()) return ref;
  int32_t holder = std::prev(last)->listing;
  while (holder >= 0 && Get(holder).last < position)
    holder = parents[static_cast<size_t>(holder)];
  if (holder < 0) return ref;
  ref.listing = holder;
  int32_t index;
  if (Exact(image, holder, position, index)) ref = {holder, true, index, position};
  return ref;
}

int32_t Listings::EndWalk(Listed listed) {
  if (listed.count == 0) {
    checkpoints.resize(static_cast<size_t>(walkcheckpoints));
    return -1;
  }
  const int32_t number = static_cast<int32_t>(listings.size());
  listed.checkpoints = walkcheckpoints;
  listings.push_back(listed);
  parents.push_back(-1);
  // No span starts where another does: a walk that reaches one stops at once.
  spans.insert(After(spans, listed.first), {listed.first, number});
  // Outermost spans inside this one are now held by it.
  auto from = After(outermost, listed.first - 1);
  auto to = After(outermost, listed.last);
  for (auto inside = from; inside != to; ++inside)
    parents[static_cast<size_t>(inside->listing)] = number;
  outermost.insert(outermost.erase(from, to), {listed.first, number});
  clearfrom = 0;
  clearto = -1;
  return number;
}
