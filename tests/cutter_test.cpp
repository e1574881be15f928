// The tool end to end: the built program runs in a fresh folder, and its standard
// output, standard error, exit status and every file it leaves are compared byte
// for byte. The same cases run against the Windows build under Wine, where each
// message ends with CR LF.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "d88image.h"
#include "diagnosis.h"
#include "imagebuilder.h"
#include "programtest.h"
#include "support.h"

namespace {

using CutterTest = ProgramTest;

const std::string kEol = LineEnd();
const bool kWindows = kEol == "\r\n";

// The messages, written out here from their Shift_JIS bytes.
std::string Line(const std::string& text) {
  return text + kEol;
}
const std::string kUsage = Line("Usage: tarvisk [d88file]");
const std::string kCannotOpen = Line(
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5\x82"
    "\xAB"
    "\x82\xDC\x82\xB9\x82\xF1\x2E");
const std::string kDisk1 = Line(
    "\x44\x69\x73\x6B\x20\x31\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD"
    "\x2E");
const std::string kDisk2 = Line(
    "\x44\x69\x73\x6B\x20\x32\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD"
    "\x2E");
std::string Cutting(const std::string& name) {
  return Line("cutting ... " + name);
}

// Where each file of the set lies: runs of (track, first R, sector count).
struct Piece {
  int32_t track, r, count;
};
struct SetFile {
  const char* name;  // "MUS" files are numbered by the run, in this order
  std::vector<Piece> pieces;
};
const std::vector<SetFile> kDisk1Files = {
    {"DRIVER", {{10, 3, 14}}}, {"SEDAT", {{11, 1, 5}}}, {"MUS", {{8, 1, 11}}},
    {"MUS", {{8, 11, 6}}},     {"MUS", {{9, 1, 4}}},    {"MUS", {{9, 5, 12}, {10, 1, 4}}},
};
const std::vector<SetFile> kDisk2Files = {
    {"MUS", {{20, 13, 4}, {21, 1, 4}}},
    {"MUS", {{23, 1, 8}}},
    {"MUS", {{23, 9, 6}}},
    {"MUS", {{23, 14, 3}, {24, 1, 5}}},
    {"MUS", {{39, 1, 2}}},
    {"MUS", {{39, 3, 6}}},
    {"MUS", {{69, 13, 3}}},
    {"MUS", {{70, 13, 4}}},
    {"MUS", {{76, 13, 3}}},
    {"MUS", {{76, 16, 1}}},
};

// A file's permission bits, and its owner and group where they are given.
struct Access {
  unsigned mode = 0;
  long owner = -1, group = -1;
};

// What a run is expected to leave: output, and files by name.
struct Expected {
  int status = 0;
  std::string out, err;
  std::map<std::string, Bytes> files;
  std::map<std::string, Access> access;  // of some of the files
  int32_t music = 0;

