// Helpers shared by the tests: scratch folders, files, running a program with its
// output captured through files, and a hex view of bytes that differ.
#ifndef TESTS_SUPPORT_H
#define TESTS_SUPPORT_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "imagebuilder.h"

// A fresh folder under the system's temporary folder, removed with its contents.
// One that cannot be made ends the test program at once, saying why: a test must
// never go on with an empty path and write into the root folder.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return path; }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  // Every regular file and link in the folder (not below it), by name.
  std::map<std::string, Bytes> Files() const;

 private:
  std::string path;
};

struct RunResult {
  int status = -1;  // -1 when it did not exit by itself
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
  bool killed = false;  // still running at the time limit, and killed
  // On a terminal (RunOnTerminal): every byte the program wrote to it, as written.
  std::string terminal;
};

// How a program is started, where it differs from the usual: standard input from
// /dev/null, standard output and error captured apart, no limit on file sizes, and
// the time limit below. SIGPIPE and SIGXFSZ are at their defaults, as a shell leaves
// them, whatever the test runner has: a program must guard itself against them.
struct RunOptions {
  const Bytes* input = nullptr;  // fed to standard input through a pipe
  std::string output;            // standard output goes to this file, not captured
  bool closeoutput = false;      // the program starts with standard output closed
  // Standard error goes where standard output goes, as `2>&1` does: one stream,
  // captured in `out` in the order the two were written.
  bool errorstooutput = false;
  long filelimit = -1;    // largest file it may write, in bytes
  long memorylimit = -1;  // largest address space it may have, in bytes
  long openfiles = -1;    // most files it may have open at once
  // Standard output goes into a pipe of which only this many bytes are read
  // before it is closed, as `| head -c N` does; they are what is captured.
  long outputread = -1;
  int umask = -1;  // the file mode creation mask it starts with; -1: the tests'
  // LC_ALL for the program; empty: the tests' own.
  std::string locale;
  // Seconds after which it is killed, with all it started, and the test fails. A
  // program that hangs must not hang the tests; a start under Wine may take seconds.
  int timelimit = 120;
};

// Runs `command` (program first) in `folder`, standard output and error going to
// files (a program under Wine may leave helpers holding inherited pipes).
RunResult RunProgram(const std::vector<std::string>& command, const std::string& folder,
                     const RunOptions& options = RunOptions());
// Runs one of the project's programs (see ProgramCommand) with `args` in `folder`.
RunResult RunTool(const std::string& program, const std::vector<std::string>& args,
                  const std::string& folder, const RunOptions& options = RunOptions());

// Runs `command` in `folder` on a pseudo-terminal of its own, as a program started
// from Explorer runs on a console window of its own: standard input, output and
// error are the terminal, but standard output goes to the file `options.output`
// where one is given. `out` is the screen as the terminal shows it at the end
// (see Screen); once it shows `answer`, Enter is pressed. Only `output`, `locale`
// and `timelimit` of the options are heeded.
RunResult RunOnTerminal(const std::vector<std::string>& command,
                        const std::string& folder, const RunOptions& options,
                        const std::string& answer);
// What a terminal shows of `written`, the bytes a program wrote to it: its lines
// in UTF-8, each with its trailing blanks taken off and ending with "\n", blank
// lines at the end left out. Each character takes one cell, as the console that
// wrote them counts them; cursor moves and erasures are followed, colours and
// titles left out.
std::string Screen(const std::string& written);

// How to run one of the project's programs: by default the build's own; under
// TARVISK_BIN_DIR with TARVISK_EXE_SUFFIX and through TARVISK_RUNNER (Wine, say)
// when those are set.
std::vector<std::string> ProgramCommand(const std::string& program);
// The line end the programs' text output has: CR LF when TARVISK_EOL is "crlf".
const std::string& LineEnd();

// Image names a user may type, in UTF-8: Japanese, Latin accents, a character
// that neither the Western nor the Japanese Windows code page holds, and spaces.
extern const std::vector<std::string> kImageNames;
// The locales (RunOptions::locale) the cases about names run the programs in: the
// tests' own, and a Japanese one, where Windows hands a program its arguments
// through code page 932 rather than 1252.
extern const std::vector<std::string> kNameLocales;
// Whether the programs speak Japanese in `locale` (as RunOptions::locale sets it;
// empty: the locale the tests run in).
bool JapaneseLocale(const std::string& locale);
// Why the programs under test cannot run here, or empty when they can: the build
// found no Windows programs or no Wine to run them (TARVISK_UNAVAILABLE says so),
// or they are to run under Wine in a locale that is not installed (`locale`, or
// when empty the tests' own).
std::string WhyProgramsCannotRun(const std::string& locale = "");
// Calls `each` with every locale of kNameLocales the programs can run in, and the
// words that name it in a trace ("" or ", in ja_JP.UTF-8"); returns why one of
// them could not be tried, or "".
std::string ForEachNameLocale(
    const std::function<void(const std::string& locale, const std::string& words)>& each);

// Empty when equal; else the first differing offset with a hex view of both sides.
std::string HexDiff(const Bytes& expected, const Bytes& actual);

// The same disk with other data: every byte of every sector inverted but on track
// 0, which holds the identification sector. A file cut from it differs from the
// first disk's in every byte.
DiskBuilder Inverted(DiskBuilder disk);

#endif
