// The page's two calls into the programs. Each is a program's whole run, as its
// command line would start it, over the image the page has put in place: the same
// code, the same messages and the same files as the programs give.
#include <emscripten/emscripten.h>

#include <string>
#include <vector>

#include "cutter.h"
#include "info.h"

namespace {

int Run(int (*run)(int, char**), std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return run(static_cast<int>(arguments.size()), argv.data());
}

}  // namespace

extern "C" {

// tarvisk PATH, into the current directory; returns its exit status.
EMSCRIPTEN_KEEPALIVE int CutImage(const char* path) {
  return Run(RunCutter, {"tarvisk", path});
}

// d88info's default view of PATH; returns its exit status. After "--" a name
// that starts like an option is still the image.
EMSCRIPTEN_KEEPALIVE int ShowImage(const char* path) {
  return Run(RunInfo, {"d88info", "--", path});
}
}
