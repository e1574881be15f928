// One table of sets, each given to tarvisk and to d88info with the same
// arguments in the same folder: the order the images are taken in, the files
// and their music numbers, and the verdict are the same in tarvisk's lines and
// files, d88info's JSON and d88info's text. The browser page's tests hold the
// page's rendering of the same plan against d88info's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "imagebuilder.h"
#include "programtest.h"
#include "support.h"

namespace {

using Json = nlohmann::json;
using PlanTest = ProgramTest;

std::vector<std::string> Names(const std::string& prefix, int32_t first, int32_t last) {
  std::vector<std::string> names;
  for (int32_t n = first; n <= last; ++n)
    names.push_back(prefix + (n < 10 ? "0" : "") + std::to_string(n));
  return names;
}

std::vector<std::string> Join(std::vector<std::string> a,
                              const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The lines of `text` that start with `start`, without it.
std::vector<std::string> LinesAfter(const std::string& text, const std::string& start) {
  std::vector<std::string> found;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, start.size(), start) == 0)
      found.push_back(line.substr(start.size()));
    at = end + 1;
  }
  return found;
}

// The plan's images as a line a person can check: each image's path and why it
// gives what it gives, the image it is the same file as, and each disk of the
// set in it: its kind, its first music number, and whether it is cut, a copy of
// disk D of image I, or differs from it.
std::string Roles(const Json& plan) {
  std::string roles;
  for (const Json& image : plan["images"]) {
    if (!roles.empty()) roles += "; ";
    roles += image["path"].get<std::string>() + " " + image["why"].get<std::string>();
    if (!image["same_as"].is_null()) roles += " of " + image["same_as"].dump();
    for (const Json& disk : image["disks"]) {
      roles += ", " + disk["kind"].get<std::string>() + " @" + disk["first_music"].dump();
      if (disk["cut"].get<bool>()) roles += " cut";
      if (!disk["copy_of"].is_null())
        roles += " copy of " + disk["copy_of"].dump() + "." + disk["copy_of_disk"].dump();
      if (disk["differs"].get<bool>()) roles += " differs";
    }
  }
  return roles;
}

// The story's sentences by their codes, each line's joined by "+", the lines
// by "; ".
std::string StoryCodes(const Json& story) {
  std::string codes;
  for (const Json& line : story) {
    if (!codes.empty()) codes += "; ";
    std::string joined;
    for (const Json& sentence : line["sentences"])
      joined += (joined.empty() ? "" : "+") + sentence["code"].get<std::string>();
    codes += joined;
  }
  return codes;
}

// The verdict's figures: why nothing was cut (or "none"), files cut of the
// total, unread, unwritten.
std::string Figures(const Json& verdict) {
  return verdict["why"].get<std::string>() + " " + verdict["files"].dump() + "/" +
         verdict["total"].dump() + " unread " + verdict["unread"].dump() + " unwritten " +
         verdict["unwritten"].dump();
}

// Whether `text` has the line `line`.
bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& rest : LinesAfter(text, line))
    if (rest.empty()) return true;
  return false;
}

struct Given {
  std::string name;
  Bytes bytes;
  bool folder = false;
};

