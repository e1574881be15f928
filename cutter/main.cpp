// tarvisk's entry: the help and the version where they are asked for, else the
// run over the images given (cutter.h).
#include <cstdio>

#include "arguments.h"
#include "commandline.h"
#include "cutter.h"
#include "savefile.h"
#include "textout.h"

#ifdef _WIN32
#include "summary.h"
#endif

namespace {

// What `tarvisk --help` prints, in Japanese and English, line by line: how it is
// called, what it writes and where, and where to look when nothing is cut. In
// UTF-8, as d88info's help is: it is read on a screen or through a pager, and
// goes nowhere a script reads tarvisk's Shift_JIS lines.
constexpr char kHelp[] =
    "Usage: tarvisk IMAGE...\n"
    "D88 イメージから 2 枚組のファイルを切り出し、今のフォルダに書き込みます。\n"
    "Cuts the files of the two-disk set out of D88 images into the current folder:\n"
    "  Disk 1: DRIVER, SEDAT, MUS00 to MUS03\n"
    "  Disk 2: MUS04 to MUS13 (numbered on from Disk 1's; alone, from MUS00)\n"
    "2 つのファイルに分かれた 2 枚組は、2 つ一緒に指定します。\n"
    "Give a set kept as two files both at once: tarvisk \"Disk 1.d88\" \"Disk 2.d88\"\n"
    "進み具合は標準出力に、エラーは標準エラーに書きます。\n"
    "Progress goes to standard output, errors to standard error.\n"
    "何も切り出せないときは、d88info IMAGE が理由を示します。\n"
    "When nothing is cut, d88info IMAGE shows why.\n"
    "\n"
    "  -h, --help   this text (on Windows also /?)\n"
    "  --version    the version\n"
    "  --           what follows is an image, even when it starts with -\n";

#ifdef _WIN32
// The run's report, kept for the summary a window of its own shows afterwards.
CutReport report;
// Whether images were asked for: the help and the version have no summary.
bool ran = false;

std::string Summary(const std::string& folder) {
  return ran ? CutSummary(report, folder) : std::string();
}
#endif

int Run(int argc, char** argv) {
  CommandLine line = ReadCommandLine(argc, argv);
  if (line.request != Request::run) {
    const bool written = WriteText(
        stdout, line.request == Request::help ? kHelp : "tarvisk " TARVISK_VERSION "\n");
    return std::fflush(stdout) == 0 && written ? 0 : 1;
  }
#ifdef _WIN32
  ran = true;
  return RunCutter(line.Count(), line.arguments.data(), report);
#else
  return RunCutter(line.Count(), line.arguments.data());
#endif
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  // A command prompt passes `*.d88` on as typed: the program expands it, as
  // d88info does.
  WindowsEntry entry;
  entry.expandwildcards = true;
  entry.summary = Summary;
  // A stopped run leaves no temporary file behind.
  entry.onstop = StopSaving;
  return RunWithUtf8Arguments(Run, argc, argv, entry);
}
#else
int main(int argc, char** argv) {
  // A stopped run leaves no temporary file behind.
  return RunWithoutWriteSignals(Run, argc, argv, StopSaving);
}
#endif