  // Adds a recognised disk's message and files; `skip` names files not cut.
  void AddDisk(const DiskBuilder& disk, int32_t number,
               const std::vector<std::string>& skip = {}) {
    out += number == 1 ? kDisk1 : kDisk2;
    for (const SetFile& file : number == 1 ? kDisk1Files : kDisk2Files) {
      std::string name = file.name;
      if (name == "MUS") {
        char numbered[16];
        std::snprintf(numbered, sizeof numbered, "MUS%02d", static_cast<int>(music++));
        name = numbered;
      }
      if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
      Bytes bytes;
      for (const Piece& piece : file.pieces)
        for (int32_t r = piece.r; r < piece.r + piece.count; ++r)
          if (const Bytes* data =
                  disk.Find(piece.track, piece.track >> 1, piece.track & 1, r, 1))
            bytes.insert(bytes.end(), data->begin(), data->end());
      out += Cutting(name);
      files[name] = bytes;
    }
  }
};

// The whole set cut from the sample image, with its messages.
Expected WholeSet() {
  Expected expected;
  expected.AddDisk(SetDisk(1), 1);
  expected.AddDisk(SetDisk(2), 2);
  return expected;
}

struct Case {
  std::string what;
  std::vector<std::string> args;
  Bytes image;  // written as "image.d88" unless empty and `noimage`
  bool noimage = false;
  Expected expected;
  std::function<void(const ScratchFolder&)> prepare;
  RunOptions options = RunOptions();
  // A shell command run first, in the same process that then becomes the program.
  std::string before = "";
};

void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  std::map<std::string, Bytes> files = c.expected.files;
  if (!c.noimage) {
    ASSERT_TRUE(WriteBytes(folder / "image.d88", c.image));
    files["image.d88"] = c.image;
  }
  if (c.prepare) c.prepare(folder);
  std::vector<std::string> command;
  if (!c.before.empty()) command = {"sh", "-c", c.before + "; exec \"$@\"", "sh"};
  for (const std::string& part : ProgramCommand("tarvisk")) command.push_back(part);
  command.insert(command.end(), c.args.begin(), c.args.end());
  RunResult result = RunProgram(command, folder.Path(), c.options);
  EXPECT_FALSE(result.killed) << "still running after " << c.options.timelimit
                              << " seconds, killed";
  EXPECT_EQ(result.status, c.expected.status);
  EXPECT_EQ(HexDiff(ToBytes(c.expected.out), ToBytes(result.out)), "")
      << "standard output";
  EXPECT_EQ(HexDiff(ToBytes(c.expected.err), ToBytes(result.err)), "")
      << "standard error";
  std::map<std::string, Bytes> actual = folder.Files();
  for (const auto& [name, bytes] : files) {
    auto found = actual.find(name);
    if (found == actual.end()) {
      ADD_FAILURE() << "missing file " << name;
      continue;
    }
    EXPECT_EQ(HexDiff(bytes, found->second), "") << "file " << name;
  }
  for (const auto& [name, bytes] : actual)
    EXPECT_TRUE(files.count(name) != 0) << "unexpected file " << name;
  for (const auto& [name, access] : c.expected.access) {
    struct stat info;
    ASSERT_EQ(lstat((folder / name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_mode & 07777, access.mode) << "mode of " << name;
    if (access.owner >= 0) {
      EXPECT_EQ(static_cast<long>(info.st_uid), access.owner) << "owner of " << name;
    }
    if (access.group >= 0) {
      EXPECT_EQ(static_cast<long>(info.st_gid), access.group) << "group of " << name;
    }
  }
}

TEST_F(CutterTest, CommandLineAndOpenErrors) {
  Expected usage;
  usage.status = 1;
  usage.err = kUsage;
  Expected cannotopen;
  cannotopen.status = 1;
  cannotopen.err = kCannotOpen;
  Case folder{"a folder as the image", {"folder"}, {}, true, cannotopen, nullptr};
  folder.prepare = [](const ScratchFolder& f) { mkdir((f / "folder").c_str(), 0755); };
  std::vector<Case> cases = {
      {"no argument", {}, {}, true, usage, nullptr},
      {"two arguments",
       {"image.d88", "image.d88"},
       SetDisk(1).Build(),
       false,
       usage,
       nullptr},
      // There are no options: "-h" is a path, and there is no such file.
      {"missing file", {"-h"}, {}, true, cannotopen, nullptr},
      folder,
      {"empty file", {"image.d88"}, {}, false, Expected(), nullptr},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(CutterTest, RecognisesAndCutsEachDiskInFileOrder) {
  DiskBuilder disk1 = SetDisk(1);
  DiskBuilder disk2 = SetDisk(2);
  // Neither all 0 nor only 0 and 1: identification values 0x02, 0x03 and 0x81,
  // each but the first with the bit of Disk 2 among others.
  std::vector<Bytes> others;
  for (int odd : {0x02, 0x03, 0x81}) {
    DiskBuilder other = SetDisk(1);
    other.tracks[0][15].data[200] = static_cast<uint8_t>(odd);
    others.push_back(other.Build());
  }

  std::vector<Case> cases;
  Expected both;
  both.AddDisk(disk1, 1);
  both.AddDisk(disk2, 2);
  cases.push_back({"Disk 1 then Disk 2",
                   {"image.d88"},
                   Concat({disk1.Build(), disk2.Build()}),
                   false,
                   both,
                   nullptr});
  Expected reversed;
  reversed.AddDisk(disk2, 2);
  reversed.AddDisk(disk1, 1);
  cases.push_back({"Disk 2 then Disk 1",
                   {"image.d88"},
                   Concat({disk2.Build(), disk1.Build()}),
                   false,
                   reversed,
                   nullptr});
  Expected later;
  later.AddDisk(disk2, 2);
  cases.push_back({"unrecognised disks before Disk 2",
                   {"image.d88"},
                   Concat({others[0], others[1], others[2], disk2.Build()}),
                   false,
                   later,
                   nullptr});
  // The second copy replaces "DRIVER" and "SEDAT"; the music numbers run on.
  Expected twice;
  twice.AddDisk(disk1, 1);
  twice.AddDisk(disk1, 1);
  cases.push_back({"two copies of Disk 1",
                   {"image.d88"},
                   Concat({disk1.Build(), disk1.Build()}),
                   false,
                   twice,
                   nullptr});
  for (const Case& c : cases) Check(c);
}

// Damaged disks: what cannot be read whole is not written, and bytes of earlier
// reads never decide a disk's kind nor reach a file.
TEST_F(CutterTest, DamagedDisks) {
  std::vector<Case> cases;

  DiskBuilder notrack8 = SetDisk(1);
  notrack8.tracks.erase(8);
  Expected skipped;
  skipped.AddDisk(notrack8, 1, {"MUS00", "MUS01"});
  cases.push_back({"Disk 1 without track 8",
                   {"image.d88"},
                   notrack8.Build(),
                   false,
                   skipped,
                   nullptr});

  // Track 10 lacks R 4: "DRIVER" (R 3 to 16) and "MUS03" (to track 10, R 4) are
  // read only in part, so neither is written; "MUS03" still uses up its number.
  DiskBuilder nor4 = SetDisk(1);
  nor4.tracks[10].erase(nor4.tracks[10].begin() + 3);
  Expected partial;
  partial.AddDisk(nor4, 1, {"DRIVER", "MUS03"});
  partial.AddDisk(SetDisk(2), 2);
  cases.push_back({"runs read only in part",
                   {"image.d88"},
                   Concat({nor4.Build(), SetDisk(2).Build()}),
                   false,
                   partial,
                   nullptr});

  // An absent or short identification sector: not recognised, though the buffer
  // is still all zero (first disk) or holds the last file's bytes.
  DiskBuilder absent = SetDisk(1);
  absent.tracks[0].pop_back();
  DiskBuilder shortid = SetDisk(1);
  shortid.tracks[0][15].datasize = 255;
  shortid.tracks[0][15].data.resize(255);
  Expected onlylast;
  onlylast.AddDisk(SetDisk(2), 2);
  cases.push_back({"absent and short identification sectors",
                   {"image.d88"},
                   Concat({absent.Build(), shortid.Build(), SetDisk(2).Build()}),
                   false,
                   onlylast,
                   nullptr});

  // A file cut off inside Disk 2: files before the cut are whole, the rest absent.
  Bytes image = SetImage();
  Bytes cut(image.begin(), image.end() - 100000);
  Expected truncated;
  truncated.AddDisk(SetDisk(1), 1);
  truncated.AddDisk(SetDisk(2), 2, {"MUS10", "MUS11", "MUS12", "MUS13"});
  cases.push_back(
      {"file cut off inside Disk 2", {"image.d88"}, cut, false, truncated, nullptr});
  for (const Case& c : cases) Check(c);
}

// Each output takes its name only once it is whole: a file that cannot be written
// leaves the earlier file of its name exactly as it was, is reported after its
// "cutting" line, and the run goes on to end with status 1. No temporary file is
// left behind (Check fails on any file it does not expect).
TEST_F(CutterTest, NothingIsLost) {
  Bytes image = SetImage();
  const Expected all = WholeSet();
  auto old = [](const std::string& name) { return ToBytes("earlier " + name + "\n"); };
  // Every name already holds a file of an earlier run.
  auto earlier = [old, all](const ScratchFolder& f) {
    for (const auto& [name, bytes] : all.files)
      ASSERT_TRUE(WriteBytes(f / name, old(name)));
  };
  // Every file cut, but `kept` reported and left holding its earlier contents.
  auto keeping = [&](const std::vector<std::string>& kept) {
    Expected expected = all;
    for (const std::string& name : kept) {
      expected.files[name] = old(name);
      expected.err += Line("cannot write " + name);
      expected.status = 1;
    }
    return expected;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"earlier files are replaced", {"image.d88"}, image, false, all, earlier});

  Case folder{"a folder named MUS00", {"image.d88"}, image, false, keeping({}), nullptr};
  folder.expected.files.erase("MUS00");
  folder.expected.err = Line("cannot write MUS00");
  folder.expected.status = 1;
  folder.prepare = [](const ScratchFolder& f) { mkdir((f / "MUS00").c_str(), 0755); };
  cases.push_back(folder);

  // Windows refuses to replace a read-only file; elsewhere, as with any rename,
  // the folder's permissions decide and the file is replaced.
  Case readonly{"a read-only DRIVER",
                {"image.d88"},
                image,
                false,
                kWindows ? keeping({"DRIVER"}) : all,
                nullptr};
  readonly.prepare = [earlier](const ScratchFolder& f) {
    earlier(f);
    ASSERT_EQ(chmod((f / "DRIVER").c_str(), 0444), 0);
  };
  cases.push_back(readonly);

  // The image named like an output: read as it was opened where an open file can
  // be replaced; on Windows it cannot, and is kept.
  Case named{"the image named MUS03", {"MUS03"}, {}, true, all, nullptr};
  named.expected.files["image"] = image;
  if (kWindows) {
    named.expected.files["MUS03"] = image;
    named.expected.err = Line("cannot write MUS03");
    named.expected.status = 1;
  }
  named.prepare = [image](const ScratchFolder& f) {
    ASSERT_TRUE(WriteBytes(f / "MUS03", image));
    ASSERT_TRUE(WriteBytes(f / "image", image));
  };
  cases.push_back(named);

  if (!kWindows) {
    // A run that may write no file over 2,048 bytes (`ulimit -f 2`): DRIVER
    // (3,584), MUS00 (2,816) and MUS03 (4,096) cannot be written; the rest are.
    // SIGXFSZ is at its default, as a shell leaves it. On a re-run the earlier
    // files of those three names stay.
    Case limited{"a re-run under a file size limit",    {"image.d88"}, image, false,
                 keeping({"DRIVER", "MUS00", "MUS03"}), earlier};
    limited.options.filelimit = 2048;
    cases.push_back(limited);
    Case fresh{"a file size limit, no earlier files",
               {"image.d88"},
               image,
               false,
               limited.expected,
               nullptr};
    for (const char* name : {"DRIVER", "MUS00", "MUS03"})
      fresh.expected.files.erase(name);
    fresh.options.filelimit = 2048;
    cases.push_back(fresh);

    // A replaced file keeps its permission bits, and as root its owner and group
    // too; a new file follows the umask.
    Case kept{"modes, owner and group kept", {"image.d88"}, image, false, all, nullptr};
    kept.before = "umask 022";
    kept.prepare = [earlier](const ScratchFolder& f) {
      earlier(f);
      ASSERT_EQ(chmod((f / "DRIVER").c_str(), 0600), 0);
      ASSERT_EQ(chmod((f / "SEDAT").c_str(), 0751), 0);
      ASSERT_EQ(unlink((f / "MUS00").c_str()), 0);
      if (geteuid() == 0) {
        ASSERT_EQ(chown((f / "SEDAT").c_str(), 1234, 5678), 0);
      }
    };
    kept.expected.access["DRIVER"] = {0600};
    kept.expected.access["SEDAT"] = {0751};
    if (geteuid() == 0) kept.expected.access["SEDAT"] = {0751, 1234, 5678};
    kept.expected.access["MUS00"] = {0644};
    cases.push_back(kept);
    Case masked{"new files follow the umask", {"image.d88"}, image, false, all, nullptr};
    masked.before = "umask 027";
    masked.expected.access["DRIVER"] = {0640};
    masked.expected.access["MUS13"] = {0640};
    cases.push_back(masked);

    // Links are replaced, never written through: /dev/full would fail any write.
    ScratchFolder elsewhere;
    std::string target = elsewhere / "target";
    ASSERT_TRUE(WriteBytes(target, ToBytes("target\n")));
    Case links{"DRIVER and SEDAT are links", {"image.d88"}, image, false, all, nullptr};
    links.prepare = [target](const ScratchFolder& f) {
      ASSERT_EQ(symlink(target.c_str(), (f / "DRIVER").c_str()), 0);
      ASSERT_EQ(symlink("/dev/full", (f / "SEDAT").c_str()), 0);
    };
    for (const Case& c : cases) Check(c);
    Check(links);
    Bytes after;
    ASSERT_TRUE(ReadBytes(target, after));
    EXPECT_EQ(HexDiff(ToBytes("target\n"), after), "") << "the link's target";
    return;
  }
  for (const Case& c : cases) Check(c);
}

// Two runs at once in one folder, each in a PID namespace of its own (as in two
// containers), so that both are process 1: each name ends holding one run's whole
// file, neither run reports a failure, and no temporary file is left. Files named
// as a run that is process 1 would once have named its temporary files are
// another's, and are left alone.
TEST_F(CutterTest, TwoRunsAtOnceFromSeparateContainers) {
  if (kWindows) GTEST_SKIP() << "Windows has no PID namespaces";
  ScratchFolder folder;
  std::vector<std::string> unshare = {"unshare", "--pid", "--fork"};
  auto works = [&folder](std::vector<std::string> command) {
    command.push_back("true");
    return RunProgram(command, folder.Path()).status == 0;
  };
  if (!works(unshare)) {
    unshare = {"unshare", "--user", "--map-root-user", "--pid", "--fork"};
    if (!works(unshare))
      GTEST_SKIP() << "no PID namespace can be made here: unshare --pid --fork fails, "
                      "with a user namespace too";
  }
  // Two images of 64 disks whose files differ in every byte but the first.
  std::map<std::string, Expected> runs;
  for (const std::string run : {"a", "b"}) {
    std::vector<Bytes> disks;
    Expected& expected = runs[run];
    for (int32_t i = 0; i < 64; ++i) {
      DiskBuilder disk = CompactSetDisk(1 + i % 2);
      for (auto& [track, sectors] : disk.tracks)
        for (SectorRecord& sector : sectors)
          for (size_t at = 1; track != 0 && run == "b" && at < sector.data.size(); ++at)
            sector.data[at] ^= 0xFF;
      disks.push_back(disk.Build());
      expected.AddDisk(disk, 1 + i % 2);
    }
    ASSERT_TRUE(WriteBytes(folder / (run + ".d88"), Concat(disks)));
  }
  ScratchFolder target;
  ASSERT_TRUE(WriteBytes(target / "target", ToBytes("target\n")));
  ASSERT_EQ(
      symlink((target / "target").c_str(), (folder / "DRIVER.tarvisk-1.tmp").c_str()), 0);
  ASSERT_TRUE(WriteBytes(folder / "SEDAT.tarvisk-1.tmp", ToBytes("another run's\n")));

  ScratchFolder logs;
  std::string script = "for run in a b; do (";
  for (const std::string& word : unshare) script += word + " ";
  script += "\"$@\" $run.d88 >'" + logs.Path() + "'/$run.out 2>'" + logs.Path() +
            "'/$run.err; echo $? >'" + logs.Path() + "'/$run.status) & done; wait";
  std::vector<std::string> command = {"sh", "-c", script, "sh"};
  for (const std::string& part : ProgramCommand("tarvisk")) command.push_back(part);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RunOptions options;
    options.timelimit = 60;
    RunResult both = RunProgram(command, folder.Path(), options);
    ASSERT_EQ(both.status, 0) << both.err;
    std::map<std::string, Bytes> logged = logs.Files();
    for (const auto& [run, expected] : runs) {
      EXPECT_EQ(ToBytes("0\n"), logged[run + ".status"]) << "run " << run;
      EXPECT_EQ(HexDiff(ToBytes(expected.out), logged[run + ".out"]), "")
          << "run " << run;
      EXPECT_EQ(HexDiff(Bytes(), logged[run + ".err"]), "") << "run " << run;
    }
    std::map<std::string, Bytes> actual = folder.Files();
    for (const auto& [name, bytes] : runs["a"].files) {
      auto found = actual.find(name);
      if (found == actual.end()) {
        ADD_FAILURE() << "missing file " << name;
        continue;
      }
      EXPECT_TRUE(found->second == bytes || found->second == runs["b"].files[name])
          << name << " holds neither run's file";
      actual.erase(found);
    }
    for (const char* name : {"a.d88", "b.d88", "SEDAT.tarvisk-1.tmp"}) actual.erase(name);
    EXPECT_EQ(actual["DRIVER.tarvisk-1.tmp"], ToBytes("(a link)"));
    actual.erase("DRIVER.tarvisk-1.tmp");
    for (const auto& [name, bytes] : actual) ADD_FAILURE() << "unexpected file " << name;
  }
  Bytes after;
  EXPECT_TRUE(ReadBytes(folder / "SEDAT.tarvisk-1.tmp", after));
  EXPECT_EQ(HexDiff(ToBytes("another run's\n"), after), "");
  ASSERT_TRUE(ReadBytes(target / "target", after));
  EXPECT_EQ(HexDiff(ToBytes("target\n"), after), "") << "the link's target";
}

// Images are named in every script; on Windows too, whatever the system's code
// page, every name a user can type reaches the image.
TEST_F(CutterTest, ImagesNamedInAnyScript) {
  Bytes image = SetImage();
  const Expected all = WholeSet();
  for (const std::string& name : kImageNames) {
    Case named{name, {name}, {}, true, all, nullptr};
    named.expected.files[name] = image;
    named.prepare = [name, image](const ScratchFolder& f) {
      ASSERT_TRUE(WriteBytes(f / name, image));
    };
    Check(named);
  }
}

// Standard output that cannot be written: every file is still cut, and the run
// says so and ends with status 1. Read by `head -c1`, 64 disks' lines go on long
// after the reader has gone; SIGPIPE is at its default, as a shell leaves it.
TEST_F(CutterTest, LostProgressLinesAreAFailure) {
  if (kWindows) GTEST_SKIP() << "standard output is a file here";
  Expected lost = WholeSet();
  lost.out = "";
  lost.err = Line("cannot write standard output");
  lost.status = 1;
  Bytes image = SetImage();
  Case full{"standard output full", {"image.d88"}, image, false, lost, nullptr};
  full.options.output = "/dev/full";
  Case closed{"standard output closed", {"image.d88"}, image, false, lost, nullptr};
  closed.options.closeoutput = true;
  std::vector<Bytes> disks;
  Expected many;
  for (int32_t i = 0; i < 64; ++i) {
    DiskBuilder disk = CompactSetDisk(1 + i % 2);
    disks.push_back(disk.Build());
    many.AddDisk(disk, 1 + i % 2);
  }
  many.out = many.out.substr(0, 1);
  many.err = lost.err;
  many.status = 1;
  Case head{"64 disks, standard output read by head -c1",
            {"image.d88"},
            Concat(disks),
            false,
            many,
            nullptr};
  head.options.outputread = 1;
  if (access("/dev/full", W_OK) == 0) Check(full);
  Check(closed);
  Check(head);
}

// What cannot be sought, or is not a regular file or a block device, is no image:
// the open failure, at once. A FIFO that no one writes would block a plain open.
TEST_F(CutterTest, OnlyAFileOrADiskIsAnImage) {
  if (kWindows) GTEST_SKIP() << "no pipe or FIFO is given as a path there";
  Bytes image = SetImage();
  Expected cannotopen;
  cannotopen.status = 1;
  cannotopen.err = kCannotOpen;
  Case piped{"a pipe", {"/dev/stdin"}, {}, true, cannotopen, nullptr};
  piped.options.input = &image;
  Case fifo{"a FIFO with no writer", {"fifo"}, {}, true, cannotopen, nullptr};
  fifo.prepare = [](const ScratchFolder& f) {
    ASSERT_EQ(mkfifo((f / "fifo").c_str(), 0644), 0);
  };
  fifo.options.timelimit = 10;
  // Seekable, and empty: read as an empty image, it would be no error.
  Case device{"a character device", {"/dev/null"}, {}, true, cannotopen, nullptr};
  for (const Case& c : {piped, fifo, device}) Check(c);
}

// What the per-disk diagnosis calls ok is exactly what tarvisk writes, byte for
// byte, on whole and damaged images alike: d88info and the browser page show the
// same value tarvisk acts on.
TEST_F(CutterTest, WritesExactlyWhatTheDiagnosisCallsOk) {
  DiskBuilder notrack8 = SetDisk(1);
  notrack8.tracks.erase(8);
  DiskBuilder nor9 = SetDisk(2);
  nor9.tracks[23][8].r = 99;  // track 23 has no R 9
  DiskBuilder shortr2 = SetDisk(2);
  shortr2.tracks[39][1].datasize = 200;  // track 39's R 2 delivers 200 bytes
  shortr2.tracks[39][1].data.resize(200);
  DiskBuilder empty16 = SetDisk(1);
  empty16.tracks[10][15].datasize = 0;  // DRIVER's last sector holds no data
  empty16.tracks[10][15].data.clear();
  Bytes whole = SetImage();
  Bytes cut(whole.begin(), whole.end() - 150000);
  std::vector<Bytes> images = {whole, Concat({notrack8.Build(), nor9.Build()}),
                               Concat({shortr2.Build(), empty16.Build()}), cut};
  std::vector<uint8_t> transfer(kDiskBytes);
  for (size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE("image " + std::to_string(i));
    ScratchFolder folder;
    ASSERT_TRUE(WriteBytes(folder / "image.d88", images[i]));
    std::map<std::string, Bytes> diagnosed;
    D88Image image;
    ASSERT_TRUE(image.Open((folder / "image.d88").c_str()));
    int32_t musiccounter = 0;
    for (int32_t index = 0; index < image.GetDiskCount(); ++index) {
      DiskDiagnosis disk = DiagnoseDisk(image, index, musiccounter, transfer.data());
      for (int32_t f = 0; f < disk.filecount; ++f) {
        const FileOutcome& outcome = disk.files[f];
        if (outcome.read.status != ReadStatus::ok) continue;
        const uint8_t* bytes = transfer.data() + outcome.file.at + outcome.file.offset;
        diagnosed[outcome.file.name] = Bytes(bytes, bytes + outcome.file.size);
      }
    }
    image.Open();
    EXPECT_FALSE(diagnosed.empty());
    std::vector<std::string> command = ProgramCommand("tarvisk");
    command.push_back("image.d88");
    RunResult result = RunProgram(command, folder.Path());
    ASSERT_EQ(result.status, 0);
    std::map<std::string, Bytes> written = folder.Files();
    written.erase("image.d88");
    EXPECT_EQ(written.size(), diagnosed.size());
    for (const auto& [name, bytes] : diagnosed)
      EXPECT_EQ(HexDiff(bytes, written[name]), "") << "file " << name;
  }
}

}  // namespace
