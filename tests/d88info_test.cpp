// d88info end to end: its whole output for a small image, its errors, and the
// figures of real images made by other tools when they are at hand.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// The lines of a listing that judge rather than list: all but the figures of
// each disk's header and the IDs of its tracks.
std::string Diagnosis(const std::string& listing) {
  std::string out;
  for (const std::string& line : Lines(listing)) {
    bool figure = false;
    for (const char* mark : {"  track ", "  offset:", "  name:", "  media type:",
                             "  write protect:", "  disk size:"})
      figure = figure || StartsWith(line, mark);
    if (!figure) out += line + LineEnd();
  }
  return out;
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
            WithLineEnds(
                "4 disks\n"
                "disk 0\n"
                "  offset: 0\n"
                "  name: FIRST\n"
                "  media type: 0x00 (2D)\n"
                "  write protect: no\n"
                "  disk size: 1016\n"
                "  tarvisk: Disk 1\n"
                "  note: an unused, zero-filled disk has the same identification sector: "
                "make sure the files are not blank\n"
                "  cut: 0 of 6 files\n"
                "    DRIVER: 3584 bytes, track 10 R 3 to track 10 R 16: track 10 absent\n"
                "    SEDAT: 1280 bytes, track 11 R 1 to track 11 R 5: track 11 absent\n"
                "    MUS00: 2816 bytes, track 8 R 1 to track 8 R 11: track 8 absent\n"
                "    MUS01: 1536 bytes, track 8 R 11 to track 8 R 16: track 8 absent\n"
                "    MUS02: 1024 bytes, track 9 R 1 to track 9 R 4: track 9 absent\n"
                "    MUS03: 4096 bytes, track 9 R 5 to track 10 R 4: track 9 absent\n"
                "  track 0: 0/0/1/1 0/0/16/1\n"
                "    note: a data size other than 128 << N in 1 sector (the first: "
                "0/0/1/1, 16 bytes)\n"
                "  track 3: 1/1/5/1\n"
                "    note: a data size other than 128 << N in 1 sector (the first: "
                "1/1/5/1, 8 bytes)\n"
                "disk 1\n"
                "  offset: 1016\n"
                "  name: SECOND\n"
                "  media type: 0x10 (2DD)\n"
                "  write protect: no\n"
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
                "    MUS13: 256 bytes, track 76 R 16 to track 76 R 16: track 76 absent\n"
                "  track 0: 0/0/16/1\n"
                "disk 2\n"
                "  offset: 1976\n"
                "  name: 0123456789ABCDEF (fills its 16 bytes, no terminator)\n"
                "  media type: 0x20 (2HD)\n"
                "  write protect: no\n"
                "  disk size: 864\n"
                "  tarvisk: not recognised: identification sector absent\n"
                "  note: sector 0/0/16/1 is listed on track 0, but a search stops before "
                "it: the sector counts end it sooner\n"
                "  track 0: 0/0/16/1 0/0/2/1 0/0/3/1\n"
                "    note: the first header's sector count is 0, which does not end the "
                "listing: it runs on past the track (3 headers listed)\n"
                "    note: sector counts differ: 0 in the first header, 3 in 0/0/3/1\n"
                "    note: a data size other than 128 << N in 3 sectors (the first: "
                "0/0/16/1, 100 bytes)\n"
                "disk 3\n"
                "  offset: 2840\n"
                "  name: \n"
                "  media type: 0x30 (1D)\n"
                "  write protect: no\n"
                "  disk size: 960\n"
                "  tarvisk: not recognised: identification value 0x80\n"
                "  note: the value is the OR of the sector's 256 bytes; the first byte "
                "other than 0 and 1 is 0x80, at offset 0\n"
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
  odd[2] = 1;  // 0 and 1 are both allowed: 0xE5 is the first that is not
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

// Header figures that do not add up, and the fields only shown: each fixture
// puts one fault where a reader would meet it.
TEST_F(D88InfoTest, NotesOnTheDiskHeaders) {
  DiskBuilder fields;
  fields.name = {'A', 0x01, 'B', 0x7F, 'C'};  // control bytes, shown escaped
  fields.mediatype = 0x40;
  fields.writeprotect = 0x10;
  fields.tracks[1] = {Sector(0, 1, 1, 1, Bytes(256, 0))};
  fields.trackentries[5] = 0x2A0;       // inside the header, where an older header ends
  fields.trackentries[6] = 0x7FFFFFF0;  // past the disk size
  fields.trackentries[7] = 0x80000000;  // negative
  DiskBuilder small;
  small.overridesize = true;
  small.disksize = 100;  // the next disk would start inside this one's header
  // The 588 bytes of this disk's header after its size belong to no disk.
  ScratchFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "fields.d88", Concat({fields.Build(), small.Build()})));
  DiskBuilder zero;
  zero.overridesize = true;
  ASSERT_TRUE(WriteBytes(folder / "zero.d88", zero.Build()));
  ASSERT_TRUE(WriteBytes(folder / "many.d88",
                         Concat(std::vector<Bytes>(65, DiskBuilder().Build()))));
  ASSERT_TRUE(WriteBytes(folder / "tiny.d88", Bytes(100, 0)));

  RunResult result = Info(folder, {"fields.d88"});
  std::string zeros43 = "0/0/0/0";
  for (int i = 1; i < 43; ++i) zeros43 += " 0/0/0/0";
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            WithLineEnds(
                "2 disks\n"
                "note: 588 bytes after the last disk belong to no disk\n"
                "disk 0\n"
                "  offset: 0\n"
                "  name: A\\x01B\\x7FC\n"
                "  media type: 0x40 (1DD)\n"
                "  write protect: yes\n"
                "  disk size: 960\n"
                "  note: track 5's offset 672 lies inside the 688-byte disk header\n"
                "  note: a track starts at 0x2A0: the disk header is likely 0x2A0 "
                "bytes long, and track table entries 160 to 163 are then bytes of the "
                "first track\n"
                "  note: 1 track lies past the disk size, not read (the first: track 6 "
                "at offset 2147483632)\n"
                "  note: 1 track has a negative offset, not read (the first: track 7 "
                "at offset -2147483648)\n"
                "  tarvisk: not recognised: identification sector absent\n"
                "  note: track 0 is absent\n"
                "  track 1: 0/1/1/1\n"
                // Track 5 starts in the header: its table's last entries, then track
                // 1, then the second disk read as sector headers.
                "  track 5: 0/0/0/0 0/1/1/1 " +
                zeros43 +
                "\n"
                "    note: the first header's sector count is 0, which does not end "
                "the listing: it runs on past the track (45 headers listed)\n"
                "    note: sector counts differ: 0 in the first header, 1 in 0/1/1/1\n"
                "    note: a data size other than 128 << N in 44 sectors (the first: "
                "0/0/0/0, 0 bytes)\n"
                "    note: 1 ID appears more than once; a search finds the first (the "
                "first: 0/0/0/0, 44 times)\n"
                "disk 1\n"
                "  offset: 960\n"
                "  name: \n"
                "  media type: 0x00 (2D)\n"
                "  write protect: no\n"
                "  disk size: 100\n"
                "  note: disk size 100 is smaller than the 688-byte header: the next "
                "disk starts inside this one\n"
                "  tarvisk: not recognised: identification sector absent\n"
                "  note: track 0 is absent\n"));

  // A disk size of 0: the same disk 64 times, each saying why.
  result = Info(folder, {"zero.d88"});
  const std::string diagnosis = Diagnosis(result.out);
  size_t notes = 0;
  const std::string zeronote =
      "note: disk size 0: the next disk is this one again, at the same offset, until 64 "
      "are counted";
  for (size_t at = 0; (at = diagnosis.find(zeronote, at)) != std::string::npos; ++at)
    ++notes;
  EXPECT_EQ(result.out.substr(0, 8), "64 disks");
  EXPECT_EQ(notes, 64u);
  EXPECT_EQ(diagnosis.find("note: only"), std::string::npos);

  result = Info(folder, {"many.d88"});
  const std::string many = WithLineEnds(
      "64 disks\nnote: only 64 disks are read: the 688 bytes from offset 44032 on are "
      "not\n");
  EXPECT_EQ(result.out.substr(0, many.size()), many);
  result = Info(folder, {"tiny.d88"});
  EXPECT_EQ(
      result.out,
      WithLineEnds("0 disks\nnote: the file's 100 bytes are too few for a 688-byte disk "
                   "header\n"));
}

