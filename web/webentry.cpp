// The page's calls into the programs. Each is a program's whole run, as its
// command line would start it, over the images the page has put in place: the
// same code, the same messages and the same files as the programs give.
#include <emscripten/emscripten.h>

#include <string>
#include <utility>
#include <vector>

#include "cutter.h"
#include "info.h"

namespace {

// The arguments as a program's main gets them, kept alive for the run: the
// given ones, then `count` paths from `paths`, each in UTF-8 and ending with a
// NUL byte.
class Arguments {
 public:
  Arguments(std::vector<std::string> given, int count, const char* paths)
      : strings(std::move(given)) {
    for (int i = 0; i < count; ++i) {
      strings.emplace_back(paths);
      paths += strings.back().size() + 1;
    }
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

// tarvisk PATH..., into the current directory, for the files a person gave
// together: tarvisk cuts them as one set, image by image in its own order, and
// with several says that order in its lines ("image 1 of 2: PATH"); returns its
// exit status.
EMSCRIPTEN_KEEPALIVE int CutImages(int count, const char* paths) {
  Arguments arguments({"tarvisk"}, count, paths);
  return RunCutter(arguments.Count(), arguments.Values());
}

// d88info's default view of PATH...; returns its exit status. After "--" a name
// that starts like an option is still an image.
EMSCRIPTEN_KEEPALIVE int ShowImages(int count, const char* paths) {
  Arguments arguments({"d88info", "--"}, count, paths);
  return RunInfo(arguments.Count(), arguments.Values());
}

// d88info --json of PATH...: what the page says of the run comes from its
// fields, never from reading the text view.
EMSCRIPTEN_KEEPALIVE int DescribeImages(int count, const char* paths) {
  Arguments arguments({"d88info", "--json", "--"}, count, paths);
  return RunInfo(arguments.Count(), arguments.Values());
}
}
