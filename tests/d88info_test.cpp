// d88info end to end: its whole output for small images, one fixture for each
// note and reason it gives (each checked in the text and in the JSON), its
// command line and errors, hostile images, and the figures of real images made by
// other tools when they are at hand.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "columns.h"
#include "imagebuilder.h"
#include "programtest.h"
#include "support.h"

namespace {

using D88InfoTest = ProgramTest;
using Json = nlohmann::json;

const bool kWindows = LineEnd() == "\r\n";

DiskBuilder Track0(std::vector<SectorRecord> sectors) {
  DiskBuilder disk;
  disk.tracks[0] = std::move(sectors);
  return disk;
}

std::string WithLineEnds(const std::string& text) {
  std::string out;
  for (char ch : text) out += ch == '\n' ? LineEnd() : std::string(1, ch);
  return out;
}

// Runs d88info in `folder` with `args`.
RunResult Info(const ScratchFolder& folder, const std::vector<std::string>& args,
               const RunOptions& options = RunOptions()) {
  return RunTool("d88info", args, folder.Path(), options);
}

// The lines of a program's output, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char ch : text) {
    if (ch != '\n') {
      line += ch;
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    line.clear();
  }
  return lines;
}

bool HasLine(const std::string& text, const std::string& line) {
  std::vector<std::string> lines = Lines(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The JSON document of a run; a failure when it is not one.
Json Parse(const RunResult& result) {
  Json document = Json::parse(result.out, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << "not JSON (status " << result.status
                                        << (result.killed ? ", killed" : "") << "):\n"
                                        << result.out << "\nstandard error:\n"
                                        << result.err;
  return document;
}

// The note of `code` among `notes` (a JSON array), or null.
const Json* FindNote(const Json& notes, const std::string& code) {
  if (!notes.is_array()) return nullptr;
  for (const Json& note : notes)
    if (note.value("code", "") == code) return &note;
  return nullptr;
}

// The fields each note's code has in JSON, as the README lists them.
const std::map<std::string, std::set<std::string>> kNoteFields = {
    {"file-too-short", {"bytes"}},
    {"trailing-bytes", {"bytes", "offset"}},
    {"disk-limit", {"bytes", "offset"}},
    {"disk-size-zero", {}},
    {"disk-size-negative", {"size"}},
    {"disk-size-small", {"size", "header"}},
    {"disk-past-file", {"bytes"}},
    {"found-behind", {"disk", "offset"}},
    {"track-in-header", {"track", "offset", "header"}},
    {"short-header", {}},
    {"tracks-past-size", {"count", "track", "offset"}},
    {"tracks-negative", {"count", "track", "offset"}},
    {"id-track-absent", {}},
    {"id-track-unreadable", {"offset"}},
    {"id-no-sector", {}},
    {"id-other-ids", {"ids", "more"}},
    {"id-search-stops", {}},
    {"id-data-size", {"bytes"}},
    {"id-file-ends", {"bytes"}},
    {"id-value", {"byte", "offset"}},
    {"same-file", {"image"}},
    {"set-order", {"first_file"}},
    {"disk2-first", {"first_file"}},
    {"same-disk", {"image", "disk", "kind"}},
    {"differing-disk", {"image", "disk", "kind"}},
    {"track-cut-off", {"listed", "counted"}},
    {"count-zero", {"listed"}},
    {"listing-limit", {"limit"}},
    {"counts-differ", {"first", "other", "sector"}},
    {"data-size", {"count", "bytes", "first"}},
    {"repeated-ids", {"count", "times", "first"}},
    {"density", {"count", "value", "first"}},
    {"deleted", {"count", "value", "first"}},
    {"status", {"count", "value", "first"}},
};

// The Disk 1 and Disk 2 of a small image, with one track each: a Disk 1 whose
// file runs reach absent tracks.
DiskBuilder SmallDisk1() {
  DiskBuilder disk;
  disk.name = ToBytes("FIRST");
  disk.tracks[0] = {Sector(0, 0, 1, 2, Bytes(16, 7)), Sector(0, 0, 16, 2, Bytes(256, 0))};
  disk.tracks[3] = {Sector(1, 1, 5, 1, Bytes(8, 1))};
  return disk;
}

// The whole listing with --tracks: every track's IDs in file order, nothing
// shortened, and without it the same figures with only the tracks that have notes.
TEST_F(D88InfoTest, ShowsEveryDiskAndTrack) {
  DiskBuilder disk2;
  disk2.name = ToBytes("SECOND");
  disk2.mediatype = 0x10;
  disk2.writeprotect = 0x10;
  Bytes ones(256, 0);
  ones[100] = 1;
  disk2.tracks[0] = {Sector(0, 0, 16, 1, ones)};
  DiskBuilder other;
  other.name = ToBytes("0123456789ABCDEFGH");  // only 16 bytes fit the field
  other.mediatype = 0x20;
  // A sector count of 0 does not end a listing; the third header's count does.
  other.tracks[0] = {Sector(0, 0, 16, 0, Bytes(100, 0)), Sector(0, 0, 2, 0, Bytes(4, 0)),
                     Sector(0, 0, 3, 3, Bytes(4, 0)), Sector(9, 9, 9, 3, Bytes(4, 0))};
  DiskBuilder odd;
  odd.mediatype = 0x30;
  odd.tracks[0] = {Sector(0, 0, 16, 1, Bytes(256, 0x80))};

  ScratchFolder folder;
  ASSERT_TRUE(WriteBytes(
      folder / "image.d88",
      Concat({SmallDisk1().Build(), disk2.Build(), other.Build(), odd.Build()})));
  const std::string disk0 =
      "4 disks\n"
      "disk 0\n"
      "  offset: 0\n"
      "  name: FIRST\n"
      "  media type: 0x00 (2D)\n"
      "  write protect: no\n"
      "  disk size: 1016\n"
      "  tarvisk: Disk 1\n"
      "  cut: 0 of 6 files\n"
      "    DRIVER: 3584 bytes, track 10 R 3 to track 10 R 16: track 10 absent\n"
      "    SEDAT: 1280 bytes, track 11 R 1 to track 11 R 5: track 11 absent\n"
      "    MUS00: 2816 bytes, track 8 R 1 to track 8 R 11: track 8 absent\n"
      "    MUS01: 1536 bytes, track 8 R 11 to track 8 R 16: track 8 absent\n"
      "    MUS02: 1024 bytes, track 9 R 1 to track 9 R 4: track 9 absent\n"
      "    MUS03: 4096 bytes, track 9 R 5 to track 10 R 4: track 9 absent\n";
  const std::string disk1 =
      "disk 1\n"
      "  offset: 1016\n"
      "  name: SECOND\n"
      "  media type: 0x10 (2DD)\n"
      "  write protect: yes\n"
      "  disk size: 960\n"
      "  tarvisk: Disk 2\n"
      "  cut: 0 of 10 files\n"
      "    MUS04: 2048 bytes, track 20 R 13 to track 21 R 4: track 20 absent\n"
      "    MUS05: 2048 bytes, track 23 R 1 to track 23 R 8: track 23 absent\n"
      "    MUS06: 1536 bytes, track 23 R 9 to track 23 R 14: track 23 absent\n"
      "    MUS07: 2048 bytes, track 23 R 14 to track 24 R 5: track 23 absent\n"
      "    MUS08: 512 bytes, track 39 R 1 to track 39 R 2: track 39 absent\n"
      "    MUS09: 1536 bytes, track 39 R 3 to track 39 R 8: track 39 absent\n"
      "    MUS10: 768 bytes, track 69 R 13 to track 69 R 15: track 69 absent\n"
      "    MUS11: 1024 bytes, track 70 R 13 to track 70 R 16: track 70 absent\n"
      "    MUS12: 768 bytes, track 76 R 13 to track 76 R 15: track 76 absent\n"
      "    MUS13: 256 bytes, track 76 R 16 to track 76 R 16: track 76 absent\n";
  const std::string disk2figures =
      "disk 2\n"
      "  offset: 1976\n"
      "  name: 0123456789ABCDEF (fills its 16 bytes, no terminator)\n"
      "  media type: 0x20 (2HD)\n"
      "  write protect: no\n"
      "  disk size: 864\n"
      "  tarvisk: not recognised: identification sector absent\n"
      "  note: sector 0/0/16/1 is listed on track 0, but a search stops before "
      "it: the sector counts end it sooner\n";
  const std::string disk3 =
      "disk 3\n"
      "  offset: 2840\n"
      "  name: \n"
      "  media type: 0x30 (1D)\n"
      "  write protect: no\n"
      "  disk size: 960\n"
      "  tarvisk: not recognised: identification value 0x80\n"
      "  note: the value is the OR of the sector's 256 bytes; the first byte "
      "other than 0 and 1 is 0x80, at offset 0\n";

  RunResult listed = Info(folder, {"--tracks", "image.d88"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "");
  EXPECT_EQ(listed.out,
            WithLineEnds(disk0 +
                         "  track 0: 0/0/1/1 0/0/16/1\n"
                         "    note: a data size other than 128 << N in 1 sector (the "
                         "first: 0/0/1/1, 16 bytes)\n"
                         "  track 3: 1/1/5/1\n"
                         "    note: a data size other than 128 << N in 1 sector (the "
                         "first: 1/1/5/1, 8 bytes)\n" +
                         disk1 + "  track 0: 0/0/16/1\n" + disk2figures +
                         "  track 0: 0/0/16/1 0/0/2/1 0/0/3/1\n"
                         "    note: the first header's sector count is 0, which does "
                         "not end the listing: it runs on past the track (3 headers "
                         "listed)\n"
                         "    note: sector counts differ: 0 in the first header, 3 in "
                         "0/0/3/1\n"
                         "    note: a data size other than 128 << N in 3 sectors (the "
                         "first: 0/0/16/1, 100 bytes)\n" +
                         disk3 + "  track 0: 0/0/16/1\n"));

  RunResult plain = Info(folder, {"image.d88"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out,
            WithLineEnds(disk0 +
                         "  note: track 0: a data size other than 128 << N in 1 sector "
                         "(the first: 0/0/1/1, 16 bytes)\n"
                         "  note: track 3: a data size other than 128 << N in 1 sector "
                         "(the first: 1/1/5/1, 8 bytes)\n" +
                         disk1 + disk2figures +
                         "  note: track 0: the first header's sector count is 0, which "
                         "does not end the listing: it runs on past the track (3 "
                         "headers listed)\n"
                         "  note: track 0: sector counts differ: 0 in the first header, "
                         "3 in 0/0/3/1\n"
                         "  note: track 0: a data size other than 128 << N in 3 sectors "
                         "(the first: 0/0/16/1, 100 bytes)\n" +
                         disk3));

  // The same in JSON, with the listing.
  Json document = Parse(Info(folder, {"--json", "--tracks", "image.d88"}));
  const Json& disks = document["images"][0]["disks"];
  ASSERT_EQ(disks.size(), 4u);
  EXPECT_EQ(disks[0]["kind"], "Disk 1");
  EXPECT_EQ(disks[1]["kind"], "Disk 2");
  EXPECT_TRUE(disks[2]["kind"].is_null());
  EXPECT_EQ(disks[2]["name"], "0123456789ABCDEF");
  EXPECT_EQ(disks[2]["media"]["name"], "2HD");
  EXPECT_EQ(disks[1]["write_protect"], Json({{"byte", 0x10}, {"name", "yes"}}));
  EXPECT_EQ(disks[3]["identification"]["value"], 0x80);
  EXPECT_EQ(disks[0]["tracks"][1]["track"], 3);
  EXPECT_EQ(disks[2]["tracks"][0]["sectors"],
            Json::array({"0/0/16/1", "0/0/2/1", "0/0/3/1"}));
  EXPECT_EQ(disks[1]["files"][0]["name"], "MUS04");
  EXPECT_EQ(disks[1]["files"][0]["status"], "track_absent");
  EXPECT_EQ(disks[1]["files"][0]["track"], 20);
}

// A Disk 1 cut off by the end of the file inside track 10: which files would be
// written and why the others would not, the disk that runs past the file, and the
// track that ends early.
TEST_F(D88InfoTest, ExplainsACutOffDisk) {
  DiskBuilder disk = CompactSetDisk(1);
  disk.tracks.erase(8);
  Bytes image = disk.Build();
  // Tracks 0, 9, 10, 11 of 16 sectors of 272 bytes; cut 84 bytes into the data
  // of track 10's third sector.
  const size_t track10 = 688 + 2 * 16 * 272;
  image.resize(track10 + 2 * 272 + 16 + 84);
  ScratchFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "cut.d88", image));
  RunResult result = Info(folder, {"cut.d88"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            WithLineEnds("1 disk\n"
                         "disk 0\n"
                         "  offset: 0\n"
                         "  name: SAMPLE DISK 1\n"
                         "  media type: 0x00 (2D)\n"
                         "  write protect: no\n"
                         "  disk size: 52912\n"
                         "  note: the disk runs 42876 bytes past the end of the file\n"
                         "  tarvisk: Disk 1\n"
                         "  cut: 1 of 6 files\n"
                         "    DRIVER: 3584 bytes, track 10 R 3 to track 10 R 16: sector "
                         "5/0/3/1 on track 10 short, 84 of 256 bytes\n"
                         "    SEDAT: 1280 bytes, track 11 R 1 to track 11 R 5: sector "
                         "5/1/1/1 not found on track 11\n"
                         "    MUS00: 2816 bytes, track 8 R 1 to track 8 R 11: track 8 "
                         "absent\n"
                         "    MUS01: 1536 bytes, track 8 R 11 to track 8 R 16: track 8 "
                         "absent\n"
                         "    MUS02: 1024 bytes, track 9 R 1 to track 9 R 4: ok\n"
                         "    MUS03: 4096 bytes, track 9 R 5 to track 10 R 4: sector "
                         "5/0/3/1 on track 10 short, 84 of 256 bytes\n"
                         "  note: track 10: the file ends inside the track, after 3 of "
                         "the 16 sectors its first header counts\n"));
  Json document = Parse(Info(folder, {"--json", "cut.d88"}));
  const Json& files = document["images"][0]["disks"][0]["files"];
  EXPECT_EQ(files[0]["status"], "short");
  EXPECT_EQ(files[0]["delivered"], 84);
  EXPECT_EQ(files[0]["wanted"], 256);
  EXPECT_EQ(files[0]["sector"]["r"], 3);
  EXPECT_EQ(files[1]["status"], "not_found");
  // Only a short sector has figures of what it gave.
  EXPECT_FALSE(files[1].contains("delivered") || files[1].contains("wanted"));
  EXPECT_EQ(files[4]["status"], "ok");
}

// One fixture for each note and reason: the line the text gives, and the code or
// status the JSON gives at its place.
TEST_F(D88InfoTest, EachNoteAndReason) {
  enum class Where { image, disk, identification, formatted, file, track };
  struct Case {
    std::string what;
    Bytes image;
    std::string line;  // a line of the text listing, as it stands
    Where where;
    std::string code;  // the note's code, or the run's status word
  };
  // A plain first disk, so that the disks after it are judged as they stand.
  const Bytes plain = Track0({Sector(0, 0, 1, 1, Bytes(256, 0))}).Build();
  auto second = [&](DiskBuilder disk) { return Concat({plain, disk.Build()}); };
  auto sized = [](uint32_t size) {
    DiskBuilder disk;
    disk.overridesize = true;
    disk.disksize = size;
    return disk;
  };
  auto entry = [](int32_t track, uint32_t offset) {
    DiskBuilder disk = Track0({Sector(0, 0, 1, 1, Bytes(256, 0))});
    disk.trackentries[track] = offset;
    return disk;
  };
  auto flagged = [](void (*set)(SectorRecord&)) {
    DiskBuilder disk =
        Track0({Sector(0, 0, 1, 2, Bytes(256, 0)), Sector(0, 0, 2, 2, Bytes(256, 0))});
    set(disk.tracks[0][1]);
    return disk.Build();
  };
  // Disk 1 whose track 9 misses R 3, has R 4 without data, and whose track 8 is
  // absent.
  DiskBuilder damaged = CompactSetDisk(1);
  damaged.tracks.erase(8);
  damaged.tracks[9].erase(damaged.tracks[9].begin() + 2);
  damaged.tracks[9][2].data.clear();
  // The identification sector found, with no data: its data size is 0, or the
  // file ends right after its header.
  Bytes endsafter = Track0({Sector(0, 0, 16, 1, Bytes(256, 0))}).Build();
  endsafter.resize(endsafter.size() - 256);
  Bytes odd(256, 0);
  odd[5] = 0xE5;
  odd[2] = 1;  // 0 and 1 are both allowed: 0xE5 is the first that is not
  DiskBuilder blank = CompactSetDisk(1);
  for (auto& [track, sectors] : blank.tracks)
    for (SectorRecord& sector : sectors)
      std::fill(sector.data.begin(), sector.data.end(), 0xE5);
  blank.tracks[0][15].data.assign(256, 0);
  DiskBuilder r16n2 =
      Track0({Sector(0, 0, 16, 2, Bytes(512, 0)), Sector(0, 1, 16, 2, Bytes(256, 0))});
  r16n2.tracks[0][0].n = 2;
  DiskBuilder cutoff = Track0({Sector(0, 0, 1, 16, Bytes(256, 0))});
  DiskBuilder unreadable0 = Track0({Sector(0, 0, 16, 1, Bytes(256, 0))});
  unreadable0.trackentries[0] = 0x7FFFFFF0;
  DiskBuilder notrack0;
  notrack0.tracks[1] = {Sector(0, 1, 16, 1, Bytes(256, 0))};
  DiskBuilder nodata = CompactSetDisk(1);
  nodata.tracks[9][15].data.clear();
  Bytes almostblank(256, 0xE5);
  almostblank[200] = 0xE4;
  DiskBuilder shortandcut = Track0({Sector(0, 0, 16, 1, Bytes(50, 0))});
  shortandcut.tracks[0][0].datasize = 100;

  std::vector<Case> cases = {
      {"a file too short for a header", Bytes(100, 0),
       "note: the file's 100 bytes are too few for a 688-byte disk header", Where::image,
       "file-too-short"},
      {"bytes after the last disk", Concat({plain, Bytes(10, 0)}),
       "note: 10 bytes after the last disk belong to no disk", Where::image,
       "trailing-bytes"},
      {"more than 64 disks", Concat(std::vector<Bytes>(65, plain)),
       "note: only 64 disks are read: the 960 bytes from offset 61440 on are not",
       Where::image, "disk-limit"},
      {"disk size 0", second(sized(0)),
       "  note: disk size 0: the next disk is this one again, at the same offset, until "
       "64 "
       "are counted",
       Where::disk, "disk-size-zero"},
      {"a negative disk size", second(sized(0xFFFFFF00)),
       "  note: disk size -256 is negative: the next disk starts before this one",
       Where::disk, "disk-size-negative"},
      {"a disk size smaller than the header", second(sized(100)),
       "  note: disk size 100 is smaller than the 688-byte header: the next disk starts "
       "inside this one",
       Where::disk, "disk-size-small"},
      {"a disk past the end of the file", second(sized(2000)),
       "  note: the disk runs 1312 bytes past the end of the file", Where::disk,
       "disk-past-file"},
      // The first disk's size leads out of the file; the next lies behind its
      // tracks (its one track of one sector, 1,216 bytes from its start).
      {"a disk behind the tracks of one whose size is wrong",
       Concat({[&] {
                 DiskBuilder disk = Track0({Sector(0, 0, 1, 1, Bytes(512, 0))});
                 disk.overridesize = true;
                 disk.disksize = 0x00FFFFFF;
                 return disk.Build();
               }(),
               plain}),
       "  note: found at offset 1216, where the tracks of disk 0 end: that disk's size "
       "leads out of the file, so the size field is wrong",
       Where::disk, "found-behind"},
      {"a track inside the header", second(entry(5, 0x100)),
       "  note: track 5's offset 256 lies inside the 688-byte disk header", Where::disk,
       "track-in-header"},
      {"the older, shorter header", second(entry(5, 0x2A0)),
       "  note: a track starts at 0x2A0: the disk header is the older one of 0x2A0 "
       "bytes, "
       "and track table entries 160 to 163 are bytes of the first track, not tracks",
       Where::disk, "short-header"},
      {"a track past the disk size", second(entry(6, 0x7FFFFFF0)),
       "  note: 1 track lies past the disk size, not read (the first: track 6 at offset "
       "2147483632)",
       Where::disk, "tracks-past-size"},
      {"a negative track offset", second(entry(7, 0x80000000)),
       "  note: 1 track has a negative offset, not read (the first: track 7 at offset "
       "-2147483648)",
       Where::disk, "tracks-negative"},
      {"track 0 absent", second(notrack0),
       "  tarvisk: not recognised: identification sector absent", Where::identification,
       "track_absent"},
      {"track 0 absent, said", second(notrack0), "  note: track 0 is absent", Where::disk,
       "id-track-absent"},
      {"track 0 outside the disk", second(unreadable0), "  note: track 0 cannot be read",
       Where::disk, "id-track-unreadable"},
      {"no R 16 on track 0", plain, "  note: track 0 holds no sector R 16", Where::disk,
       "id-no-sector"},
      {"R 16 with other IDs", r16n2.Build(),
       "  note: track 0 holds R 16 only as 0/0/16/2, 0/1/16/1, not as 0/0/16/1",
       Where::disk, "id-other-ids"},
      // A count of 0 ends a search at once, but not a listing.
      {"R 16 behind the sector counts",
       Track0({Sector(0, 0, 1, 0, Bytes(256, 0)), Sector(0, 0, 16, 2, Bytes(256, 0))})
           .Build(),
       "  note: sector 0/0/16/1 is listed on track 0, but a search stops before it: the "
       "sector counts end it sooner",
       Where::identification, "not_found"},
      {"a short identification sector",
       Track0({Sector(0, 0, 16, 1, Bytes(100, 0))}).Build(),
       "  tarvisk: not recognised: identification sector short, 100 of 256 bytes",
       Where::identification, "short"},
      {"an identification sector with no data",
       Track0({Sector(0, 0, 16, 1, Bytes())}).Build(),
       "  tarvisk: not recognised: identification sector short, 0 of 256 bytes",
       Where::identification, "short"},
      {"its data size said", Track0({Sector(0, 0, 16, 1, Bytes())}).Build(),
       "  note: its header gives it 0 data bytes", Where::disk, "id-data-size"},
      {"the file ending after its header", endsafter,
       "  tarvisk: not recognised: identification sector short, 0 of 256 bytes",
       Where::identification, "short"},
      {"the file ending said", endsafter,
       "  note: the file ends after 0 of its data bytes", Where::disk, "id-file-ends"},
      {"an identification value", Track0({Sector(0, 0, 16, 1, odd)}).Build(),
       "  note: the value is the OR of the sector's 256 bytes; the first byte other than "
       "0 "
       "and 1 is 0xE5, at offset 5",
       Where::disk, "id-value"},
      {"a Disk 2 alone", CompactSetDisk(2).Build(),
       "  note: Disk 2 is cut without Disk 1, so its music files start at MUS00; give the "
       "images of Disk 1 and Disk 2 together to number them as one set",
       Where::disk, "set-order"},
      {"a Disk 2 before the Disk 1 of its image",
       Concat({CompactSetDisk(2).Build(), CompactSetDisk(1).Build()}),
       "  note: a Disk 2 comes before Disk 1 in it, so Disk 2's music files are numbered "
       "first",
       Where::disk, "disk2-first"},
      {"a formatted, empty disk", Track0({Sector(0, 0, 16, 1, Bytes(256, 0xE5))}).Build(),
       "  tarvisk: not recognised: identification value 0xE5 (a formatted, empty disk)",
       Where::formatted, ""},
      {"0xE5 but for one byte", Track0({Sector(0, 0, 16, 1, almostblank)}).Build(),
       "  tarvisk: not recognised: identification value 0xE5", Where::identification,
       "ok"},
      // The header gives 100 bytes and the file ends after 50 of them: the header
      // is why it is short.
      {"a data size short of the sector in a file that ends sooner", shortandcut.Build(),
       "  note: its header gives it 100 data bytes", Where::disk, "id-data-size"},
      {"a run reaching an absent track", damaged.Build(),
       "    MUS00: 2816 bytes, track 8 R 1 to track 8 R 11: track 8 absent", Where::file,
       "track_absent"},
      {"a run reaching a missing sector", damaged.Build(),
       "    MUS02: 1024 bytes, track 9 R 1 to track 9 R 4: sector 4/1/3/1 not found on "
       "track 9",
       Where::file, "not_found"},
      {"a run reaching a sector with no data", nodata.Build(),
       "    MUS03: 4096 bytes, track 9 R 5 to track 10 R 4: sector 4/1/16/1 on track 9 "
       "short, 0 of 256 bytes",
       Where::file, "short"},
      {"an unused disk", blank.Build(),
       "  warning: every file would hold one repeated byte: the disk is likely unused "
       "(an "
       "unused, zero-filled disk reads as Disk 1)",
       Where::disk, "likely_unused"},
      {"a track cut off", cutoff.Build(),
       "  note: track 0: the file ends inside the track, after 1 of the 16 sectors its "
       "first header counts",
       Where::track, "track-cut-off"},
      {"a first sector count of 0",
       Track0({Sector(0, 0, 1, 0, Bytes(256, 0)), Sector(0, 0, 2, 2, Bytes(256, 0))})
           .Build(),
       "  note: track 0: the first header's sector count is 0, which does not end the "
       "listing: it runs on past the track (2 headers listed)",
       Where::track, "count-zero"},
      {"sector counts that differ",
       Track0({Sector(0, 0, 1, 2, Bytes(256, 0)), Sector(0, 0, 2, 3, Bytes(256, 0)),
               Sector(0, 0, 3, 3, Bytes(256, 0))})
           .Build(),
       "  note: track 0: sector counts differ: 2 in the first header, 3 in 0/0/2/1",
       Where::track, "counts-differ"},
      {"a data size other than 128 << N",
       Track0({Sector(0, 0, 1, 1, Bytes(100, 0))}).Build(),
       "  note: track 0: a data size other than 128 << N in 1 sector (the first: "
       "0/0/1/1, "
       "100 bytes)",
       Where::track, "data-size"},
      {"repeated IDs",
       Track0({Sector(0, 0, 1, 5, Bytes(256, 0)), Sector(0, 0, 2, 5, Bytes(256, 0)),
               Sector(0, 0, 1, 5, Bytes(256, 0)), Sector(0, 0, 2, 5, Bytes(256, 0)),
               Sector(0, 0, 2, 5, Bytes(256, 0))})
           .Build(),
       "  note: track 0: 2 IDs appear more than once; a search finds the first (the "
       "first: "
       "0/0/1/1, 2 times)",
       Where::track, "repeated-ids"},
      // Named by the first header in file order whose ID repeats, not the lowest ID.
      {"repeated IDs, the higher first",
       Track0({Sector(0, 0, 2, 4, Bytes(256, 0)), Sector(0, 0, 1, 4, Bytes(256, 0)),
               Sector(0, 0, 2, 4, Bytes(256, 0)), Sector(0, 0, 1, 4, Bytes(256, 0))})
           .Build(),
       "  note: track 0: 2 IDs appear more than once; a search finds the first (the "
       "first: "
       "0/0/2/1, 2 times)",
       Where::track, "repeated-ids"},
      {"single density", flagged([](SectorRecord& sector) { sector.density = 0x40; }),
       "  note: track 0: a density other than double in 1 sector (the first: 0/0/2/1, "
       "single density)",
       Where::track, "density"},
      {"a deleted data mark",
       flagged([](SectorRecord& sector) { sector.deleted = 0x10; }),
       "  note: track 0: a deleted data mark in 1 sector (the first: 0/0/2/1, 0x10)",
       Where::track, "deleted"},
      {"a status from the drive",
       flagged([](SectorRecord& sector) { sector.status = 0xB0; }),
       "  note: track 0: a status from the drive that read them in 1 sector (the first: "
       "0/0/2/1, status 0xB0)",
       Where::track, "status"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteBytes(folder / "image.d88", c.image));
    RunResult text = Info(folder, {"image.d88"});
    EXPECT_EQ(text.status, 0);
    EXPECT_TRUE(HasLine(text.out, c.line)) << "no line\n"
                                           << c.line << "\nin\n"
                                           << text.out;
    Json document = Parse(Info(folder, {"--json", "image.d88"}));
    const Json& image = document["images"][0];
    bool found = false;
    const Json* note = nullptr;
    auto look = [&](const Json& notes) {
      if (const Json* match = FindNote(notes, c.code)) note = match;
      found = found || note != nullptr;
    };
    if (c.where == Where::image) look(image["notes"]);
    for (const Json& disk : image["disks"]) {
      switch (c.where) {
        case Where::image:
          break;
        case Where::disk:
          look(disk["notes"]);
          found = found || (c.code == "likely_unused" && disk["likely_unused"] == true);
          break;
        case Where::identification:
          found = found || disk["identification"]["status"] == c.code;
          break;
        case Where::formatted:
          found = found || disk["identification"]["formatted_empty"] == true;
          break;
        case Where::file:
          for (const Json& file : disk["files"])
            found = found || file["status"] == c.code;
          break;
        case Where::track:
          for (const Json& track : disk["tracks"]) look(track["notes"]);
          break;
      }
    }
    // A note's sentence is the text view's, and its fields are those documented.
    if (note != nullptr) {
      EXPECT_NE(c.line.find((*note)["text"].get<std::string>()), std::string::npos)
          << (*note)["text"];
      std::set<std::string> fields;
      for (const auto& field : (*note)["fields"].items()) fields.insert(field.key());
      EXPECT_EQ(fields, kNoteFields.at(c.code)) << note->dump();
    }
    EXPECT_TRUE(found) << c.code << " not in\n" << document.dump(1);
  }
}

// Several images at once: each listed under its path, one that cannot be opened
// said and passed over; --brief, one line per disk.
TEST_F(D88InfoTest, SeveralImagesAndBrief) {
  ScratchFolder folder;
  DiskBuilder odd;
  odd.tracks[0] = {Sector(0, 0, 16, 1, Bytes(256, 0x80))};
  DiskBuilder blank = CompactSetDisk(1);
  for (auto& [track, sectors] : blank.tracks)
    for (SectorRecord& sector : sectors)
      std::fill(sector.data.begin(), sector.data.end(), 0);
  ASSERT_TRUE(WriteBytes(folder / "a.d88", SetImage()));
  ASSERT_TRUE(WriteBytes(folder / "b.d88", odd.Build()));
  ASSERT_TRUE(WriteBytes(folder / "blank.d88", blank.Build()));
  // Only some files of one repeated byte: no sign of an unused disk.
  DiskBuilder some = CompactSetDisk(1);
  for (SectorRecord& sector : some.tracks[8]) sector.data.assign(256, 0);
  ASSERT_TRUE(WriteBytes(folder / "some.d88", some.Build()));
  ASSERT_TRUE(WriteBytes(folder / "empty.d88", Bytes()));
  const std::string missing =
      WithLineEnds("missing.d88: cannot open: No such file or directory\n");

  RunResult all = Info(folder, {"a.d88", "missing.d88", "b.d88"});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(all.err, missing);
  RunResult a = Info(folder, {"a.d88"});
  RunResult b = Info(folder, {"b.d88"});
  // After the listings, what tarvisk makes of them together.
  EXPECT_EQ(all.out, WithLineEnds("image: a.d88\n") + a.out +
                         WithLineEnds("image: b.d88\n") + b.out +
                         WithLineEnds("tarvisk: Nothing was cut.\n"
                                      "tarvisk: missing.d88: the file was not found.\n"));

  RunResult brief = Info(folder, {"--brief", "a.d88", "b.d88", "blank.d88", "some.d88",
                                  "empty.d88", "missing.d88"});
  EXPECT_EQ(brief.status, 1);
  EXPECT_EQ(brief.err, missing);
  // In the order tarvisk cuts them in: images that start with Disk 1, by name,
  // then those with no disk of the set.
  EXPECT_EQ(
      brief.out,
      WithLineEnds("a.d88\tdisk 0\tDisk 1\t6 of 6 files\n"
                   "a.d88\tdisk 1\tDisk 2\t10 of 10 files\n"
                   "blank.d88\tdisk 0\tDisk 1 (blank)\t6 of 6 files\n"
                   "some.d88\tdisk 0\tDisk 1\t6 of 6 files\n"
                   "b.d88\tdisk 0\tnot recognised: identification value 0x80\t0 of 0 "
                   "files\n"
                   "empty.d88\tno disk\n"
                   "tarvisk: Nothing was cut.\n"
                   "tarvisk: missing.d88: the file was not found.\n"));

  // One JSON document for them all; the image that cannot be opened says so.
  RunResult json = Info(folder, {"--json", "a.d88", "missing.d88", "empty.d88"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.err, missing);
  Json document = Parse(json);
  ASSERT_EQ(document["images"].size(), 3u);
  EXPECT_EQ(document["images"][0]["path"], "a.d88");
  EXPECT_EQ(document["images"][0]["disks"].size(), 2u);
  EXPECT_EQ(document["images"][1]["path"], "empty.d88");
  EXPECT_EQ(document["images"][1]["disks"].size(), 0u);
  EXPECT_EQ(document["images"][2]["error"], "cannot open: No such file or directory");
}

// A blank, zero-filled Disk 1 without track 8: the four files read are one
// repeated byte, so the disk is likely unused; the two runs that reach track 8 are
// not read, and what the buffer holds at their place must not count. What is
// pinned is the JSON's judgement, which the text views render.
TEST_F(D88InfoTest, BlankDisk1WithoutTrack8) {
  DiskBuilder blank = CompactSetDisk(1);
  for (auto& [track, sectors] : blank.tracks)
    for (SectorRecord& sector : sectors)
      std::fill(sector.data.begin(), sector.data.end(), 0);
  blank.tracks.erase(8);
  ScratchFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "image.d88", blank.Build()));
  Json document = Parse(Info(folder, {"--json", "image.d88"}));
  const Json& disk = document["images"][0]["disks"][0];
  EXPECT_EQ(disk["kind"], "Disk 1");
  EXPECT_EQ(disk["likely_unused"], true);
  std::map<std::string, std::string> statuses;
  for (const Json& file : disk["files"])
    statuses[file["name"].get<std::string>()] = file["status"].get<std::string>();
  const std::map<std::string, std::string> expected = {
      {"DRIVER", "ok"},          {"SEDAT", "ok"}, {"MUS00", "track_absent"},
      {"MUS01", "track_absent"}, {"MUS02", "ok"}, {"MUS03", "ok"}};
  EXPECT_EQ(statuses, expected);
}

// Options before or after the images, "--" before a path that looks like one,
// help on standard output; an unknown option named.
TEST_F(D88InfoTest, CommandLine) {
  ScratchFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "a.d88", SetImage()));
  ASSERT_TRUE(WriteBytes(folder / "--brief", SetImage()));
  const std::string usage =
      WithLineEnds("Usage: d88info [--brief | --json] [--tracks] [--lang en|ja] [--] "
                   "d88file...\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // "brief": what --brief a.d88 gives; "help": starts with the usage
    std::string err;
  };
  const std::string brief = Info(folder, {"--brief", "a.d88"}).out;
  ASSERT_NE(brief, "");
  std::string dashed = brief, dash = brief;
  for (size_t at = 0; (at = dashed.find("a.d88", at)) != std::string::npos;)
    dashed.replace(at, 5, "--brief");
  for (size_t at = 0; (at = dash.find("a.d88", at)) != std::string::npos;)
    dash.replace(at, 5, "-");
  ASSERT_TRUE(WriteBytes(folder / "-", SetImage()));
  const std::string japanese =
      WithLineEnds("a.d88\tディスク 0\tDisk 1\t6 個中 6 個のファイル\n"
                   "a.d88\tディスク 1\tDisk 2\t10 個中 10 個のファイル\n");
  std::vector<Case> cases = {
      // The language asked for, before or after the images, whatever the locale's.
      {{"--lang", "ja", "--brief", "a.d88"}, 0, japanese, ""},
      {{"--brief", "a.d88", "--lang=ja"}, 0, japanese, ""},
      {{"--lang", "ja", "--lang", "en", "--brief", "a.d88"}, 0, brief, ""},
      {{"--lang", "fr", "a.d88"},
       1,
       "",
       WithLineEnds("d88info: --lang takes en or ja, not \"fr\"\n") + usage},
      {{"a.d88", "--lang"},
       1,
       "",
       WithLineEnds("d88info: --lang takes en or ja, not \"\"\n") + usage},
      {{"a.d88", "--brief"}, 0, brief, ""},
      {{"--brief", "--", "--brief"}, 0, dashed, ""},
      {{"-h"}, 0, "help", ""},
      {{"a.d88", "--help"}, 0, "help", ""},
      {{}, 1, "", usage},
      {{"--brief"}, 1, "", usage},
      {{"--brieff", "a.d88"},
       1,
       "",
       WithLineEnds("d88info: unknown option --brieff\n") + usage},
      {{"--brief", "--json", "a.d88"},
       1,
       "",
       WithLineEnds("d88info: --brief and --json cannot be used together\n") + usage},
      {{"missing.d88"},
       1,
       "",
       WithLineEnds("missing.d88: cannot open: No such file or directory\n")},
      {{"."}, 1, "", WithLineEnds(".: cannot open: Is a directory\n")},
      {{"--brief", "--tracks", "a.d88"},
       1,
       "",
       WithLineEnds("d88info: --tracks cannot be used with --brief\n") + usage},
      // "-" alone is a file of that name, as a path after "--" is.
      {{"--brief", "-"}, 0, dash, ""},
      {{"--brief", "--", "-"}, 0, dash, ""},
      // How a Windows program is asked for help; a path elsewhere.
      {{"/?"},
       kWindows ? 0 : 1,
       kWindows ? "help" : "",
       kWindows ? "" : "/?: cannot open: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    RunResult result = Info(folder, c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    if (c.out == "help")
      EXPECT_EQ(result.out.substr(0, usage.size()), usage);
    else
      EXPECT_EQ(result.out, c.out);
  }
}

// Files that are no D88 image are called what they are, in every view; images
// made by the builder, damaged ones included, never are.
TEST_F(D88InfoTest, FilesThatAreNoImage) {
  Bytes zip = ToBytes("PK\x03\x04");
  zip.resize(2000, 'z');
  Bytes lzh(2000, 0);
  const std::string method = "-lh5-";
  std::copy(method.begin(), method.end(), lzh.begin() + 2);
  lzh[27] = 0x7F;
  Bytes text;
  while (text.size() < 5000)
    text = Concat({text, ToBytes("Lorem ipsum dolor sit amet.\r\n")});
  Bytes raw(655360, 0xE5);
  struct Case {
    const char* name;
    Bytes image;
    std::string verdict;  // after "not a D88 image"
  };
  std::vector<Case> cases = {
      {"zip.d88", zip, "; it looks like a ZIP archive"},
      {"lzh.d88", lzh, "; it looks like an LZH archive"},
      {"text.d88", text, "; it looks like text"},
      {"raw.d88", raw,
       "; it looks like a raw 2DD sector image (655,360 bytes, no D88 headers)"},
      {"zero.d88", Bytes(1000, 0), ""},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteBytes(folder / c.name, c.image));
    RunResult result = Info(folder, {c.name});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, WithLineEnds("not a D88 image" + c.verdict + "\n"));
    result = Info(folder, {"--brief", c.name});
    EXPECT_EQ(result.out,
              WithLineEnds(std::string(c.name) + "\tnot a D88 image" + c.verdict + "\n"));
    Json document = Parse(Info(folder, {"--json", c.name}));
    EXPECT_EQ(document["images"][0]["d88"], false);
    EXPECT_EQ(document["images"][0]["disks"].size(), 0u);
  }
  // A set disk whose first header has a wild figure is still an image: tarvisk
  // cuts it.
  DiskBuilder wild = SetDisk(1);
  wild.trackentries[100] = 0x7FFFFFF0;
  ASSERT_TRUE(WriteBytes(folder / "wild.d88", wild.Build()));
  EXPECT_EQ(Info(folder, {"--brief", "wild.d88"}).out,
            WithLineEnds("wild.d88\tdisk 0\tDisk 1\t6 of 6 files\n"));
}