TEST_F(PlanTest, TarviskAndD88infoTellOnePlan) {
  if (LineEnd() == "\r\n") GTEST_SKIP() << "the table runs the programs of this system";
  const Bytes disk1 = CompactSetDisk(1).Build();
  const Bytes disk2 = CompactSetDisk(2).Build();
  const Bytes other1 = Inverted(CompactSetDisk(1)).Build();
  const std::vector<std::string> set = Join({"DRIVER", "SEDAT"}, Names("MUS", 0, 13));
  const std::vector<std::string> disk1files =
      Join({"DRIVER", "SEDAT"}, Names("MUS", 0, 3));
  auto without = [](int32_t track) {
    DiskBuilder disk = CompactSetDisk(1);
    disk.tracks.erase(track);
    return disk.Build();
  };
  // Tracks 8 to 11 hold every file of Disk 1.
  auto without4 = []() {
    DiskBuilder disk = CompactSetDisk(1);
    for (int32_t track = 8; track <= 11; ++track) disk.tracks.erase(track);
    return disk.Build();
  };
  DiskBuilder othersedat = CompactSetDisk(1);
  for (SectorRecord& sector : othersedat.tracks[11]) sector.data.assign(256, 0x77);
  DiskBuilder wrongsize = CompactSetDisk(1);
  wrongsize.overridesize = true;
  wrongsize.disksize = 0x7FFFFFFF;
  struct Row {
    const char* what;
    std::vector<Given> images;       // written into the folder
    std::vector<std::string> args;   // as given
    std::vector<std::string> order;  // the plan's order
    std::vector<std::string> files;  // what tarvisk writes
    const char* verdict;
    int status;
    const char* roles;    // the plan, as Roles says it
    const char* figures;  // the verdict's figures, as Figures says them
    const char* story;    // the story's sentences, as StoryCodes says them
  };
  const Row rows[] = {
      {"names that sort against the disks",
       {{"Music disk.d88", disk2}, {"Program disk.d88", disk1}},
       {"Music disk.d88", "Program disk.d88"},
       {"Program disk.d88", "Music disk.d88"},
       set,
       "all_cut",
       0,
       "Program disk.d88 gives, Disk 1 @0 cut; Music disk.d88 gives, Disk 2 @4 cut",
       "none 16/16 unread 0 unwritten 0",
       "files_cut"},
      {"the same, given the other way",
       {{"Music disk.d88", disk2}, {"Program disk.d88", disk1}},
       {"Program disk.d88", "Music disk.d88"},
       {"Program disk.d88", "Music disk.d88"},
       set,
       "all_cut",
       0,
       "Program disk.d88 gives, Disk 1 @0 cut; Music disk.d88 gives, Disk 2 @4 cut",
       "none 16/16 unread 0 unwritten 0",
       "files_cut"},
      {"Disk 2 alone",
       {{"Disk 2.d88", disk2}},
       {"Disk 2.d88"},
       {"Disk 2.d88"},
       Names("MUS", 0, 9),
       "some_cut",  // Disk 1 of the set is not among them
       0,
       "Disk 2.d88 gives, Disk 2 @0 cut",
       "none 10/10 unread 0 unwritten 0",
       "files_cut; no_disk1"},
      {"Disk 1 in two images, the same files",
       {{"a.d88", disk1}, {"b.d88", disk1}, {"c.d88", disk2}},
       {"c.d88", "b.d88", "a.d88"},
       {"a.d88", "b.d88", "c.d88"},
       set,
       "all_cut",
       0,
       "a.d88 gives, Disk 1 @0 cut; b.d88 copy, Disk 1 @0 copy of 0.0; c.d88 gives, Disk "
       "2 @4 cut",
       "none 16/16 unread 0 unwritten 0",
       "files_cut; copy"},
      {"Disk 1 in two images, other files",
       {{"a.d88", disk1}, {"b.d88", other1}},
       {"b.d88", "a.d88"},
       {"a.d88", "b.d88"},
       {},
       "nothing_cut",
       1,
       "a.d88 gives, Disk 1 @0 cut; b.d88 differs, Disk 1 @0 copy of 0.0 differs",
       "differs 0/0 unread 0 unwritten 0",
       "nothing_cut; differs"},
      {"an image given twice",
       {{"set.d88", SetImage()}},
       {"set.d88", "set.d88"},
       {"set.d88", "set.d88"},
       set,
       "all_cut",
       0,
       "set.d88 gives, Disk 1 @0 cut, Disk 2 @4 cut; set.d88 given_twice of 0",
       "none 16/16 unread 0 unwritten 0",
       "files_cut; given_again"},
      {"an empty member",
       {{"Disk 2.d88", disk2}, {"empty.d88", {}}},
       {"empty.d88", "Disk 2.d88"},
       {"Disk 2.d88", "empty.d88"},
       Names("MUS", 0, 9),
       "some_cut",
       0,
       "Disk 2.d88 gives, Disk 2 @0 cut; empty.d88 empty",
       "none 10/10 unread 0 unwritten 0",
       "files_cut; empty; no_disk1"},
      {"a folder",
       {{"disks", {}, true}},
       {"disks"},
       {"disks"},
       {},
       "nothing_cut",
       1,
       "disks folder",
       "unopened 0/0 unread 0 unwritten 0",
       "nothing_cut+folder"},
      {"Disk 1 alone",
       {{"d1.d88", disk1}},
       {"d1.d88"},
       {"d1.d88"},
       disk1files,
       "some_cut",
       0,
       "d1.d88 gives, Disk 1 @0 cut",
       "none 6/6 unread 0 unwritten 0",
       "files_cut; no_disk2"},
      {"a copy without track 10, then a whole one",
       {{"a.d88", without(10)}, {"b.d88", disk1}},
       {"b.d88", "a.d88"},
       {"a.d88", "b.d88"},
       disk1files,
       "some_cut",
       0,
       "a.d88 gives, Disk 1 @0 cut; b.d88 copy, Disk 1 @0 copy of 0.0",
       "none 6/6 unread 0 unwritten 0",
       "files_cut; mended; combined; no_disk2"},
      {"two copies damaged in different files",
       {{"a.d88", without(10)}, {"b.d88", without(8)}},
       {"a.d88", "b.d88"},
       {"a.d88", "b.d88"},
       disk1files,
       "some_cut",
       0,
       "a.d88 gives, Disk 1 @0 cut; b.d88 copy, Disk 1 @0 copy of 0.0",
       "none 6/6 unread 0 unwritten 0",
       "files_cut; mended; combined; copy_unread; no_disk2"},
      {"two whole copies, SEDAT other in one",
       {{"a.d88", disk1}, {"b.d88", othersedat.Build()}},
       {"a.d88", "b.d88"},
       {"a.d88", "b.d88"},
       {},
       "nothing_cut",
       1,
       "a.d88 gives, Disk 1 @0 cut; b.d88 differs, Disk 1 @0 copy of 0.0 differs",
       "differs 0/0 unread 0 unwritten 0",
       "nothing_cut; differs"},
      {"the set twice in one image",
       {{"twice.d88", Concat({SetImage(), SetImage()})}},
       {"twice.d88"},
       {"twice.d88"},
       Join({"DRIVER", "SEDAT"}, Names("MUS", 0, 27)),
       "all_cut",
       0,
       "twice.d88 gives, Disk 1 @0 cut, Disk 2 @4 cut, Disk 1 @14 cut, Disk 2 @18 cut",
       "none 30/30 unread 0 unwritten 0",
       "files_cut; replaced_same"},
      {"a size field leading out of the file",
       {{"wrong.d88", Concat({wrongsize.Build(), disk2})}},
       {"wrong.d88"},
       {"wrong.d88"},
       set,
       "all_cut",
       0,
       "wrong.d88 gives, Disk 1 @0 cut, Disk 2 @4 cut",
       "none 16/16 unread 0 unwritten 0",
       "files_cut; found_behind"},
      {"a set and its copy: the copy's music numbered as the set's",
       {{"a.d88", SetImage()}, {"b.d88", SetImage()}},
       {"b.d88", "a.d88"},
       {"a.d88", "b.d88"},
       set,
       "all_cut",
       0,
       "a.d88 gives, Disk 1 @0 cut, Disk 2 @4 cut; b.d88 copy, Disk 1 @0 copy of 0.0, "
       "Disk 2 "
       "@4 copy of 0.1",
       "none 16/16 unread 0 unwritten 0",
       "files_cut; copy"},
      {"Disk 1 without track 10, alone: what reads whole is cut, the rest unread",
       {{"d1.d88", without(10)}},
       {"d1.d88"},
       {"d1.d88"},
       {"SEDAT", "MUS00", "MUS01", "MUS02"},
       "some_cut",
       0,
       "d1.d88 gives, Disk 1 @0 cut",
       "none 4/6 unread 2 unwritten 0",
       "files_cut; unread; no_disk2"},
      {"Disk 1 with no file read whole: damaged, not unwritten",
       {{"d1.d88", without4()}},
       {"d1.d88"},
       {"d1.d88"},
       {},
       "nothing_cut",
       0,
       "d1.d88 damaged, Disk 1 @0 cut",
       "damaged 0/6 unread 6 unwritten 0",
       "nothing_cut+damaged"},
      {"a text file",
       {{"notes.txt", ToBytes("notes\n")}},
       {"notes.txt"},
       {"notes.txt"},
       {},
       "nothing_cut",
       0,
       "notes.txt not_d88",
       "no_set_disk 0/0 unread 0 unwritten 0",
       "nothing_cut+not_d88_like"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScratchFolder folder;
    for (const Given& image : row.images) {
      if (image.folder) {
        ASSERT_EQ(mkdir((folder / image.name).c_str(), 0755), 0);
      } else {
        ASSERT_TRUE(WriteBytes(folder / image.name, image.bytes));
      }
    }
    const std::map<std::string, Bytes> before = folder.Files();
    const RunResult info = RunTool("d88info", row.args, folder.Path());
    std::vector<std::string> jsonargs = {"--json"};
    jsonargs.insert(jsonargs.end(), row.args.begin(), row.args.end());
    const Json document =
        Json::parse(RunTool("d88info", jsonargs, folder.Path()).out, nullptr, false);
    ASSERT_FALSE(document.is_discarded());
    const RunResult cut = RunTool("tarvisk", row.args, folder.Path());

    // The order: tarvisk's headings, the plan's images, d88info's listings.
    std::vector<std::string> headings, planned, listed;
    for (size_t i = 0; i < row.args.size() && row.args.size() > 1; ++i) {
      const std::string start = "image " + std::to_string(i + 1) + " of " +
                                std::to_string(row.args.size()) + ": ";
      for (const std::string& path : LinesAfter(cut.out, start)) headings.push_back(path);
    }
    for (const Json& image : document["plan"]["images"]) planned.push_back(image["path"]);
    for (const Json& image : document["images"]) listed.push_back(image["path"]);
    EXPECT_EQ(planned, row.order);
    EXPECT_EQ(listed, row.order);
    EXPECT_EQ(Roles(document["plan"]), row.roles);
    EXPECT_EQ(Figures(document["verdict"]), row.figures);
    EXPECT_EQ(StoryCodes(document["story"]), row.story);
    // The story's fields agree with its words and with the verdict: a line's
    // Japanese is all of its parts, the headline counts the files cut, what a
    // file looks like is given in Japanese too, and an odd of the plan names
    // another image than its own.
    for (const Json& line : document["story"]) {
      std::string parts;
      for (const Json& part : line["ja_parts"]) parts += part.get<std::string>();
      EXPECT_EQ(line["ja"], parts);
      for (const Json& sentence : line["sentences"]) {
        const Json& fields = sentence["fields"];
        if (sentence["code"] == "files_cut") {
          EXPECT_EQ(fields["n"], document["verdict"]["files"]);
          EXPECT_EQ(line["en"], fields["n"].dump() + " files cut.");
        }
        if (fields.contains("what")) {
          EXPECT_FALSE(fields.value("what_ja", "").empty());
        }
      }
    }
    for (const Json& odd : document["plan"]["odds"]) {
      if (!odd["other"].is_null()) {
        EXPECT_NE(odd["other"], odd["image"]) << odd.dump();
      }
    }
    if (row.args.size() > 1 && row.status == 0) {
      EXPECT_EQ(headings, row.order) << cut.out;
    }

    // The files: what tarvisk wrote, what the plan cuts, what d88info lists.
    std::set<std::string> written, plancut;
    for (const auto& [name, bytes] : folder.Files())
      if (before.count(name) == 0) written.insert(name);
    for (const Json& image : document["plan"]["images"])
      for (const Json& disk : image["disks"])
        for (const Json& file : disk["files"])
          if (disk["cut"] == true && !file["from"].is_null() &&
              document["verdict"]["why"] != "differs")
            plancut.insert(file["name"]);
    EXPECT_EQ(written, std::set<std::string>(row.files.begin(), row.files.end()));
    EXPECT_EQ(plancut, written);
    // Each image's listing numbers its files as the plan does.
    for (size_t i = 0;
         i < document["images"].size() && i < document["plan"]["images"].size(); ++i) {
      const Json& image = document["images"][i];
      const Json& plan = document["plan"]["images"][i];
      if (plan["why"] == "given_twice" || !image.contains("disks")) continue;
      for (const Json& disk : plan["disks"])
        for (const Json& listing : image["disks"])
          if (listing["index"] == disk["disk"]) {
            std::vector<std::string> a, b;
            for (const Json& file : disk["files"]) a.push_back(file["name"]);
            for (const Json& file : listing["files"]) b.push_back(file["name"]);
            EXPECT_EQ(a, b) << plan["path"];
          }
    }

    // The verdict, and its words in d88info's text.
    EXPECT_EQ(document["verdict"]["code"], row.verdict);
    EXPECT_EQ(document["verdict"]["status"], row.status);
    EXPECT_EQ(cut.status, row.status) << cut.out << cut.err;
    // Each line of the story once, in each language, in the words of its JSON:
    // what the plan says of one image or disk as a note beside it, the rest after
    // the listings.
    if (row.args.size() > 1) {
      const std::set<std::string> beside = {"given_twice", "given_again", "copy",
                                            "combined",    "differs",     "no_disk1",
                                            "disk2_first"};
      for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        const bool ja = std::string(language) == "ja";
        std::vector<std::string> langargs = {"--lang", language};
        langargs.insert(langargs.end(), row.args.begin(), row.args.end());
        const std::string text = RunTool("d88info", langargs, folder.Path()).out;
        const std::string stop = ja ? "。" : ".";
        std::vector<std::string> story;
        for (const Json& line : document["story"]) {
          const std::string words = line[language];
          if (beside.count(line["sentences"][0]["code"]) == 0) {
            story.push_back(words);
            continue;
          }
          // Unnamed beside the image, without its stop.
          std::string said = words.substr(0, words.size() - stop.size());
          const Json& fields = line["sentences"][0]["fields"];
          if (fields.contains("image")) {
            const std::string named = fields["image"].get<std::string>() + ": ";
            if (said.compare(0, named.size(), named) == 0) said.erase(0, named.size());
          }
          // A copy of both disks is said of each disk beside it.
          std::vector<std::string> notes = {said};
          const std::string both = "Disk 1, Disk 2";
          if (const size_t at = said.find(both); at != std::string::npos) {
            notes = {said, said};
            notes[0].replace(at, both.size(), "Disk 1");
            notes[1].replace(at, both.size(), "Disk 2");
          }
          for (const std::string& note : notes)
            EXPECT_NE(text.find((ja ? "注意: " : "note: ") + note), std::string::npos)
                << note;
        }
        EXPECT_EQ(LinesAfter(text, "tarvisk: "), story);
      }
    }
    // tarvisk, cutting nothing, says why on standard error in the same words.
    if (row.status != 0 && document["verdict"]["why"] != "unopened") {
      const std::string headline = "Nothing was cut: ";
      for (const Json& line : document["story"]) {
        std::string words = line["en"];
        if (words.compare(0, headline.size(), headline) == 0)
          words.erase(0, headline.size());
        if (words == "Nothing was cut.") continue;
        EXPECT_TRUE(HasLine(cut.err, words)) << words << "\n" << cut.err;
      }
      EXPECT_TRUE(HasLine(cut.err, "Nothing was cut.")) << cut.err;
    }
  }
}

