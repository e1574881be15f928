// The work d88info and the reader do, counted where a count is exact: the reads
// made beneath the file layer's window, and the sector headers decoded, against
// what the image holds. Times are the benchmark's (bench/run), never a test's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cuttables.h"
#include "cutter.h"
#include "d88image.h"
#include "imagebuilder.h"
#include "imagefile.h"
#include "info.h"
#include "listings.h"
#include "notetext.h"
#include "plan.h"
#include "referencereader.h"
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
      SCOPED_TRACE(view.empty() ? "text"
                                : view[0] + (view.size() > 1 ? " " + view[1] : ""));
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
  Listed listed = {0,
                   0,
                   positions.front(),
                   positions.back(),
                   static_cast<int32_t>(positions.size()),
                   0,
                   ListingRef(),
                   RSeen()};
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

namespace {

// A track of runs of headers alike, and sectors between them whose IDs a search
// asks for; the other tracks start at assorted headers of it, so that their walks
// reach the runs at assorted numbers in the walk.
struct RunsImage {
  Bytes bytes;
  std::vector<uint32_t> ids;  // every ID in it, and one that is not
  int32_t tracks = 0;
};

RunsImage MakeRunsImage() {
  std::vector<SectorRecord> sectors;
  auto add = [&sectors](uint8_t c, uint8_t r, uint16_t count, int32_t length) {
    SectorRecord sector = Sector(
        c, 0, r, count, SectorText(7, c, static_cast<int32_t>(sectors.size()), length));
    sectors.push_back(sector);
  };
  for (uint8_t r = 1; r <= 8; ++r) add(1, r, 300, 32);  // distinct IDs first
  // A run whose count ends the walk from the first header at its last header, and
  // the walk from the second header right after it.
  for (int32_t i = 0; i < 150; ++i) add(2, 1, 158, 0);
  add(3, 1, 300, 64);                                   // a sector after it
  for (int32_t i = 0; i < 150; ++i) add(2, 1, 120, 0);  // the same ID, fewer counted
  add(4, 1, 400, 64);
  for (int32_t i = 0; i < 100; ++i) add(5, 1, 0xFFFF, 8);  // a run of another step
  add(6, 1, 1000, 64);
  DiskBuilder disk;
  disk.tracks[0] = sectors;
  // Where each header lies, and tracks that start at some of them: the first
  // ones, and some inside each run.
  std::vector<uint32_t> at;
  uint32_t offset = 688;
  for (const SectorRecord& sector : sectors) {
    at.push_back(offset);
    offset += 16 + static_cast<uint32_t>(sector.data.size());
  }
  RunsImage image;
  std::vector<size_t> starts;
  for (size_t i = 1; i < 20; ++i) starts.push_back(i);
  for (const int i :
       {30, 100, 157, 158, 159, 160, 200, 308, 309, 310, 311, 350, 409, 410})
    starts.push_back(static_cast<size_t>(i));
  for (size_t i : starts) disk.trackentries[++image.tracks] = at[i];
  ++image.tracks;
  image.bytes = disk.Build();
  for (const SectorRecord& sector : sectors) {
    const uint32_t id = SectorId(sector.c, sector.h, sector.r, sector.n);
    if (std::find(image.ids.begin(), image.ids.end(), id) == image.ids.end())
      image.ids.push_back(id);
  }
  image.ids.push_back(SectorId(9, 9, 9, 1));
  return image;
}

}  // namespace

// Walks that reach runs of headers alike that an earlier walk read go through
// them by their figures: whatever the order of the searches, every search finds
// what a plain walk of the file finds, where walks end inside a run, past it, or
// at its first header; and the headers of the runs are read once.
TEST(WalkWork, RunsReadOnceFoundAlike) {
  const RunsImage runs = MakeRunsImage();
  ReferenceReader reference(runs.bytes);
  ASSERT_TRUE(reference.SelectDisk(0));
  // Forward, backward, and every third track in turn.
  std::vector<std::vector<int32_t>> orders(3);
  for (int32_t track = 0; track < runs.tracks; ++track) {
    orders[0].push_back(track);
    orders[1].insert(orders[1].begin(), track);
  }
  for (int32_t from = 0; from < 3; ++from)
    for (int32_t track = from; track < runs.tracks; track += 3)
      orders[2].push_back(track);
  for (size_t order = 0; order < orders.size(); ++order) {
    SCOPED_TRACE(testing::Message() << "order " << order);
    D88Image image;
    ASSERT_TRUE(image.OpenMemory(runs.bytes.data(), runs.bytes.size()));
    ASSERT_TRUE(image.SelectDisk(0));
    const int64_t before = SectorHeadersRead();
    for (const int32_t track : orders[order])
      for (const uint32_t id : runs.ids) {
        const int32_t c = static_cast<int32_t>(id >> 24), h = (id >> 16) & 0xFF,
                      r = (id >> 8) & 0xFF, n = id & 0xFF;
        SCOPED_TRACE(testing::Message() << "track " << track << " " << IdText(id));
        Bytes mine(100, 0), theirs(100, 0);
        ASSERT_EQ(image.ReadSector({track, c, h, r, n}, mine.data(), 100),
                  reference.ReadSector(track, c, h, r, n, theirs.data(), 100));
        EXPECT_EQ(HexDiff(theirs, mine), "");
      }
    // The walks read their own headers, up to the runs: a few dozen each, the
    // runs (400 headers) once and the headers between them once more a walk.
    EXPECT_LE(SectorHeadersRead() - before, 411 + runs.tracks * 24);
  }
}

