// The page's calls into the programs. Each is a program's whole run, as its
// command line would start it, over the images the page has put in place: the
// same code, the same messages and the same files as the programs give.
#include <emscripten/emscripten.h>

#include <string>
#include <utility>
#include <vector>

#include "cutter.h"
#include "info.h"
#include "jsonwriter.h"
#include "planjson.h"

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

// The last cut's plan as JSON, for the page to render.
std::string plan;

}  // namespace

extern "C" {

// tarvisk over the images NAME... in `folder`, into the current directory: the
// files a person gave together, cut as one set, as tarvisk cuts several images;
// returns its exit status. Its plan, with the images named as the page names
// them, is kept for CutPlan.
EMSCRIPTEN_KEEPALIVE int CutImages(const char* folder, int count, const char* names) {
  Arguments arguments({"tarvisk"}, count, names);
  std::vector<std::string> given;
  for (int i = 1; i < arguments.Count(); ++i) given.push_back(arguments.Values()[i]);
  std::vector<std::string> paths = {"tarvisk"};
  for (const std::string& name : given) paths.push_back(std::string(folder) + "/" + name);
  std::vector<char*> argv;
  for (std::string& path : paths) argv.push_back(path.data());
  CutReport report;
  const int status = RunCutter(static_cast<int>(argv.size()), argv.data(), report);
  // The story names the images by the plan's paths: as the page names them.
  for (PlannedImage& image : report.plan.images)
    image.path = given[static_cast<size_t>(image.given)];
  plan.clear();
  JsonWriter json(plan);
  json.BeginObject();
  json.Key("version");
  json.Number(kPlanJsonVersion);
  WritePlanJson(json, report.plan, report.verdict);
  json.EndObject();
  return status;
}

// The plan of the last CutImages, as JSON in UTF-8.
EMSCRIPTEN_KEEPALIVE const char* CutPlan() {
  return plan.c_str();
}

// d88info's default view of PATH...; returns its exit status. After "--" a name
// that starts like an option is still an image.
EMSCRIPTEN_KEEPALIVE int ShowImages(int count, const char* paths) {
  Arguments arguments({"d88info", "--"}, count, paths);
  return RunInfo(arguments.Count(), arguments.Values());
}
}
