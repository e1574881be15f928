// What tarvisk's window of its own says of a run, from the run's plan and
// verdict: how many files went into which folder, or nothing and why, and what
// to do next, in Japanese and English, every line within a console's 80
// columns. Real runs, in process; the end-to-end cases under Wine read the same
// words off a console.
#include "summary.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "encoding.h"
#include "imagebuilder.h"
#include "support.h"

namespace {

const std::string kFolder = "出力先フォルダ / Output folder: C:\\cut\n";
const std::string kSeeWhy =
    "イメージを d88info.exe にドロップすると、理由が分かります。\n"
    "Drop the image onto d88info.exe to see why.\n";
const std::string kNoDisk2 =
    "Disk 2 の 10 個の曲データは、もう 1 枚のディスクにあります。Disk 1 と Disk 2 の\n"
    "イメージを一緒に渡すと、すべて切り出せます。\n"
    "Disk 2's 10 music files are on the other disk of the set; give the images of\n"
    "Disk 1 and Disk 2 together to cut them all.\n";
const std::string kNoDisk1 =
    "Disk 1 なしで Disk 2 を切り出すので、曲データの番号は MUS00 から始まります。\n"
    "Disk 1 と Disk 2 のイメージを一緒に渡すと、2 枚を通して番号が付きます。\n"
    "Disk 2 is cut without Disk 1, so its music files start at MUS00; give the\n"
    "images of Disk 1 and Disk 2 together to number them as one set.\n";

// The runs' progress lines are not what is checked here: standard output and
// standard error go to /dev/null while the runs write them, and come back
// however the test ends.
class Silenced {
 public:
  Silenced() : output(dup(1)), errors(dup(2)) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    if (null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~Silenced() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (output >= 0) dup2(output, 1);
    if (errors >= 0) dup2(errors, 2);
    if (output >= 0) close(output);
    if (errors >= 0) close(errors);
  }
  Silenced(const Silenced&) = delete;
  Silenced& operator=(const Silenced&) = delete;