// 64 small disks of the set whose every track's walk runs on into one tail of
// 65,535 headers: the tail is read once, not once a track.
TEST(WalkWork, ASharedTailIsReadOnce) {
  const Bytes bytes = SharedTailImage(64);
  D88Image image;
  ASSERT_TRUE(image.OpenMemory(bytes.data(), bytes.size()));
  ASSERT_EQ(image.GetDiskCount(), 64);
  const int64_t before = SectorHeadersRead();
  int32_t walks = 0;
  for (int32_t disk = 0; disk < 64; ++disk) {
    ASSERT_TRUE(image.SelectDisk(disk));
    const int32_t number = 1 + disk % 2;
    for (int32_t track = 0; track < kTrackCount; ++track) {
      if (!ReadsTrack(number, track)) continue;
      ++walks;
      // The track's first sector, found at the walk's start.
      uint8_t sector[256];
      EXPECT_EQ(image.ReadSector({track, track >> 1, track & 1, 1, 1}, sector, 256), 256);
    }
  }
  // Each walk reads its disk's headers from its track on (13 tracks of 16), and
  // one header between two runs of the tail for each disk after it.
  EXPECT_LE(SectorHeadersRead() - before, 65535 + walks * (13 * 16 + 64));
}

// tarvisk reads each image once: its whole run, plan and cut, makes the reads
// and decodes the headers that planning alone does, so nothing is read after the
// plan, and an image that changes once planned cannot change what is written.
// Disk 1 twice in two images (a copy compared), and Disk 2.
TEST(CutWork, EachImageReadOnce) {
  ScratchFolder folder;
  const Bytes disk1 = SetDisk(1).Build(), disk2 = SetDisk(2).Build();
  Bytes both = disk1;
  both.insert(both.end(), disk2.begin(), disk2.end());
  ASSERT_TRUE(WriteBytes(folder / "set.d88", both));
  ASSERT_TRUE(WriteBytes(folder / "copy.d88", disk1));
  std::vector<std::string> paths = {folder / "set.d88", folder / "copy.d88"};
  static uint8_t buffer[kDiskBytes];
  int64_t reads = ImageReadsMade(), headers = SectorHeadersRead();
  const RunPlan plan = PlanRun(paths, buffer);
  const int64_t planreads = ImageReadsMade() - reads;
  const int64_t planheaders = SectorHeadersRead() - headers;
  ASSERT_EQ(Decide(plan).files, 16);

  ScratchFolder out;
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(out.Path().c_str()), 0);
  std::vector<std::string> arguments = {"tarvisk", paths[0], paths[1]};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  std::fflush(stdout);
  const int saved = dup(1);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  reads = ImageReadsMade();
  headers = SectorHeadersRead();
  CutReport report;
  const int status = RunCutter(static_cast<int>(argv.size()), argv.data(), report);
  std::fflush(stdout);
  const int64_t cutreads = ImageReadsMade() - reads;
  const int64_t cutheaders = SectorHeadersRead() - headers;
  dup2(saved, 1);
  close(saved);
  ASSERT_EQ(chdir(here), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(report.record.Written(), 16);
  EXPECT_EQ(out.Files().size(), 16u);
  EXPECT_EQ(cutreads, planreads);
  EXPECT_EQ(cutheaders, planheaders);
}

// d88info reads each image once too: its view's walk is the plan's. The plan
// first tells each disk apart by its identification sector, to put the images in
// order; that walk of track 0 is all d88info reads besides, and of one image,
// kept open throughout, it is remembered: --brief decodes the headers tarvisk's
// plan decodes, but for where a first look stopped short of a later walk.
TEST(CutWork, D88infoReadsEachImageOnce) {
  ScratchFolder folder;
  auto plan = [](const std::vector<std::string>& paths) {
    static uint8_t buffer[kDiskBytes];
    const int64_t headers = SectorHeadersRead();
    PlanRun(paths, buffer);
    return SectorHeadersRead() - headers;
  };
  for (const auto& [what, bytes] :
       std::vector<std::pair<std::string, Bytes>>{{"the set", SetImage()},
                                                   {"shared tail", SharedTailImage(64)}}) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(WriteBytes(folder / "image.d88", bytes));
    const int64_t planned = plan({folder / "image.d88"});
    const int64_t brief = RunInfoOn({"--brief"}, folder / "image.d88").headers;
    EXPECT_GE(brief, planned);
    EXPECT_LE(brief, planned + planned / 50);
  }
  // Two images: the set, and a copy of its Disk 1.
  ASSERT_TRUE(WriteBytes(folder / "image.d88", SetImage()));
  ASSERT_TRUE(WriteBytes(folder / "copy.d88", CompactSetDisk(1).Build()));
  int64_t identification = 0;
  for (const char* name : {"image.d88", "copy.d88"}) {
    D88Image image;
    ASSERT_TRUE(image.Open((folder / name).c_str()));
    const int64_t before = SectorHeadersRead();
    for (int32_t disk = 0; disk < image.GetDiskCount(); ++disk) {
      ASSERT_TRUE(image.SelectDisk(disk));
      uint8_t sector[256];
      image.ReadSector(kIdentificationSector, sector, 256);
    }
    identification += SectorHeadersRead() - before;
  }
  std::vector<std::string> options = {"--brief", folder / "image.d88"};
  EXPECT_EQ(RunInfoOn(options, folder / "copy.d88").headers,
            plan({folder / "image.d88", folder / "copy.d88"}) + identification);
}
