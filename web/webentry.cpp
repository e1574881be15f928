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

// tarvisk PATH..., into the current directory, for the files a person gave
// together: `paths` holds `count` paths in UTF-8, each ending with a NUL byte, in
// any order. tarvisk cuts them as one set, image by image in its own order, and
// says that order in its lines ("image 1 of 2: PATH"); returns its exit status.
EMSCRIPTEN_KEEPALIVE int CutImages(int count, const char* paths) {
  std::vector<std::string> arguments = {"tarvisk"};
  for (int i = 0; i < count; ++i) {
    arguments.push_back(paths);
    paths += arguments.back().size() + 1;
  }
  return Run(RunCutter, arguments);
}

// d88info's default view of PATH; returns its exit status. After "--" a name
// that starts like an option is still the image.
EMSCRIPTEN_KEEPALIVE int ShowImage(const char* path) {
  return Run(RunInfo, {"d88info", "--", path});
}
}
