#include "arguments.h"
#include "info.h"

#ifdef _WIN32
#include <string>

#include "options.h"

namespace {

// Whether it was started with no argument at all, as a double-click starts it.
bool bare = false;

int Run(int argc, char** argv) {
  bare = argc < 2;
  return RunInfo(argc, argv);
}

// A window of its own then says how it is used, as tarvisk's does.
std::string Summary(const std::string&) {
  return bare ? kInfoDrop : "";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  WindowsEntry entry;
  entry.expandwildcards = true;
  entry.summary = Summary;
  return RunWithUtf8Arguments(Run, argc, argv, entry);
}
#else
int main(int argc, char** argv) {
  return RunWithoutWriteSignals(RunInfo, argc, argv);
}
#endif
