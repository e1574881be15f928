// The reader against images built in code: the walk of disks, selection, sector
// search, runs across track ends, track listing, and damaged files.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <tuple>

#include "d88format.h"
#include "d88image.h"
#include "imagebuilder.h"
#include "referencereader.h"
#include "support.h"
#include "trackwalks.h"

namespace {

// What `step` gives when run by the user nobody, in a child process, as a value of
// plain bytes; `why` says why it could not be run so.
template <typename Step>
auto AsNobody(Step step, std::string& why) -> decltype(step()) {
  using Result = decltype(step());
  Result result{};
  int channel[2];
  if (pipe(channel) != 0) {
    why = "no pipe";
    return result;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    // 65534: nobody and nogroup, on every common Linux.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const Result got = step();
    const bool sent =
        write(channel[1], &got, sizeof got) == static_cast<ssize_t>(sizeof got);
    _exit(sent ? 0 : 3);
  }
  close(channel[1]);
  const bool received = child > 0 && read(channel[0], &result, sizeof result) ==
                                         static_cast<ssize_t>(sizeof result);
  close(channel[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  if (!received)
    why = WIFEXITED(status) && WEXITSTATUS(status) == 2 ? "cannot become nobody"
                                                        : "the child did not answer";
  return result;
}

DiskBuilder NamedDisk(const std::string& name) {
  DiskBuilder disk;
  disk.name = ToBytes(name);
  return disk;
}

class ReaderTest : public ::testing::Test {
 protected:
  // Writes the image and opens it; the reader is on the heap for its window.
  bool OpenImage(const Bytes& bytes) {
    path = folder / "image.d88";
    EXPECT_TRUE(WriteBytes(path, bytes));
    return image->Open(path.c_str());
  }
  // The bytes of sectors R first..first+count-1 of one track of `disk`.
  static Bytes Sectors(const DiskBuilder& disk, int32_t track, int32_t first,
                       int32_t count) {
    Bytes out;
    for (int32_t r = first; r < first + count; ++r) {
      const Bytes* data = disk.Find(track, track >> 1, track & 1, r, 1);
      EXPECT_NE(data, nullptr) << "track " << track << " R " << r;
      if (data != nullptr) out.insert(out.end(), data->begin(), data->end());
    }
    return out;
  }

  ScratchFolder folder;
  std::string path;
  std::unique_ptr<D88Image> image = std::make_unique<D88Image>();
};

// The chain of disks: how many are found and where each starts.
TEST_F(ReaderTest, WalksTheChainOfDisks) {
  struct Case {
    const char* what;
    std::vector<Bytes> parts;
    int32_t count;
  };
  Bytes one = NamedDisk("ONE").Build();
  Bytes two = NamedDisk("TWO").Build();
  DiskBuilder zero = NamedDisk("ZERO");
  zero.overridesize = true;
  zero.disksize = 0;
  DiskBuilder huge = NamedDisk("HUGE");
  huge.overridesize = true;
  huge.disksize = 0x7FFFFFFF;
  DiskBuilder negative = NamedDisk("NEGATIVE");
  negative.overridesize = true;
  negative.disksize = 0xFFFFFFF0;
  std::vector<Bytes> many(65, one);
  std::vector<Case> cases = {
      {"empty file", {}, 0},
      {"shorter than a header", {Bytes(687, 0)}, 0},
      {"one disk", {one}, 1},
      {"two disks", {one, two}, 2},
      {"65 disks", many, 64},
      {"trailing short piece", {one, two, Bytes(687, 0xFF)}, 2},
      {"disk size 0 found again and again", {one, zero.Build()}, 64},
      // A size carrying the next offset past 2^31 - 1 or below 0 ends the walk after it.
      {"disk size past the largest offset", {one, huge.Build(), two}, 2},
      {"negative disk size", {negative.Build(), two}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(OpenImage(Concat(c.parts)));
    EXPECT_EQ(image->GetDiskCount(), c.count);
    for (int32_t index = 0; index < image->GetDiskCount(); ++index)
      EXPECT_FALSE(image->FoundBehindTracks(index)) << index;
  }

  // A size that leads out of the file, where a disk with both figures of a D88
  // header lies right behind the last track of the disk: the walk goes on there,
  // and says so. Behind its tracks, not its size: bytes past the tracks that
  // are no header end the walk as before.
  auto tracked = [](const char* name, uint32_t size) {
    DiskBuilder disk = NamedDisk(name);
    disk.tracks[0] = {Sector(0, 0, 1, 1, Bytes(256, 0x11)), Sector(0, 0, 2, 1, Bytes(128, 0x22))};
    disk.tracks[3] = {Sector(1, 1, 1, 1, Bytes(256, 0x33))};
    if (size != 0) {
      disk.overridesize = true;
      disk.disksize = size;
    }
    return disk.Build();
  };
  const std::vector<Case> behind = {
      {"a size past the largest offset", {tracked("ONE", 0x7FFFFFFF), tracked("TWO", 0)}, 2},
      {"a size past the end of the file", {tracked("ONE", 0x00FFFFFF), tracked("TWO", 0)}, 2},
      {"a negative size", {tracked("ONE", 0xFFFFFFF0), tracked("TWO", 0)}, 2},
      {"three disks, the middle size damaged",
       {tracked("ONE", 0), tracked("TWO", 0x00FFFFFF), tracked("THREE", 0)}, 3},
      {"other bytes behind the tracks", {tracked("ONE", 0x00FFFFFF), Bytes(688, 0x55)}, 1},
  };
  for (const Case& c : behind) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = Concat(c.parts);
    ASSERT_TRUE(OpenImage(bytes));
    ASSERT_EQ(image->GetDiskCount(), c.count);
    ReferenceReader reference(bytes);
    EXPECT_EQ(reference.GetDiskCount(), c.count);
    if (c.count < 2) continue;
    const int32_t last = c.count - 1;
    EXPECT_TRUE(image->FoundBehindTracks(last));
    EXPECT_EQ(image->GetDiskStart(last),
              static_cast<int64_t>(bytes.size() - c.parts.back().size()));
    ASSERT_TRUE(image->SelectDisk(last));
    EXPECT_STREQ(image->GetDiskName(), c.count == 3 ? "THREE" : "TWO");
  }

  ASSERT_TRUE(OpenImage(Concat({one, two})));
  ASSERT_TRUE(image->SelectDisk(1));
  EXPECT_STREQ(image->GetDiskName(), "TWO");
  ASSERT_TRUE(OpenImage(Concat({one, zero.Build()})));
  ASSERT_TRUE(image->SelectDisk(63));
  EXPECT_STREQ(image->GetDiskName(), "ZERO");
}

// An open that fails says why, as the open itself found it; one that succeeds
// forgets the reason of the one before.
TEST_F(ReaderTest, OpenSaysWhyItFails) {
  using Kind = OpenFailure::Kind;
  ASSERT_TRUE(WriteBytes(folder / "plain", NamedDisk("PLAIN").Build()));
  const std::string fifo = folder / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string locked = folder / "locked";
  ASSERT_TRUE(WriteBytes(locked, NamedDisk("LOCKED").Build()));
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  // Written here: the cases below may run as a user who cannot write.
  const std::string before = folder / "before";
  ASSERT_TRUE(WriteBytes(before, NamedDisk("BEFORE").Build()));
  struct Case {
    const char* what;
    std::string path;
    Kind kind;
    int error;
  };
  const std::vector<Case> cases = {
      {"a missing file", folder / "missing.d88", Kind::missing, ENOENT},
      {"a folder", folder.Path(), Kind::folder, EISDIR},
      {"a FIFO", fifo, Kind::special, 0},
      {"a character device", "/dev/null", Kind::special, 0},
      {"a path through a file", folder / "plain/image.d88", Kind::unreadable, ENOTDIR},
      {"a file it may not read", locked, Kind::denied, EACCES},
  };
  // What an open that fails leaves: why, no disk, and nothing to select.
  struct Outcome {
    int kind, error, disks;
    bool selected;
  };
  auto failed = [this, &before](const std::string& tried) {
    Outcome outcome = {-1, -1, -1, true};
    if (!image->Open(before.c_str()) || !image->SelectDisk(0)) return outcome;
    if (image->Open(tried.c_str())) return outcome;
    return Outcome{static_cast<int>(image->GetOpenFailure().kind),
                   image->GetOpenFailure().error, image->GetDiskCount(),
                   image->SelectDisk(0)};
  };
  std::string skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome outcome;
    if (c.kind == Kind::denied && geteuid() == 0) {
      // Root reads a file of any mode: the case is tried as nobody, in a child, in
      // a folder it may pass through.
      ASSERT_EQ(chmod(folder.Path().c_str(), 0711), 0);
      std::string why;
      outcome = AsNobody([&] { return failed(c.path); }, why);
      if (!why.empty()) {
        skipped =
            "as root, and cannot try \"" + std::string(c.what) + "\" as nobody: " + why;
        continue;
      }
    } else {
      outcome = failed(c.path);
    }
    EXPECT_EQ(outcome.kind, static_cast<int>(c.kind));
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.disks, 0);
    EXPECT_FALSE(outcome.selected);
  }
  ASSERT_TRUE(image->Open((folder / "plain").c_str()));
  EXPECT_EQ(image->GetOpenFailure().kind, Kind::none);
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// A new file forgets the old one whole: its disk, and what was learnt of its
// tracks. The new file's tracks start where the old one's did, but their sectors
// lie elsewhere: track 0's in reverse order, 20,000 bytes apart (so that headers
// are read alone, far from the one before), track 1's 128 bytes long. No sector
// may be read, nor any figure of the old disk reported, before a disk of the new
// file is selected; after, every sector read is the new file's.
TEST_F(ReaderTest, OpenAgainForgetsTheOldFile) {
  DiskBuilder old;
  old.mediatype = 0x20;
  old.tracks[0] = Track(1, 0, 4, 20000);
  old.tracks[1] = Track(1, 1, 16);
  DiskBuilder other;
  other.tracks[0] = Track(2, 0, 4, 20000);
  std::reverse(other.tracks[0].begin(), other.tracks[0].end());
  other.tracks[1] = Track(2, 1, 16, 128);
  Bytes buffer(20000);
  auto readall = [&](const DiskBuilder* expected) {
    for (int32_t track : {0, 1})
      for (int32_t r = 1; r <= 16; ++r) {
        SCOPED_TRACE(testing::Message() << "track " << track << " R " << r);
        int32_t got = image->ReadSector({track, 0, track, r, 1}, buffer.data(), 20000);
        if (expected == nullptr) continue;
        const Bytes* data = expected->Find(track, 0, track, r, 1);
        ASSERT_EQ(got, data != nullptr ? static_cast<int32_t>(data->size()) : 0);
        if (data != nullptr) {
          EXPECT_EQ(HexDiff(*data, Bytes(buffer.begin(), buffer.begin() + got)), "");
        }
      }
  };
  ASSERT_TRUE(OpenImage(Concat({old.Build(), old.Build()})));
  ASSERT_TRUE(image->SelectDisk(0));
  readall(nullptr);
  ASSERT_EQ(image->ReadSector({0, 0, 0, 1, 1}, buffer.data(), 256), 256);

  std::string next = folder / "other.d88";
  ASSERT_TRUE(WriteBytes(next, Concat({other.Build(), other.Build()})));
  for (const char* file : {next.c_str(), static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(file != nullptr ? "another file" : "closed");
    ASSERT_TRUE(image->Open(file));
    EXPECT_EQ(image->GetDiskCount(), file != nullptr ? 2 : 0);
    EXPECT_EQ(image->GetDiskOffset(), -1);
    EXPECT_STREQ(image->GetDiskName(), "");
    EXPECT_EQ(image->GetMediaType(), -1);
    EXPECT_EQ(image->GetDiskSize(), 0);
    EXPECT_EQ(image->ReadSector({0, 0, 0, 1, 1}, buffer.data(), 256), 0);
    EXPECT_EQ(image->ReadTrackIds(0, buffer.data(), 256), 0);
  }
  EXPECT_FALSE(image->SelectDisk(0));

  ASSERT_TRUE(image->Open(next.c_str()));
  ASSERT_TRUE(image->SelectDisk(0));
  readall(&other);
}

TEST_F(ReaderTest, SelectDiskOutOfRangeOrClosed) {
  // On a closed reader nothing changes.
  EXPECT_FALSE(image->SelectDisk(0));
  EXPECT_EQ(image->GetMediaType(), -1);

  DiskBuilder disk = SetDisk(1);
  disk.mediatype = 0x20;
  ASSERT_TRUE(OpenImage(disk.Build()));
  ASSERT_TRUE(image->SelectDisk(0));
  EXPECT_EQ(image->GetMediaType(), 0x20);
  uint8_t buffer[256];
  for (int32_t index : {-1, 1}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(image->SelectDisk(index));
    EXPECT_EQ(image->GetMediaType(), -1);
    EXPECT_STREQ(image->GetDiskName(), "");
    // The old track table is still there, but no sector can be read through it.
    EXPECT_EQ(image->ReadSector({0, 0, 0, 1, 1}, buffer, 256), 0);
    ASSERT_TRUE(image->SelectDisk(0));
  }
}

TEST_F(ReaderTest, SelectDiskFailsWhenTheFileShrankUnderIt) {
  Bytes bytes = SetImage();
  ASSERT_TRUE(OpenImage(bytes));
  ASSERT_EQ(image->GetDiskCount(), 2);
  bytes.resize(bytes.size() / 2 + 100);
  ASSERT_TRUE(WriteBytes(path, bytes));
  EXPECT_FALSE(image->SelectDisk(1));
  EXPECT_EQ(image->GetMediaType(), -1);
  ASSERT_TRUE(image->SelectDisk(0));
}

TEST_F(ReaderTest, DiskNameAndMediaType) {
  DiskBuilder full = NamedDisk("ABCDEFGHIJKLMNOP");
  full.mediatype = 0x10;
  DiskBuilder empty;
  empty.name = {0, 'X', 'Y'};
  ASSERT_TRUE(OpenImage(Concat({full.Build(), empty.Build()})));
  EXPECT_EQ(image->GetMediaType(), -1);
  ASSERT_TRUE(image->SelectDisk(0));
  // 16 bytes with no NUL: all 16, and nothing from the bytes after the field.
  EXPECT_STREQ(image->GetDiskName(), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(image->GetMediaType(), 0x10);
  ASSERT_TRUE(image->SelectDisk(1));
  EXPECT_STREQ(image->GetDiskName(), "");
  EXPECT_EQ(image->GetMediaType(), 0);
}

// How a search picks its sector, and when it gives up.
TEST_F(ReaderTest, ReadSectorMatching) {
  DiskBuilder disk;
  disk.tracks[0] = Track(9, 0, 4);
  disk.tracks[0][2].r = 1;  // a second R 1, later in the track
  disk.tracks[0][2].data.assign(256, 0xEE);
  disk.tracks[1] = Track(9, 1, 3);
  disk.tracks[1][0].c = 5;
  disk.tracks[1][0].h = 0;
  // N says 256; the 100 bytes its header gives decide where the next header is.
  disk.tracks[1][1].data.resize(100);
  disk.tracks[2] = Track(9, 2, 3);
  for (SectorRecord& sector : disk.tracks[2]) sector.sectorcount = 0;
  disk.tracks[3] = Track(9, 3, 3);
  for (SectorRecord& sector : disk.tracks[3]) sector.sectorcount = 2;
  disk.tracks[4] = Track(9, 4, 2);
  // Track 5 is absent: an entry of 0 would point at the disk's own header, whose
  // name field reads as a sector 2/1/1/1 of count 1 with 4 bytes of data.
  disk.name = {2, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0};
  disk.trackentries[5] = 0;
  ASSERT_TRUE(OpenImage(disk.Build()));
  ASSERT_TRUE(image->SelectDisk(0));

  struct Case {
    const char* what;
    int32_t track, c, h, r, n, maximum;
    const Bytes* expected;  // null: 0 bytes
  };
  const Bytes* first = disk.Find(0, 0, 0, 1, 1);
  Bytes firsthalf(first->begin(), first->begin() + 10);
  std::vector<Case> cases = {
      {"first of two equal IDs", 0, 0, 0, 1, 1, 256, first},
      {"maximum below the data size", 0, 0, 0, 1, 1, 10, &firsthalf},
      {"C 261 is not C 5", 1, 261, 0, 1, 1, 256, nullptr},
      {"C 5", 1, 5, 0, 1, 1, 256, disk.Find(1, 5, 0, 1, 1)},
      {"data size that differs from N", 1, 0, 1, 2, 1, 256, disk.Find(1, 0, 1, 2, 1)},
      {"walked by its data size", 1, 0, 1, 3, 1, 256, disk.Find(1, 0, 1, 3, 1)},
      {"sector count 0 ends at once, even on a match", 2, 1, 0, 1, 1, 256, nullptr},
      {"search ends after sector-count headers", 3, 1, 1, 3, 1, 256, nullptr},
      {"within sector-count headers", 3, 1, 1, 2, 1, 256, disk.Find(3, 1, 1, 2, 1)},
      {"ID not in the track", 4, 2, 0, 3, 1, 256, nullptr},
      {"N differs", 4, 2, 0, 1, 2, 256, nullptr},
      {"negative maximum", 4, 2, 0, 1, 1, -1, nullptr},
      {"maximum 0", 4, 2, 0, 1, 1, 0, nullptr},
      {"absent track", 5, 2, 1, 1, 1, 256, nullptr},
      {"track 164", 164, 82, 0, 1, 1, 256, nullptr},
      {"track -1", -1, 0, 0, 1, 1, 256, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes buffer(300, 0xAA);
    int32_t got =
        image->ReadSector({c.track, c.c, c.h, c.r, c.n}, buffer.data(), c.maximum);
    Bytes expected = c.expected != nullptr ? *c.expected : Bytes();
    ASSERT_EQ(got, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(HexDiff(expected, Bytes(buffer.begin(), buffer.begin() + got)), "");
    // Nothing past the length read is touched.
    EXPECT_EQ(buffer[static_cast<size_t>(got)], 0xAA);
  }
}

// Track offsets that point outside their disk: each points at real sectors of
// the file, which must not be read through it.
TEST_F(ReaderTest, TrackOffsetsOutsideTheDisk) {
  DiskBuilder disk;
  disk.tracks[0] = Track(9, 0, 2);
  disk.tracks[1] = Track(9, 1, 2);
  disk.tracks[2] = Track(9, 2, 2);
  Bytes whole = disk.Build();
  const uint32_t track1 = 688 + 2 * (16 + 256);
  // The disk size ends the disk at track 1: an entry equal to the size is still
  // in it, one past it is not, though track 2's sectors follow in the file.
  disk.overridesize = true;
  disk.disksize = track1;
  DiskBuilder second;
  second.tracks[0] = Track(9, 0, 1);
  // A negative entry: from the second disk back to the first disk's track 0.
  second.trackentries[1] =
      static_cast<uint32_t>(-static_cast<int64_t>(whole.size()) + 688);
  // A disk far into the file whose track offset would carry past 2^31 - 1.
  DiskBuilder big;
  big.tracks[0] = Track(9, 0, 1);
  big.overridesize = true;
  big.disksize = 0x7FFFFFFF;
  big.trackentries[1] = 0x7FFFFFF0;

  struct Case {
    const char* what;
    Bytes image;
    int32_t disk;
    int32_t inside;   // a track that can be read
    int32_t outside;  // one that cannot
    int32_t c, h;     // the ID of the sector R 1 where it points, if any
  };
  const std::vector<Case> cases = {
      {"an entry past the disk size", Concat({disk.Build(), second.Build()}), 0, 1, 2, 1,
       0},
      {"a negative entry", Concat({whole, second.Build()}), 1, 0, 1, 0, 0},
      {"an entry that carries past 2^31 - 1", Concat({whole, big.Build()}), 1, 0, 1, 0,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(OpenImage(c.image));
    ASSERT_TRUE(image->SelectDisk(c.disk));
    uint8_t buffer[256];
    EXPECT_EQ(
        image->ReadSector({c.inside, c.inside >> 1, c.inside & 1, 1, 1}, buffer, 256),
        256);
    EXPECT_EQ(image->ReadSector({c.outside, c.c, c.h, 1, 1}, buffer, 256), 0);
    EXPECT_EQ(image->ReadTrackIds(c.outside, buffer, 256), 0);
  }
  ASSERT_TRUE(OpenImage(cases[0].image));
  ASSERT_TRUE(image->SelectDisk(0));
  EXPECT_EQ(image->GetDiskSize(), static_cast<int32_t>(track1));
}

// A file cut off inside a track: a sector delivers what is left of it; a header
// cut off is not read, nor anything after it.
TEST_F(ReaderTest, TracksCutOffByTheEndOfTheFile) {
  DiskBuilder disk;
  disk.tracks[0] = Track(9, 0, 2);
  disk.tracks[1] = Track(9, 1, 2);
  Bytes cut = disk.Build();
  size_t second = cut.size() - 256;  // where track 1's second sector's data starts
  cut.resize(second + 100);
  ASSERT_TRUE(OpenImage(cut));
  ASSERT_TRUE(image->SelectDisk(0));
  uint8_t buffer[512];
  EXPECT_EQ(image->ReadSector({1, 0, 1, 2, 1}, buffer, 256), 100);
  EXPECT_EQ(image->ReadSectors({1, 0, 1, 1, 1}, buffer, 512), 256);
  EXPECT_EQ(image->ReadTrackIds(1, buffer, 64), 8);

  cut.resize(second - 8);  // inside the second sector's header
  ASSERT_TRUE(OpenImage(cut));
  ASSERT_TRUE(image->SelectDisk(0));
  EXPECT_EQ(image->ReadSector({1, 0, 1, 2, 1}, buffer, 256), 0);
  EXPECT_EQ(image->ReadTrackIds(1, buffer, 64), 4);
}

TEST_F(ReaderTest, ReadSectorsAcrossTrackEnds) {
  DiskBuilder disk = SetDisk(1);
  disk.tracks[30][2].r = 99;  // track 30 has no R 3
  ASSERT_TRUE(OpenImage(disk.Build()));
  ASSERT_TRUE(image->SelectDisk(0));
  image->SetSectorRange(1, 16);

  struct Case {
    const char* what;
    int32_t track, c, h, r, n, total;
    Bytes expected;
  };
  Bytes partial = Sectors(disk, 40, 1, 2);
  partial.resize(300);
  std::vector<Case> cases = {
      {"within one track", 10, 5, 0, 3, 1, 3584, Sectors(disk, 10, 3, 14)},
      {"from H 1 to the next cylinder", 9, 4, 1, 5, 1, 4096,
       Concat({Sectors(disk, 9, 5, 12), Sectors(disk, 10, 1, 4)})},
      {"from H 0 to H 1", 20, 10, 0, 13, 1, 2048,
       Concat({Sectors(disk, 20, 13, 4), Sectors(disk, 21, 1, 4)})},
      {"a last, shorter chunk", 40, 20, 0, 1, 1, 300, partial},
      {"missing third sector", 30, 15, 0, 1, 1, 1024, Sectors(disk, 30, 1, 2)},
      {"N 24", 10, 5, 0, 3, 24, 256, {}},
      {"N -1", 10, 5, 0, 3, -1, 256, {}},
      {"total 0", 10, 5, 0, 3, 1, 0, {}},
      {"negative total", 10, 5, 0, 3, 1, -5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes buffer(8192, 0xAA);
    int32_t got =
        image->ReadSectors({c.track, c.c, c.h, c.r, c.n}, buffer.data(), c.total);
    ASSERT_EQ(got, static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(HexDiff(c.expected, Bytes(buffer.begin(), buffer.begin() + got)), "");
    if (c.total > 0 && got == c.total) {
      EXPECT_EQ(buffer[static_cast<size_t>(got)], 0xAA);
    }
  }

  // Another sector range: R 2 to 5, so a run from R 4 moves on after R 5 and
  // goes on at R 2 of the next track.
  image->SetSectorRange(2, 5);
  Bytes buffer(1024);
  ASSERT_EQ(image->ReadSectors({12, 6, 0, 4, 1}, buffer.data(), 1024), 1024);
  EXPECT_EQ(HexDiff(Concat({Sectors(disk, 12, 4, 2), Sectors(disk, 13, 2, 2)}), buffer),
            "");
}

// A run says how it ended, at which sector, and with what figures: whole at its
// last sector; at the first sector it could not read whole otherwise.
TEST_F(ReaderTest, ARunSaysHowAndWhereItEnded) {
  DiskBuilder disk = SetDisk(1);
  disk.tracks[30][2].r = 99;            // track 30 has no R 3
  disk.tracks[31][1].data.resize(100);  // track 31's R 2 holds 100 bytes
  disk.tracks.erase(21);                // track 21 is absent
  disk.tracks[79][1].data.clear();      // track 79's R 2 holds none
  Bytes bytes = disk.Build();
  // The file ends 40 bytes into the data of the last track's (79) R 3.
  bytes.resize(bytes.size() - 13 * (16 + 256) - 256 + 40);
  ASSERT_TRUE(OpenImage(bytes));
  ASSERT_TRUE(image->SelectDisk(0));
  image->SetSectorRange(1, 16);

  struct Case {
    const char* what;
    SectorAddress first;
    int32_t total;
    int32_t read;  // what ReadSectors returns
    RunEnd end;
  };
  const std::vector<Case> cases = {
      {"whole, across a track end",
       {9, 4, 1, 5, 1},
       4096,
       4096,
       {RunStop::whole, {10, 5, 0, 4, 1}, 256, 256, 256}},
      {"whole, a last shorter chunk",
       {40, 20, 0, 1, 1},
       300,
       300,
       {RunStop::whole, {40, 20, 0, 2, 1}, 44, 44, 256}},
      {"into an absent track",
       {20, 10, 0, 15, 1},
       1024,
       512,
       {RunStop::trackabsent, {21, 10, 1, 1, 1}, 256, 0, -1}},
      {"a track index past the table",
       {163, 81, 1, 16, 1},
       512,
       0,
       {RunStop::trackabsent, {163, 81, 1, 16, 1}, 256, 0, -1}},
      {"to a sector the track does not hold",
       {30, 15, 0, 1, 1},
       1024,
       512,
       {RunStop::sectornotfound, {30, 15, 0, 3, 1}, 256, 0, -1}},
      {"an ID outside 0 to 255",
       {30, 15, 0, 300, 1},
       256,
       0,
       {RunStop::sectornotfound, {30, 15, 0, 300, 1}, 256, 0, -1}},
      {"N outside 0 to 23",
       {30, 15, 0, 1, 24},
       256,
       0,
       {RunStop::sectornotfound, {30, 15, 0, 1, 24}, 256, 0, -1}},
      {"a sector whose header gives fewer bytes",
       {31, 15, 1, 1, 1},
       768,
       256,
       {RunStop::sectorshort, {31, 15, 1, 2, 1}, 256, 100, 100}},
      {"a sector with no data",
       {79, 39, 1, 2, 1},
       256,
       0,
       {RunStop::sectorshort, {79, 39, 1, 2, 1}, 256, 0, 0}},
      {"a sector the file ends inside",
       {79, 39, 1, 3, 1},
       256,
       0,
       {RunStop::sectorshort, {79, 39, 1, 3, 1}, 256, 40, 256}},
      {"nothing asked",
       {30, 15, 0, 1, 1},
       0,
       0,
       {RunStop::whole, {30, 15, 0, 1, 1}, 0, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes buffer(8192);
    RunEnd end;
    const SectorAddress& at = c.first;
    EXPECT_EQ(image->ReadSectors(at, buffer.data(), c.total, &end), c.read);
    EXPECT_EQ(end.stop, c.end.stop);
    EXPECT_EQ(
        std::vector<int32_t>({end.at.track, end.at.c, end.at.h, end.at.r, end.at.n}),
        std::vector<int32_t>(
            {c.end.at.track, c.end.at.c, c.end.at.h, c.end.at.r, c.end.at.n}));
    EXPECT_EQ(end.wanted, c.end.wanted);
    EXPECT_EQ(end.delivered, c.end.delivered);
    EXPECT_EQ(end.datasize, c.end.datasize);
  }
}

TEST_F(ReaderTest, ReadTrackIds) {
  DiskBuilder disk;
  disk.tracks[0] = Track(9, 0, 16, 64);
  disk.tracks[1] = Track(9, 1, 3, 8);
  disk.tracks[1][0].sectorcount = 0;  // does not end a listing
  disk.trackentries[2] = 0;
  ASSERT_TRUE(OpenImage(disk.Build()));
  ASSERT_TRUE(image->SelectDisk(0));

  Bytes all;
  for (const SectorRecord& s : disk.tracks[0])
    all.insert(all.end(), {s.c, s.h, s.r, s.n});
  struct Case {
    int32_t track, length, expected;
  };
  for (const Case& c : std::vector<Case>{{0, 100, 64},
                                         {0, 64, 64},
                                         {0, 8, 8},
                                         {0, 7, 4},
                                         {0, 3, 0},
                                         {1, 100, 12},
                                         {164, 64, 0},
                                         {-1, 64, 0},
                                         {2, 64, 0}}) {
    SCOPED_TRACE(testing::Message() << "track " << c.track << " length " << c.length);
    Bytes buffer(100, 0xAA);
    ASSERT_EQ(image->ReadTrackIds(c.track, buffer.data(), c.length), c.expected);
    if (c.track == 0) {
      EXPECT_EQ(HexDiff(Bytes(all.begin(), all.begin() + c.expected),
                        Bytes(buffer.begin(), buffer.begin() + c.expected)),
                "");
    }
  }
}

}  // namespace

namespace {

// A track of many IDs over several windows: a walk gathers the IDs of one pass
// over the window a few at a time and goes on where it stopped, and a walk or a
// listing that runs past the window reads on from there. Every ID is found with
// its data, the first of two equal ones, and listed in file order.
TEST_F(ReaderTest, LongTracksOfManyIds) {
  constexpr int32_t kSectors = 1200;
  std::vector<SectorRecord> sectors;
  for (int32_t i = 0; i < kSectors; ++i) {
    SectorRecord sector;
    sector.c = static_cast<uint8_t>(i / 200);
    sector.r = static_cast<uint8_t>(1 + i % 200);
    sector.datasize = 128;
    sector.data = SectorText(9, 0, i, 128);
    sectors.push_back(sector);
  }
  SectorRecord again = sectors[1050];  // 5/0/51/1 once more, later
  again.data = SectorText(9, 0, 5000, 128);
  sectors.push_back(again);
  for (SectorRecord& sector : sectors)
    sector.sectorcount = static_cast<uint16_t>(sectors.size());
  DiskBuilder disk;
  disk.tracks[0] = sectors;
  // More than a window follows the first one, as much as a read that runs on takes.
  static_assert(kSectors * (16 + 128) > 2 * ImageFile::kWindow + 688, "too short");
  ASSERT_TRUE(OpenImage(disk.Build()));
  ASSERT_TRUE(image->SelectDisk(0));

  for (int32_t i = 0; i < kSectors; ++i) {
    SCOPED_TRACE(testing::Message() << "sector " << i);
    const SectorRecord& s = sectors[static_cast<size_t>(i)];
    Bytes buffer(128);
    ASSERT_EQ(image->ReadSector({0, s.c, s.h, s.r, s.n}, buffer.data(), 128), 128);
    EXPECT_EQ(HexDiff(s.data, buffer), "");
  }
  Bytes listed(4 * sectors.size()), all;
  for (const SectorRecord& s : sectors) all.insert(all.end(), {s.c, s.h, s.r, s.n});
  ASSERT_EQ(image->ReadTrackIds(0, listed.data(), static_cast<int32_t>(listed.size())),
            static_cast<int32_t>(all.size()));
  EXPECT_EQ(HexDiff(all, listed), "");
}

// The reader keeps what it learnt of each track between searches; whatever the
// order of searches, over more tracks than it keeps, and across disks that share
// tracks, every answer must be the one a plain walk of the file gives.
TEST_F(ReaderTest, AgreesWithAPlainWalkInAnyOrderOfSearches) {
  DiskBuilder odd = SetDisk(2);
  odd.tracks[5][3].r = 2;             // R 2 twice in track 5
  odd.tracks[6][0].n = 2;             // one sector with another N
  odd.tracks[7][1].c = 9;             // and one with another C
  odd.tracks[12][4].sectorcount = 3;  // a search of track 12 stops early
  odd.tracks[13][0].sectorcount = 0;  // and of track 13 at once
  // Sectors far apart, whose headers are read one by one, and a track that
  // starts at the second of them: its walk meets headers read before.
  odd.tracks[14] = Track(9, 14, 4, 20000);
  odd.tracks[14][3].r = 2;
  Bytes laidout = odd.Build();
  odd.trackentries[15] =
      static_cast<uint32_t>(ReadLE32(laidout.data() + 32 + 4 * 14)) + 16 + 20000;
  DiskBuilder back;  // a negative size leads back to the first disk
  back.overridesize = true;
  Bytes first = odd.Build();
  back.disksize = static_cast<uint32_t>(-static_cast<int64_t>(first.size()));
  Bytes bytes = Concat({first, back.Build()});
  ASSERT_TRUE(OpenImage(bytes));
  ReferenceReader reference(bytes);
  ASSERT_EQ(image->GetDiskCount(), 64);

  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % range);
  };
  for (int32_t round = 0; round < 3000; ++round) {
    if (round % 500 == 0) {
      int32_t index = next(64);
      ASSERT_EQ(image->SelectDisk(index), reference.SelectDisk(index));
    }
    int32_t track = round % 7 == 0 ? 14 + next(2) : next(82) - 1;
    int32_t c = next(8) == 0 ? next(300) : track >> 1;
    int32_t h = next(8) == 0 ? next(3) : track & 1;
    int32_t r = next(18);
    int32_t n = next(8) == 0 ? next(4) : 1;
    int32_t length = next(4) == 0 ? next(5000) : track == 14 || track == 15 ? 20000 : 256;
    Bytes mine(static_cast<size_t>(length)), theirs(static_cast<size_t>(length));
    SCOPED_TRACE(testing::Message()
                 << "round " << round << " track " << track << " " << c << "/" << h << "/"
                 << r << "/" << n << " length " << length);
    if (next(2) == 0) {
      int32_t got = image->ReadSector({track, c, h, r, n}, mine.data(), length);
      ASSERT_EQ(got, reference.ReadSector(track, c, h, r, n, theirs.data(), length));
      ASSERT_TRUE(std::equal(mine.begin(), mine.begin() + got, theirs.begin()));
    } else {
      int32_t got = image->ReadSectors({track, c, h, r, n}, mine.data(), length);
      ASSERT_EQ(got, reference.ReadSectors(track, c, h, r, n, theirs.data(), length));
      ASSERT_TRUE(std::equal(mine.begin(), mine.begin() + got, theirs.begin()));
    }
  }
}

// The bytes as a number, for comparing many buffers in one text.
uint64_t Fingerprint(const uint8_t* bytes, int32_t length) {
  uint64_t hash = 14695981039346656037u;
  for (int32_t i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 1099511628211u;
  return hash;
}

// Everything a reader says of an image, as one text: its chain of disks, each
// disk's fields, each track's headers, each listed sector's data and a run from
// it, and bytes of the file as they are; with the headers it read for all that.
std::string Everything(D88Image& reader) {
  std::ostringstream out;
  const int64_t before = SectorHeadersRead();
  out << reader.GetDiskCount() << " disks, chain end " << reader.GetChainEnd()
      << ", file size " << reader.GetFileSize() << "\n";
  for (int64_t position : {int64_t{-5}, int64_t{0}, int64_t{40000}, int64_t{400000},
                           reader.GetFileSize() - 10, reader.GetFileSize()}) {
    Bytes bytes(64, 0xA5);
    out << "bytes at " << position << ": "
        << reader.ReadFileBytes(position, bytes.data(), 64) << " "
        << Fingerprint(bytes.data(), 64) << "\n";
  }
  std::vector<D88SectorHeader> headers(400);
  Bytes data(0x10000), run(0x2000);
  for (int32_t index = -1; index <= reader.GetDiskCount(); ++index) {
    D88DiskHeader header;
    out << "disk " << index << " at " << reader.GetDiskStart(index) << ": header "
        << reader.ReadDiskHeader(index, header) << " size " << header.disksize
        << ", selected " << reader.SelectDisk(index) << " " << reader.GetDiskName() << " "
        << reader.GetMediaType() << " " << reader.GetWriteProtect() << " "
        << reader.GetDiskOffset() << " " << reader.GetDiskSize() << "\n";
    for (int32_t track = -1; track <= kTrackCount; ++track) {
      const int32_t listed = reader.ReadTrackHeaders(track, headers.data(), 400);
      if (listed == 0 && !reader.HasTrack(track)) continue;
      out << " track " << track << " at " << reader.GetTrackOffset(track) << ":";
      for (int32_t i = 0; i < listed; ++i) {
        const D88SectorHeader& h = headers[static_cast<size_t>(i)];
        const int32_t got =
            reader.ReadSector({track, h.c, h.h, h.r, h.n}, data.data(), 0x10000);
        RunEnd end;
        const int32_t ran =
            reader.ReadSectors({track, h.c, h.h, h.r, h.n}, run.data(), 0x2000, &end);
        out << " " << h.c << "/" << h.h << "/" << h.r << "/" << h.n << " count "
            << h.sectorcount << " size " << h.datasize << " read " << got << " "
            << Fingerprint(data.data(), got) << " run " << ran << " "
            << static_cast<int>(end.stop) << " " << end.at.track << "/" << end.at.r << " "
            << end.delivered << " " << end.datasize << " "
            << Fingerprint(run.data(), ran);
      }
      out << "\n";
    }
  }
  out << "headers read " << SectorHeadersRead() - before << "\n";
  return out.str();
}

// An image held in memory is read as the file of its bytes: the same answers to
// every question, and the same headers read for them, on images that use the
// window, headers read alone, the memory of walks, and files cut short.
TEST_F(ReaderTest, MemoryIsReadAsTheFileOfItsBytes) {
  DiskBuilder far;
  far.tracks[0] = Track(1, 0, 4, 20000);
  far.tracks[1] = Track(1, 1, 16, 128);
  far.tracks[1][5].sectorcount = 0;
  far.trackentries[2] = 0x7FFFFFF0;
  Bytes laidout = far.Build();
  far.trackentries[3] = static_cast<uint32_t>(ReadLE32(laidout.data() + 32)) + 16 + 20000;
  DiskBuilder back;
  back.overridesize = true;
  back.disksize = static_cast<uint32_t>(-static_cast<int64_t>(far.Build().size()));
  Bytes set = SetImage();
  Bytes cut(set.begin(), set.begin() + static_cast<std::ptrdiff_t>(set.size() / 2 + 999));
  const std::vector<std::pair<const char*, Bytes>> images = {
      {"no bytes", {}},
      {"shorter than a header", Bytes(687, 0)},
      {"the set", set},
      {"the set cut short", cut},
      {"far headers, and a disk size back to the start",
       Concat({far.Build(), back.Build()})},
  };
  D88Image& file = *image;
  auto memory = std::make_unique<D88Image>();
  for (const auto& [what, bytes] : images) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(OpenImage(bytes));
    ASSERT_TRUE(memory->OpenMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(memory->GetOpenFailure().kind, OpenFailure::Kind::none);
    const std::string fromfile = Everything(file);
    EXPECT_EQ(fromfile, Everything(*memory));
  }
  // A file opened after memory reads the file.
  ASSERT_TRUE(memory->Open(path.c_str()));
  ASSERT_TRUE(file.Open(path.c_str()));
  EXPECT_EQ(Everything(*memory), Everything(file));
}

// Everything but the lines on the file's size and its bytes as stored.
std::string EverythingOfTheDisks(D88Image& reader) {
  const std::string all = Everything(reader);
  size_t at = 0;
  for (int32_t line = 0; line < 7; ++line) at = all.find('\n', at) + 1;
  return all.substr(at);
}

// A raw 2D image is read as the D88 disk of its sectors that a writer lays out
// in order: every byte the reader presents is that disk's, and every answer the
// reader gives of it the same, from a file or from memory.
TEST_F(ReaderTest, ARaw2DImageIsTheD88DiskItStandsFor) {
  const std::vector<std::pair<const char*, DiskBuilder>> disks = {
      {"Disk 1", SetDisk(1)}, {"Disk 2", SetDisk(2)}, {"formatted", FormattedDisk()}};
  auto d88 = std::make_unique<D88Image>();
  auto memory = std::make_unique<D88Image>();
  for (const auto& [what, disk] : disks) {
    SCOPED_TRACE(what);
    // The disk as a raw image keeps it: its sectors, not its name.
    DiskBuilder unnamed = disk;
    unnamed.name.clear();
    const Bytes laidout = unnamed.Build();
    const Bytes raw = RawImage(disk);
    ASSERT_EQ(raw.size(), 327680u);
    ASSERT_TRUE(OpenImage(raw));
    EXPECT_EQ(image->GetLayout(), ImageLayout::raw2d);
    EXPECT_EQ(image->GetFileSize(), 327680);
    ASSERT_EQ(image->GetDiskCount(), 1);
    EXPECT_EQ(image->GetChainEnd(), static_cast<int64_t>(laidout.size()));
    // Pieces of every length up to a window, from everywhere, and past the end.
    Bytes presented;
    for (int32_t length = 1; presented.size() < laidout.size() + 40;
         length = length * 3 % 65521) {
      Bytes piece(static_cast<size_t>(length));
      const int32_t got = image->ReadFileBytes(static_cast<int64_t>(presented.size()),
                                               piece.data(), length);
      presented.insert(presented.end(), piece.begin(), piece.begin() + got);
      if (got < length) break;
    }
    EXPECT_TRUE(presented == laidout);
    ASSERT_TRUE(d88->OpenMemory(laidout.data(), laidout.size()));
    EXPECT_EQ(d88->GetLayout(), ImageLayout::d88);
    const std::string fromraw = EverythingOfTheDisks(*image);
    EXPECT_TRUE(fromraw == EverythingOfTheDisks(*d88));  // too long to print
    ASSERT_TRUE(memory->OpenMemory(raw.data(), raw.size()));
    EXPECT_EQ(memory->GetLayout(), ImageLayout::raw2d);
    EXPECT_TRUE(Everything(*memory) == Everything(*image));
  }
}

// Only a file of exactly a raw 2D image's size whose start shows no figure of a
// D88 header is read as one; any other file is read as it is.
TEST_F(ReaderTest, OnlyARaw2DImageIsReadAsOne) {
  Bytes withsize(327680, 0);
  PutLE32(withsize, 28, 2000);
  Bytes withtrack(327680, 0);
  PutLE32(withtrack, 32 + 4 * 5, 0x2B0);
  const std::vector<std::tuple<const char*, Bytes, ImageLayout>> cases = {
      {"raw 2D", Bytes(327680, 0), ImageLayout::raw2d},
      {"a byte more", Bytes(327681, 0), ImageLayout::d88},
      {"a byte less", Bytes(327679, 0), ImageLayout::d88},
      {"raw 2DD", Bytes(655360, 0), ImageLayout::d88},
      {"a D88 disk size", withsize, ImageLayout::d88},
      {"a D88 track entry", withtrack, ImageLayout::d88},
  };
  for (const auto& [what, bytes, layout] : cases) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(OpenImage(bytes));
    EXPECT_EQ(image->GetLayout(), layout);
    EXPECT_EQ(image->GetFileSize(), static_cast<int64_t>(bytes.size()));
  }
  // Closing forgets the layout.
  ASSERT_TRUE(image->Open());
  EXPECT_EQ(image->GetLayout(), ImageLayout::d88);
}

// A raw image that shrinks while it is read gives what it still holds: a sector
// cut by its end gives the bytes it holds and touches no other, and the sectors
// after it are not found, their made headers given with no data after them.
TEST_F(ReaderTest, ARawImageThatShrinksGivesWhatItHeld) {
  const DiskBuilder disk = SetDisk(1);
  Bytes raw = RawImage(disk);
  ASSERT_TRUE(OpenImage(raw));
  ASSERT_TRUE(image->SelectDisk(0));
  // Track 24, R 7 keeps 170 of its bytes.
  raw.resize((24 * 16 + 6) * 256 + 170);
  ASSERT_TRUE(WriteBytes(path, raw));
  Bytes buffer(512, 0xA5);
  EXPECT_EQ(image->ReadSector({24, 12, 0, 7, 1}, buffer.data(), 256), 170);
  const Bytes& held = *disk.Find(24, 12, 0, 7, 1);
  EXPECT_TRUE(std::equal(held.begin(), held.begin() + 170, buffer.begin()));
  EXPECT_TRUE(std::all_of(buffer.begin() + 170, buffer.end(),
                          [](uint8_t byte) { return byte == 0xA5; }));
  RunEnd end;
  EXPECT_EQ(image->ReadSectors({24, 12, 0, 5, 1}, buffer.data(), 512, &end), 512);
  EXPECT_EQ(image->ReadSectors({24, 12, 0, 6, 1}, buffer.data(), 512, &end), 256);
  EXPECT_EQ(end.stop, RunStop::sectorshort);
  EXPECT_EQ(end.delivered, 170);
  EXPECT_EQ(image->ReadSector({24, 12, 0, 8, 1}, buffer.data(), 256), 0);
  EXPECT_EQ(image->ReadSectors({25, 12, 1, 1, 1}, buffer.data(), 256, &end), 0);
  EXPECT_EQ(end.stop, RunStop::sectornotfound);
  uint8_t ids[64 * 4];
  EXPECT_EQ(image->ReadTrackIds(24, ids, sizeof ids), 7 * 4);
  EXPECT_EQ(image->ReadTrackIds(25, ids, sizeof ids), 0);
}

}  // namespace

namespace {

// Sparse files that reach past 2^31 - 1 bytes: what lies past that offset is not
// read, though the bytes are in the file, whichever read would reach it: a walk
// through the window, a header read alone far from the one before, or a disk
// header in the chain of disks.
TEST_F(ReaderTest, NothingPastTheLargestOffsetIsRead) {
  constexpr uint32_t last = 0x7FFFFFFF;
  // The first disk, whose size reaches 2^31 - 1, with its track 0 at `track0`.
  auto huge = [](uint32_t track0) {
    DiskBuilder disk = NamedDisk("HUGE");
    disk.overridesize = true;
    disk.disksize = last;
    if (track0 != 0) disk.trackentries[0] = track0;
    return disk.Build();
  };
  struct Found {
    int32_t disks;   // disks found
    int32_t beyond;  // R of the first disk's track 0 header past 2^31 - 1 (ID 0/0/R/1)
    int32_t data;    // bytes read of the sector before it (R - 1), at most 64
    int32_t listed;  // headers the listing of that track gives
  };
  struct Case {
    const char* what;
    std::vector<std::pair<int64_t, Bytes>> pieces;  // at their offsets, holes between
    Found found;
  };
  DiskBuilder atlast = NamedDisk("AT THE LAST");
  atlast.overridesize = true;
  atlast.disksize = 688;
  const std::vector<Case> cases = {
      // Headers at 2^31 - 48, with no data; at 2^31 - 32, its data up to 2^31 - 1;
      // and at 2^31, beyond.
      {"a track that runs on past it",
       {{0, huge(last - 47)},
        {last - 47, Concat({Sector(0, 0, 1, 9, Bytes()).Encode(),
                            Sector(0, 0, 2, 9, Bytes(16, 0)).Encode(),
                            Sector(0, 0, 3, 9, Bytes()).Encode()})}},
       {1, 3, 16, 2}},
      // 20,000 bytes of data before a header at 2^31, which is read alone; the
      // window read for the first header holds its bytes.
      {"a header far from the one before, past it",
       {{0, huge(last + 1 - 16 - 20000)},
        {last + 1 - 16 - 20000, Concat({Sector(0, 0, 1, 2, Bytes(20000, 0)).Encode(),
                                        Sector(0, 0, 2, 2, Bytes(16, 0)).Encode()})}},
       {1, 2, 64, 1}},
      // The second disk's header starts at 2^31 - 1 and is read; the third's lies
      // after it.
      {"disk headers at 2^31 - 1 and after it",
       {{0, huge(0)}, {last, Concat({atlast.Build(), NamedDisk("PAST").Build()})}},
       {2, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    path = folder / "sparse.d88";
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(descriptor, 0);
    bool written = true;
    for (const auto& [at, bytes] : c.pieces)
      written = written &&
                pwrite(descriptor, bytes.data(), bytes.size(), static_cast<off_t>(at)) ==
                    static_cast<ssize_t>(bytes.size());
    ASSERT_EQ(close(descriptor), 0);
    if (!written) GTEST_SKIP() << "no sparse file of 2 GiB here";
    ASSERT_TRUE(image->Open(path.c_str()));
    const Found& found = c.found;
    EXPECT_EQ(image->GetDiskCount(), found.disks);
    ASSERT_TRUE(image->SelectDisk(found.disks - 1));
    ASSERT_TRUE(image->SelectDisk(0));
    uint8_t buffer[64];
    if (found.beyond != 0) {
      EXPECT_EQ(image->ReadSector({0, 0, 0, found.beyond - 1, 1}, buffer, 64),
                found.data);
      EXPECT_EQ(image->ReadSector({0, 0, 0, found.beyond, 1}, buffer, 64), 0);
    }
    EXPECT_EQ(image->ReadTrackIds(0, buffer, 64), 4 * found.listed);
  }
}

}  // namespace

namespace {

// The memory of walks alone: what it gives back for a place is exactly what it
// was given for that place, it gives nothing for a place it was not given, given
// far more than any bounded memory holds it keeps only part, and Clear forgets all.
// Which entries it keeps is its own affair: the reader's answers are checked
// against a plain walk above, and its speed by the benchmark.
TEST(TrackWalksTest, GivesBackWhatItKeptAndNothingElse) {
  TrackWalks walks;
  // Headers, at positions that stay below 2^32 - 1 as a walk's do.
  constexpr int64_t kHeaders = 1 << 22;
  auto position = [](int64_t i) { return 688 + i * 1000; };
  auto link = [](int64_t i) {
    return D88SectorLink{static_cast<uint32_t>(i * 2654435761u),
                         static_cast<int32_t>(i & 0xFFFF),
                         static_cast<int32_t>((i * 7) & 0xFFFF)};
  };
  // As many as the table grows to hold, several times over: every one is kept.
  for (int64_t i = 0; i < 20000; ++i) walks.KeepHeader(position(i), link(i));
  for (int64_t i = 0; i < 20000; ++i) {
    D88SectorLink kept;
    ASSERT_TRUE(walks.FindHeader(position(i), kept)) << i;
    ASSERT_EQ(kept.id, link(i).id) << i;
  }
  for (int64_t i = 0; i < kHeaders; ++i) walks.KeepHeader(position(i), link(i));
  int64_t found = 0;
  for (int64_t i = 0; i < kHeaders; ++i) {
    D88SectorLink kept;
    if (!walks.FindHeader(position(i), kept)) continue;
    ++found;
    ASSERT_EQ(kept.id, link(i).id) << i;
    ASSERT_EQ(kept.sectorcount, link(i).sectorcount) << i;
    ASSERT_EQ(kept.datasize, link(i).datasize) << i;
  }
  EXPECT_GT(found, 0);
  EXPECT_LT(found, kHeaders) << "every header kept: memory without bound";
  D88SectorLink none;
  EXPECT_FALSE(walks.FindHeader(position(kHeaders - 1) + 1, none));

  // Walks of 256 sectors, each its own positions, found by their start and looked
  // up by ID.
  constexpr int64_t kWalks = 4096;
  auto walk = [](int64_t start) {
    TrackWalks::Walk sectors;
    for (int32_t r = 0; r < 256; ++r)
      sectors.push_back(
          {SectorId(0, 0, r, 1), static_cast<int32_t>(start * 100000 + r * 272), 256});
    return sectors;
  };
  auto same = [](const TrackWalks::Walk& kept, const TrackWalks::Walk& given) {
    for (const TrackWalks::Sector& sector : given) {
      const TrackWalks::Sector* looked = TrackWalks::Lookup(kept, sector.id);
      if (looked == nullptr || looked->position != sector.position ||
          looked->datasize != sector.datasize)
        return false;
    }
    return TrackWalks::Lookup(kept, SectorId(0, 0, 0, 2)) == nullptr;
  };
  found = 0;
  for (int64_t start = 0; start < kWalks; ++start)
    ASSERT_TRUE(same(walks.Keep(start, walk(start)), walk(start))) << start;
  for (int64_t start = 0; start < kWalks; ++start) {
    const TrackWalks::Walk* kept = walks.Find(start);
    if (kept == nullptr) continue;
    ++found;
    ASSERT_TRUE(same(*kept, walk(start))) << start;
  }
  EXPECT_GT(found, 0);
  EXPECT_LT(found, kWalks) << "every walk kept: memory without bound";
  EXPECT_EQ(walks.Find(kWalks), nullptr);
  // A walk as long as a search can make is kept whole.
  TrackWalks::Walk longest;
  for (int32_t i = 0; i < 65536; ++i)
    longest.push_back({SectorId(i >> 8, 0, i & 0xFF, 1), 688 + 16 * i, 0});
  EXPECT_TRUE(same(walks.Keep(kWalks, longest), longest));

  walks.Clear();
  for (int64_t start = 0; start <= kWalks; ++start)
    ASSERT_EQ(walks.Find(start), nullptr) << start;
  for (int64_t i = 0; i < kHeaders; ++i)
    ASSERT_FALSE(walks.FindHeader(position(i), none)) << i;
}

}  // namespace