// Disk names are Shift_JIS: shown decoded, and what does not decode, or is a
// control character, as \xNN. Paths are shown as given, control bytes escaped.
TEST_F(D88InfoTest, NamesInOneEncoding) {
  struct Case {
    Bytes name;
    std::string text;  // the name line's text
    std::string json;  // the JSON "name"
  };
  std::vector<Case> cases = {
      // "ゲーム 1" in Shift_JIS, and half-width katakana.
      {{0x83, 0x51, 0x81, 0x5B, 0x83, 0x80, ' ', '1', 0xB1, 0xB2},
       "\u30B2\u30FC\u30E0 1\uFF71\uFF72",
       "\u30B2\u30FC\u30E0 1\uFF71\uFF72"},
      {{'A', 0x01, 'B', 0x7F, 'C'},
       "A\\x01B\\x7FC",
       "A\x01"
       "B\x7F"
       "C"},
      // A lead byte whose pair does not decode, and one at the end of the field.
      {{'X', 0x81, 0x20, 'Y', 0xFD, 0x83}, "X\\x81 Y\\xFD\\x83", "X\\x81 Y\\xFD\\x83"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    DiskBuilder disk = Track0({Sector(0, 0, 1, 1, Bytes(256, 0))});
    disk.name = c.name;
    ASSERT_TRUE(WriteBytes(folder / "image.d88", disk.Build()));
    RunResult result = Info(folder, {"image.d88"});
    EXPECT_TRUE(HasLine(result.out, "  name: " + c.text))
        << "status " << result.status << (result.killed ? ", killed" : "") << ":\n"
        << result.out << "\nstandard error:\n"
        << result.err;
    Json document = Parse(Info(folder, {"--json", "image.d88"}));
    EXPECT_EQ(document["images"][0]["disks"][0]["name"], c.json);
  }
  if (kWindows) return;  // no name holds a line feed there
  // A path with a line feed stays on its one line of --brief.
  ASSERT_TRUE(WriteBytes(folder / "a\nb.d88", SetImage()));
  RunResult result = Info(folder, {"--brief", "a\nb.d88"});
  EXPECT_EQ(result.out,
            "a\\x0Ab.d88\tdisk 0\tDisk 1\t6 of 6 files\n"
            "a\\x0Ab.d88\tdisk 1\tDisk 2\t10 of 10 files\n");
  Json document = Parse(Info(folder, {"--json", "a\nb.d88"}));
  EXPECT_EQ(document["images"][0]["path"], "a\nb.d88");
}

// A crafted image of 1.1 MB: 32 disk headers, each 688 bytes long with every
// track right after it, so that every track of every disk runs on through the
// headers after it into one chain of 65,536 empty sector headers. The chain is
// listed once; every other track starts on one of its headers and says which, and
// memory stays small.
TEST_F(D88InfoTest, OneChainUnderEveryTrack) {
  Bytes header(688, 0);
  PutLE32(header, 28, 688);
  for (size_t track = 0; track < 164; ++track) PutLE32(header, 32 + 4 * track, 688);
  // Sector count 0 and data size 0: a listing runs on to its limit.
  Bytes image = Concat({Concat(std::vector<Bytes>(32, header)), Bytes(65536 * 16, 0)});
  ScratchFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "chain.d88", image));
  RunOptions limited;
