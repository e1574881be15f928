#include "arguments.h"
#include "info.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  WindowsEntry entry;
  entry.expandwildcards = true;
  return RunWithUtf8Arguments(RunInfo, argc, argv, entry);
}
#else
int main(int argc, char** argv) {
  return RunWithoutWriteSignals(RunInfo, argc, argv);
}
#endif
