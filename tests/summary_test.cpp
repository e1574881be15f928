// What tarvisk's window of its own says of a run, from the run's report: how
// many files went into which folder, or nothing and why in one line, and what to
// do next. The report's figures are given here, one case each, and then real
// runs; the end-to-end cases under Wine read the same words off a console.
#include "summary.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "imagebuilder.h"
#include "support.h"

namespace {

const std::string kFolder = "出力先フォルダ / Output folder: C:\\cut\n";
const std::string kDisk2First =
    "Disk 1 なしで Disk 2 を切り出したので、曲データの番号は MUS00 "
    "から始まっています。Disk 1 と Disk 2 のイメージを一緒にドロップすると、2 "
    "枚を通して番号が付きます。\n"
    "Disk 2 was cut without Disk 1, so its music files start at MUS00. Drop the images "
    "of Disk 1 and Disk 2 together to number them as one set.\n";

// An image that was opened, with its disks and files.
ImageOutcome Opened(const std::string& path, int32_t disks, int32_t recognised,
                    int32_t written, int32_t unread = 0) {
  ImageOutcome image;
  image.path = path;
  image.size = 1000000;
  image.disks = disks;
  image.recognised = recognised;
  image.files = written + unread;
  image.written = written;
  image.unread = unread;
  return image;
}

ImageOutcome Unopened(const std::string& path, OpenFailure::Kind kind) {
  ImageOutcome image;
  image.path = path;
  image.failure.kind = kind;
  return image;
}

CutReport Report(std::vector<ImageOutcome> images) {
  CutReport report;
  report.opened = true;
  for (const ImageOutcome& image : images)
    if (image.failure.kind != OpenFailure::Kind::none) report.opened = false;
  report.images = std::move(images);
  return report;
}

TEST(SummaryTest, SaysWhatTheRunDid) {
  CutReport usage;
  usage.usage = true;
  ImageOutcome disk2 = Opened("Disk 2.d88", 1, 1, 10);
  disk2.disk2first = true;
  ImageOutcome formatted = Opened("blank.d88", 2, 0, 0);
  formatted.formatted = 2;
  ImageOutcome someformatted = formatted;
  someformatted.formatted = 1;
  ImageOutcome text = Opened("notes.txt", 0, 0, 0);
  text.notimage = true;
  ImageOutcome zip = text;
  zip.path = "notes.zip";
  ImageOutcome empty = Opened("empty.d88", 0, 0, 0);
  empty.size = 0;
  ImageOutcome unwritten = Opened("set.d88", 2, 2, 0);
  unwritten.files = 16;
  unwritten.unwritten = 16;
  ImageOutcome one = Opened("set.d88", 1, 1, 1, 5);
  struct Case {
    const char* what;
    CutReport report;
    std::string shown;
  };
  const Case cases[] = {
      {"no image given", usage,
       "D88 イメージファイルをこのプログラムにドロップしてください。2 "
       "つのファイルに分かれた 2 枚組は、2 つ一緒にドロップします。\n"
       "Drop a D88 image file onto this program; a set kept as two files, both "
       "together.\n"},
      {"the whole set", Report({Opened("set.d88", 2, 2, 16)}),
       "16 個のファイルを切り出しました。 / 16 files cut.\n" + kFolder},
      {"Disk 2 alone", Report({disk2}),
       "10 個のファイルを切り出しました。 / 10 files cut.\n" + kFolder + kDisk2First},
      {"a formatted image", Report({formatted}),
       "何も切り出していません: フォーマットしただけの空のディスクです。\n"
       "Nothing was cut: a formatted, empty disk.\n"},
      {"a formatted disk beside another", Report({someformatted}),
       "何も切り出していません: この 2 枚組のディスクではありません。d88info.exe "
       "にドロップすると中身が分かります。\n"
       "Nothing was cut: no disk of the set; drop it onto d88info.exe to see what it "
       "holds.\n"},
      {"no disk header", Report({text}),
       "何も切り出していません: D88 イメージではありません。\n"
       "Nothing was cut: not a D88 image.\n"},
      {"an empty file", Report({empty}),
       "何も切り出していません: 空のファイルです。\nNothing was cut: the file is "
       "empty.\n"},
      {"every file damaged", Report({Opened("set.d88", 1, 1, 0, 6)}),
       "何も切り出していません: ディスクが壊れていて読めません。d88info.exe "
       "にドロップすると理由が分かります。\n"
       "Nothing was cut: the disk is damaged; drop it onto d88info.exe to see why.\n"},
      {"one file, the rest damaged", Report({one}),
       "1 個のファイルを切り出しました。 / 1 file cut.\n" + kFolder +
           "5 個のファイルはディスクが壊れていて読めませんでした。イメージを d88info.exe "
           "にドロップすると理由が分かります。\n"
           "5 files could not be read: the disk is damaged. Drop the image onto "
           "d88info.exe to see why.\n"},
      {"a missing image", Report({Unopened("set.d88", OpenFailure::Kind::missing)}),
       "何も切り出していません: ファイルが見つかりません。\n"
       "Nothing was cut: the file was not found.\n"},
      {"a folder", Report({Unopened("disks", OpenFailure::Kind::folder)}),
       "何も切り出していません: ファイルではなくフォルダです。\n"
       "Nothing was cut: it is a folder, not a file.\n"},
      // An image that opened is not what kept the set from being cut.
      {"the second of two images missing",
       Report({Opened("Disk 1.d88", 1, 1, 0),
               Unopened("Disk 2.d88", OpenFailure::Kind::denied)}),
       "何も切り出していません。 / Nothing was cut.\n"
       "Disk 2.d88: ファイルを読む許可がありません。\n"
       "Disk 2.d88: reading the file is not allowed.\n"},
      {"two images and a file that is no image",
       Report({Opened("Disk 1.d88", 1, 1, 6), Opened("Disk 2.d88", 1, 1, 10), zip}),
       "16 個のファイルを切り出しました。 / 16 files cut.\n" + kFolder +
           "notes.zip: D88 イメージではありません。\nnotes.zip: not a D88 image.\n"},
      {"nothing could be written", Report({unwritten}),
       "何も切り出していません。 / Nothing was cut.\n"
       "16 個のファイルを書き込めませんでした (上のメッセージを参照)。\n"
       "16 files could not be written (see the messages above).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CutSummary(c.report, "C:\\cut"), c.shown);
  }
}

// The runs' progress lines are not what is checked here: standard output goes to
// /dev/null while the runs write it, and comes back however the test ends.
class Silenced {
 public:
  Silenced() : output(dup(1)) {
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    if (null >= 0) close(null);
  }
  ~Silenced() {
    std::fflush(stdout);
    if (output >= 0) dup2(output, 1);
    if (output >= 0) close(output);
  }
  Silenced(const Silenced&) = delete;
  Silenced& operator=(const Silenced&) = delete;

 private:
  int output;
};

// The same words from real runs, in process: what the run itself found out of
// the images is what the window says.
TEST(SummaryTest, OfRealRuns) {
  DiskBuilder unknown = CompactSetDisk(1);
  unknown.tracks[0][15].data.assign(256, 0x80);
  DiskBuilder damaged = CompactSetDisk(1);
  damaged.tracks.erase(8);
  struct Case {
    const char* what;
    std::map<std::string, Bytes> images;
    std::string shown;  // the summary's first two lines
  };
  const Case cases[] = {
      {"the sample",
       {{"set.d88", SetImage()}},
       "16 個のファイルを切り出しました。 / 16 files cut.\n" + kFolder},
      {"Disk 2 alone",
       {{"Disk 2.d88", CompactSetDisk(2).Build()}},
       "10 個のファイルを切り出しました。 / 10 files cut.\n" + kFolder + kDisk2First},
      {"Disk 2 with Disk 1 after it in one image",
       {{"set.d88", Concat({CompactSetDisk(2).Build(), CompactSetDisk(1).Build()})}},
       "16 個のファイルを切り出しました。 / 16 files cut.\n" + kFolder + kDisk2First},
      {"Disk 1 and Disk 2 as two images",
       {{"Disk 2.d88", CompactSetDisk(2).Build()},
        {"Disk 1.d88", CompactSetDisk(1).Build()}},
       "16 個のファイルを切り出しました。 / 16 files cut.\n" + kFolder},
      {"a formatted image",
       {{"blank.d88", FormattedDisk().Build()}},
       "何も切り出していません: フォーマットしただけの空のディスクです。\n"
       "Nothing was cut: a formatted, empty disk.\n"},
      {"a disk of another kind",
       {{"other.d88", unknown.Build()}},
       "何も切り出していません: この 2 枚組のディスクではありません。d88info.exe "
       "にドロップすると中身が分かります。\n"
       "Nothing was cut: no disk of the set; drop it onto d88info.exe to see what it "
       "holds.\n"},
      {"an empty file",
       {{"empty.d88", Bytes()}},
       "何も切り出していません: 空のファイルです。\nNothing was cut: the file is "
       "empty.\n"},
      {"a few bytes of text",
       {{"notes.txt", ToBytes("notes\n")}},
       "何も切り出していません: D88 イメージではありません。\n"
       "Nothing was cut: not a D88 image.\n"},
      {"Disk 1 without track 8",
       {{"set.d88", damaged.Build()}},
       "4 個のファイルを切り出しました。 / 4 files cut.\n" + kFolder +
           "2 個のファイルはディスクが壊れていて読めませんでした。イメージを d88info.exe "
           "にドロップすると理由が分かります。\n"
           "2 files could not be read: the disk is damaged. Drop the image onto "
           "d88info.exe to see why.\n"},
  };
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  Silenced silenced;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    std::vector<std::string> arguments = {"tarvisk"};
    for (const auto& [name, bytes] : c.images) {
      ASSERT_TRUE(WriteBytes(folder / name, bytes));
      arguments.push_back(name);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    CutReport report;
    EXPECT_EQ(RunCutter(static_cast<int>(argv.size()), argv.data(), report), 0);
    EXPECT_EQ(CutSummary(report, "C:\\cut"), c.shown);
    ASSERT_EQ(chdir(before), 0);
  }
}

}  // namespace