// What is odd about a track: sector counts, sizes, repeated IDs and the flags.
TEST_F(D88InfoTest, NotesOnTracks) {
  auto sector = [](uint8_t r, uint16_t count, Bytes data) {
    return Sector(1, 0, r, count, std::move(data));
  };
  DiskBuilder disk;
  // Counts that differ: the third header's count ends the listing.
  disk.tracks[2] = {sector(1, 2, Bytes(256, 0)), sector(2, 3, Bytes(256, 0)),
                    sector(3, 3, Bytes(256, 0))};
  // A count of 0 first: the listing goes on until a header's count ends it.
  disk.tracks[3] = {sector(1, 0, Bytes(256, 0)), sector(2, 0, Bytes(256, 0)),
                    sector(3, 3, Bytes(256, 0))};
  // Data sizes: 100 bytes where N 1 says 256; 1,024 bytes where N 3 says so.
  disk.tracks[4] = {sector(1, 2, Bytes(100, 0)), sector(2, 2, Bytes(1024, 0))};
  disk.tracks[4][1].n = 3;
  // IDs repeated: R 1 twice, R 2 three times.
  disk.tracks[5] = {sector(1, 5, Bytes(256, 0)), sector(1, 5, Bytes(256, 0)),
                    sector(2, 5, Bytes(256, 0)), sector(2, 5, Bytes(256, 0)),
                    sector(2, 5, Bytes(256, 0))};
  // Flags: single density, deleted data, a status from the drive.
  disk.tracks[6] = {sector(1, 4, Bytes(256, 0)), sector(2, 4, Bytes(256, 0)),
                    sector(3, 4, Bytes(256, 0)), sector(4, 4, Bytes(256, 0))};
  disk.tracks[6][0].density = 0x40;
  disk.tracks[6][1].density = 0x40;
  disk.tracks[6][2].deleted = 0x10;
  disk.tracks[6][3].status = 0xB0;
  // The last track of the file: its count says 16, the file ends after one.
  disk.tracks[7] = {sector(1, 16, Bytes(256, 0))};
  ScratchFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "tracks.d88", disk.Build()));
  RunResult result = Info(folder, {"tracks.d88"});
  EXPECT_EQ(result.status, 0);
  const std::string& out = result.out;
  size_t from = out.find("  track 2:");
  ASSERT_NE(from, std::string::npos);
  EXPECT_EQ(
      out.substr(from),
      WithLineEnds(
          "  track 2: 1/0/1/1 1/0/2/1 1/0/3/1\n"
          "    note: sector counts differ: 2 in the first header, 3 in 1/0/2/1\n"
          "  track 3: 1/0/1/1 1/0/2/1 1/0/3/1\n"
          "    note: the first header's sector count is 0, which does not end the "
          "listing: it runs on past the track (3 headers listed)\n"
          "    note: sector counts differ: 0 in the first header, 3 in 1/0/3/1\n"
          "  track 4: 1/0/1/1 1/0/2/3\n"
          "    note: a data size other than 128 << N in 1 sector (the first: 1/0/1/1, "
          "100 bytes)\n"
          "  track 5: 1/0/1/1 1/0/1/1 1/0/2/1 1/0/2/1 1/0/2/1\n"
          "    note: 2 IDs appear more than once; a search finds the first (the first: "
          "1/0/1/1, 2 times)\n"
          "  track 6: 1/0/1/1 1/0/2/1 1/0/3/1 1/0/4/1\n"
          "    note: a density other than double in 2 sectors (the first: 1/0/1/1, "
          "single density)\n"
          "    note: a deleted data mark in 1 sector (the first: 1/0/3/1, 0x10)\n"
          "    note: a status from the drive that read them in 1 sector (the first: "
          "1/0/4/1, status 0xB0)\n"
          "  track 7: 1/0/1/1\n"
          "    note: the file ends inside the track, after 1 of the 16 sectors its "
          "first header counts\n"));
}