 private:
  int output;
  int errors;
};

// Columns a line takes on a console: two for a character the Unicode Standard's
// East Asian Width property calls Wide (W) or Fullwidth (F), one for any other.
// The ranges are the standard's (EastAsianWidth.txt) for the scripts the programs
// write, kept here apart from the program's own table, so that a wrong range in
// one is caught by the other.
size_t Columns(const std::string& line) {
  static const std::pair<uint32_t, uint32_t> kWide[] = {
      {0x1100, 0x115F}, {0x231A, 0x231B}, {0x2329, 0x232A}, {0x2E80, 0x303E},
      {0x3041, 0x3096}, {0x3099, 0x30FF}, {0x3105, 0x312F}, {0x3131, 0x318E},
      {0x3190, 0x31E3}, {0x31F0, 0x321E}, {0x3220, 0x3247}, {0x3250, 0x4DBF},
      {0x4E00, 0xA48C}, {0xA490, 0xA4C6}, {0xA960, 0xA97C}, {0xAC00, 0xD7A3},
      {0xF900, 0xFAFF}, {0xFE10, 0xFE19}, {0xFE30, 0xFE52}, {0xFE54, 0xFE66},
      {0xFE68, 0xFE6B}, {0xFF01, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x2FFFD},
      {0x30000, 0x3FFFD},
  };
  size_t columns = 0;
  for (size_t at = 0, length = 0; at < line.size(); at += length) {
    const uint32_t code = CodePointAt(line, at, length);
    bool wide = false;
    for (const auto& [first, last] : kWide) wide = wide || (code >= first && code <= last);
    columns += wide ? 2 : 1;
  }
  return columns;
}

// A file given to the run: its bytes, or a folder, or nothing at all.
struct Given {
  std::string name;
  Bytes bytes;
  // A file written, a folder, nothing, or a name given again (not written again).
  enum { file, folder, missing, again } kind = file;
};

Given Folder(const std::string& name) {
  return {name, {}, Given::folder};
}
Given Missing(const std::string& name) {
  return {name, {}, Given::missing};
}
Given Again(const std::string& name) {
  return {name, {}, Given::again};
}

// The summary of a run over `given`, in process, in a scratch folder; `blocked`
// names an output file that cannot be written there.
std::string SummaryOf(const std::vector<Given>& given, int expectedstatus,
                      const std::string& blocked = "") {
  char before[4096];
  EXPECT_NE(getcwd(before, sizeof before), nullptr);
  ScratchFolder folder;
  std::vector<std::string> arguments = {"tarvisk"};
  for (const Given& file : given) {
    if (file.kind == Given::file) {
      EXPECT_TRUE(WriteBytes(folder / file.name, file.bytes));
    }
    if (file.kind == Given::folder) {
      EXPECT_EQ(mkdir((folder / file.name).c_str(), 0755), 0);
    }
    arguments.push_back(file.name);
  }
  // A folder of a file's name: the file cannot take that name.
  if (!blocked.empty()) {
    EXPECT_EQ(mkdir((folder / blocked).c_str(), 0755), 0);
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  EXPECT_EQ(chdir(folder.Path().c_str()), 0);
  CutReport report;
  {
    Silenced silenced;
    EXPECT_EQ(RunCutter(static_cast<int>(argv.size()), argv.data(), report),
              expectedstatus);
  }
  EXPECT_EQ(chdir(before), 0);
  return CutSummary(report, "C:\\cut");
}

TEST(SummaryTest, SaysWhatTheRunDid) {
  DiskBuilder unknown = CompactSetDisk(1);
  unknown.tracks[0][15].data.assign(256, 0x80);
  DiskBuilder notrack10 = CompactSetDisk(1);
  notrack10.tracks.erase(10);
  DiskBuilder damaged = CompactSetDisk(1);
  damaged.tracks.erase(8);
  DiskBuilder alldamaged = CompactSetDisk(1);
  for (int32_t track = 8; track <= 11; ++track) alldamaged.tracks.erase(track);
  DiskBuilder otherdisk1 = CompactSetDisk(1);
  otherdisk1.tracks[10][5].data.assign(256, 0x42);
  // A 2MG image's header: its signature and creator, its data's offset (64) and
  // length (a 2DD disk's), the data formatted.
  Bytes twomg(64 + 819200, 0xE5);
  std::fill(twomg.begin(), twomg.begin() + 64, 0);
  const std::string signature = "2IMGMAME";
  std::copy(signature.begin(), signature.end(), twomg.begin());
  PutLE32(twomg, 24, 64);
  PutLE32(twomg, 28, 819200);
  const Bytes zip = Concat({ToBytes("PK\x03\x04"), Bytes(100, 0)});
  // An LZH archive's first header: its method at offset 2, its level at 20.
  Bytes lzh(200, 0);
  const std::string method = "-lh5-";
  std::copy(method.begin(), method.end(), lzh.begin() + 2);
  const Bytes disk1 = CompactSetDisk(1).Build();
  const Bytes disk2 = CompactSetDisk(2).Build();
  struct Case {
    const char* what;
    std::vector<Given> given;
    int status;
    std::string shown;
    std::string blocked = "";
  };
  const Case cases[] = {
      {"no image given",
       {},
       1,
       "D88 イメージファイルをこのプログラムにドロップしてください。2 つのファイルに\n"
       "分かれた 2 枚組は、2 つ一緒にドロップします。\n"
       "Drop a D88 image file onto this program; a set kept as two files, both\n"
       "together.\n"},
      {"the whole set",
       {{"set.d88", SetImage()}},
       0,
       "16 個のファイルを切り出しました。 / 16 files cut.\n" + kFolder},
      {"Disk 2 alone",
       {{"Disk 2.d88", disk2}},
       0,
       "10 個のファイルを切り出しました。 / 10 files cut.\n" + kFolder + kNoDisk1},
      {"Disk 1's size field leading out of the file, Disk 2 behind its tracks",
       {{"set.d88", Concat({[&] {
                              DiskBuilder disk = CompactSetDisk(1);
                              disk.overridesize = true;
                              disk.disksize = 0x7FFFFFFF;
                              return disk.Build();
                            }(),
                            disk2})}},
       0,
       "16 個のファイルを切り出しました。 / 16 files cut.\n" + kFolder +
           "set.d88: ディスク 1 の前のディスクのディスクサイズがファイルの外を指していて、\n"
           "正しくありません。ディスク 1 は、そのディスクのトラックが終わる\n"
           "オフセット 57,264 で見つかりました。\n"
           "set.d88: the size field of the disk before disk 1 leads out of the file, so it\n"
           "is wrong; disk 1 was found where that disk's tracks end, at offset 57,264.\n"},
      {"Disk 1 with an error in DRIVER, alone",
       {{"Disk 1.d88", [&] {
          DiskBuilder disk = CompactSetDisk(1);
          for (SectorRecord& sector : disk.tracks[10])
            if (sector.r == 5) sector.status = 0xB0;
          return disk.Build();
        }()}},
       0,
       "6 個のファイルを切り出しました。 / 6 files cut.\n" + kFolder +
           "Disk 1.d88: DRIVER は最後まで読めますが、イメージを作ったドライブが読み取り時に\n"
           "エラーを報告したセクタからです（ステータス 0xB0）。エラーのないコピーも\n"
           "ありません。確かめてください。\n"
           "Disk 1.d88: DRIVER read whole, but from sectors the drive that made the image\n"
           "read with an error (status 0xB0), and no copy without one; check them.\n" +
           kNoDisk2},
      {"Disk 1 alone",
       {{"Disk 1.d88", disk1}},
       0,
       "6 個のファイルを切り出しました。 / 6 files cut.\n" + kFolder + kNoDisk2},
      // Each disk in its turn, the later files of a name replacing the earlier: the
      // set's Disk 2 comes after its Disk 1, and nothing is said of the order.
      {"the set twice in one image",
       {{"set.d88", Concat({disk1, disk2, disk1, disk2})}},
       0,
       "30 個のファイルを切り出しました。 / 30 files cut.\n" + kFolder +
           "set.d88: DRIVER, SEDAT はこのイメージの後のディスクにもあり、中身は同じです。\n"
           "後のファイルが前のファイルを置き換えます。\n"
           "set.d88: a later disk in it gives DRIVER, SEDAT again, with the same bytes; the\n"
           "later file replaces the earlier.\n"},
      {"the set twice in one image, with another DRIVER",
       {{"set.d88", Concat({disk1, disk2, otherdisk1.Build(), disk2})}},
       0,
       "30 個のファイルを切り出しました。 / 30 files cut.\n" + kFolder +
           "set.d88: SEDAT はこのイメージの後のディスクにもあり、中身は同じです。後の\n"
           "ファイルが前のファイルを置き換えます。\n"
           "set.d88: a later disk in it gives SEDAT again, with the same bytes; the later\n"
           "file replaces the earlier.\n"
           "set.d88: DRIVER はこのイメージの後のディスクにもあり、中身が違います。後の\n"
           "ファイルが前のファイルを置き換えます。\n"
           "set.d88: a later disk in it gives DRIVER again, with other bytes; the later\n"
           "file replaces the earlier.\n"},
      {"Disk 2 with Disk 1 after it in one image",
       {{"set.d88", Concat({disk2, disk1})}},
       0,
       "16 個のファイルを切り出しました。 / 16 files cut.\n" + kFolder +
           "set.d88: Disk 2 が Disk 1 より前にあるため、Disk 2 の曲データから番号が\n"
           "付きます。\n"
           "set.d88: a Disk 2 comes before Disk 1 in it, so Disk 2's music files are\n"
           "numbered first.\n"},
      // The names sort against the roles: Disk 1 is still first, and nothing odd
      // is left to say.
      {"the set as two images named against their roles",
       {{"Music disk.d88", disk2}, {"Program disk.d88", disk1}},
       0,
       "16 個のファイルを切り出しました。 / 16 files cut.\n" + kFolder},
      // Only an image whose every disk is formatted is said to be one.
      {"a formatted disk beside a disk of no set",
       {{"blank.d88", Concat({FormattedDisk().Build(), [] {
                                DiskBuilder disk = CompactSetDisk(2);
                                disk.tracks[0][15].data.assign(256, 0x03);
                                return disk.Build();
                              }()})}},
       0,
       "何も切り出していません: この 2 枚組のディスクではありません。\n"
       "Nothing was cut: no disk of the set.\n" +
           kSeeWhy},
      {"a formatted image",
       {{"blank.d88", FormattedDisk().Build()}},
       0,
       "何も切り出していません: フォーマットしただけの空のディスクです。\n"
       "Nothing was cut: a formatted, empty disk.\n" +
           kSeeWhy},
      {"a disk of another kind",
       {{"other.d88", unknown.Build()}},
       0,
       "何も切り出していません: この 2 枚組のディスクではありません。\n"
       "Nothing was cut: no disk of the set.\n" +
           kSeeWhy},
      {"an empty file",
       {{"empty.d88", Bytes()}},
       0,
       "何も切り出していません: 空のファイルです。\n"
       "Nothing was cut: the file is empty.\n"},
      {"three bytes",
       {{"short.d88", Bytes(3, 0)}},
       0,
       "何も切り出していません: D88 イメージにしては短すぎるファイルです（3 バイト）。\n"
       "Nothing was cut: the file is too short to be a D88 image (3 bytes).\n"},
      {"a few bytes of text",
       {{"notes.txt", ToBytes("notes\n")}},
       0,
       "何も切り出していません: D88 イメージではありません。テキストのようです。\n"
       "Nothing was cut: not a D88 image; it looks like text.\n"},
      {"a ZIP archive",
       {{"disks.zip", zip}},
       0,
       "何も切り出していません: D88 イメージではありません。ZIP 書庫のようです。\n"
       "Nothing was cut: not a D88 image; it looks like a ZIP archive.\n"
       "先に展開して、中のイメージを渡してください。\n"
       "Unpack it first and give the image inside.\n"},
      // A format named with "an" in English is named bare in Japanese.
      {"an LZH archive",
       {{"disks.lzh", lzh}},
       0,
       "何も切り出していません: D88 イメージではありません。LZH 書庫のようです。\n"
       "Nothing was cut: not a D88 image; it looks like an LZH archive.\n"
       "先に展開して、中のイメージを渡してください。\n"
       "Unpack it first and give the image inside.\n"},
      // Its header's data length reads as a disk size: the reader finds a disk in
      // it, but it is no D88 image.
      {"a 2MG image",
       {{"disk.2mg", twomg}},
       0,
       "何も切り出していません: D88 イメージではありません。2MG ディスクイメージの\n"
       "ようです。\n"
       "Nothing was cut: not a D88 image; it looks like a 2MG disk image.\n"},
      {"every file damaged",
       {{"set.d88", alldamaged.Build()}},
       0,
       "何も切り出していません: ディスクが壊れていて、どのファイルも最後まで\n"
       "読めません。\n"
       "Nothing was cut: the disk is damaged: no file of it can be read whole.\n" +
           kSeeWhy},
      {"Disk 1 without track 8",
       {{"set.d88", damaged.Build()}},
       0,
       "4 個のファイルを切り出しました。 / 4 files cut.\n" + kFolder +
           "set.d88: ディスクが壊れていて、2 個のファイルを最後まで\n"
           "読めません: MUS00, MUS01。\n"
           "set.d88: 2 files could not be read whole, as the disk is damaged: MUS00, "
           "MUS01.\n" +
           kNoDisk2 + kSeeWhy},
      {"a missing image",
       {Missing("set.d88")},
       1,
       "何も切り出していません: ファイルが見つかりません。\n"
       "Nothing was cut: the file was not found.\n"},
      {"a folder",
       {Folder("disks")},
       1,
       "何も切り出していません: ファイルではなくフォルダです。フォルダを開いて、中の\n"
       "イメージを渡してください。\n"
       "Nothing was cut: it is a folder, not a file; open it and give the images in "
       "it.\n"},
      // An image that opened is not what kept the set from being cut.
      {"the second of two images missing",
       {{"Disk 1.d88", disk1}, Missing("Disk 2.d88")},
       1,
       "何も切り出していません。 / Nothing was cut.\n"
       "Disk 2.d88: ファイルが見つかりません。 / Disk 2.d88: the file was not found.\n"},
      {"the set and a file that is no image",
       {{"Disk 1.d88", disk1}, {"Disk 2.d88", disk2}, {"notes.zip", zip}},
       0,
       "16 個のファイルを切り出しました。 / 16 files cut.\n" + kFolder +
           "notes.zip: D88 イメージではありません。ZIP 書庫のようです。\n"
           "notes.zip: not a D88 image; it looks like a ZIP archive.\n"
           "先に展開して、中のイメージを渡してください。\n"
           "Unpack it first and give the image inside.\n"},
      {"Disk 2 and an empty file",
       {{"Disk 2.d88", disk2}, {"empty.d88", Bytes()}},
       0,
       "10 個のファイルを切り出しました。 / 10 files cut.\n" + kFolder +
           "empty.d88: 空のファイルです。 / empty.d88: the file is empty.\n" + kNoDisk1},
      {"one image given twice",
       {{"set.d88", SetImage()}, Again("set.d88")},
       0,
       "16 個のファイルを切り出しました。 / 16 files cut.\n" + kFolder +
           "set.d88: もう一度渡されました。1 回だけ読みます。\n"
           "set.d88: given again; read once.\n"},
      {"the set in two images, the same files",
       {{"a.d88", SetImage()}, {"b.d88", SetImage()}},
       0,
       "16 個のファイルを切り出しました。 / 16 files cut.\n" + kFolder +
           "b.d88: a.d88 とすべてのファイルが同じ Disk 1, Disk 2 です。\n"
           "ファイルは a.d88 から 1 回だけ切り出します。\n"
           "b.d88: the same Disk 1, Disk 2 as a.d88, file for file; its files are cut once,\n"
           "from a.d88.\n"},
      {"Disk 1 in two images, the same files",
       {{"a.d88", disk1}, {"b.d88", disk1}, {"c.d88", disk2}},
       0,
       "16 個のファイルを切り出しました。 / 16 files cut.\n" + kFolder +
           "b.d88: a.d88 とすべてのファイルが同じ Disk 1 です。ファイルは a.d88 から\n"
           "1 回だけ切り出します。\n"
           "b.d88: the same Disk 1 as a.d88, file for file; its files are cut once, "
           "from\n"
           "a.d88.\n"},
      {"Disk 1 in two images, the first without track 10",
       {{"a.d88", notrack10.Build()}, {"b.d88", disk1}},
       0,
       "6 個のファイルを切り出しました。 / 6 files cut.\n" + kFolder +
           "a.d88: ここで最後まで読めない 2 個のファイルは、最後まで読める b.d88 から\n"
           "切り出します: DRIVER, MUS03。\n"
           "a.d88: 2 files not read whole here, cut from b.d88 instead: DRIVER, MUS03.\n"
           "b.d88: a.d88 の Disk 1 のコピーで、どちらかが壊れています。各ファイルは、\n"
           "最後まで読める最初のコピーから 1 回だけ切り出します。\n"
           "b.d88: a copy of the Disk 1 in a.d88, one or the other damaged; each file is\n"
           "cut once, from the first copy that reads it whole.\n" +
           kNoDisk2},
      {"Disk 1 in two images, other files",
       {{"a.d88", disk1}, {"b.d88", otherdisk1.Build()}},
       1,
       "何も切り出していません。 / Nothing was cut.\n"
       "b.d88: a.d88 にも Disk 1 があり、DRIVER の中身が違います。切り出す\n"
       "イメージだけを渡してください。\n"
       "b.d88: Disk 1 is also in a.d88, with other bytes in DRIVER; give only the image\n"
       "to cut from.\n"},
      {"a file that could not be written",
       {{"set.d88", Concat({disk2})}},
       1,
       "9 個のファイルを切り出しました。 / 9 files cut.\n" + kFolder +
           "1 個のファイルを書き込めませんでした（上のメッセージを参照）。\n"
           "出力先フォルダと、そこにある同じ名前のファイルに書き込めるか、ディスクに空きが\n"
           "あるかを確かめて、もう一度切り出してください。\n"
           "1 file could not be written (see the messages above); make sure the output\n"
           "folder, and any file of that name in it, can be written and that the disk has\n"
           "room, then cut again.\n" +
           kNoDisk1,
       "MUS00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shown = SummaryOf(c.given, c.status, c.blocked);
    EXPECT_EQ(shown, c.shown);
    size_t start = 0;
    for (size_t end; (end = shown.find('\n', start)) != std::string::npos;
         start = end + 1)
      EXPECT_LE(Columns(shown.substr(start, end - start)), 79u)
          << shown.substr(start, end - start);
  }
}

}  // namespace
