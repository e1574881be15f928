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
int main(int argc, char** argv) {
  return RunWithoutWriteSignals(RunCutter, argc, argv);
}
#endif