// What d88info says of each file is what tarvisk does with it, on whole and
// damaged images alike: the files it calls ok are exactly the files written.
TEST_F(D88InfoTest, TheCutExplainedIsTheCutMade) {
  DiskBuilder notrack8 = SetDisk(1);
  notrack8.tracks.erase(8);
  DiskBuilder nor9 = SetDisk(2);
  nor9.tracks[23][8].r = 99;  // track 23 has no R 9
  DiskBuilder shortr2 = SetDisk(2);
  shortr2.tracks[39][1].datasize = 200;  // track 39's R 2 delivers 200 bytes
  shortr2.tracks[39][1].data.resize(200);
  Bytes whole = SetImage();
  Bytes cut(whole.begin(), whole.end() - 150000);
  std::vector<Bytes> images = {whole, Concat({notrack8.Build(), nor9.Build()}),
                               Concat({shortr2.Build(), SetDisk(1).Build()}), cut};
  for (size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE("image " + std::to_string(i));
    ScratchFolder folder;
    ASSERT_TRUE(WriteBytes(folder / "image.d88", images[i]));
    RunResult info = Info(folder, {"image.d88"});
    ASSERT_EQ(info.status, 0);
    // The names of the files the listing calls ok: "    NAME: N bytes, ...: ok".
    std::vector<std::string> explained;
    for (const std::string& line : Lines(info.out))
      if (StartsWith(line, "    ") && line.find(" bytes, track ") != std::string::npos &&
          line.size() > 4 && line.substr(line.size() - 4) == ": ok")
        explained.push_back(line.substr(4, line.find(':') - 4));
    std::vector<std::string> command = ProgramCommand("tarvisk");
    command.push_back("image.d88");
    RunResult cutter = RunProgram(command, folder.Path());
    ASSERT_EQ(cutter.status, 0);
    std::vector<std::string> written;
    for (const auto& [name, bytes] : folder.Files())
      if (name != "image.d88") written.push_back(name);
    std::sort(explained.begin(), explained.end());
    EXPECT_EQ(explained, written);
    EXPECT_FALSE(explained.empty());
  }
}