#ifndef TARVISK_SANITIZED
  if (!kWindows) limited.memorylimit = 64L << 20;
#endif
  std::vector<std::vector<std::string>> calls = {{"chain.d88"}, {"--json", "chain.d88"}};
  // Every ID of 32 listings: 17 MB, too slow to pass through Wine's console.
  if (!kWindows) calls.push_back({"--tracks", "chain.d88"});
  for (const std::vector<std::string>& args : calls) {
    SCOPED_TRACE(args[0]);
    RunResult result = Info(folder, args, limited);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    if (args[0] != "--tracks") {
      EXPECT_LT(result.out.size(), 100000u);
      continue;
    }
    size_t same = 0;
    for (const std::string& line : Lines(result.out))
      if (line.find(": same sectors as disk ") != std::string::npos) ++same;
    // Listed twice: from disk 0's track 0, up to the header whose sector count is its
    // number (688, a track offset in disk 16's header), and from disk 16's.
    EXPECT_EQ(same, 32u * 164u - 2u);
    EXPECT_TRUE(HasLine(result.out, "  track 163: same sectors as disk 0 track 0"));
    // Disk 1's header is 43 sector headers after disk 0's tracks start.
    EXPECT_TRUE(
        HasLine(result.out, "  track 0: same sectors as disk 0 track 0 from sector 44"));
    EXPECT_TRUE(
        HasLine(result.out, "  track 0: same sectors as disk 0 track 0 from sector 646"));
    EXPECT_TRUE(
        HasLine(result.out, "  track 0: same sectors as disk 16 track 0 from sector 44"));
    EXPECT_TRUE(HasLine(result.out, "    note: the listing stops at 65536 sectors"));
  }
}

