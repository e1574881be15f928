// d88info end to end: its whole output for a small image, its errors, and the
// figures of real images made by other tools when they are at hand.
#include <gtest/gtest.h>

#include <algorithm>

#include "imagebuilder.h"
#include "programtest.h"
#include "support.h"

namespace {

using D88InfoTest = ProgramTest;

SectorRecord Sector(uint8_t c, uint8_t h, uint8_t r, uint16_t count, Bytes data) {
  SectorRecord sector;
  sector.c = c;
  sector.h = h;
  sector.r = r;
  sector.sectorcount = count;
  sector.datasize = static_cast<uint16_t>(data.size());
  sector.data = std::move(data);
  return sector;
}

std::string WithLineEnds(const std::string& text) {
  std::string out;
  for (char ch : text) out += ch == '\n' ? LineEnd() : std::string(1, ch);
  return out;
}

// Runs d88info in `folder` with `args`.
RunResult Info(const ScratchFolder& folder, const std::vector<std::string>& args) {
  std::vector<std::string> command = ProgramCommand("d88info");
  command.insert(command.end(), args.begin(), args.end());
  return RunProgram(command, folder.Path());
}

// The lines of a listing that judge rather than list: all but the figures of
// each disk's header and the IDs of its tracks.
std::string Diagnosis(const std::string& listing) {
  std::string out, line;
  for (char ch : listing) {
    if (ch != '\n') {
      line += ch;
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool figure = false;
    for (const char* mark : {"  track ", "  offset:", "  name:", "  media type:",
                             "  write protect:", "  disk size:"})
      figure = figure || line.compare(0, std::string(mark).size(), mark) == 0;
    if (!figure) out += line + "\n";
    line.clear();
  }
  return out;
}

// Disk 1 or 2 of the set with only the tracks it is cut from.
DiskBuilder CompactSetDisk(int32_t number) {
  DiskBuilder disk = SetDisk(number);
  const std::vector<int32_t> used = {0, 8, 9, 10, 11, 20, 21, 23, 24, 39, 69, 70, 76};
  for (int32_t track = 0; track < 80; ++track)
    if (std::find(used.begin(), used.end(), track) == used.end())
      disk.tracks.erase(track);
  return disk;
}

TEST_F(D88InfoTest, ShowsEveryDiskAndTrack) {
  DiskBuilder disk1;
  disk1.name = ToBytes("FIRST");
  disk1.tracks[0] = {Sector(0, 0, 1, 2, Bytes(16, 7)),
                     Sector(0, 0, 16, 2, Bytes(256, 0))};
  disk1.tracks[3] = {Sector(1, 1, 5, 1, Bytes(8, 1))};
  DiskBuilder disk2;
  disk2.name = ToBytes("SECOND");
  disk2.mediatype = 0x10;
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
  ASSERT_TRUE(WriteBytes(folder / "image.d88", Concat({disk1.Build(), disk2.Build(),
                                                       other.Build(), odd.Build()})));
  std::vector<std::string> command = ProgramCommand("d88info");
  command.push_back("image.d88");
  RunResult result = RunProgram(command, folder.Path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            WithLineEnds("4 disks\n"
                         "disk 0\n"
                         "  offset: 0\n"
                         "  name: FIRST\n"
                         "  media type: 0x00 (2D)\n"
                         "  disk size: 1016\n"
                         "  tarvisk: Disk 1\n"
                         "  track 0: 0/0/1/1 0/0/16/1\n"
                         "  track 3: 1/1/5/1\n"
                         "disk 1\n"
                         "  offset: 1016\n"
                         "  name: SECOND\n"
                         "  media type: 0x10 (2DD)\n"
                         "  disk size: 960\n"
                         "  tarvisk: Disk 2\n"
                         "  track 0: 0/0/16/1\n"
                         "disk 2\n"
                         "  offset: 1976\n"
                         "  name: 0123456789ABCDEF\n"
                         "  media type: 0x20 (2HD)\n"
                         "  disk size: 864\n"
                         "  tarvisk: not recognised: identification sector absent\n"
                         "  track 0: 0/0/16/1 0/0/2/1 0/0/3/1\n"
                         "disk 3\n"
                         "  offset: 2840\n"
                         "  name: \n"
                         "  media type: 0x30 (unknown)\n"
                         "  disk size: 960\n"
                         "  tarvisk: not recognised: identification value 0x80\n"
                         "  track 0: 0/0/16/1\n"));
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
  std::string tracks;
  for (int32_t track : {0, 9}) {
    tracks += "  track " + std::to_string(track) + ":";
    for (int r = 1; r <= 16; ++r)
      tracks += " " + std::to_string(track >> 1) + "/" + std::to_string(track & 1) + "/" +
                std::to_string(r) + "/1";
    tracks += "\n";
  }
  EXPECT_EQ(
      result.out,
      WithLineEnds("1 disk\n"
                   "disk 0\n"
                   "  offset: 0\n"
                   "  name: SAMPLE DISK 1\n"
                   "  media type: 0x00 (2D)\n"
                   "  write protect: no\n"
                   "  disk size: 52912\n"
                   "  note: the disk runs 42876 bytes past the end of the file\n"
                   "  tarvisk: Disk 1\n"
                   "  note: an unused, zero-filled disk has the same identification "
                   "sector: make sure the files are not blank\n"
                   "  cut: 1 of 6 files\n"
                   "    DRIVER: 3584 bytes, track 10 R 3 to track 10 R 16: sector "
                   "5/0/3/1 on track 10 short, 84 of 256 bytes\n"
                   "    SEDAT: 1280 bytes, track 11 R 1 to track 11 R 5: sector "
                   "5/1/1/1 not found on track 11\n"
                   "    MUS00: 2816 bytes, track 8 R 1 to track 8 R 11: track 8 absent\n"
                   "    MUS01: 1536 bytes, track 8 R 11 to track 8 R 16: track 8 absent\n"
                   "    MUS02: 1024 bytes, track 9 R 1 to track 9 R 4: ok\n"
                   "    MUS03: 4096 bytes, track 9 R 5 to track 10 R 4: sector 5/0/3/1 "
                   "on track 10 short, 84 of 256 bytes\n" +
                   tracks +
                   "  track 10: 5/0/1/1 5/0/2/1 5/0/3/1\n"
                   "    note: the file ends inside the track, after 3 of the 16 "
                   "sectors its first header counts\n"));
}

// Why a disk is not recognised, and a Disk 1 that is likely an unused disk.
TEST_F(D88InfoTest, ExplainsTheIdentification) {
  auto track0 = [](std::vector<SectorRecord> sectors) {
    DiskBuilder disk;
    disk.tracks[0] = std::move(sectors);
    return disk.Build();
  };
  DiskBuilder noTrack0;
  noTrack0.tracks[1] = {Sector(0, 1, 16, 1, Bytes(256, 0))};
  SectorRecord n2 = Sector(0, 0, 16, 2, Bytes(512, 0));
  n2.n = 2;
  Bytes odd(256, 0);
  odd[5] = 0xE5;
  odd[9] = 1;
  DiskBuilder blank = CompactSetDisk(1);
  for (auto& [track, sectors] : blank.tracks)
    for (SectorRecord& sector : sectors)
      std::fill(sector.data.begin(), sector.data.end(), 0xE5);
  blank.tracks[0][15].data.assign(256, 0);
  Bytes image = Concat(
      {noTrack0.Build(),
       track0({Sector(0, 0, 1, 2, Bytes(256, 0)), Sector(0, 0, 2, 2, Bytes(256, 0))}),
       track0({n2, Sector(0, 1, 16, 2, Bytes(256, 0))}),
       track0({Sector(0, 0, 16, 1, Bytes(100, 0))}), track0({Sector(0, 0, 16, 1, odd)}),
       blank.Build(), CompactSetDisk(2).Build()});
  ScratchFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "id.d88", image));
  RunResult result = Info(folder, {"id.d88"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(
      Diagnosis(result.out),
      WithLineEnds(
          "7 disks\n"
          "disk 0\n"
          "  tarvisk: not recognised: identification sector absent\n"
          "  note: track 0 is absent\n"
          "disk 1\n"
          "  tarvisk: not recognised: identification sector absent\n"
          "  note: track 0 holds no sector R 16\n"
          "disk 2\n"
          "  tarvisk: not recognised: identification sector absent\n"
          "  note: track 0 holds R 16 only as 0/0/16/2, 0/1/16/1, not as 0/0/16/1\n"
          "disk 3\n"
          "  tarvisk: not recognised: identification sector short, 100 of 256 bytes\n"
          "    note: a data size other than 128 << N in 1 sector (the first: 0/0/16/1, "
          "100 bytes)\n"
          "disk 4\n"
          "  tarvisk: not recognised: identification value 0xE5\n"
          "  note: the value is the OR of the sector's 256 bytes; the first byte other "
          "than 0 and 1 is 0xE5, at offset 5\n"
          "disk 5\n"
          "  tarvisk: Disk 1\n"
          "  note: an unused, zero-filled disk has the same identification sector: make "
          "sure the files are not blank\n"
          "  cut: 6 of 6 files\n"
          "    DRIVER: 3584 bytes, track 10 R 3 to track 10 R 16: ok\n"
          "    SEDAT: 1280 bytes, track 11 R 1 to track 11 R 5: ok\n"
          "    MUS00: 2816 bytes, track 8 R 1 to track 8 R 11: ok\n"
          "    MUS01: 1536 bytes, track 8 R 11 to track 8 R 16: ok\n"
          "    MUS02: 1024 bytes, track 9 R 1 to track 9 R 4: ok\n"
          "    MUS03: 4096 bytes, track 9 R 5 to track 10 R 4: ok\n"
          "  warning: every file would hold one repeated byte: the disk is likely "
          "unused\n"
          "disk 6\n"
          "  tarvisk: Disk 2\n"
          "  cut: 10 of 10 files\n"
          "    MUS04: 2048 bytes, track 20 R 13 to track 21 R 4: ok\n"
          "    MUS05: 2048 bytes, track 23 R 1 to track 23 R 8: ok\n"
          "    MUS06: 1536 bytes, track 23 R 9 to track 23 R 14: ok\n"
          "    MUS07: 2048 bytes, track 23 R 14 to track 24 R 5: ok\n"
          "    MUS08: 512 bytes, track 39 R 1 to track 39 R 2: ok\n"
          "    MUS09: 1536 bytes, track 39 R 3 to track 39 R 8: ok\n"
          "    MUS10: 768 bytes, track 69 R 13 to track 69 R 15: ok\n"
          "    MUS11: 1024 bytes, track 70 R 13 to track 70 R 16: ok\n"
          "    MUS12: 768 bytes, track 76 R 13 to track 76 R 15: ok\n"
          "    MUS13: 256 bytes, track 76 R 16 to track 76 R 16: ok\n"));
}

TEST_F(D88InfoTest, ListsImagesNamedInAnyScript) {
  ScratchFolder folder;
  DiskBuilder disk;
  disk.name = ToBytes("NAMED");
  disk.tracks[0] = {Sector(0, 0, 16, 1, Bytes(256, 0))};
  for (const std::string& name : kImageNames) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(WriteBytes(folder / name, disk.Build()));
    std::vector<std::string> command = ProgramCommand("d88info");
    command.push_back(name);
    RunResult result = RunProgram(command, folder.Path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, WithLineEnds("1 disk\n"
                                       "disk 0\n"
                                       "  offset: 0\n"
                                       "  name: NAMED\n"
                                       "  media type: 0x00 (2D)\n"
                                       "  disk size: 960\n"
                                       "  tarvisk: Disk 1\n"
                                       "  track 0: 0/0/16/1\n"));
  }
}

TEST_F(D88InfoTest, Errors) {
  ScratchFolder folder;
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string cannotopen =
      "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5"
      "\x82\xAB"
      "\x82\xDC\x82\xB9\x82\xF1\x2E";
  for (const Case& c : std::vector<Case>{{{}, "Usage: d88info [d88file]"},
                                         {{"a", "b"}, "Usage: d88info [d88file]"},
                                         {{"missing.d88"}, cannotopen},
                                         {{"."}, cannotopen}}) {
    std::vector<std::string> command = ProgramCommand("d88info");
    command.insert(command.end(), c.args.begin(), c.args.end());
    RunResult result = RunProgram(command, folder.Path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err + LineEnd());
  }
}

// Images written by other tools, kept outside the repository; skipped when absent.
TEST_F(D88InfoTest, RealImages) {
  std::string folder = REAL_IMAGES_DIR;
  Bytes image;
  if (!ReadBytes(folder + "/HuBASIC_Format_2D.d88", image))
    GTEST_SKIP() << "no " << folder;
  ScratchFolder scratch;
  ASSERT_TRUE(WriteBytes(scratch / "image.d88", image));
  std::vector<std::string> command = ProgramCommand("d88info");
  command.push_back("image.d88");
  RunResult result = RunProgram(command, scratch.Path());
  EXPECT_EQ(result.status, 0);
  std::string expected =
      "1 disk\ndisk 0\n  offset: 0\n  name: by_github_ORYZAP\n"
      "  media type: 0x00 (2D)\n  disk size: 348848\n";
  std::string text = WithLineEnds(expected);
  ASSERT_EQ(result.out.substr(0, text.size()), text);
  EXPECT_NE(result.out.find("  tarvisk: not recognised: identification value"),
            std::string::npos);
  std::string tracks;
  for (int track = 0; track < 80; ++track) {
    tracks += "  track " + std::to_string(track) + ":";
    for (int r = 1; r <= 16; ++r)
      tracks += " " + std::to_string(track >> 1) + "/" + std::to_string(track & 1) + "/" +
                std::to_string(r) + "/1";
    tracks += "\n";
  }
  EXPECT_EQ(result.out.substr(result.out.size() - WithLineEnds(tracks).size()),
            WithLineEnds(tracks));

  // The cutter recognises nothing in it: no output, no file, status 0.
  command = ProgramCommand("tarvisk");
  command.push_back("image.d88");
  result = RunProgram(command, scratch.Path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out + result.err, "");
  EXPECT_EQ(scratch.Files().size(), 1u);
}

}  // namespace
