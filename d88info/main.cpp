#include "arguments.h"
#include "info.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  WindowsEntry entry;
  entry.expandwildcards = true;
  return RunWithUtf8Arguments(RunInfo, argc, argv, entry);
}
#else
#include <csignal>

int main(int argc, char** argv) {
  // A listing piped into `head` is cut short by a failed write, which the run
  // reports, not by a signal that kills it without a word.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  return RunInfo(argc, argv);
}
#endif
