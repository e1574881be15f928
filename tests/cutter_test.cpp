// The tool end to end: the built program runs in a fresh folder, and its standard
// output, standard error, exit status and every file it leaves are compared byte
// for byte. The same cases run against the Windows build under Wine, where each
// message ends with CR LF.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include "d88image.h"
#include "diagnosis.h"
#include "encoding.h"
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
// "Disk 1" or "Disk 2", then "を認識しました.".
std::string Recognised(int32_t number) {
  return Line("Disk " + std::to_string(number) +
              "\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x2E");
}
std::string Cutting(const std::string& name) {
  return Line("cutting ... " + name);
}
// Before the lines of each image of several.
// A path goes out in Shift_JIS beside the messages, so that the output reads in
// one encoding.
std::string Heading(int32_t number, int32_t count, const std::string& path) {
  return Line("image " + std::to_string(number) + " of " + std::to_string(count) + ": " +
              EncodeShiftJis(path));
}

// A music file's name, made here apart from the program's formatting: the number
// with two digits at least, and more from 100 on.
std::string MusicName(int32_t number) {
  std::string digits = std::to_string(number);
  return "MUS" + std::string(digits.size() < 2 ? 1 : 0, '0') + digits;
}

// Where each file of the set lies: runs of (track, first R, sector count).
struct Piece {
  int32_t track, r, count;
};
struct SetFile {
  std::string name;  // "MUS" files are numbered by the run, in this order
  std::vector<Piece> pieces;
};
const std::vector<SetFile> kDisk1Layout = {
    {"DRIVER", {{10, 3, 14}}}, {"SEDAT", {{11, 1, 5}}}, {"MUS", {{8, 1, 11}}},
    {"MUS", {{8, 11, 6}}},     {"MUS", {{9, 1, 4}}},    {"MUS", {{9, 5, 12}, {10, 1, 4}}},
};
const std::vector<SetFile> kDisk2Layout = {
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

// What a run is expected to say and to leave.
struct Expected {
  int status = 0;
  // Every message in the order written, each with whether it goes to standard
  // error.
  std::vector<std::pair<std::string, bool>> said;
  std::map<std::string, Bytes> files;    // by name
  std::map<std::string, Access> access;  // of some of the files
  int32_t music = 0;                     // the next music file's number

  void Say(const std::string& message, bool error = false) {
    said.push_back({message, error});
  }
  // What one stream carries.
  std::string Stream(bool error) const {
    std::string text;
    for (const auto& [message, toerror] : said)
      if (toerror == error) text += message;
    return text;
  }
  // What both carry when they go to one place.
  std::string Both() const {
    std::string text;
    for (const auto& message : said) text += message.first;
    return text;
  }

  // A recognised disk's message and files, but for `notwritten`; each sector of a
  // run gives the 256 bytes the run asks of it.
  void AddDisk(const DiskBuilder& disk, int32_t number,
               const std::vector<std::string>& notwritten) {
    Say(Recognised(number));
    for (const SetFile& file : number == 1 ? kDisk1Layout : kDisk2Layout) {
      std::string name = file.name == "MUS" ? MusicName(music++) : file.name;
      if (std::find(notwritten.begin(), notwritten.end(), name) != notwritten.end())
        continue;
      Bytes bytes;
      for (const Piece& piece : file.pieces)
        for (int32_t r = piece.r; r < piece.r + piece.count; ++r)
          if (const Bytes* data =
                  disk.Find(piece.track, piece.track >> 1, piece.track & 1, r, 1))
            bytes.insert(bytes.end(), data->begin(),
                         data->begin() + static_cast<std::ptrdiff_t>(
                                             std::min<size_t>(256, data->size())));
      Say(Cutting(name));
      files[name] = bytes;
    }
  }

  // `name` cannot be written: said on standard error right after its "cutting"
  // line, the run ends with 1, and the name is left holding `left`, or nothing.
  void CannotWrite(const std::string& name, const std::optional<Bytes>& left) {
    auto at = std::find(said.begin(), said.end(), std::make_pair(Cutting(name), false));
    EXPECT_NE(at, said.end()) << name << " is not cut";
    if (at != said.end()) ++at;
    said.insert(at, {Line("cannot write " + name), true});
    status = 1;
    if (left)
      files[name] = *left;
    else
      files.erase(name);
  }
};

// What a run of two images says where `locale` is Japanese: tarvisk's own lines,
// the image headings, in Japanese; its fixed messages the same bytes as in every
// locale.
Expected InLanguageOf(Expected expected, const std::string& locale) {
  if (!JapaneseLocale(locale)) return expected;
  for (auto& [message, error] : expected.said)
    for (const char* number : {"1", "2"}) {
      const std::string english = std::string("image ") + number + " of 2: ";
      if (message.compare(0, english.size(), english) == 0)
        message.replace(0, english.size(),
                        EncodeShiftJis(std::string("イメージ ") + number + "/2: "));
    }
  return expected;
}

// A run that fails with one message.
Expected Failure(const std::string& message) {
  Expected expected;
  expected.status = 1;
  expected.Say(message, true);
  return expected;
}

// A disk of an image, and what a run makes of it: the disk of the set it is
// recognised as (0: neither), and the files of its cut that are not written.
struct Disk {
  Disk(DiskBuilder builder, int32_t recognised, std::vector<std::string> skipped = {})
      : disk(std::move(builder)), number(recognised), notwritten(std::move(skipped)) {}
  DiskBuilder disk;
  int32_t number;
  std::vector<std::string> notwritten;
};

struct Case {
  Case(std::string name, std::vector<std::string> arguments, Expected expectation,
       std::optional<Bytes> imagefile = std::nullopt)
      : what(std::move(name)),
        args(std::move(arguments)),
        image(std::move(imagefile)),
        expected(std::move(expectation)) {}
  std::string what;
  std::vector<std::string> args;
  std::optional<Bytes> image;  // written as "image.d88" when given
  Expected expected;
  std::function<void(const ScratchFolder&)> prepare;  // after the image is written
  RunOptions options;
};

// An image of `disks`, one after another, cut: each disk stated once.
Case Cut(const std::string& what, const std::vector<Disk>& disks) {
  Expected expected;
  Bytes image;
  for (const Disk& disk : disks) {
    Bytes built = disk.disk.Build();
    image.insert(image.end(), built.begin(), built.end());
    if (disk.number != 0) expected.AddDisk(disk.disk, disk.number, disk.notwritten);
  }
  return Case(what, {"image.d88"}, expected, image);
}

// The sample image: Disk 1 then Disk 2 of the set, whole.
Case WholeSet() {
  return Cut("the whole set", {{SetDisk(1), 1}, {SetDisk(2), 2}});
}

// Runs a case in `folder`, which may hold what an earlier run left.
void Check(const Case& c, const ScratchFolder& folder) {
  SCOPED_TRACE(c.what);
  std::map<std::string, Bytes> files = c.expected.files;
  if (c.image) {
    ASSERT_TRUE(WriteBytes(folder / "image.d88", *c.image));
    files["image.d88"] = *c.image;
  }
  if (c.prepare) c.prepare(folder);
  RunResult result = RunTool("tarvisk", c.args, folder.Path(), c.options);
  EXPECT_EQ(result.status, c.expected.status);
  // What is captured of standard output: all of it, or only the bytes read, or
  // nothing where it went elsewhere; standard error in it where both go to one.
  std::string out =
      c.options.errorstooutput ? c.expected.Both() : c.expected.Stream(false);
  std::string err = c.options.errorstooutput ? "" : c.expected.Stream(true);
  if (!c.options.output.empty() || c.options.closeoutput) out = "";
  if (c.options.outputread >= 0 && out.size() > static_cast<size_t>(c.options.outputread))
    out.resize(static_cast<size_t>(c.options.outputread));
  EXPECT_EQ(HexDiff(ToBytes(out), ToBytes(result.out)), "")
      << (c.options.errorstooutput ? "standard output and error" : "standard output");
  EXPECT_EQ(HexDiff(ToBytes(err), ToBytes(result.err)), "") << "standard error";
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

void Check(const Case& c) {
  ScratchFolder folder;
  Check(c, folder);
}

TEST_F(CutterTest, CommandLineAndOpenErrors) {
  const Expected usage = Failure(kUsage);
  const Expected cannotopen = Failure(kCannotOpen);
  Case folder("a folder as the image", {"folder"}, cannotopen);
  folder.prepare = [](const ScratchFolder& f) { mkdir((f / "folder").c_str(), 0755); };
  for (const Case& c : {
           Case("no argument", {}, usage),
           // Help is "-h" or "--help" alone; any other word is a path, and there is no
           // such file.
           Case("missing file", {"-x"}, cannotopen),
           folder,
           Case("empty file", {"image.d88"}, Expected(), Bytes()),
       })
    Check(c);
}

TEST_F(CutterTest, RecognisesAndCutsEachDiskInFileOrder) {
  const DiskBuilder disk1 = CompactSetDisk(1);
  const DiskBuilder disk2 = CompactSetDisk(2);
  // Disk 2 whose identification sector holds one byte other than 0, at `offset`.
  auto identified = [&disk2](size_t offset, uint8_t value) {
    DiskBuilder disk = disk2;
    Bytes& identification = disk.tracks[0][15].data;
    identification.assign(256, 0);
    identification[offset] = value;
    return disk;
  };
  // As many disks as an image holds: the music numbers run on past 99.
  Case numbered = Cut("64 copies of Disk 2", std::vector<Disk>(64, Disk(disk2, 2)));
  auto sized = [&disk1](uint32_t size) {
    DiskBuilder disk = disk1;
    disk.overridesize = true;
    disk.disksize = size;
    return disk;
  };
  for (const char* name : {"MUS99", "MUS100", "MUS639"})
    EXPECT_EQ(numbered.expected.files.count(name), 1u) << name;
  for (const Case& c : {
           Cut("Disk 1 then Disk 2", {{disk1, 1}, {disk2, 2}}),
           Cut("Disk 2 then Disk 1", {{disk2, 2}, {disk1, 1}}),
           // A size field that leads out of the file: Disk 2 lies right behind
           // Disk 1's tracks, and is found there.
           Cut("Disk 1's size past the largest offset",
               {{sized(0x7FFFFFFF), 1}, {disk2, 2}}),
           Cut("Disk 1's size past the end of the file",
               {{sized(0x00FFFFFF), 1}, {disk2, 2}}),
           // Each of the 256 bytes counts, the first and the last too: a bit other
           // than the lowest anywhere leaves a disk unrecognised, and an
           // unrecognised disk does not keep a later one from being recognised.
           Cut("one identification byte decides", {{identified(0, 0x03), 0},
                                                   {identified(128, 0x81), 0},
                                                   {identified(255, 0x02), 0},
                                                   {identified(255, 0x01), 2}}),
           // The second copy's "DRIVER" and "SEDAT" replace the first's; the music
           // numbers run on.
           Cut("two different copies of Disk 1", {{disk1, 1}, {Inverted(disk1), 1}}),
           numbered,
       })
    Check(c);
}

// An image file of a set given as one of several.
struct ImageFile {
  std::string name;
  std::vector<Disk> disks;
  Bytes after = {};  // bytes after its last disk
  bool raw = false;  // its disks written as raw 2D images (RawImage), not as D88
  // Another way to name the image `is`, named earlier: a spelling of its path
  // (`link` none), or a link the case makes to it.
  std::string is = {};
  enum class Link { none, symbolic, hard } link = Link::none;
};

// The images `files`, listed in the order they are cut, given as `args`: each
// image's disks are cut in turn and numbered as one image of all of them would
// be, each image's lines after a heading that names it.
Case SetOfFiles(const std::string& what, const std::vector<ImageFile>& files,
                const std::vector<std::string>& args) {
  Expected expected;
  std::map<std::string, Bytes> images;
  std::map<std::string, int32_t> placeof;  // each name's first place
  std::map<int32_t, int32_t> cutfrom;      // each disk of the set's first image
  std::vector<std::pair<std::string, ImageFile>> links;
  for (size_t i = 0; i < files.size(); ++i) {
    const ImageFile& file = files[i];
    const int32_t place = static_cast<int32_t>(i + 1);
    expected.Say(Heading(place, static_cast<int32_t>(files.size()), file.name));
    // The same file given again, under any name, is the same image, read once.
    const std::string& is = file.is.empty() ? file.name : file.is;
    if (placeof.count(is) != 0) {
      expected.Say(
          Line("the same file as image " + std::to_string(placeof[is]) + ": read once"));
      if (file.link != ImageFile::Link::none) links.push_back({file.name, file});
      continue;
    }
    placeof[file.name] = place;
    Bytes image;
    for (const Disk& disk : file.disks) {
      Bytes built = file.raw ? RawImage(disk.disk) : disk.disk.Build();
      image.insert(image.end(), built.begin(), built.end());
      if (disk.number == 0) continue;
      // A disk of the set an earlier image gave already (the same files, here) is
      // cut from there.
      if (cutfrom.count(disk.number) != 0 && cutfrom[disk.number] != place) {
        expected.Say(Recognised(disk.number));
        expected.Say(Line("the same Disk " + std::to_string(disk.number) +
                          " as in image " + std::to_string(cutfrom[disk.number]) +
                          ": cut from there"));
        continue;
      }
      cutfrom[disk.number] = place;
      expected.AddDisk(disk.disk, disk.number, disk.notwritten);
    }
    image.insert(image.end(), file.after.begin(), file.after.end());
    images[file.name] = image;
  }
  for (const auto& [name, bytes] : images) expected.files[name] = bytes;
  for (const auto& [name, link] : links)
    expected.files[name] =
        link.link == ImageFile::Link::symbolic ? ToBytes("(a link)") : images[link.is];
  Case c(what, args, expected);
  c.prepare = [images, links](const ScratchFolder& f) {
    for (const auto& [name, bytes] : images) ASSERT_TRUE(WriteBytes(f / name, bytes));
    for (const auto& [name, link] : links) {
      if (link.link == ImageFile::Link::symbolic)
        ASSERT_EQ(symlink(link.is.c_str(), (f / name).c_str()), 0) << name;
      else
        ASSERT_EQ(::link((f / link.is).c_str(), (f / name).c_str()), 0) << name;
    }
  };
  return c;
}

// Several images are one set: their disks are cut image by image, in natural
// name order, with one music counter across them all, exactly as the image that
// joins them would be; an image that cannot be opened stops the run before
// anything is cut.
TEST_F(CutterTest, SeveralImagesAreOneSet) {
  const DiskBuilder disk1 = CompactSetDisk(1);
  const DiskBuilder disk2 = CompactSetDisk(2);
  const ImageFile first = {"Disk 1.d88", {{disk1, 1}}};
  const ImageFile second = {"Disk 2.d88", {{disk2, 2}}};
  // The set's two files give what the image joining them gives, but for the
  // headings: the program's own files and lines from both are compared.
  const Case joined = Cut("joined", {{disk1, 1}, {disk2, 2}});
  const Case both =
      SetOfFiles("Disk 1 and Disk 2", {first, second}, {"Disk 1.d88", "Disk 2.d88"});
  {
    ScratchFolder one, two;
    ASSERT_TRUE(WriteBytes(one / "image.d88", *joined.image));
    both.prepare(two);
    const RunResult fromone = RunTool("tarvisk", joined.args, one.Path());
    const RunResult fromtwo = RunTool("tarvisk", both.args, two.Path());
    EXPECT_EQ(fromone.status, 0);
    EXPECT_EQ(fromtwo.status, 0);
    std::string lines = fromtwo.out;
    for (const std::string& heading :
         {Heading(1, 2, "Disk 1.d88"), Heading(2, 2, "Disk 2.d88")}) {
      const size_t at = lines.find(heading);
      ASSERT_NE(at, std::string::npos) << heading;
      lines.erase(at, heading.size());
    }
    EXPECT_EQ(lines, fromone.out);
    std::map<std::string, Bytes> cut = one.Files(), cuttwo = two.Files();
    cut.erase("image.d88");
    cuttwo.erase("Disk 1.d88");
    cuttwo.erase("Disk 2.d88");
    EXPECT_EQ(cut.size(), 16u);
    for (const auto& [name, bytes] : cut) {
      auto found = cuttwo.find(name);
      if (found == cuttwo.end())
        ADD_FAILURE() << name << " is not cut from the two files";
      else
        EXPECT_EQ(HexDiff(bytes, found->second), "") << name;
    }
    EXPECT_EQ(cuttwo.size(), cut.size());
  }
  // A byte past the last disk of the first image is no disk of it, and does not
  // move the next image's disks.
  ImageFile trailing = first;
  trailing.after = {0x00};
  // An image missing: nothing is cut, and the message names it.
  Case missing("the second image missing", {"Disk 1.d88", "Disk 2.d88"},
               Failure(Line("Disk 2.d88: " +
                            kCannotOpen.substr(0, kCannotOpen.size() - kEol.size()))));
  missing.prepare = [disk1](const ScratchFolder& f) {
    ASSERT_TRUE(WriteBytes(f / "Disk 1.d88", disk1.Build()));
  };
  missing.expected.files["Disk 1.d88"] = disk1.Build();
  // Disk 1 in two images with other files: nothing is cut, and both are named, so
  // that the person chooses.
  Case differing(
      "Disk 1 in two images with other files", {"b.d88", "a.d88"},
      Failure(Line("b.d88: Disk 1 is also in a.d88, with other bytes in DRIVER, SEDAT, "
                   "MUS00, MUS01, MUS02, MUS03; give only the image to cut from.")));
  differing.expected.Say(Line("Nothing was cut."), true);
  differing.prepare = [disk1](const ScratchFolder& f) {
    ASSERT_TRUE(WriteBytes(f / "a.d88", disk1.Build()));
    ASSERT_TRUE(WriteBytes(f / "b.d88", Inverted(disk1).Build()));
  };
  differing.expected.files["a.d88"] = disk1.Build();
  differing.expected.files["b.d88"] = Inverted(disk1).Build();
  for (const Case& c : {
           both,
           SetOfFiles("Disk 2 given first", {first, second},
                      {"Disk 2.d88", "Disk 1.d88"}),
           // Disk 2 comes before Disk 10, though "1" comes before "2".
           SetOfFiles("Disk 2 before Disk 10",
                      {{"Disk 2.d88", {{disk1, 1}}}, {"Disk 10.d88", {{disk2, 2}}}},
                      {"Disk 10.d88", "Disk 2.d88"}),
           SetOfFiles("a trailing byte in the first image", {trailing, second},
                      {"Disk 2.d88", "Disk 1.d88"}),
           // Three images, one of two disks, and one of no disk of the set, given
           // first: the set's images come first, Disk 1's before Disk 2's, and the
           // music numbers run on across them.
           SetOfFiles("three images",
                      {{"set a.d88", {{disk1, 1}}},
                       {"set B.d88", {{disk2, 2}, {FormattedDisk(), 0}}},
                       {"set 0.d88", {{FormattedDisk(), 0}}}},
                      {"set 0.d88", "set B.d88", "set a.d88"}),
           // Names that sort against the disks they hold, in both orders.
           SetOfFiles(
               "named against their disks",
               {{"Program disk.d88", {{disk1, 1}}}, {"Music disk.d88", {{disk2, 2}}}},
               {"Music disk.d88", "Program disk.d88"}),
           SetOfFiles(
               "named against their disks, given the other way",
               {{"Program disk.d88", {{disk1, 1}}}, {"Music disk.d88", {{disk2, 2}}}},
               {"Program disk.d88", "Music disk.d88"}),
           // Disk 1 in two images, file for file: cut once, from the first.
           SetOfFiles("Disk 1 in two images",
                      {{"a.d88", {{disk1, 1}}},
                       {"b.d88", {{disk1, 1}}},
                       {"c.d88", {{disk2, 2}}}},
                      {"c.d88", "b.d88", "a.d88"}),
           SetOfFiles("the same image twice", {first, first},
                      {"Disk 1.d88", "Disk 1.d88"}),
           missing,
           differing,
       })
    Check(c);
}

// An image is the file it is, whatever its path's spelling: given again under
// another spelling or through a link it is read once, and a copy of it is
// compared disk for disk with its counterpart. A file the cut writes never
// replaces an image given: then nothing is cut, and the image is named.
TEST_F(CutterTest, AnImageIsTheFileItIs) {
  const DiskBuilder disk1 = CompactSetDisk(1);
  const DiskBuilder disk2 = CompactSetDisk(2);
  // Two versions of Disk 1 in one image: both are cut, the later replacing.
  const ImageFile two = {"two1.d88", {{disk1, 1}, {Inverted(disk1), 1}}};
  auto again = [&two](const std::string& name, ImageFile::Link link) {
    ImageFile file = two;
    file.name = name;
    file.is = two.name;
    file.link = link;
    return file;
  };
  ImageFile copy = two;
  copy.name = "two1 copy.d88";
  std::vector<Case> cases = {
      SetOfFiles("the image and itself, spelt another way",
                 {two, again("./two1.d88", ImageFile::Link::none)},
                 {"two1.d88", "./two1.d88"}),
      SetOfFiles("the image and a byte-identical copy of it", {copy, two},
                 {"two1 copy.d88", "two1.d88"}),
  };
  if (!kWindows) {
    cases.push_back(SetOfFiles("the image and a symbolic link to it",
                               {two, again("link.d88", ImageFile::Link::symbolic)},
                               {"two1.d88", "link.d88"}));
    cases.push_back(SetOfFiles("the image and a hard link to it",
                               {two, again("hard.d88", ImageFile::Link::hard)},
                               {"two1.d88", "hard.d88"}));
  }
  // An image with the name of a file the cut writes: nothing is written.
  auto overwritten = [&](const std::string& what, std::vector<ImageFile> images,
                         const std::vector<std::string>& args, const std::string& named,
                         const std::string& output) {
    Case c = SetOfFiles(what, images, args);
    Expected expected = Failure(Line(named + ": cutting would write " + output +
                                     " over this image; move the image to another "
                                     "folder, or cut in another folder."));
    expected.Say(Line("Nothing was cut."), true);
    for (const auto& [name, bytes] : c.expected.files)
      if (std::find(args.begin(), args.end(), name) != args.end() ||
          name == images.front().name)
        expected.files[name] = bytes;
    c.expected = expected;
    return c;
  };
  cases.push_back(overwritten("an image named as a music file it gives",
                              {{"d1.d88", {{disk1, 1}}}, {"MUS03", {{disk2, 2}}}},
                              {"MUS03", "d1.d88"}, "MUS03", "MUS03"));
  cases.push_back(overwritten("an image named as the driver", {{"DRIVER", {{disk1, 1}}}},
                              {"DRIVER"}, "DRIVER", "DRIVER"));
  if (!kWindows) {
    ImageFile linked = {"MUS00", {{disk2, 2}}};
    cases.push_back(overwritten(
        "an image named as an output, given through a link",
        {linked,
         {"link.d88", {{disk2, 2}}, {}, false, "MUS00", ImageFile::Link::symbolic}},
        {"link.d88"}, "link.d88", "MUS00"));
  }
  for (const Case& c : cases) Check(c);
}

// Copies of a disk in several images are combined file by file: each file is cut
// once, from the first copy in the set's order that reads it whole, and said to
// come from there where that is not the disk being cut; where two copies read a
// file whole with other bytes, nothing is cut and the file is named.
TEST_F(CutterTest, CopiesCombinedFileByFile) {
  const DiskBuilder whole = CompactSetDisk(1);
  DiskBuilder notrack10 = whole, notrack8 = whole, othersedat = whole;
  notrack10.tracks.erase(10);  // DRIVER, and MUS03, which runs into track 10
  notrack8.tracks.erase(8);    // MUS00 and MUS01
  for (SectorRecord& sector : othersedat.tracks[11])
    for (uint8_t& byte : sector.data) byte ^= 0xFF;  // SEDAT
  // DRIVER's third sector (track 10, R 5) read with a data CRC error, and other
  // bytes there.
  DiskBuilder crcdriver = whole;
  for (SectorRecord& sector : crcdriver.tracks[10])
    if (sector.r == 5) {
      sector.status = 0xB0;
      sector.data.assign(sector.data.size(), 0x5A);
    }
  // The set's Disk 1 cut from `a.d88` then `b.d88`, its files whole; the names
  // of those that come from image 2.
  auto combined = [&](const std::string& what, const DiskBuilder& a, const DiskBuilder& b,
                      const std::vector<std::string>& fromsecond) {
    Expected expected;
    expected.Say(Heading(1, 2, "a.d88"));
    expected.AddDisk(whole, 1, {});
    for (const std::string& name : fromsecond) {
      auto at = std::find(expected.said.begin(), expected.said.end(),
                          std::make_pair(Cutting(name), false));
      EXPECT_NE(at, expected.said.end()) << name;
      if (at != expected.said.end())
        expected.said.insert(at + 1, {Line("from image 2, which reads it whole"), false});
    }
    expected.Say(Heading(2, 2, "b.d88"));
    expected.Say(Recognised(1));
    expected.Say(Line("the same Disk 1 as in image 1: cut from there"));
    expected.files["a.d88"] = a.Build();
    expected.files["b.d88"] = b.Build();
    Case c(what, {"b.d88", "a.d88"}, expected);
    c.prepare = [a, b](const ScratchFolder& f) {
      ASSERT_TRUE(WriteBytes(f / "a.d88", a.Build()));
      ASSERT_TRUE(WriteBytes(f / "b.d88", b.Build()));
    };
    return c;
  };
  Case differing("two copies that read SEDAT whole, with other bytes", {"a.d88", "b.d88"},
                 Failure(Line("b.d88: Disk 1 is also in a.d88, with other bytes in "
                              "SEDAT; give only the image to cut from.")));
  differing.expected.Say(Line("Nothing was cut."), true);
  differing.expected.files["a.d88"] = notrack10.Build();
  differing.expected.files["b.d88"] = othersedat.Build();
  differing.prepare = [&](const ScratchFolder& f) {
    ASSERT_TRUE(WriteBytes(f / "a.d88", notrack10.Build()));
    ASSERT_TRUE(WriteBytes(f / "b.d88", othersedat.Build()));
  };
  for (const Case& c : {
           combined("a whole copy, then one without track 10", whole, notrack10, {}),
           combined("one without track 10, then a whole copy", notrack10, whole,
                    {"DRIVER", "MUS03"}),
           combined("two copies damaged in different files", notrack10, notrack8,
                    {"DRIVER", "MUS03"}),
           // A reading the drive reported no error for is preferred, and the
           // other is no rival of it.
           combined("an error in DRIVER, then a clean copy with other bytes there",
                    crcdriver, whole, {"DRIVER"}),
           combined("a clean copy, then an error in DRIVER with other bytes there", whole,
                    crcdriver, {}),
           differing,
       })
    Check(c);
}

// A raw 2D image is cut as the D88 disk of its sectors, alone or in a set with
// other raw images or D88 ones, the plan ordering them by their disks; a raw
// image of any other size is none, and nothing is cut from it.
// A raw 2D image another tool wrote (MAME's floptool, converting a D88 image of
// Disk 1): cut as its disk, the same files, byte for byte, as the D88 image gives
// and as the set's tables place them.
TEST_F(CutterTest, ARawImageAnotherToolWrote) {
  if (std::system("command -v floptool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "floptool (mame-tools) is not installed";
  const DiskBuilder disk = SetDisk(1);
  ScratchFolder images, fromd88, fromraw;
  ASSERT_TRUE(WriteBytes(images / "disk1.d88", disk.Build()));
  const RunResult converted = RunProgram(
      {"floptool", "flopconvert", "d88", "2d", "disk1.d88", "disk1.2d"}, images.Path());
  ASSERT_EQ(converted.status, 0) << converted.out << converted.err;
  Bytes raw;
  ASSERT_TRUE(ReadBytes(images / "disk1.2d", raw));
  ASSERT_EQ(raw.size(), 327680u);
  // Each cut in a folder of its own, the image beside what it writes.
  ASSERT_TRUE(WriteBytes(fromd88 / "disk1.d88", disk.Build()));
  ASSERT_TRUE(WriteBytes(fromraw / "disk1.2d", raw));
  EXPECT_EQ(RunTool("tarvisk", {"disk1.d88"}, fromd88.Path()).status, 0);
  const RunResult cut = RunTool("tarvisk", {"disk1.2d"}, fromraw.Path());
  EXPECT_EQ(cut.status, 0) << cut.err;
  Expected expected;
  expected.AddDisk(disk, 1, {});
  std::map<std::string, Bytes> written = fromraw.Files(), fromimage = fromd88.Files();
  written.erase("disk1.2d");
  fromimage.erase("disk1.d88");
  EXPECT_EQ(written.size(), expected.files.size());
  for (const auto& [name, bytes] : expected.files)
    EXPECT_EQ(HexDiff(bytes, written[name]), "") << name;
  EXPECT_EQ(fromimage, written);
}

TEST_F(CutterTest, ARaw2DImageIsCutAsItsDisk) {
  const DiskBuilder disk1 = CompactSetDisk(1);
  const DiskBuilder disk2 = CompactSetDisk(2);
  const ImageFile raw1 = {"one.2d", {{disk1, 1}}, {}, true};
  const ImageFile raw2 = {"two.2d", {{disk2, 2}}, {}, true};
  const ImageFile d88first = {"one.d88", {{disk1, 1}}};
  const ImageFile d88second = {"two.d88", {{disk2, 2}}};
  // Cut from raw images, the files are those the D88 images give.
  const Case fromd88 = SetOfFiles("D88", {d88first, d88second}, {"one.d88", "two.d88"});
  const Case fromraw = SetOfFiles("raw", {raw1, raw2}, {"one.2d", "two.2d"});
  for (const auto& [name, bytes] : fromd88.expected.files) {
    if (name.find('.') == std::string::npos) {
      EXPECT_EQ(HexDiff(bytes, fromraw.expected.files.at(name)), "") << name;
    }
  }
  const Bytes whole = RawImage(disk1);
  // One image is cut with no heading.
  auto alone = [](const std::string& what, const DiskBuilder& disk, int32_t number) {
    Expected expected;
    expected.AddDisk(disk, number, {});
    return Case(what, {"image.d88"}, expected, RawImage(disk));
  };
  auto nothing = [](const std::string& what, const Bytes& image) {
    Expected expected;
    expected.files["image.d88"] = image;
    return Case(what, {"image.d88"}, expected, image);
  };
  for (const Case& c : {
           fromraw,
           alone("Disk 1 alone", disk1, 1),
           alone("Disk 2 alone", disk2, 2),
           SetOfFiles("two raw images given the other way", {raw1, raw2},
                      {"two.2d", "one.2d"}),
           SetOfFiles(
               "named against their disks",
               {{"b.2d", {{disk1, 1}}, {}, true}, {"a.2d", {{disk2, 2}}, {}, true}},
               {"a.2d", "b.2d"}),
           SetOfFiles("raw Disk 1, D88 Disk 2", {raw1, d88second}, {"two.d88", "one.2d"}),
           SetOfFiles("D88 Disk 1, raw Disk 2", {d88first, raw2}, {"two.2d", "one.d88"}),
           nothing("a raw 2DD image", Concat({whole, RawImage(disk2)})),
           nothing("a byte more", Concat({whole, Bytes(1, 0)})),
           nothing("a byte less", Bytes(whole.begin(), whole.end() - 1)),
       })
    Check(c);
}

// Damaged disks: what cannot be read whole is not written, and bytes of earlier
// reads never decide a disk's kind nor reach a file.
TEST_F(CutterTest, DamagedDisks) {
  DiskBuilder notrack8 = CompactSetDisk(1);
  notrack8.tracks.erase(8);
  // Track 10 lacks R 4: "DRIVER" (R 3 to 16) and "MUS03" (to track 10, R 4) are
  // read only in part, so neither is written; "MUS03" still uses up its number.
  DiskBuilder nor4 = CompactSetDisk(1);
  nor4.tracks[10].erase(nor4.tracks[10].begin() + 3);
  // Data sizes other than 128 << N inside runs. Track 9's R 2 holds 200 bytes:
  // "MUS02" (track 9, R 1 to 4) is not written, and its number is used up. Track
  // 10's R 5 holds 300: "DRIVER" (track 10, R 3 to 16) takes its first 256, and
  // its run goes on past it.
  DiskBuilder sizes = CompactSetDisk(1);
  sizes.tracks[9][1].data.resize(200);
  sizes.tracks[10][4].data = SectorText(1, 10, 5, 300);
  // An absent or short identification sector: not recognised, though the buffer
  // is still all zero (first disk) or holds the last file's bytes.
  DiskBuilder absent = CompactSetDisk(1);
  absent.tracks[0].pop_back();
  DiskBuilder shortid = CompactSetDisk(1);
  shortid.tracks[0][15].data.resize(255);
  // A file cut off inside Disk 2: files before the cut are whole, the rest absent.
  Case cut =
      Cut("file cut off inside Disk 2",
          {{SetDisk(1), 1}, {SetDisk(2), 2, {"MUS10", "MUS11", "MUS12", "MUS13"}}});
  cut.image->resize(cut.image->size() - 100000);
  for (const Case& c : {
           Cut("Disk 1 without track 8", {{notrack8, 1, {"MUS00", "MUS01"}}}),
           Cut("runs read only in part",
               {{nor4, 1, {"DRIVER", "MUS03"}}, {CompactSetDisk(2), 2}}),
           Cut("shorter and longer sectors inside runs", {{sizes, 1, {"MUS02"}}}),
           Cut("absent and short identification sectors",
               {{absent, 0}, {shortid, 0}, {CompactSetDisk(2), 2}}),
           cut,
       })
    Check(c);
}

// Each output takes its name only once it is whole: a file that cannot be written
// leaves the earlier file of its name exactly as it was, is reported right after
// its "cutting" line, and the run goes on to end with status 1. No temporary file
// is left behind (Check fails on any file it does not expect).
TEST_F(CutterTest, NothingIsLost) {
  const Case whole = WholeSet();
  const Bytes image = *whole.image;
  const Expected& all = whole.expected;
  auto old = [](const std::string& name) { return ToBytes("earlier " + name + "\n"); };
  // Every name already holds a file of an earlier run.
  auto earlier = [old, all](const ScratchFolder& f) {
    for (const auto& [name, bytes] : all.files)
      ASSERT_TRUE(WriteBytes(f / name, old(name)));
  };
  // Every file cut, but `kept` reported and left holding its earlier contents.
  auto keeping = [&](const std::vector<std::string>& kept) {
    Expected expected = all;
    for (const std::string& name : kept) expected.CannotWrite(name, old(name));
    return expected;
  };
  auto run = [&image](const std::string& what, const Expected& expected) {
    return Case(what, {"image.d88"}, expected, image);
  };
  // What a link points at, outside the folder.
  ScratchFolder elsewhere;
  const std::string target = elsewhere / "target";
  ASSERT_TRUE(WriteBytes(target, ToBytes("target\n")));

  // A second run in the same folder, on an image whose files differ in every byte
  // from the first's: each file of the first run is replaced.
  {
    ScratchFolder folder;
    Check(Cut("a first run", {{Inverted(SetDisk(1)), 1}, {Inverted(SetDisk(2)), 2}}),
          folder);
    Check(run("a second run, on another image", all), folder);
  }

  std::vector<Case> cases;
  // Both streams to one place, as a terminal shows them: the failure follows the
  // line that names the file.
  Case folder = run("a folder named MUS00", all);
  folder.expected.CannotWrite("MUS00", std::nullopt);
  folder.prepare = [](const ScratchFolder& f) { mkdir((f / "MUS00").c_str(), 0755); };
  folder.options.errorstooutput = true;
  cases.push_back(folder);

  // Windows refuses to replace a read-only file; elsewhere, as with any rename,
  // the folder's permissions decide and the file is replaced.
  Case readonly = run("a read-only DRIVER", kWindows ? keeping({"DRIVER"}) : all);
  readonly.prepare = [earlier](const ScratchFolder& f) {
    earlier(f);
    ASSERT_EQ(chmod((f / "DRIVER").c_str(), 0444), 0);
  };
  cases.push_back(readonly);

  if (!kWindows) {
    // A run that may write no file over 2,048 bytes (`ulimit -f 2`): DRIVER
    // (3,584), MUS00 (2,816) and MUS03 (4,096) cannot be written; the rest are.
    // SIGXFSZ is at its default, as a shell leaves it. On a re-run the earlier
    // files of those three names stay.
    Case limited =
        run("a re-run under a file size limit", keeping({"DRIVER", "MUS00", "MUS03"}));
    limited.prepare = earlier;
    limited.options.filelimit = 2048;
    limited.options.errorstooutput = true;
    cases.push_back(limited);
    Case fresh = run("a file size limit, no earlier files", all);
    for (const char* name : {"DRIVER", "MUS00", "MUS03"})
      fresh.expected.CannotWrite(name, std::nullopt);
    fresh.options.filelimit = 2048;
    cases.push_back(fresh);

    // A replaced file keeps its permission bits, and as root its owner and group
    // too; a new file follows the umask.
    Case kept = run("modes, owner and group kept", all);
    kept.options.umask = 022;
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
    Case masked = run("new files follow the umask", all);
    masked.options.umask = 027;
    masked.expected.access["DRIVER"] = {0640};
    masked.expected.access["MUS13"] = {0640};
    cases.push_back(masked);

    // Links are replaced, never written through: /dev/full would fail any write.
    // The new file is a new file: the umask's mode and this process's owner, not
    // the link's (0777, and as root another owner) nor its target's (0600).
    Case links = run("DRIVER and SEDAT are links", all);
    links.options.umask = 027;
    links.prepare = [target](const ScratchFolder& f) {
      ASSERT_EQ(chmod(target.c_str(), 0600), 0);
      ASSERT_EQ(symlink(target.c_str(), (f / "DRIVER").c_str()), 0);
      ASSERT_EQ(symlink("/dev/full", (f / "SEDAT").c_str()), 0);
      if (geteuid() == 0) {
        ASSERT_EQ(lchown((f / "DRIVER").c_str(), 1234, 5678), 0);
      }
    };
    for (const char* name : {"DRIVER", "SEDAT"})
      links.expected.access[name] = {0640, static_cast<long>(geteuid())};
    cases.push_back(links);
  }
  for (const Case& c : cases) Check(c);
  Bytes after;
  ASSERT_TRUE(ReadBytes(target, after));
  EXPECT_EQ(HexDiff(ToBytes("target\n"), after), "") << "the link's target";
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
  // Two images of 64 disks whose files differ in every byte.
  std::map<std::string, Expected> runs;
  for (const std::string run : {"a", "b"}) {
    std::vector<Disk> disks;
    for (int32_t i = 0; i < 64; ++i) {
      DiskBuilder disk = CompactSetDisk(1 + i % 2);
      disks.push_back({run == "b" ? Inverted(disk) : disk, 1 + i % 2});
    }
    Case cut = Cut("run " + run, disks);
    runs[run] = cut.expected;
    ASSERT_TRUE(WriteBytes(folder / (run + ".d88"), *cut.image));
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
      EXPECT_EQ(HexDiff(ToBytes(expected.Stream(false)), logged[run + ".out"]), "")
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
  const Case whole = WholeSet();
  const Bytes image = *whole.image;
  std::string skipped =
      ForEachNameLocale([&](const std::string& locale, const std::string& words) {
        for (const std::string& name : kImageNames) {
          Case named(name + words, {name}, whole.expected);
          named.expected.files[name] = image;
          named.options.locale = locale;
          named.prepare = [name, image](const ScratchFolder& f) {
            ASSERT_TRUE(WriteBytes(f / name, image));
          };
          Check(named);
        }
        // Several, named in the order given back in the lines that name them.
        Case set = SetOfFiles("two images named in other scripts" + words,
                              {{kImageNames[1], {{CompactSetDisk(1), 1}}},
                               {kImageNames[0], {{CompactSetDisk(2), 2}}}},
                              {kImageNames[0], kImageNames[1]});
        set.options.locale = locale;
        set.expected = InLanguageOf(set.expected, locale);
        Check(set);
      });
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// Standard output that cannot be written: every file is still cut, and the run
// says so and ends with status 1. Read by `head -c1`, 64 disks' lines go on long
// after the reader has gone; SIGPIPE is at its default, as a shell leaves it.
// On Windows the program expands a wildcard itself, as a command prompt passes it
// on as typed: the names it matches are the images, in their order, a name that
// starts like an option among them; a pattern that matches nothing is named.
TEST_F(CutterTest, ExpandsWildcardsOnWindows) {
  if (!kWindows) GTEST_SKIP() << "here the shell expands wildcards, not the program";
  const DiskBuilder disk1 = CompactSetDisk(1), disk2 = CompactSetDisk(2);
  auto prepare = [&](const ScratchFolder& f) {
    ASSERT_TRUE(WriteBytes(f / "-one.d88", disk1.Build()));
    ASSERT_TRUE(WriteBytes(f / "two.D88", disk2.Build()));
    ASSERT_TRUE(WriteBytes(f / "two.txt", disk2.Build()));
  };
  ScratchFolder expanded, listed;
  prepare(expanded);
  prepare(listed);
  const RunResult fromwildcard = RunTool("tarvisk", {"*.d88"}, expanded.Path());
  const RunResult fromnames =
      RunTool("tarvisk", {".\\-one.d88", "two.D88"}, listed.Path());
  EXPECT_EQ(fromwildcard.status, 0);
  EXPECT_EQ(fromwildcard.out, fromnames.out);
  EXPECT_EQ(fromwildcard.err, "");
  EXPECT_EQ(expanded.Files(), listed.Files());
  EXPECT_EQ(expanded.Files().size(), 3u + 16u);

  ScratchFolder none;
  const RunResult nothing = RunTool("tarvisk", {"none*.d88"}, none.Path());
  EXPECT_EQ(nothing.status, 1);
  EXPECT_EQ(nothing.out, "");
  EXPECT_EQ(nothing.err, "none*.d88: " + kCannotOpen);
}

TEST_F(CutterTest, LostProgressLinesAreAFailure) {
  if (kWindows) GTEST_SKIP() << "standard output is a file here";
  const std::string lost = Line("cannot write standard output");
  Case full = WholeSet();
  full.expected.Say(lost, true);
  full.expected.status = 1;
  Case closed = full;
  full.what = "standard output full";
  full.options.output = "/dev/full";
  closed.what = "standard output closed";
  closed.options.closeoutput = true;
  std::vector<Disk> disks;
  for (int32_t i = 0; i < 64; ++i)
    disks.push_back({CompactSetDisk(1 + i % 2), 1 + i % 2});
  Case head = Cut("64 disks, standard output read by head -c1", disks);
  head.expected.Say(lost, true);
  head.expected.status = 1;
  head.options.outputread = 1;
  if (access("/dev/full", W_OK) == 0) Check(full);
  Check(closed);
  Check(head);
}

// What cannot be sought, or is not a regular file or a block device, is no image:
// the open failure, at once. A FIFO that no one writes would block a plain open.
TEST_F(CutterTest, OnlyAFileOrADiskIsAnImage) {
  if (kWindows) GTEST_SKIP() << "no pipe or FIFO is given as a path there";
  const Bytes image = SetImage();
  const Expected cannotopen = Failure(kCannotOpen);
  Case piped("a pipe", {"/dev/stdin"}, cannotopen);
  piped.options.input = &image;
  Case fifo("a FIFO with no writer", {"fifo"}, cannotopen);
  fifo.prepare = [](const ScratchFolder& f) {
    ASSERT_EQ(mkfifo((f / "fifo").c_str(), 0644), 0);
  };
  fifo.options.timelimit = 10;
  // Seekable, and empty: read as an empty image, it would be no error.
  Case device("a character device", {"/dev/null"}, cannotopen);
  for (const Case& c : {piped, fifo, device}) Check(c);
}

// What a console shows of the messages `said` writes, all of them in Shift_JIS:
// the characters they stand for, in UTF-8, each line ending with a line feed.
std::string OnScreen(std::string said) {
  for (size_t at; (at = said.find(kEol)) != std::string::npos;)
    said.replace(at, kEol.size(), "\n");
  return DecodeShiftJis(said);
}

// Started from Explorer (a drop, a double-click), tarvisk has a console window of
// its own: its messages show as Japanese on any system, and before it waits for
// Enter it says what it did, in Japanese and English. Under Wine a program on a
// terminal of its own is in that place. With its output redirected, a run is
// byte for byte what it always was, and does not wait.
TEST_F(CutterTest, AWindowOfItsOwn) {
  if (!kWindows) GTEST_SKIP() << "a console window of its own is a Windows program's";
  const std::string enter =
      "Enter キーを押すと閉じます。 / Press Enter to close this window.";
  const std::string disk2first =
      "Disk 1 なしで Disk 2 を切り出すので、曲データの番号は MUS00 から始まります。\n"
      "Disk 1 と Disk 2 のイメージを一緒に渡すと、2 枚を通して番号が付きます。\n"
      "Disk 2 is cut without Disk 1, so its music files start at MUS00; give the\n"
      "images of Disk 1 and Disk 2 together to number them as one set.\n";
  struct Window {
    Case run;
    std::string summary;  // before the line that asks for Enter; "{folder}" for it
  };
  const Case whole = WholeSet();
  Case formatted = Cut("a formatted image", {{FormattedDisk(), 0}});
  Case disk2 = Cut("an image of Disk 2 alone", {{SetDisk(2), 2}});
  Case two =
      SetOfFiles("the set's two images dropped together",
                 {{"Disk 1.d88", {{SetDisk(1), 1}}}, {"Disk 2.d88", {{SetDisk(2), 2}}}},
                 {"Disk 2.d88", "Disk 1.d88"});
  Case missing("an image that cannot be opened", {"image.d88"}, Failure(kCannotOpen));
  const std::string folder = "出力先フォルダ / Output folder: {folder}\n";
  const Window windows[] = {
      {whole, "16 個のファイルを切り出しました。 / 16 files cut.\n" + folder},
      {formatted,
       "何も切り出していません: フォーマットしただけの空のディスクです。\n"
       "Nothing was cut: a formatted, empty disk.\n"
       "イメージを d88info.exe にドロップすると、理由が分かります。\n"
       "Drop the image onto d88info.exe to see why.\n"},
      {disk2,
       "10 個のファイルを切り出しました。 / 10 files cut.\n" + folder + disk2first},
      {two, "16 個のファイルを切り出しました。 / 16 files cut.\n" + folder},
      {missing,
       "何も切り出していません: ファイルが見つかりません。\n"
       "Nothing was cut: the file was not found.\n"},
  };
  std::string skipped = ForEachNameLocale([&](const std::string& locale,
                                              const std::string& words) {
    for (const Window& window : windows) {
      const Case& c = window.run;
      SCOPED_TRACE(c.what + words);
      ScratchFolder images;
      if (c.image) {
        ASSERT_TRUE(WriteBytes(images / "image.d88", *c.image));
      }
      if (c.prepare) c.prepare(images);
      RunOptions options;
      options.locale = locale;
      options.timelimit = 60;
      std::vector<std::string> command = ProgramCommand("tarvisk");
      command.insert(command.end(), c.args.begin(), c.args.end());
      // Wine shows the folder as on drive Z:, with backslashes.
      std::string shownfolder = "Z:" + images.Path();
      std::replace(shownfolder.begin(), shownfolder.end(), '/', '\\');
      std::string summary = window.summary;
      if (size_t at = summary.find("{folder}"); at != std::string::npos)
        summary.replace(at, 8, shownfolder);
      const Expected expected = InLanguageOf(c.expected, locale);
      RunResult result = RunOnTerminal(command, images.Path(), options, enter);
      EXPECT_EQ(result.status, expected.status);
      EXPECT_EQ(result.out, OnScreen(expected.Both()) + "\n" + summary + enter + "\n");
      std::map<std::string, Bytes> files = images.Files();
      for (const auto& [name, bytes] : expected.files)
        EXPECT_EQ(HexDiff(bytes, files[name]), "") << "file " << name;

      // Redirected, standard output is the very bytes it always was, and nothing
      // else is shown or waited for.
      ScratchFolder again, capture;
      if (c.image) {
        ASSERT_TRUE(WriteBytes(again / "image.d88", *c.image));
      }
      if (c.prepare) c.prepare(again);
      options.output = capture / "stdout";
      result = RunOnTerminal(command, again.Path(), options, enter);
      EXPECT_EQ(result.status, expected.status);
      EXPECT_EQ(result.out, OnScreen(expected.Stream(true))) << "standard error";
      Bytes out;
      ASSERT_TRUE(ReadBytes(options.output, out));
      EXPECT_EQ(HexDiff(ToBytes(expected.Stream(false)), out), "") << "standard output";
    }
  });
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// The files the per-disk diagnosis calls ok, with their bytes.
std::map<std::string, Bytes> DiagnosedFiles(const std::string& path) {
  std::map<std::string, Bytes> diagnosed;
  std::vector<uint8_t> transfer(kDiskBytes);
  D88Image image;
  EXPECT_TRUE(image.Open(path.c_str()));
  int32_t musiccounter = 0;
  for (int32_t index = 0; index < image.GetDiskCount(); ++index) {
    DiskDiagnosis disk = DiagnoseDisk(image, index, musiccounter, transfer.data());
    for (int32_t f = 0; f < disk.filecount; ++f) {
      const FileOutcome& outcome = disk.files[f];
      if (outcome.read.stop != RunStop::whole) continue;
      const uint8_t* bytes = transfer.data() + outcome.file.at + outcome.file.offset;
      diagnosed[outcome.file.name] = Bytes(bytes, bytes + outcome.file.size);
    }
  }
  return diagnosed;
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
  shortr2.tracks[39][1].data.resize(200);  // track 39's R 2 delivers 200 bytes
  DiskBuilder empty16 = SetDisk(1);
  empty16.tracks[10][15].data.clear();  // DRIVER's last sector holds no data
  Bytes whole = SetImage();
  Bytes cut(whole.begin(), whole.end() - 150000);
  std::vector<Bytes> images = {whole, Concat({notrack8.Build(), nor9.Build()}),
                               Concat({shortr2.Build(), empty16.Build()}), cut};
  for (size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE("image " + std::to_string(i));
    ScratchFolder folder;
    ASSERT_TRUE(WriteBytes(folder / "image.d88", images[i]));
    std::map<std::string, Bytes> diagnosed = DiagnosedFiles(folder / "image.d88");
    EXPECT_FALSE(diagnosed.empty());
    RunResult result = RunTool("tarvisk", {"image.d88"}, folder.Path());
    ASSERT_EQ(result.status, 0);
    std::map<std::string, Bytes> written = folder.Files();
    written.erase("image.d88");
    EXPECT_EQ(written.size(), diagnosed.size());
    for (const auto& [name, bytes] : diagnosed)
      EXPECT_EQ(HexDiff(bytes, written[name]), "") << "file " << name;
  }
}

}  // namespace