// The Japanese views as a Japanese user reads them, kept beside the tests: the
// sample, an image cut short inside its tracks, and a set given with its copy.
// TARVISK_WRITE_VIEWS=1 writes them anew from what d88info says; read them before
// they are committed.
TEST_F(D88InfoTest, JapaneseViewsAsKept) {
  ScratchFolder folder;
  const Bytes sample = SetImage();
  ASSERT_TRUE(WriteBytes(folder / "sample.d88", sample));
  ASSERT_TRUE(WriteBytes(folder / "copy.d88", sample));
  const Bytes cut(sample.begin(), sample.begin() + 40000);
  ASSERT_TRUE(WriteBytes(folder / "cut.d88", cut));
  struct Case {
    const char* kept;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"sample-ja.txt", {"sample.d88"}},
      {"sample-brief-ja.txt", {"--brief", "sample.d88"}},
      {"cut-ja.txt", {"cut.d88"}},
      {"copies-ja.txt", {"sample.d88", "copy.d88", "cut.d88"}},
  };
  const char* writing = std::getenv("TARVISK_WRITE_VIEWS");
  const bool write = writing != nullptr && std::string(writing) == "1";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    std::vector<std::string> args = {"--lang", "ja"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult result = Info(folder, args);
    const std::string path = std::string(KEPT_VIEWS_DIR) + "/" + c.kept;
    if (write) {
      ASSERT_TRUE(WriteBytes(path, ToBytes(result.out)));
    }
    Bytes kept;
    ASSERT_TRUE(ReadBytes(path, kept));
    EXPECT_EQ(result.out, WithLineEnds(std::string(kept.begin(), kept.end())));
  }
}

// Any name a user can type reaches the image: the listing is the one the same
// image gives under a plain name.
TEST_F(D88InfoTest, ListsImagesNamedInAnyScript) {
  ScratchFolder folder;
  DiskBuilder disk;
  disk.name = ToBytes("NAMED");
  disk.tracks[0] = {Sector(0, 0, 16, 1, Bytes(256, 0))};
  ASSERT_TRUE(WriteBytes(folder / "plain.d88", disk.Build()));
  // The locale's language too: a Japanese locale's listing is in Japanese.
  const std::string english = Info(folder, {"--lang", "en", "plain.d88"}).out;
  const std::string japanese = Info(folder, {"--lang", "ja", "plain.d88"}).out;
  ASSERT_EQ(english.substr(0, WithLineEnds("1 disk\n").size()), WithLineEnds("1 disk\n"));
  ASSERT_EQ(japanese.substr(0, WithLineEnds("ディスク 1 枚\n").size()),
            WithLineEnds("ディスク 1 枚\n"));
  std::string skipped =
      ForEachNameLocale([&](const std::string& locale, const std::string& words) {
        RunOptions options;
        options.locale = locale;
        const bool ja = JapaneseLocale(locale);
        for (const std::string& name : kImageNames) {
          SCOPED_TRACE(name + words);
          ASSERT_TRUE(WriteBytes(folder / name, disk.Build()));
          RunResult result = Info(folder, {name}, options);
          EXPECT_EQ(result.status, 0);
          EXPECT_EQ(result.err, "");
          EXPECT_EQ(result.out, ja ? japanese : english);
          // In one encoding, as given.
          EXPECT_EQ(Info(folder, {"--brief", name}, options).out,
                    WithLineEnds(name + (ja ? "\tディスク 0\tDisk 1\t6 個中 0 個のファイル\n"
                                            : "\tdisk 0\tDisk 1\t0 of 6 files\n")));
        }
      });
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// Started from Explorer, d88info.exe has a console window of its own, which waits
// for Enter before it closes. Double-clicked, with no image, it gives its usage and
// says to drop images onto it, as tarvisk.exe does; given images, it shows their
// listing and nothing more. Under Wine a program on a terminal of its own is in
// that place.
TEST_F(D88InfoTest, AWindowOfItsOwn) {
  if (!kWindows) GTEST_SKIP() << "a console window of its own is a Windows program's";
  const std::string enter =
      "Enter キーを押すと閉じます。 / Press Enter to close this window.";
  ScratchFolder folder;
  // Cut short inside track 9: its notes run past 80 columns in either language.
  const Bytes sample = SetImage();
  ASSERT_TRUE(WriteBytes(folder / "cut.d88", Bytes(sample.begin(), sample.begin() + 40000)));
  // The listing in each language, as the window shows it in the user's: broken
  // at word boundaries to fit its 80 columns, where a console would break a word.
  const auto listed = [&folder](const char* language) {
    std::string listing = Info(folder, {"--lang", language, "cut.d88"}).out;
    for (size_t at; (at = listing.find("\r\n")) != std::string::npos;)
      listing.replace(at, 2, "\n");
    const std::string wrapped = WrapLines(listing, kConsoleColumns);
    EXPECT_NE(wrapped, listing) << "no line of the listing is too long to fit";
    return wrapped + "\n";
  };
  const std::string english = listed("en"), japanese = listed("ja");
  ASSERT_NE(english, japanese);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string shown;  // before the line that asks for Enter
  };
  const Case cases[] = {
      {{},
       1,
       "Usage: d88info [--brief | --json] [--tracks] [--lang en|ja] [--] d88file...\n\n"
       "D88 イメージファイルをこのプログラムにドロップすると、中身を表示します。\n"
       "Drop D88 image files onto this program to see what they hold.\n"},
      {{"cut.d88"}, 0, ""},
  };
  std::string skipped =
      ForEachNameLocale([&](const std::string& locale, const std::string& words) {
        for (const Case& c : cases) {
          SCOPED_TRACE(std::to_string(c.args.size()) + " images" + words);
          RunOptions options;
          options.locale = locale;
          options.timelimit = 60;
          std::vector<std::string> command = ProgramCommand("d88info");
          command.insert(command.end(), c.args.begin(), c.args.end());
          RunResult result = RunOnTerminal(command, folder.Path(), options, enter);
          EXPECT_EQ(result.status, c.status);
          const std::string shown = c.args.empty() ? c.shown
                                    : JapaneseLocale(locale) ? japanese
                                        : english;
          EXPECT_EQ(result.out, shown + enter + "\n");
        }
      });
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// A command prompt on Windows passes wildcards through as typed: d88info expands
// them itself, to the names they match, sorted regardless of case; a pattern that
// matches nothing is reported as a missing file would be.
TEST_F(D88InfoTest, ExpandsWildcardsOnWindows) {
  if (LineEnd() != "\r\n")
    GTEST_SKIP() << "here the shell expands wildcards, not the program";
  ScratchFolder folder;
  DiskBuilder disk;
  disk.tracks[0] = {Sector(0, 0, 16, 1, Bytes(256, 0))};
  const std::string japanese = kImageNames[0];
  // "a" sorts before "B" only when case is ignored.
  for (const std::string& name : {std::string("B.D88"), std::string("a.d88"), japanese,
                                  std::string("a.txt"), std::string("a.d88.bak"),
                                  std::string("-dash.d88")})
    ASSERT_TRUE(WriteBytes(folder / name, disk.Build()));
  ASSERT_EQ(mkdir((folder / "sub").c_str(), 0755), 0);
  ASSERT_TRUE(WriteBytes(folder / "sub/c.d88", disk.Build()));
  ASSERT_TRUE(WriteBytes(folder / "sub/cc.d88", disk.Build()));

  RunResult expanded = Info(folder, {"--brief", "*.d88", "sub/?.d88", "none*.d88"});
  // A name that starts like an option is an image all the same, named from the
  // current folder.
  RunResult listed = Info(folder, {"--brief", ".\\-dash.d88", "a.d88", "B.D88", japanese,
                                   "sub/c.d88", "none*.d88"});
  EXPECT_EQ(expanded.status, 1);
  EXPECT_EQ(expanded.out, listed.out);
  EXPECT_EQ(expanded.err, listed.err);
  EXPECT_NE(listed.out.find(japanese), std::string::npos);
  // Reported as a missing file is.
  RunResult missing = Info(folder, {"--brief", "missing.d88"});
  EXPECT_EQ(listed.err,
            "none*.d88" + missing.err.substr(std::string("missing.d88").size()));
}

// Images written by other tools, kept outside the repository; skipped when absent.
TEST_F(D88InfoTest, RealImages) {
  std::string folder = REAL_IMAGES_DIR;
  Bytes image;
  if (folder.empty())
    GTEST_SKIP() << "no folder of images made by other tools was given "
                    "(TARVISK_REAL_IMAGES_DIR)";
  if (!ReadBytes(folder + "/HuBASIC_Format_2D.d88", image))
    GTEST_SKIP() << "no real images in '" << folder << "'";
  ScratchFolder scratch;
  ASSERT_TRUE(WriteBytes(scratch / "image.d88", image));
  const std::string figures =
      "1 disk\ndisk 0\n  offset: 0\n"
      "  name: by_github_ORYZAP (fills its 16 bytes, no terminator)\n"
      "  media type: 0x00 (2D)\n  write protect: no\n  disk size: 348848\n"
      "  tarvisk: not recognised: identification value 0xE5 (a formatted, empty disk)\n"
      "  note: the value is the OR of the sector's 256 bytes; the first byte other than "
      "0 and 1 is 0xE5, at offset 0\n";
  RunResult result = Info(scratch, {"image.d88"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, WithLineEnds(figures));
  std::string tracks;
  for (int track = 0; track < 80; ++track) {
    tracks += "  track " + std::to_string(track) + ":";
    for (int r = 1; r <= 16; ++r)
      tracks += " " + std::to_string(track >> 1) + "/" + std::to_string(track & 1) + "/" +
                std::to_string(r) + "/1";
    tracks += "\n";
  }
  result = Info(scratch, {"--tracks", "image.d88"});
  EXPECT_EQ(result.out, WithLineEnds(figures + tracks));

  // The cutter recognises nothing in it: no output, no file, status 0.
  result = RunTool("tarvisk", {"image.d88"}, scratch.Path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out + result.err, "");
  EXPECT_EQ(scratch.Files().size(), 1u);
}

// A raw 2D image made from a real one by the floppy tool of an emulator: listed
// as the real image's disk, but for the name its header gave, and cut as it.
TEST_F(D88InfoTest, ARawImageOfARealOne) {
  std::string images = REAL_IMAGES_DIR;
  Bytes image;
  if (images.empty() || !ReadBytes(images + "/HuBASIC_Format_2D.d88", image))
    GTEST_SKIP() << "no real image HuBASIC_Format_2D.d88 in '" << images
                 << "' (TARVISK_REAL_IMAGES_DIR)";
  ScratchFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "source.d88", image));
  RunResult made = RunProgram(
      {"floptool", "flopconvert", "d88", "2d", "source.d88", "raw.2d"}, folder.Path());
  Bytes raw;
  if (made.status != 0 || !ReadBytes(folder / "raw.2d", raw))
    GTEST_SKIP() << "floptool is not installed, or cannot write a raw 2D image (Debian: "
                    "mame-tools): "
                 << made.err;
  ASSERT_EQ(raw.size(), 327680u);
  for (const std::string view : {"", "--tracks", "--json"}) {
    SCOPED_TRACE(view);
    std::vector<std::string> args = {view};
    if (view.empty()) args.clear();
    args.push_back("source.d88");
    const RunResult real = Info(folder, args);
    args.back() = "raw.2d";
    const RunResult listed = Info(folder, args);
    EXPECT_EQ(listed.status, 0);
    if (view == "--json") {
      Json fromreal = Parse(real)["images"][0]["disks"][0];
      Json fromraw = Parse(listed)["images"][0]["disks"][0];
      EXPECT_EQ(fromreal["name"], "by_github_ORYZAP");
      fromreal["name"] = "";
      EXPECT_EQ(fromraw, fromreal);
      continue;
    }
    std::string expected = real.out;
    const std::string name = "by_github_ORYZAP (fills its 16 bytes, no terminator)";
    ASSERT_NE(expected.find(name), std::string::npos);
    expected.erase(expected.find(name), name.size());
    EXPECT_EQ(listed.out, WithLineEnds("a raw 2D image, read as one disk\n") + expected);
  }
  const RunResult cut = RunTool("tarvisk", {"raw.2d"}, folder.Path());
  EXPECT_EQ(cut.status, 0);
  EXPECT_EQ(cut.out + cut.err, "");
  EXPECT_EQ(folder.Files().size(), 2u);
}

