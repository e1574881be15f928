// The page's two calls into the programs. Each is a program's whole run, as its
// command line would start it, over the image the page has put in place: the same
// code, the same messages and the same files as the programs give.
#include <emscripten/emscripten.h>

#include <string>

#include "cutter.h"
#include "info.h"

namespace {

int RunOnImage(int (*run)(int, char**), const char* program, const char* path) {
  std::string name = program;
  std::string image = path;
  char* argv[] = {name.data(), image.data(), nullptr};
  return run(2, argv);
}

}  // namespace

extern "C" {

// tarvisk PATH, into the current directory; returns its exit status.
EMSCRIPTEN_KEEPALIVE int CutImage(const char* path) {
  return RunOnImage(RunCutter, "tarvisk", path);
}

// d88info PATH, the default view; returns its exit status.
EMSCRIPTEN_KEEPALIVE int ShowImage(const char* path) {
  return RunOnImage(RunInfo, "d88info", path);
}
}
