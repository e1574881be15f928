// tarvisk where a person reads it. On a Linux terminal whose locale reads UTF-8
// its Shift_JIS messages show as characters; to a file or a pipe, and in any
// other locale, they are the very bytes they always were. What users type to ask
// about a program is answered, and `--` still lets any file be an image. The help
// cases run against the Windows programs under Wine too.
#include <gtest/gtest.h>
#include <locale.h>

#include <string>
#include <utility>
#include <vector>

#include "imagebuilder.h"
#include "programtest.h"
#include "support.h"

namespace {

using ConsoleTest = ProgramTest;

const std::string kEol = LineEnd();
const bool kWindows = kEol == "\r\n";

// The words of tarvisk's Japanese messages, as the program holds them and as a
// UTF-8 terminal shows them; and a Japanese name beside them, which goes out in
// the same encoding.
struct Words {
  std::string recognised;  // "を認識しました"
  std::string cannotopen;  // "ファイルをオープンできません"
  std::string name;        // "ディスク 2.d88"
};
const Words kShiftJis = {
    "\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD",
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5"
    "\x82\xAB\x82\xDC\x82\xB9\x82\xF1",
    "\x83\x66\x83\x42\x83\x58\x83\x4E 2.d88"};
const Words kUtf8 = {"を認識しました", "ファイルをオープンできません", "ディスク 2.d88"};

// A run of tarvisk: the images it is given (each written into its folder by
// name), its arguments, its status, and the lines it writes to standard output or
// to standard error in either encoding.
struct CutRun {
  const char* what;
  std::vector<std::pair<std::string, Bytes>> images;
  std::vector<std::string> args;
  int status;
  std::vector<std::string> (*said)(const Words& words, bool errors);
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + kEol;
  return text;
}

std::string Cutting(int music) {
  return "cutting ... MUS" + std::string(music < 10 ? "0" : "") + std::to_string(music);
}

// The lines of Disk 1 and then Disk 2 cut, after `heading` lines where given.
std::vector<std::string> SetCut(const Words& words, const std::string& heading1 = "",
                                const std::string& heading2 = "") {
  std::vector<std::string> lines;
  if (!heading1.empty()) lines.push_back(heading1);
  lines.push_back("Disk 1" + words.recognised + ".");
  lines.push_back("cutting ... DRIVER");
  lines.push_back("cutting ... SEDAT");
  for (int music = 0; music < 4; ++music) lines.push_back(Cutting(music));
  if (!heading2.empty()) lines.push_back(heading2);
  lines.push_back("Disk 2" + words.recognised + ".");
  for (int music = 4; music < 14; ++music) lines.push_back(Cutting(music));
  return lines;
}

const std::string kJapaneseName = "ディスク 2.d88";

const CutRun kRuns[] = {
    {"the set in one image",
     {{"image.d88", SetImage()}},
     {"image.d88"},
     0,
     [](const Words& words, bool errors) {
       return errors ? std::vector<std::string>() : SetCut(words);
     }},
    {"an image that cannot be opened",
     {},
     {"missing.d88"},
     1,
     [](const Words& words, bool errors) {
       return errors ? std::vector<std::string>{words.cannotopen + "."}
                     : std::vector<std::string>();
     }},
    // A path goes out as the messages beside it: as characters on a UTF-8
    // terminal, in Shift_JIS elsewhere, so that a log reads in one encoding.
    {"two images, named in Japanese",
     {{"Disk 1.d88", SetDisk(1).Build()}, {kJapaneseName, SetDisk(2).Build()}},
     {kJapaneseName, "Disk 1.d88"},
     0,
     [](const Words& words, bool errors) {
       return errors ? std::vector<std::string>()
                     : SetCut(words, "image 1 of 2: Disk 1.d88",
                              "image 2 of 2: " + words.name);
     }},
    {"two images, the one named in Japanese missing",
     {{"Disk 1.d88", SetDisk(1).Build()}},
     {"Disk 1.d88", kJapaneseName},
     1,
     [](const Words& words, bool errors) {
       return errors ? std::vector<std::string>{words.name + ": " + words.cannotopen + "."}
                     : std::vector<std::string>();
     }},
    {"no argument",
     {},
     {},
     1,
     [](const Words&, bool errors) {
       return errors ? std::vector<std::string>{"Usage: tarvisk [d88file]"}
                     : std::vector<std::string>();
     }},
};

// What a run writes to both streams when they are one terminal: standard output
// first, as no run here writes to both.
std::string Both(const CutRun& run, const Words& words) {
  return Joined(run.said(words, false)) + Joined(run.said(words, true));
}

bool Installed(const char* locale) {
  locale_t found = newlocale(LC_ALL_MASK, locale, static_cast<locale_t>(0));
  if (found == static_cast<locale_t>(0)) return false;
  freelocale(found);
  return true;
}

// Runs `run` in a fresh folder: on a terminal of its own (standard output to the
// file `output` where one is given), or else with its standard output into a pipe
// and its standard error into a file.
RunResult Start(const CutRun& run, const std::string& locale, bool terminal,
                const std::string& output = "") {
  ScratchFolder folder;
  for (const auto& [name, bytes] : run.images)
    EXPECT_TRUE(WriteBytes(folder / name, bytes)) << name;
  RunOptions options;
  options.locale = locale;
  options.output = output;
  if (!terminal) {
    options.outputread = 1 << 20;
    return RunTool("tarvisk", run.args, folder.Path(), options);
  }
  std::vector<std::string> command = ProgramCommand("tarvisk");
  command.insert(command.end(), run.args.begin(), run.args.end());
  // Nothing is asked on Linux: no answer is ever shown.
  return RunOnTerminal(command, folder.Path(), options, "\x01");
}

TEST_F(ConsoleTest, CharactersOnAUtf8TerminalBytesElsewhere) {
  if (kWindows) GTEST_SKIP() << "a Windows console is written through its wide interface";
  const char* utf8 = "C.UTF-8";
  if (!Installed(utf8)) GTEST_SKIP() << "the locale " << utf8 << " is not installed";
  for (const CutRun& run : kRuns) {
    SCOPED_TRACE(run.what);
    RunResult result = Start(run, utf8, true);
    EXPECT_EQ(result.status, run.status);
    EXPECT_EQ(HexDiff(ToBytes(Both(run, kUtf8)), ToBytes(result.terminal)), "")
        << "a UTF-8 terminal";

    result = Start(run, "C", true);
    EXPECT_EQ(result.status, run.status);
    EXPECT_EQ(HexDiff(ToBytes(Both(run, kShiftJis)), ToBytes(result.terminal)), "")
        << "a terminal in the C locale";

    result = Start(run, utf8, false);
    EXPECT_EQ(result.status, run.status);
    EXPECT_EQ(HexDiff(ToBytes(Joined(run.said(kShiftJis, false))), ToBytes(result.out)),
              "")
        << "standard output into a pipe";
    EXPECT_EQ(HexDiff(ToBytes(Joined(run.said(kShiftJis, true))), ToBytes(result.err)),
              "")
        << "standard error into a file";

    // Each stream is decided apart: standard output to a file keeps its bytes
    // while standard error on the terminal shows characters.
    ScratchFolder capture;
    result = Start(run, utf8, true, capture / "stdout");
    EXPECT_EQ(result.status, run.status);
    EXPECT_EQ(HexDiff(ToBytes(Joined(run.said(kUtf8, true))), ToBytes(result.terminal)),
              "")
        << "standard error on the terminal";
    Bytes out;
    ASSERT_TRUE(ReadBytes(capture / "stdout", out));
    EXPECT_EQ(HexDiff(ToBytes(Joined(run.said(kShiftJis, false))), out), "")
        << "standard output into a file";
  }
}

// `--help` and `-h` (and on Windows `/?`), given alone, print the help, and
// `--version` the version, with status 0 and nothing cut; beside an image, or
// after `--`, each is a path as any other. The usage for no image stays as it was.
TEST_F(ConsoleTest, HelpVersionAndDoubleDash) {
  const std::string usage = "Usage: tarvisk IMAGE..." + kEol;
  const std::string cannotopen = kShiftJis.cannotopen + "." + kEol;
  const std::string cut = Joined(SetCut(kShiftJis));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // "help": the help
    std::string err;
    size_t files;  // written, besides the image
  };
  const Case cases[] = {
      {{"--help"}, 0, "help", "", 0},
      {{"-h"}, 0, "help", "", 0},
      {{"/?"}, kWindows ? 0 : 1, kWindows ? "help" : "", kWindows ? "" : cannotopen, 0},
      {{"--version"}, 0, "tarvisk " TARVISK_VERSION + kEol, "", 0},
      // The image is a file named "--help", or "--": the first "--" is taken off.
      {{"--", "--help"}, 0, cut, "", 16},
      {{"--", "--"}, 0, cut, "", 16},
      {{"--help", "image.d88"}, 1, "", "--help: " + cannotopen, 0},
      // Neither is a request beside an image: both name an image that is not there.
      {{"--version", "image.d88"}, 1, "", "--version: " + cannotopen, 0},
      {{"--"}, 1, "", "Usage: tarvisk [d88file]" + kEol, 0},
  };
  std::string help;
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    ScratchFolder folder;
    // The image, under the name the case gives it.
    const std::string image =
        c.args.size() == 2 && c.args[0] == "--" ? c.args[1] : "image.d88";
    ASSERT_TRUE(WriteBytes(folder / image, SetImage()));
    RunResult result = RunTool("tarvisk", c.args, folder.Path());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(folder.Files().size(), c.files + 1);
    if (c.out != "help") {
      EXPECT_EQ(result.out, c.out);
      continue;
    }
    // In both languages, and the same however it is asked for.
    EXPECT_EQ(result.out.substr(0, usage.size()), usage);
    EXPECT_NE(result.out.find("切り出し"), std::string::npos);
    EXPECT_NE(result.out.find("d88info"), std::string::npos);
    if (help.empty()) help = result.out;
    EXPECT_EQ(result.out, help);
  }
}

}  // namespace