// A raw 2D image is listed as the D88 disk of its sectors in every view, with
// its class named; the figures of the header the reader makes for it (a disk
// size past the file's end) give no note.
TEST_F(D88InfoTest, ARaw2DImageIsListedAsItsDisk) {
  ScratchFolder folder;
  DiskBuilder disk = SetDisk(2);
  ASSERT_TRUE(WriteBytes(folder / "disk.2d", RawImage(disk)));
  disk.name.clear();
  ASSERT_TRUE(WriteBytes(folder / "disk.d88", disk.Build()));
  const std::string cls = "a raw 2D image, read as one disk";
  for (const std::string view : {"", "--tracks"}) {
    SCOPED_TRACE(view);
    std::vector<std::string> args = {view, "disk.2d"};
    if (view.empty()) args.erase(args.begin());
    const RunResult listed = Info(folder, args);
    args.back() = "disk.d88";
    EXPECT_EQ(listed.out, WithLineEnds(cls + "\n") + Info(folder, args).out);
  }
  EXPECT_EQ(
      Info(folder, {"--brief", "disk.2d"}).out,
      WithLineEnds("disk.2d\t" + cls + "\ndisk.2d\tdisk 0\tDisk 2\t10 of 10 files\n"));
  const Json raw = Parse(Info(folder, {"--json", "--tracks", "disk.2d"}))["images"][0];
  const Json d88 = Parse(Info(folder, {"--json", "--tracks", "disk.d88"}))["images"][0];
  EXPECT_EQ(raw["class"], "raw_2d");
  EXPECT_EQ(raw["d88"], true);
  EXPECT_EQ(raw["size"], 327680);
  EXPECT_EQ(raw["notes"], d88["notes"]);
  EXPECT_EQ(raw["disks"], d88["disks"]);
}

// A FIFO that no one writes is no image: said at once, and the next image is
// listed. A listing read by `head -c1` is cut short by a failed write, which is
// said, not by SIGPIPE (at its default here, as a shell leaves it).
TEST_F(D88InfoTest, NeitherAFifoNorAClosedPipeHangsOrKillsIt) {
  if (LineEnd() == "\r\n") GTEST_SKIP() << "Windows has no FIFOs";
  ScratchFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "a.d88", SetImage()));
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0644), 0);
  RunOptions limited;
  limited.timelimit = 10;
  RunResult result = Info(folder, {"--brief", "a.d88", "fifo", "a.d88"}, limited);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "fifo: cannot open: not a regular file\n");
  const std::string a =
      "a.d88\tdisk 0\tDisk 1\t6 of 6 files\na.d88\tdisk 1\tDisk 2\t10 of 10 files\n";
  EXPECT_EQ(
      result.out,
      a + a + "tarvisk: Nothing was cut.\ntarvisk: fifo: it is not a regular file.\n");

  // The tracks make the listing longer than the pipe holds.
  RunOptions head;
  head.outputread = 1;
  result = Info(folder, {"--tracks", "a.d88"}, head);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "2");
  EXPECT_EQ(result.err, "cannot write standard output\n");
}

// However an image points its tracks into one chain of headers, each view's work
// and output grow at most linearly with the image, as the README bounds them: at
// most 2 bytes of output for each byte of the image, and 32 MiB. The chain image
// of 64 disks, each of whose 164 tracks starts one header further into one chain,
// lists the chain once; every other track says where it meets it. A reader that
// has gone away ends the run at once: the next image is not even opened.
TEST_F(D88InfoTest, BoundedByTheImage) {
  const Bytes chain = ChainImage();
  ScratchFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "chain.d88", chain));
  const size_t bound = 2 * chain.size() + (size_t{32} << 20);
  // Into a file, whose size is checked before it is read: a run past the bound
  // may write gigabytes. A second is plenty; a minute is the limit.
  RunOptions limited;
  limited.output = folder / "out.txt";
  limited.timelimit = 60;
#ifndef TARVISK_SANITIZED
  if (!kWindows) limited.memorylimit = 64L << 20;
#endif
  RunOptions head = limited;
  head.output.clear();
  head.outputread = 100;
  struct Case {
    std::vector<std::string> args;
    const RunOptions* options;
    int status;
    std::string err;
    std::string line;  // a line the output holds, or ""
  };
  const std::vector<Case> cases = {
      {{"chain.d88"},
       &limited,
       0,
       "",
       "  note: track 0: the listing stops at 65536 sectors"},
      {{"--brief", "chain.d88"}, &limited, 0, "", ""},
      {{"--json", "chain.d88"}, &limited, 0, "", ""},
      {{"--tracks", "chain.d88"},
       &limited,
       0,
       "",
       "  track 1: same sectors as disk 0 track 0 from sector 2"},
      {{"--json", "--tracks", "chain.d88"}, &limited, 0, "", ""},
      {{"--tracks", "chain.d88", "missing.d88"},
       &head,
       1,
       WithLineEnds("cannot write standard output\n"),
       ""},
  };
  Json document;
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    RunResult result = Info(folder, c.args, *c.options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    if (c.options == &head) continue;
    struct stat written;
    ASSERT_EQ(stat(limited.output.c_str(), &written), 0);
    ASSERT_LE(static_cast<size_t>(written.st_size), bound);
    Bytes out;
    ASSERT_TRUE(ReadBytes(limited.output, out));
    result.out.assign(out.begin(), out.end());
    if (!c.line.empty()) {
      EXPECT_TRUE(HasLine(result.out, c.line));
    }
    if (c.args[0] == "--json") document = Parse(result);
  }
  // The last JSON, with the tracks. Disk 1's tracks start inside disk 0's chain,
  // one byte out of step with it (disk 1's size field gives the header before
  // them one data byte).
  const Json& disks = document["images"][0]["disks"];
  ASSERT_EQ(disks.size(), 64u);
  EXPECT_EQ(disks[0]["tracks"][1]["same_as"],
            Json({{"disk", 0}, {"track", 0}, {"sector", 2}}));
  EXPECT_EQ(disks[0]["tracks"][1]["sectors"], Json::array());
  EXPECT_EQ(disks[1]["tracks"][0]["runs_into"]["disk"], 0);
}