// Several images at once: each listed under its path, one that cannot be opened
// said and passed over; --brief, one line per disk.
TEST_F(D88InfoTest, SeveralImagesAndBrief) {
  ScratchFolder folder;
  DiskBuilder odd;
  odd.tracks[0] = {Sector(0, 0, 16, 1, Bytes(256, 0x80))};
  ASSERT_TRUE(WriteBytes(folder / "a.d88", SetImage()));
  ASSERT_TRUE(WriteBytes(folder / "b.d88", odd.Build()));
  ASSERT_TRUE(WriteBytes(folder / "empty.d88", Bytes()));
  const std::string cannotopen =
      "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5"
      "\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x2E" +
      LineEnd();

  RunResult all = Info(folder, {"a.d88", "missing.d88", "b.d88"});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(all.err, "missing.d88: " + cannotopen);
  RunResult a = Info(folder, {"a.d88"});
  RunResult b = Info(folder, {"b.d88"});
  EXPECT_EQ(all.out, WithLineEnds("image: a.d88\n") + a.out +
                         WithLineEnds("image: b.d88\n") + b.out);

  RunResult brief =
      Info(folder, {"--brief", "a.d88", "b.d88", "empty.d88", "missing.d88"});
  EXPECT_EQ(brief.status, 1);
  EXPECT_EQ(brief.err, "missing.d88: " + cannotopen);
  EXPECT_EQ(brief.out,
            WithLineEnds(
                "a.d88\tdisk 0\tDisk 1\t6 of 6 files\n"
                "a.d88\tdisk 1\tDisk 2\t10 of 10 files\n"
                "b.d88\tdisk 0\tnot recognised: identification value 0x80\t0 of 0 files\n"
                "empty.d88\tno disk\n"));
  // "--" ends the options: what follows is a path, however it looks.
  RunResult dashed = Info(folder, {"--brief", "--", "--brief"});
  EXPECT_EQ(dashed.status, 1);
  EXPECT_EQ(dashed.err, cannotopen);
}