// Many images under a low limit of open files: one image is open at a time, in
// planning and in cutting, so every image is read and the set is cut whole.
TEST_F(PlanTest, ManyImagesUnderALowOpenFileLimit) {
  if (LineEnd() == "\r\n")
    GTEST_SKIP() << "the limit is set on the programs of this system";
  ScratchFolder folder;
  std::vector<std::string> args;
  const Bytes disk2 = CompactSetDisk(2).Build();
  for (int32_t i = 0; i < 100; ++i) {
    const std::string name = "disk " + std::to_string(i) + ".d88";
    ASSERT_TRUE(WriteBytes(folder / name, disk2));
    args.push_back(name);
  }
  ASSERT_TRUE(WriteBytes(folder / "Disk 1.d88", CompactSetDisk(1).Build()));
  args.push_back("Disk 1.d88");
  RunOptions limited;
  limited.openfiles = 16;
  const RunResult info =
      RunTool("d88info", Join({"--brief"}, args), folder.Path(), limited);
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out.find("Disk 1.d88\tdisk 0\tDisk 1"), 0u) << info.out.substr(0, 200);
  // Every Disk 2 after the first is the same disk, cut once.
  const RunResult cut = RunTool("tarvisk", args, folder.Path(), limited);
  EXPECT_EQ(cut.status, 0) << cut.err;
  std::set<std::string> written;
  for (const auto& [name, bytes] : folder.Files())
    if (name.find(".d88") == std::string::npos) written.insert(name);
  const std::vector<std::string> set = Join({"DRIVER", "SEDAT"}, Names("MUS", 0, 13));
  EXPECT_EQ(written, std::set<std::string>(set.begin(), set.end()));
}

}  // namespace