// No header is listed twice, and what stops a listing on an earlier one is said
// as it is: a track that runs on into the next lists it, and the next says so; a
// track that stops on an earlier listing after headers of its own does not end
// inside the file; a track that starts on a header of a listing nested inside
// another's span is the same sectors as the inner one, and one between the outer
// one's headers runs into it; a track 0 that is the same sectors as an earlier
// listing is explained from that listing. A present track that starts past the
// end of the file is no line.
TEST_F(D88InfoTest, TracksListedOnce) {
  DiskBuilder runson = Track0({Sector(0, 0, 1, 3, Bytes(256, 0))});
  // Track 0's count of 3 runs it on through track 1's two sectors.
  runson.tracks[1] = {Sector(0, 1, 1, 3, Bytes(256, 0)),
                      Sector(0, 1, 2, 3, Bytes(256, 0))};
  runson.overridesize = true;
  runson.disksize = 100000;
  runson.trackentries[5] = 50000;
  // Track 1 lies before track 0 and counts 16 sectors: it stops on track 0's.
  DiskBuilder before =
      Track0({Sector(0, 0, 1, 16, Bytes(256, 0)), Sector(0, 0, 2, 2, Bytes(256, 0)),
              Sector(0, 0, 3, 2, Bytes(256, 0))});
  before.trackentries[0] = 688 + 272;
  before.trackentries[1] = 688;
  // Track 1's first sector holds track 0's three in its data: track 1's span
  // holds track 0's.
  Bytes nested(784, 0);
  // A sector header C/0/R/N at `at`.
  auto put = [](Bytes& bytes, size_t at, uint8_t c, uint8_t r, uint8_t n, uint16_t count,
                uint16_t size) {
    bytes[at] = c;
    bytes[at + 2] = r;
    bytes[at + 3] = n;
    PutLE16(bytes, at + 4, count);
    PutLE16(bytes, at + 14, size);
  };
  put(nested, 688, 0, 1, 1, 2, 60);
  put(nested, 704, 1, 1, 1, 3, 4);
  put(nested, 724, 1, 2, 1, 3, 4);
  put(nested, 744, 1, 3, 1, 3, 4);
  put(nested, 764, 0, 2, 1, 2, 4);
  PutLE32(nested, 28, 784);
  const uint32_t entries[] = {704, 688, 724, 760};
  for (size_t track = 0; track < 4; ++track)
    PutLE32(nested, 32 + 4 * track, entries[track]);
  // Disk 0's track 0 counts 0: it runs on through disk 1's header, whose every
  // figure leaves 16-byte steps, into disk 1's track 0.
  DiskBuilder second = Track0({Sector(0, 0, 16, 50, Bytes(256, 0))});
  second.tracks[0][0].n = 2;
  const Bytes twodisks =
      Concat({Track0({Sector(0, 0, 1, 0, Bytes(256, 0))}).Build(), second.Build()});
  // Disks over one set of sectors: disk 0's track 0 is W 0/0/16/3, Y, Z 0/0/16/2,
  // its track 1 a sector X before them, which stops on track 0. Disk 1's negative
  // size leads back to disk 2, inside disk 0's header, whose track 0 is X; disk
  // 2's size leads to disk 3, inside X's data, whose track 0 is Y.
  Bytes overlapping(1776 + 688, 0);
  put(overlapping, 688, 0, 1, 1, 16, 256);
  put(overlapping, 960, 0, 16, 3, 3, 256);
  put(overlapping, 1232, 0, 2, 1, 3, 256);
  put(overlapping, 1504, 0, 16, 2, 3, 256);
  auto field = [&overlapping](size_t disk, size_t at, int32_t value) {
    PutLE32(overlapping, disk + at, static_cast<uint32_t>(value));
  };
  field(0, 28, 1776);
  field(0, 32, 960);
  field(0, 36, 688);
  field(1776, 28, 400 - 1776);
  field(400, 28, 400);
  field(400, 32, 688 - 400);
  field(800, 28, 2000);
  field(800, 32, 1232 - 800);
  // The same with W the identification sector, of value 0x80: disk 3 meets track
  // 0 after it.
  Bytes withid = overlapping;
  withid[960 + 3] = 1;
  std::fill(withid.begin() + 976, withid.begin() + 1232, 0x80);

  struct Case {
    std::string what;
    Bytes image;
    std::vector<std::string> lines;
    std::string absent;
  };
  const std::vector<Case> cases = {
      {"runs on",
       runson.Build(),
       {"  track 0: 0/0/1/1 0/1/1/1 0/1/2/1",
        "  track 1: same sectors as disk 0 track 0 from sector 2"},
       "track 5"},
      {"stops after its own",
       before.Build(),
       {"  track 0: 0/0/2/1 0/0/3/1",
        "  track 1: 0/0/1/1, then same sectors as disk 0 track 0"},
       "the file ends"},
      {"nested",
       nested,
       {"  track 0: 1/0/1/1 1/0/2/1 1/0/3/1", "  track 1: 0/0/1/1 0/0/2/1",
        "  track 2: same sectors as disk 0 track 0 from sector 2",
        "  track 3: runs into disk 0 track 1 at offset 760, between its sectors"},
       ""},
      {"identified through an earlier listing",
       twodisks,
       {"  track 0: same sectors as disk 0 track 0 from sector 45"},
       "no sector R 16"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteBytes(folder / "image.d88", c.image));
    RunResult result = Info(folder, {"--tracks", "image.d88"});
    EXPECT_EQ(result.status, 0);
    for (const std::string& line : c.lines)
      EXPECT_TRUE(HasLine(result.out, line)) << line;
    if (!c.absent.empty()) {
      EXPECT_EQ(result.out.find(c.absent), std::string::npos) << result.out;
    }
  }
  // What track 0 holds as R 16 where it is the same sectors as an earlier
  // listing: that listing's from where they meet, and on through the listing that
  // one met in turn.
  struct Explained {
    Bytes image;
    std::string note;
    long times;  // how many disks say it
  };
  const std::string other = "  note: track 0 holds R 16 only as ";
  const std::vector<Explained> explained = {
      {twodisks, other + "0/0/16/2, not as 0/0/16/1", 2},
      {overlapping, other + "0/0/16/3, 0/0/16/2, not as 0/0/16/1", 2},
      {overlapping, other + "0/0/16/2, not as 0/0/16/1", 1},
      {withid, other + "0/0/16/2, not as 0/0/16/1", 1},
  };
  for (const Explained& c : explained) {
    SCOPED_TRACE(c.note);
    ASSERT_TRUE(WriteBytes(folder / "image.d88", c.image));
    const std::vector<std::string> lines = Lines(Info(folder, {"image.d88"}).out);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.note), c.times);
  }
}

// What one image shows of itself does not depend on the images before it: the
// same image twice is listed twice alike (its tracks are not the same sectors as
// the first one's), but for the note that it is read once. What tarvisk
// makes of them together does: the images come in the order tarvisk cuts them
// in, and the music files are numbered across the set, as tarvisk numbers them.
TEST_F(D88InfoTest, ImagesListedAsTheSetIsCut) {
  ScratchFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "set.d88", SetImage()));
  ASSERT_TRUE(WriteBytes(folder / "Program disk.d88", CompactSetDisk(1).Build()));
  ASSERT_TRUE(WriteBytes(folder / "Music disk.d88", CompactSetDisk(2).Build()));

  const std::string set = Info(folder, {"--tracks", "set.d88"}).out;
  std::string again = set;
  // Said once, in the plan's words: beside the image, not again in the run's story.
  again.insert(again.find(WithLineEnds("disk 0\n")),
               WithLineEnds("note: given again; read once\n"));
  EXPECT_EQ(Info(folder, {"--tracks", "set.d88", "set.d88"}).out,
            WithLineEnds("image: set.d88\n") + set + WithLineEnds("image: set.d88\n") +
                again + WithLineEnds("tarvisk: 16 files cut.\n"));

  // Disk 1's image first, whatever the names and the order given.
  const std::string program = Info(folder, {"Program disk.d88"}).out;
  const std::string music = Info(folder, {"Music disk.d88"}).out;
  EXPECT_TRUE(HasLine(music, "    MUS00: 2048 bytes, track 20 R 13 to track 21 R 4: ok"));
  EXPECT_NE(music.find("note: Disk 2 is cut without Disk 1, so its music files start at "
                       "MUS00"),
            std::string::npos);
  const RunResult together = Info(folder, {"Music disk.d88", "Program disk.d88"});
  EXPECT_EQ(together.out.find("image: Program disk.d88"), 0u) << together.out;
  EXPECT_TRUE(
      HasLine(together.out, "    MUS04: 2048 bytes, track 20 R 13 to track 21 R 4: ok"))
      << together.out;
  EXPECT_EQ(together.out.find("note: no Disk 1"), std::string::npos) << together.out;
  EXPECT_EQ(together.out, Info(folder, {"Program disk.d88", "Music disk.d88"}).out);
  EXPECT_TRUE(HasLine(together.out, "tarvisk: 16 files cut."));
}

// What a file given as an image is, at the edges of the rule that tells it
// (set/classify.h): files too short for a header, signatures, the two figures of
// the first header that tell a D88 one, damaged first headers, and a disk of the
// set, which makes any file a D88 image.
TEST_F(D88InfoTest, WhatAFileIs) {
  // A first header with the given disk size and track entries, in `length` bytes.
  auto header = [](uint32_t disksize, std::map<int32_t, uint32_t> entries,
                   size_t length) {
    Bytes bytes(length, 0);
    PutLE32(bytes, 28, disksize);
    for (const auto& [track, entry] : entries)
      PutLE32(bytes, 32 + 4 * static_cast<size_t>(track), entry);
    return bytes;
  };
  auto starting = [](const std::string& magic, Bytes bytes) {
    std::copy(magic.begin(), magic.end(), bytes.begin());
    return bytes;
  };
  const std::string png = "\x89PNG\r\n\x1A\n";
  // The header another tool writes before an image's data: its data length, at
  // offset 28, is a disk size of a D88 header.
  Bytes twomg = starting("2IMGMAME", Bytes(64 + 819200, 0xE5));
  std::fill(twomg.begin() + 8, twomg.begin() + 64, 0);
  PutLE32(twomg, 24, 64);
  PutLE32(twomg, 28, 819200);
  Bytes text;
  while (text.size() < 5000)
    text = Concat({text, ToBytes("Lorem ipsum dolor sit amet.\r\n")});
  Bytes lzh(2000, 0);
  const std::string method = "-lh5-";
  std::copy(method.begin(), method.end(), lzh.begin() + 2);
  lzh[27] = 0x7F;
  DiskBuilder named = CompactSetDisk(1);
  named.name = ToBytes("PK\x03\x04 DISK");
  DiskBuilder wild = SetDisk(1);
  wild.trackentries[100] = 0x7FFFFFF0;
  // A first disk with no D88 figure (its size 602 is too small, its one track
  // wild) whose size leads to a Disk 1 that starts inside its header.
  Bytes nofigure = header(602, {{5, 0x7FFFFFF0}}, 602);
  const Bytes plain = Track0({Sector(0, 0, 1, 1, Bytes(256, 0))}).Build();
  auto damaged = [&](size_t at, uint32_t value) {
    Bytes bytes = plain;
    PutLE32(bytes, at, value);
    return bytes;
  };
  const Bytes figures = header(2000, {{0, 0x2B0}}, 2000);
  const Bytes whole = SetImage();

  struct Case {
    std::string name;
    Bytes image;
    std::string kind;     // the JSON class
    std::string verdict;  // --brief's first line after the path and a tab
  };
  const std::string no = "not a D88 image";
  const std::vector<Case> cases = {
      {"zip", starting("PK\x03\x04", Bytes(2000, 'z')), "not_d88",
       no + "; it looks like a ZIP archive"},
      {"lzh", lzh, "not_d88", no + "; it looks like an LZH archive"},
      {"gzip", starting("\x1F\x8B\x08", Bytes(2000, 0)), "not_d88",
       no + "; it looks like a gzip file"},
      {"png", starting(png, Bytes(2000, 0)), "not_d88",
       no + "; it looks like a PNG image"},
      {"small png", starting(png, Bytes(100, 0)), "not_d88",
       no + "; it looks like a PNG image"},
      {"2mg", twomg, "not_d88", no + "; it looks like a 2MG disk image"},
      {"text", text, "not_d88", no + "; it looks like text"},
      {"33-byte text", ToBytes("A list of the disks of the set.\r\n"), "not_d88",
       no + "; it looks like text"},
      {"raw 2D", Bytes(327680, 0xE5), "raw_2d", "a raw 2D image, read as one disk"},
      {"raw 2D and a byte", Bytes(327681, 0), "not_d88", no},
      {"raw 2D but a byte", Bytes(327679, 0), "not_d88", no},
      {"raw 2D with a D88 disk size", header(2000, {}, 327680), "d88", "disk 0"},
      {"raw 2DD", Bytes(655360, 0xE5), "not_d88",
       no + "; it looks like a raw 2DD sector image (655,360 bytes, no D88 headers)"},
      {"zeros", Bytes(1000, 0), "not_d88", no},
      // Text is text only where its bytes read as text: not 0xFF bytes, not one
      // random byte, not the start of a D88 image cut short, not text with a
      // control character; Shift_JIS text is text.
      {"0xFF bytes", Bytes(1000, 0xFF), "not_d88", no},
      {"one byte", Bytes(1, 0xA7), "too_short", "no disk"},
      {"a D88 image cut short", Bytes(whole.begin(), whole.begin() + 600), "too_short",
       "no disk"},
      {"text with a control character", starting("\x1B[0m", text), "not_d88", no},
      {"Shift_JIS text",
       Concat({ToBytes("\x83\x66\x83\x42\x83\x58\x83\x4E 1\r\n"), text}), "not_d88",
       no + "; it looks like text"},
      {"empty", Bytes(), "too_short", "no disk"},
      {"short", Bytes(100, 0), "too_short", "no disk"},
      {"687 bytes of a header", header(2000, {{0, 0x2B0}}, 687), "too_short", "no disk"},
      {"688 bytes of a header", header(2000, {{0, 0x2B0}}, 688), "d88", "disk 0"},
      {"disk size 671", header(671, {}, 1000), "not_d88", no},
      {"disk size 672", header(672, {}, 1000), "d88", "disk 0"},
      {"disk size 4 MiB", header(4 << 20, {}, 1000), "d88", "disk 0"},
      {"disk size 4 MiB + 1", header((4 << 20) + 1, {}, 1000), "not_d88", no},
      {"a track at 0x2B0, disk size 0", header(0, {{3, 0x2B0}}, 1000), "d88", "disk 0"},
      {"a track at 0x2A0, disk size 0", header(0, {{3, 0x2A0}}, 1000), "d88", "disk 0"},
      {"a track at 0x2C0, disk size 0", header(0, {{3, 0x2C0}}, 1000), "not_d88", no},
      {"one figure and a signature", starting(png, header(2000, {}, 2000)), "not_d88",
       no + "; it looks like a PNG image"},
      {"two figures and a signature", starting(png, figures), "d88", "disk 0"},
      {"a Disk 1 named like a ZIP archive", named.Build(), "d88", "disk 0\tDisk 1"},
      {"a Disk 1 with a wild track", wild.Build(), "d88", "disk 0\tDisk 1"},
      {"no figure, then a Disk 1", Concat({nofigure, CompactSetDisk(1).Build()}), "d88",
       "disk 0\tnot recognised"},
      {"damaged: disk size 0", damaged(28, 0), "d88", "disk 0"},
      {"damaged: a track past the disk size", damaged(32 + 4 * 6, 0x7FFFFFF0), "d88",
       "disk 0"},
      {"damaged: a negative track offset", damaged(32 + 4 * 7, 0x80000000), "d88",
       "disk 0"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteBytes(folder / "file", c.image));
    RunResult brief = Info(folder, {"--brief", "file"});
    EXPECT_EQ(brief.status, 0);
    const std::vector<std::string> lines = Lines(brief.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].substr(0, 5 + c.verdict.size()), "file\t" + c.verdict)
        << brief.out;
    const Json document = Parse(Info(folder, {"--json", "file"}));
    const Json& image = document["images"][0];
    EXPECT_EQ(image["class"], c.kind);
    EXPECT_EQ(image["d88"], c.kind != "not_d88");
    if (c.kind != "d88") {
      EXPECT_EQ(image["disks"].size(), c.kind == "raw_2d" ? 1u : 0u);
    }
    // The text view says the same.
    if (c.kind == "not_d88") {
      EXPECT_EQ(Info(folder, {"file"}).out, WithLineEnds(c.verdict + "\n"));
    }
  }
  // A damaged first header is listed, with notes on the damage.
  ASSERT_TRUE(WriteBytes(folder / "file", damaged(28, 0)));
  EXPECT_TRUE(HasLine(Info(folder, {"file"}).out,
                      "  note: disk size 0: the next disk is this one again, at the same "
                      "offset, until 64 are counted"));
}