// Any name a user can type reaches the image: the listing is the one the same
// image gives under a plain name.
TEST_F(D88InfoTest, ListsImagesNamedInAnyScript) {
  ScratchFolder folder;
  DiskBuilder disk;
  disk.name = ToBytes("NAMED");
  disk.tracks[0] = {Sector(0, 0, 16, 1, Bytes(256, 0))};
  ASSERT_TRUE(WriteBytes(folder / "plain.d88", disk.Build()));
  RunResult plain = Info(folder, {"plain.d88"});
  const std::string first = WithLineEnds("1 disk\n");
  ASSERT_EQ(plain.out.substr(0, first.size()), first);
  for (const std::string& name : kImageNames) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(WriteBytes(folder / name, disk.Build()));
    RunResult result = Info(folder, {name});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, plain.out);
  }
}

TEST_F(D88InfoTest, Errors) {
  ScratchFolder folder;
  const std::string usage = "Usage: d88info [--brief] [d88file ...]" + LineEnd();
  const std::string cannotopen =
      "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5"
      "\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x2E" +
      LineEnd();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  for (const Case& c :
       std::vector<Case>{{{}, usage},
                         {{"--brief"}, usage},
                         {{"missing.d88"}, cannotopen},
                         {{"."}, cannotopen},
                         {{"a", "b"}, "a: " + cannotopen + "b: " + cannotopen}}) {
    RunResult result = Info(folder, c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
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
      "1 disk\ndisk 0\n  offset: 0\n"
      "  name: by_github_ORYZAP (fills its 16 bytes, no terminator)\n"
      "  media type: 0x00 (2D)\n  write protect: no\n  disk size: 348848\n"
      "  tarvisk: not recognised: identification value 0xE5\n"
      "  note: the value is the OR of the sector's 256 bytes; the first byte other than "
      "0 "
      "and 1 is 0xE5, at offset 0\n";
  std::string text = WithLineEnds(expected);
  ASSERT_EQ(result.out.substr(0, text.size()), text);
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
  std::vector<std::string> command = ProgramCommand("d88info");
  for (const char* arg : {"--brief", "a.d88", "fifo", "a.d88"}) command.push_back(arg);
  RunResult result = RunProgram(command, folder.Path(), limited);
  EXPECT_FALSE(result.killed) << "still running after 10 seconds, killed";
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("fifo: cannot open", 0), 0u) << result.err;
  const std::string a =
      "a.d88\tdisk 0\tDisk 1\t6 of 6 files\na.d88\tdisk 1\tDisk 2\t10 of 10 files\n";
  EXPECT_EQ(result.out, a + a);

  // The tracks make the listing longer than the pipe holds.
  RunOptions head;
  head.outputread = 1;
  command = ProgramCommand("d88info");
  command.push_back("--tracks");
  command.push_back("a.d88");
  result = RunProgram(command, folder.Path(), head);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "2");
  EXPECT_EQ(result.err, "cannot write standard output\n");
}

}  // namespace
