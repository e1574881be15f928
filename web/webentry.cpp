// The page's calls into the programs. Each is a program's whole run, as its
// command line would start it, over the image the page has put in place: the same
// code, the same messages and the same files as the programs give.
#include <emscripten/emscripten.h>

#include <string>
#include <utility>
#include <vector>

#include "cutter.h"
#include "info.h"

namespace {

// The arguments as a program's main gets them, kept alive for the run.
class Arguments {
 public:
  explicit Arguments(std::vector<std::string> given) : strings(std::move(given)) {
    for (std::string& argument : strings) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
  }
  int Count() const { return static_cast<int>(strings.size()); }
  char** Values() { return pointers.data(); }

 private:
  std::vector<std::string> strings;
  std::vector<char*> pointers;
};

}  // namespace

extern "C" {

// tarvisk PATH, into the current directory; returns its exit status.
EMSCRIPTEN_KEEPALIVE int CutImage(const char* path) {
  Arguments arguments({"tarvisk", path});
  return RunCutter(arguments.Count(), arguments.Values());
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
  Arguments arguments({"d88info", "--", path});
  return RunInfo(arguments.Count(), arguments.Values());
}

// d88info --json of PATH: what the page says of the run comes from its fields,
// never from reading the text view.
EMSCRIPTEN_KEEPALIVE int DescribeImage(const char* path) {
  Arguments arguments({"d88info", "--json", "--", path});
  return RunInfo(arguments.Count(), arguments.Values());
}
}