// A real image turned into the older layout, whose header is 0x2A0 bytes long:
// its first track starts where track table entry 160 would be. It is a D88 image,
// listed with its note, and entries 160 to 163 are no tracks.
TEST_F(D88InfoTest, OlderHeaderLayout) {
  std::string folder = REAL_IMAGES_DIR;
  Bytes image;
  if (folder.empty() || !ReadBytes(folder + "/HuBASIC_Format_2D.d88", image))
    GTEST_SKIP() << "no real image HuBASIC_Format_2D.d88 in '" << folder
                 << "' (TARVISK_REAL_IMAGES_DIR)";
  // The 16 bytes of entries 160 to 163 taken out, every offset 16 bytes sooner.
  Bytes older = image;
  older.erase(older.begin() + 0x2A0, older.begin() + 0x2B0);
  auto lessen = [&](size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
      value |= static_cast<uint32_t>(older[at + i]) << (8 * i);
    if (value != 0) PutLE32(older, at, value - 16);
  };
  lessen(28);
  for (size_t track = 0; track < 160; ++track) lessen(32 + 4 * track);
  ASSERT_EQ(older[0x2A2], 1);  // the first sector header, R 1, where entry 160 was
  ScratchFolder scratch;
  ASSERT_TRUE(WriteBytes(scratch / "older.d88", older));

  RunResult result = Info(scratch, {"older.d88"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(
      result.out,
      WithLineEnds("1 disk\ndisk 0\n  offset: 0\n"
                   "  name: by_github_ORYZAP (fills its 16 bytes, no terminator)\n"
                   "  media type: 0x00 (2D)\n  write protect: no\n  disk size: 348832\n"
                   "  note: a track starts at 0x2A0: the disk header is the older one "
                   "of 0x2A0 bytes, and track table entries 160 to 163 are bytes of "
                   "the first track, not tracks\n"
                   "  tarvisk: not recognised: identification value 0xE5 (a formatted, "
                   "empty disk)\n"
                   "  note: the value is the OR of the sector's 256 bytes; the first "
                   "byte other than 0 and 1 is 0xE5, at offset 0\n"));
  result = Info(scratch, {"--tracks", "older.d88"});
  std::vector<std::string> tracks;
  for (const std::string& line : Lines(result.out))
    if (line.rfind("  track ", 0) == 0) tracks.push_back(line.substr(0, line.find(':')));
  ASSERT_EQ(tracks.size(), 80u) << result.out;
  EXPECT_EQ(tracks.back(), "  track 79");
  const Json document = Parse(Info(scratch, {"--json", "older.d88"}));
  const Json& disk = document["images"][0]["disks"][0];
  EXPECT_TRUE(FindNote(disk["notes"], "short-header") != nullptr);
  EXPECT_TRUE(disk["identification"]["formatted_empty"]);
}

// Every format the floppy tool of an emulator writes, made from a real image:
// none is taken for a D88 image, those with a signature are named, and those of
// a raw 2D image's size are read as one.
TEST_F(D88InfoTest, FormatsOtherToolsWrite) {
  std::string images = REAL_IMAGES_DIR;
  Bytes image;
  if (images.empty() || !ReadBytes(images + "/HuBASIC_Format_2D.d88", image))
    GTEST_SKIP() << "no real image HuBASIC_Format_2D.d88 in '" << images
                 << "' (TARVISK_REAL_IMAGES_DIR)";
  ScratchFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "source.d88", image));
  // Its usage, on standard error, lists its formats.
  RunResult listed = RunProgram({"floptool"}, folder.Path());
  listed.out += listed.err;
  if (listed.out.find("flopconvert") == std::string::npos)
    GTEST_SKIP() << "floptool is not installed (Debian: mame-tools)";
  // "  NAME   rw - DESCRIPTION": the formats it can write.
  std::vector<std::string> formats;
  for (const std::string& line : Lines(listed.out)) {
    std::vector<std::string> words;
    std::string word;
    for (char ch : line + " ") {
      if (ch != ' ') {
        word += ch;
      } else if (!word.empty()) {
        words.push_back(word);
        word.clear();
      }
    }
    if (words.size() >= 3 && words[2] == "-" && words[1].back() == 'w')
      formats.push_back(words[0]);
  }
  ASSERT_GT(formats.size(), 50u) << listed.out;
  const std::map<std::string, std::string> named = {
      {"apple_2mg", "a 2MG disk image"},     {"woz", "a WOZ disk image"},
      {"moof", "a MOOF disk image"},         {"mfi", "an MFI disk image"},
      {"mfm", "an HxC MFM disk image"},      {"g64", "a G64 disk image"},
      {"dc42", "a DiskCopy 4.2 disk image"}, {"msa", "an MSA disk image"},
      {"vdk", "a VDK disk image"},
  };
  // Some formats cannot hold this disk: the tool says so, or writes nothing.
  std::vector<std::string> written, failed;
  for (const std::string& format : formats) {
    RunResult made = RunProgram(
        {"floptool", "flopconvert", "d88", format, "source.d88", "out." + format},
        folder.Path());
    Bytes out;
    if (made.status == 0 && ReadBytes(folder / ("out." + format), out) && !out.empty())
      written.push_back(format);
    else
      failed.push_back(format);
  }
  std::vector<std::string> args = {"--json"};
  for (const std::string& format : written) args.push_back("out." + format);
  const Json document = Parse(Info(folder, args));
  ASSERT_EQ(document["images"].size(), written.size());
  // Listed in the order tarvisk would take them in: found by path.
  std::map<std::string, Json> bypath;
  for (const Json& entry : document["images"]) bypath[entry["path"]] = entry;
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(written[i]);
    const Json& file = bypath["out." + written[i]];
    EXPECT_EQ(file["class"], file["size"] == 327680 ? "raw_2d" : "not_d88")
        << file.dump();
    auto name = named.find(written[i]);
    if (name != named.end()) {
      EXPECT_EQ(file["looks_like"], name->second);
    }
  }
  std::string none;
  for (const std::string& format : failed) none += " " + format;
  std::printf("%zu formats written and checked; floptool could not write:%s\n",
              written.size(), none.c_str());
}

// Paths as a script reads them back: a text view escapes every character that
// would break or turn its line, and a backslash that would read as an escape, so
// that \xNN is always a byte of the path; JSON gives each path exactly, those
// characters as \uXXXX, and a path that is not UTF-8 with its bytes in hex.
TEST_F(D88InfoTest, PathsAScriptCanTrust) {
  struct Case {
    std::string path;
    std::string shown;  // in the text views
    bool posixonly;     // no Windows name holds it
  };
  const std::vector<Case> cases = {
      {"nel\u0085.d88", "nel\\xC2\\x85.d88", false},
      {"csi\u009B.d88", "csi\\xC2\\x9B.d88", false},
      {"apc\u009F.d88", "apc\\xC2\\x9F.d88", false},  // the last C1 control
      {"ls\u2028.d88", "ls\\xE2\\x80\\xA8.d88", false},
      {"rlo\u202E.d88", "rlo\\xE2\\x80\\xAE.d88", false},
      {"lri\u2066.d88", "lri\\xE2\\x81\\xA6.d88", false},
      {"ff\xFF.d88", "ff\\xFF.d88", true},
      {"lit\\xFF.d88", "lit\\x5CxFF.d88", true},
      {"overlong\xE0\x80\xAF.d88", "overlong\\xE0\\x80\\xAF.d88", true},
      {"tab\t.d88", "tab\\x09.d88", true},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    if (kWindows && c.posixonly) continue;
    ASSERT_TRUE(WriteBytes(folder / c.path, SetImage()));
    RunResult brief = Info(folder, {"--brief", c.path});
    EXPECT_EQ(brief.out, WithLineEnds(c.shown + "\tdisk 0\tDisk 1\t6 of 6 files\n" +
                                      c.shown + "\tdisk 1\tDisk 2\t10 of 10 files\n"));
    EXPECT_EQ(Info(folder, {c.path, c.path}).out.substr(0, 7 + c.shown.size()),
              "image: " + c.shown);
    RunResult missing = Info(folder, {c.path + "x"});
    EXPECT_EQ(missing.err,
              WithLineEnds(c.shown + "x: cannot open: No such file or directory\n"));
    RunResult json = Info(folder, {"--json", c.path});
    // Not one of these paths goes into the JSON line as it is: each holds a
    // character some reader splits a line at (Python's splitlines splits at
    // U+0085 and U+2028), an invalid byte, or a backslash.
    EXPECT_EQ(json.out.find(c.path), std::string::npos);
    const Json document = Parse(json);
    const Json& image = document["images"][0];
    std::string back = image["path"];
    if (image.contains("path_hex")) {
      const std::string hex = image["path_hex"];
      back.clear();
      for (size_t i = 0; i + 1 < hex.size(); i += 2)
        back += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    EXPECT_EQ(back, c.path);
    EXPECT_EQ(image["disks"].size(), 2u);
  }
}

// Every note of `code` anywhere in a JSON document, in document order.
void NotesOf(const Json& value, const std::string& code, std::vector<Json>& found) {
  if (value.is_object() && value.value("code", "") == code && value.contains("fields"))
    found.push_back(value);
  if (value.is_structured())
    for (const Json& item : value) NotesOf(item, code, found);
}

// Each note's JSON fields hold its figures, each under its own name: a fixture
// whose figures all differ, so that two fields swapped, or a figure taken from
// the wrong header, show.
TEST_F(D88InfoTest, NoteFieldsHoldTheirFigures) {
  const Bytes plain = Track0({Sector(0, 0, 1, 1, Bytes(256, 0))}).Build();
  auto second = [&](DiskBuilder disk) { return Concat({plain, disk.Build()}); };
  auto sized = [](uint32_t size) {
    DiskBuilder disk;
    disk.overridesize = true;
    disk.disksize = size;
    return disk;
  };
  auto entries = [](std::map<int32_t, uint32_t> table) {
    DiskBuilder disk = Track0({Sector(0, 0, 1, 1, Bytes(256, 0))});
    disk.trackentries = std::move(table);
    return disk;
  };
  auto flagged = [](void (*set)(SectorRecord&)) {
    DiskBuilder disk =
        Track0({Sector(0, 0, 1, 3, Bytes(256, 0)), Sector(0, 0, 2, 3, Bytes(256, 0)),
                Sector(0, 0, 3, 3, Bytes(256, 0))});
    set(disk.tracks[0][1]);
    set(disk.tracks[0][2]);
    return disk.Build();
  };
  // The identification sector's header gives 100 data bytes; the file ends 40 bytes
  // into the data of another.
  DiskBuilder datasize = Track0({Sector(0, 0, 16, 1, Bytes(100, 0))});
  Bytes endsafter = Track0({Sector(0, 0, 16, 1, Bytes(256, 0))}).Build();
  endsafter.resize(endsafter.size() - 216);
  Bytes odd(256, 0);
  odd[9] = 0x80;
  odd[200] = 0x41;
  DiskBuilder unreadable0 = Track0({Sector(0, 0, 16, 1, Bytes(256, 0))});
  unreadable0.trackentries[0] = 0x7FFFFFF0;
  DiskBuilder others =
      Track0({Sector(0, 1, 16, 2, Bytes(256, 0)), Sector(3, 0, 16, 2, Bytes(512, 0))});
  others.tracks[0][1].n = 2;
  // A header of 16 sectors, alone in the file.
  DiskBuilder cutoff = Track0({Sector(0, 0, 1, 16, Bytes(256, 0))});
  // 0/0/1/1 appears once, and first; then 0/0/3/1 twice, the first ID in file order
  // that repeats, and 0/0/2/1 three times, the lowest that does.
  const Bytes zeros(256, 0);
  DiskBuilder repeated = Track0({Sector(0, 0, 1, 6, zeros), Sector(0, 0, 3, 6, zeros),
                                 Sector(0, 0, 2, 6, zeros), Sector(0, 0, 3, 6, zeros),
                                 Sector(0, 0, 2, 6, zeros), Sector(0, 0, 2, 6, zeros)});

  struct Case {
    std::string what;
    Bytes image;
    std::string code;
    const char* fields;  // the note's "fields", as JSON
  };
  const std::vector<Case> cases = {
      {"a file too short", Bytes(100, 0), "file-too-short", R"({"bytes": 100})"},
      {"bytes after the last disk", Concat({plain, Bytes(10, 0)}), "trailing-bytes",
       R"({"bytes": 10, "offset": 960})"},
      {"more than 64 disks", Concat(std::vector<Bytes>(66, plain)), "disk-limit",
       R"({"bytes": 1920, "offset": 61440})"},
      {"a negative disk size", second(sized(0xFFFFFF00)), "disk-size-negative",
       R"({"size": -256})"},
      {"a disk size below the header", second(sized(100)), "disk-size-small",
       R"({"size": 100, "header": 688})"},
      {"a disk past the end of the file", second(sized(2000)), "disk-past-file",
       R"({"bytes": 1312})"},
      {"a track inside the header", second(entries({{5, 0x100}})), "track-in-header",
       R"({"track": 5, "offset": 256, "header": 688})"},
      {"tracks past the disk size",
       second(entries({{9, 0x7FFFFFF0}, {6, 0x7FFFFF00}, {12, 5000}})),
       "tracks-past-size", R"({"count": 3, "track": 6, "offset": 2147483392})"},
      {"negative track offsets", second(entries({{8, 0x80000000}, {7, 0xFFFFFF00}})),
       "tracks-negative", R"({"count": 2, "track": 7, "offset": -256})"},
      {"track 0 outside the disk", second(unreadable0), "id-track-unreadable",
       R"({"offset": 2147483632})"},
      {"R 16 with other IDs", others.Build(), "id-other-ids",
       R"({"more": 0, "ids": [{"c": 0, "h": 1, "r": 16, "n": 1},
                              {"c": 3, "h": 0, "r": 16, "n": 2}]})"},
      {"a short data size", datasize.Build(), "id-data-size", R"({"bytes": 100})"},
      {"the file ending in its data", endsafter, "id-file-ends", R"({"bytes": 40})"},
      {"an identification value", Track0({Sector(0, 0, 16, 1, odd)}).Build(), "id-value",
       R"({"byte": 128, "offset": 9})"},
      {"a Disk 2 alone", CompactSetDisk(2).Build(), "set-order",
       R"({"first_file": "MUS00"})"},
      {"a track cut off", cutoff.Build(), "track-cut-off",
       R"({"listed": 1, "counted": 16})"},
      {"a first sector count of 0",
       Track0({Sector(0, 0, 1, 0, Bytes(256, 0)), Sector(0, 0, 2, 3, Bytes(256, 0)),
               Sector(0, 0, 3, 3, Bytes(256, 0))})
           .Build(),
       "count-zero", R"({"listed": 3})"},
      {"sector counts that differ",
       Track0({Sector(0, 0, 1, 3, Bytes(256, 0)), Sector(0, 0, 2, 3, Bytes(256, 0)),
               Sector(0, 0, 3, 7, Bytes(256, 0)), Sector(0, 0, 4, 4, Bytes(256, 0))})
           .Build(),
       "counts-differ",
       R"({"first": 3, "other": 7, "sector": {"c": 0, "h": 0, "r": 3, "n": 1}})"},
      {"data sizes other than 128 << N",
       Track0({Sector(0, 0, 1, 3, Bytes(256, 0)), Sector(0, 0, 2, 3, Bytes(100, 0)),
               Sector(0, 0, 3, 3, Bytes(300, 0))})
           .Build(),
       "data-size",
       R"({"count": 2, "bytes": 100, "first": {"c": 0, "h": 0, "r": 2, "n": 1}})"},
      {"repeated IDs after one that is not", repeated.Build(), "repeated-ids",
       R"({"count": 2, "times": 2, "first": {"c": 0, "h": 0, "r": 3, "n": 1}})"},
      {"single density", flagged([](SectorRecord& sector) { sector.density = 0x40; }),
       "density",
       R"({"count": 2, "value": 64, "first": {"c": 0, "h": 0, "r": 2, "n": 1}})"},
      {"a deleted data mark",
       flagged([](SectorRecord& sector) { sector.deleted = 0x10; }), "deleted",
       R"({"count": 2, "value": 16, "first": {"c": 0, "h": 0, "r": 2, "n": 1}})"},
      {"a status from the drive",
       flagged([](SectorRecord& sector) { sector.status = 0xB0; }), "status",
       R"({"count": 2, "value": 176, "first": {"c": 0, "h": 0, "r": 2, "n": 1}})"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteBytes(folder / "image.d88", c.image));
    std::vector<Json> found;
    NotesOf(Parse(Info(folder, {"--json", "image.d88"})), c.code, found);
    ASSERT_EQ(found.size(), 1u) << c.code;
    EXPECT_EQ(found[0]["fields"], Json::parse(c.fields)) << found[0].dump();
    // The sentence says the same figures.
    const std::string text = found[0]["text"];
    EXPECT_TRUE(HasLine(Info(folder, {"image.d88"}).out, "  note: " + text) ||
                HasLine(Info(folder, {"image.d88"}).out, "  note: track 0: " + text) ||
                HasLine(Info(folder, {"image.d88"}).out, "note: " + text))
        << text;
  }
}

