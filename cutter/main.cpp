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
    "D88 \xE3\x82\xA4\xE3\x83\xA1\xE3\x83\xBC\xE3\x82\xB8\xE3\x83\x95\xE3\x82\xA1"
    "\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\x8B\xE3\x82\x89 2 \xE6\x9E\x9A\xE7\xB5\x84"
    "\xE3\x81\xAE\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x82\x92"
    "\xE5\x88\x87\xE3\x82\x8A\xE5\x87\xBA\xE3\x81\x97\xE3\x80\x81\xE4\xBB\x8A"
    "\xE3\x81\xAE\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80\xE3\x81\xAB"
    "\xE6\x9B\xB8\xE3\x81\x8D\xE8\xBE\xBC\xE3\x81\xBF\xE3\x81\xBE\xE3\x81\x99"
    "\xE3\x80\x82\n"
    "Cuts the files of the two-disk set out of D88 images into the current folder:\n"
    "  Disk 1: DRIVER, SEDAT, MUS00 to MUS03\n"
    "  Disk 2: MUS04 to MUS13 (numbered on from Disk 1's; alone, from MUS00)\n"
    "2 \xE3\x81\xA4\xE3\x81\xAE\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB"
    "\xE3\x81\xAB\xE5\x88\x86\xE3\x81\x8B\xE3\x82\x8C\xE3\x81\x9F 2 \xE6\x9E\x9A"
    "\xE7\xB5\x84\xE3\x81\xAF\xE3\x80\x81"
    "2 \xE3\x81\xA4\xE4\xB8\x80\xE7\xB7\x92\xE3\x81\xAB\xE6\x8C\x87\xE5\xAE\x9A"
    "\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99\xE3\x80\x82\n"
    "Give a set kept as two files both at once: tarvisk \"Disk 1.d88\" \"Disk 2.d88\"\n"
    "\xE9\x80\xB2\xE3\x81\xBF\xE5\x85\xB7\xE5\x90\x88\xE3\x81\xAF\xE6\xA8\x99"
    "\xE6\xBA\x96\xE5\x87\xBA\xE5\x8A\x9B\xE3\x81\xAB\xE3\x80\x81\xE3\x82\xA8"
    "\xE3\x83\xA9\xE3\x83\xBC\xE3\x81\xAF\xE6\xA8\x99\xE6\xBA\x96\xE3\x82\xA8"
    "\xE3\x83\xA9\xE3\x83\xBC\xE3\x81\xAB\xE6\x9B\xB8\xE3\x81\x8D\xE3\x81\xBE"
    "\xE3\x81\x99\xE3\x80\x82\n"
    "Progress goes to standard output, errors to standard error.\n"
    "\xE4\xBD\x95\xE3\x82\x82\xE5\x88\x87\xE3\x82\x8A\xE5\x87\xBA\xE3\x81\x9B"
    "\xE3\x81\xAA\xE3\x81\x84\xE3\x81\xA8\xE3\x81\x8D\xE3\x81\xAF\xE3\x80\x81"
    "d88info IMAGE \xE3\x81\x8C\xE7\x90\x86\xE7\x94\xB1\xE3\x82\x92\xE7\xA4\xBA"
    "\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99\xE3\x80\x82\n"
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
  // No wildcards: every argument is an image path, as typed or dropped.
  WindowsEntry entry;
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
