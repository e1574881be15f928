#include "listings.h"

#include <algorithm>
#include <limits>

void Listings::Clear() {
  listings.clear();
  parents.clear();
  runs.clear();
  spans.clear();
  outermost.clear();
  clearfrom = 0;
  clearto = -1;
}

void Listings::BeginWalk() {
  walkruns = static_cast<int32_t>(runs.size());
}

void Listings::NewStep(int64_t from, int64_t position, int32_t index) {
  if (index > 0 && step == 0) {
    step = position - from;
    return;
  }
  // A new run: at the walk's first header, or at the header before one whose
  // step differs, where the run before ends.
  step = index == 0 ? 0 : position - from;
  const int64_t first = index == 0 ? position : from;
  runs.push_back({static_cast<uint32_t>(first), index == 0 ? 0 : index - 1});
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

bool Listings::CoveredBeyond(int64_t position) {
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

bool Listings::Exact(int32_t listing, int64_t position, int32_t& index) const {
  const Listed& listed = Get(listing);
  if (position < listed.first || position > listed.last) return false;
  const auto begin = runs.begin() + listed.runs;
  // Its runs end where the next listing's start, or the walk's under way.
  const auto end = runs.begin() + (static_cast<size_t>(listing) + 1 < listings.size()
                                       ? Get(listing + 1).runs
                                       : walkruns);
  // The last run that starts at or before `position`: the first starts at the
  // listing's first header, which does.
  const auto run =
      std::upper_bound(begin, end, static_cast<uint32_t>(position),
                       [](uint32_t at, const Run& r) { return at < r.position; }) -
      1;
  const bool last = run + 1 == end;
  const int64_t from = run->position;
  const int64_t to = last ? listed.last : (run + 1)->position;
  const int32_t steps = (last ? listed.count - 1 : (run + 1)->index) - run->index;
  if (steps == 0) {
    index = run->index;
    return position == from;
  }
  const int64_t stride = (to - from) / steps;
  if ((position - from) % stride != 0) return false;
  index = run->index + static_cast<int32_t>((position - from) / stride);
  return true;
}

ListingRef Listings::Find(int64_t position) const {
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
  if (Exact(holder, position, index)) ref = {holder, true, index, position};
  return ref;
}

int32_t Listings::EndWalk(Listed listed) {
  if (listed.count == 0) {
    runs.resize(static_cast<size_t>(walkruns));
    return -1;
  }
  const int32_t number = static_cast<int32_t>(listings.size());
  listed.runs = walkruns;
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
