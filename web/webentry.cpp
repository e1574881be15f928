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
