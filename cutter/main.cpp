#include "arguments.h"
#include "cutter.h"
#include "savefile.h"

#ifdef _WIN32
#include "summary.h"

namespace {

// The run's report, kept for the summary a window of its own shows afterwards.
CutReport report;

int Run(int argc, char** argv) {
  return RunCutter(argc, argv, report);
}

std::string Summary(const std::string& folder) {
  return CutSummary(report, folder);
}

}  // namespace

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
  return RunWithoutWriteSignals(RunCutter, argc, argv, StopSaving);
}
#endif
