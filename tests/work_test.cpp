// The work d88info and the reader do, counted where a count is exact: the reads
// made beneath the file layer's window, and the sector headers decoded, against
// what the image holds. Times are the benchmark's (bench/run), never a test's.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "d88image.h"
#include "imagebuilder.h"
#include "imagefile.h"
#include "info.h"
#include "listings.h"
#include "support.h"

namespace {

// What one run of d88info cost, in the process, its output thrown away.
struct Work {
  int status;
  int64_t reads, headers;
};

Work RunInfoOn(const std::vector<std::string>& options, const std::string& path) {
  std::vector<std::string> arguments = {"d88info"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back(path);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  const int saved = dup(1);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  const int64_t reads = ImageReadsMade(), headers = SectorHeadersRead();
  Work work;
  work.status = RunInfo(static_cast<int>(arguments.size()), argv.data());
  std::fflush(stdout);
  work.reads = ImageReadsMade() - reads;
  work.headers = SectorHeadersRead() - headers;
  dup2(saved, 1);
  close(saved);
  return work;
}

const std::vector<std::vector<std::string>> kViews = {
    {}, {"--tracks"}, {"--json"}, {"--json", "--tracks"}};

}  // namespace

// Where a listing meets an earlier one is looked up, not walked again: every view
// decodes each header it lists once, plus the one where each listing stops, on top
// of what --brief (the cut's own searches) decodes; and it reads the file in no
// more calls than --brief plus one for every 16 KiB of the image. The images: a
// chain of headers 16 KiB apart whose every track after the first starts deep
// inside it, 32 times over (each such track walked again 256 headers from its
// checkpoint, one read a header, made 1.3 million reads); the chain image whose
// every empty header counts 65,535 sectors, where 10,000 listings stop on
// earlier ones; and the chain image itself.
TEST(ListingWork, EachHeaderListedOnce) {
  struct Case {
    const char* name;
    Bytes image;
  };
  const std::vector<Case> cases = {{"far chain", FarChainImage()},
                                   {"counted chain", ChainImage(0xFFFF)},
                                   {"chain", ChainImage()}};
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / "image.d88";
    ASSERT_TRUE(WriteBytes(path, c.image));
    const Work brief = RunInfoOn({"--brief"}, path);
    ASSERT_EQ(brief.status, 0);
    const int64_t bytes = static_cast<int64_t>(c.image.size());
    // The tracks the views list: 64 disks of 164 tracks, each stopping once.
    const int64_t stops = 64 * 164;
    for (const std::vector<std::string>& view : kViews) {
      SCOPED_TRACE(view.empty() ? "text" : view[0] + (view.size() > 1 ? " " + view[1] : ""));
      const Work work = RunInfoOn(view, path);
      EXPECT_EQ(work.status, 0);
      EXPECT_LE(work.headers, brief.headers + bytes / 16 + stops);
      EXPECT_LE(work.reads, brief.reads + bytes / 16384 + 64);
    }
  }
}

// The headers of one listing, at steps that change (16, 16, 68, 68, 32): where a
// later walk meets it is found exactly on each of them, by its number, and
// between them not.
TEST(ListingWork, FindsWhereAListingIsMet) {
  const std::vector<int64_t> positions = {100, 116, 132, 200, 268, 300};
  Listings listings;
  listings.BeginWalk();
  for (size_t i = 0; i < positions.size(); ++i)
    listings.Take(positions[i], static_cast<int32_t>(i));
  Listed listed = {0, 0, positions.front(), positions.back(),
                   static_cast<int32_t>(positions.size()), 0, ListingRef(), RSeen()};
  ASSERT_EQ(listings.EndWalk(listed), 0);
  // A one-header listing after it, so that the first's runs end before its own.
  listings.BeginWalk();
  ASSERT_FALSE(listings.Covered(1000));
  listings.Take(1000, 0);
  listed = {0, 1, 1000, 1000, 1, 0, ListingRef(), RSeen()};
  ASSERT_EQ(listings.EndWalk(listed), 1);
  listings.BeginWalk();
  for (int64_t position = 90; position <= 1010; ++position) {
    SCOPED_TRACE(position);
    const bool inside = (position >= 100 && position <= 300) || position == 1000;
    EXPECT_EQ(listings.Covered(position), inside);
    if (!inside) continue;
    const ListingRef ref = listings.Find(position);
    int32_t index = -1;
    for (size_t i = 0; i < positions.size(); ++i)
      if (positions[i] == position) index = static_cast<int32_t>(i);
    if (position == 1000) index = 0;
    EXPECT_EQ(ref.listing, position == 1000 ? 1 : 0);
    EXPECT_EQ(ref.exact, index >= 0);
    if (index >= 0) {
      EXPECT_EQ(ref.index, index);
    }
  }
}
