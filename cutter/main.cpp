#include "arguments.h"
#include "cutter.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  // One image and no wildcards: the command line stays as the tool has always
  // taken it.
  WindowsEntry entry;
  entry.writesfiles = true;
  entry.shiftjismessages = true;
  return RunWithUtf8Arguments(RunCutter, argc, argv, entry);
}
#else
#include <csignal>

int main(int argc, char** argv) {
  // A closed pipe or a file size limit would otherwise kill the run between two
  // files; ignored, the write fails instead, and the run reports it and goes on.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  return RunCutter(argc, argv);
}
#endif