// Track 0 holds R 16 only under other IDs: the note names the first eight, in
// file order, and says ", and more" only where there are more.
TEST_F(D88InfoTest, OtherIdsAndMore) {
  // R 16 under `count` other IDs, C 1 to count.
  auto others = [](int count) {
    std::vector<SectorRecord> sectors;
    for (int c = 1; c <= count; ++c)
      sectors.push_back(Sector(static_cast<uint8_t>(c), 0, 16,
                               static_cast<uint16_t>(count), Bytes(256, 0)));
    return Track0(sectors).Build();
  };
  std::string eight;
  for (int c = 1; c <= 8; ++c)
    eight += (c > 1 ? ", " : "") + std::to_string(c) + "/0/16/1";
  struct Case {
    int count;
    std::string line;
    int more;
  };
  const std::vector<Case> cases = {
      {8, "  note: track 0 holds R 16 only as " + eight + ", not as 0/0/16/1", 0},
      {9, "  note: track 0 holds R 16 only as " + eight + ", and more, not as 0/0/16/1",
       1},
      {30, "  note: track 0 holds R 16 only as " + eight + ", and more, not as 0/0/16/1",
       1},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ASSERT_TRUE(WriteBytes(folder / "image.d88", others(c.count)));
    RunResult text = Info(folder, {"image.d88"});
    EXPECT_TRUE(HasLine(text.out, c.line)) << text.out;
    std::vector<Json> found;
    NotesOf(Parse(Info(folder, {"--json", "image.d88"})), "id-other-ids", found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["fields"]["more"], c.more);
    EXPECT_EQ(found[0]["fields"]["ids"].size(), 8u);
    EXPECT_EQ(found[0]["fields"]["ids"][7]["c"], 8);
  }
}

// Where listings nest, a track that starts inside them is said to meet the
// innermost that holds its start, not one around it: to run into it, or to be the
// same sectors as it where it starts on one of its headers.
TEST_F(D88InfoTest, MeetsTheInnermostListing) {
  // Three listings, each in the first sector's data of the one around it: track 0
  // (inner) at 720 and 740, track 1 at 704 and 800, track 2 (outer) at 688 and
  // 900. Tracks 3 to 6 start inside them.
  Bytes nested(920, 0);
  auto put = [&nested](size_t at, uint8_t c, uint8_t r, uint16_t size) {
    nested[at] = c;
    nested[at + 2] = r;
    nested[at + 3] = 1;
    PutLE16(nested, at + 4, 2);
    PutLE16(nested, at + 14, size);
  };
  put(688, 2, 1, 196);
  put(900, 2, 2, 4);
  put(704, 1, 1, 80);
  put(800, 1, 2, 4);
  put(720, 0, 1, 4);
  put(740, 0, 2, 4);
  PutLE32(nested, 28, 920);
  const uint32_t entries[] = {720, 704, 688, 730, 770, 800, 850};
  for (size_t track = 0; track < 7; ++track)
    PutLE32(nested, 32 + 4 * track, entries[track]);
  ScratchFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "image.d88", nested));
  RunResult text = Info(folder, {"--tracks", "image.d88"});
  for (const char* line :
       {"  track 0: 0/0/1/1 0/0/2/1", "  track 1: 1/0/1/1 1/0/2/1",
        "  track 2: 2/0/1/1 2/0/2/1",
        "  track 3: runs into disk 0 track 0 at offset 730, between its sectors",
        "  track 4: runs into disk 0 track 1 at offset 770, between its sectors",
        "  track 5: same sectors as disk 0 track 1 from sector 2",
        "  track 6: runs into disk 0 track 2 at offset 850, between its sectors"})
    EXPECT_TRUE(HasLine(text.out, line)) << line << "\n" << text.out;
  const Json document = Parse(Info(folder, {"--json", "--tracks", "image.d88"}));
  const Json& tracks = document["images"][0]["disks"][0]["tracks"];
  ASSERT_EQ(tracks.size(), 7u) << tracks.dump();
  EXPECT_EQ(tracks[3]["runs_into"],
            Json::parse(R"({"disk": 0, "track": 0, "offset": 730})"));
  EXPECT_EQ(tracks[4]["runs_into"],
            Json::parse(R"({"disk": 0, "track": 1, "offset": 770})"));
  EXPECT_EQ(tracks[5]["same_as"], Json::parse(R"({"disk": 0, "track": 1, "sector": 2})"));
  EXPECT_EQ(tracks[6]["runs_into"],
            Json::parse(R"({"disk": 0, "track": 2, "offset": 850})"));
}

// The images of `folder` that were opened while it lived, each named once.
class OpenWatch {
 public:
  explicit OpenWatch(const ScratchFolder& folder)
      : watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (watch >= 0 && inotify_add_watch(watch, folder.Path().c_str(), IN_OPEN) < 0) {
      close(watch);
      watch = -1;
    }
  }
  ~OpenWatch() {
    if (watch >= 0) close(watch);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  bool Watching() const { return watch >= 0; }
  // What has been opened since the last call, and how many opens there were;
  // `overflow` when events were lost.
  std::set<std::string> Opened(bool& overflow) {
    size_t opens = 0;
    return Opened(overflow, opens);
  }
  std::set<std::string> Opened(bool& overflow, size_t& opens) {
    std::set<std::string> names;
    overflow = false;
    opens = 0;
    alignas(inotify_event) char events[65536];
    for (;;) {
      const ssize_t got = read(watch, events, sizeof events);
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const inotify_event* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->mask & IN_Q_OVERFLOW) overflow = true;
        if (event->len > 0) names.insert(event->name);
        if (event->len > 0) ++opens;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return names;
  }

 private:
  int watch;
};

// Once standard output is gone, d88info stops at the write that failed. Every
// image is opened to plan the run before the first line (the plan decides the
// order); after that it lists no more images than fill the output written before
// that write (a buffer, and a pipe, well under 64 KiB), not every image it was
// given, and its one message is that standard output could not be written.
TEST_F(D88InfoTest, StopsWhenItsOutputIsGone) {
  ScratchFolder folder;
  OpenWatch watch(folder);
  if (!watch.Watching()) GTEST_SKIP() << "no inotify here to see which files are opened";
  // A disk of no set: planning opens each image once, and compares none.
  ASSERT_TRUE(WriteBytes(folder / "a.d88", FormattedDisk().Build()));
  constexpr int kImages = 2000;
  std::vector<std::string> names;
  for (int i = 0; i < kImages; ++i) {
    names.push_back("i" + std::to_string(i) + ".d88");
    ASSERT_EQ(link((folder / "a.d88").c_str(), (folder / names.back()).c_str()), 0);
  }
  RunOptions closed;
  closed.closeoutput = true;
  RunOptions head;
  head.outputread = 1;
  for (const std::string style : {"--brief", "--json"}) {
    SCOPED_TRACE(style);
    bool overflow = false;
    watch.Opened(overflow);
    // What one image adds to the output.
    const size_t each = Info(folder, {style, names[0], names[0]}).out.size() -
                        Info(folder, {style, names[0]}).out.size();
    watch.Opened(overflow);
    const size_t most = (64 << 10) / each + 2;
    ASSERT_LT(most, static_cast<size_t>(kImages) / 2);
    std::vector<std::string> args = {style};
    args.insert(args.end(), names.begin(), names.end());
    for (const RunOptions& options : {closed, head}) {
      SCOPED_TRACE(options.closeoutput ? "standard output closed" : "read by head -c 1");
      RunResult result = Info(folder, args, options);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, WithLineEnds("cannot write standard output\n"));
      size_t opens = 0;
      watch.Opened(overflow, opens);
      ASSERT_FALSE(overflow);
      // One open of each image for the plan, then one for each image listed.
      EXPECT_GT(opens, static_cast<size_t>(kImages));
      EXPECT_LE(opens, kImages + most) << "images listed after the output was gone";
    }
  }
}

}  // namespace
