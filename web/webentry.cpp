// The page's calls into the programs, over the images the page has put in place:
// d88info's run as its command line would start it, then tarvisk's cut of the
// same images carried out on the plan d88info made, so that each image is read
// once: the same code, the same messages and the same files as the programs give.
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

// The plan d88info's view made, kept for the cut that carries it out, and that
// cut's plan as JSON, for the page to render.
RunPlan shown;
std::string plan;

}  // namespace

extern "C" {

// d88info's default view of PATH... (in the current folder, as the page names
// them) in `language` ("en" or "ja", the page's), for a cut into `folder`: its
// exit status. The plan it made while it read
// the images is kept for CutShown, so that each image is read once. After "--" a
// name that starts like an option is still an image.
EMSCRIPTEN_KEEPALIVE int ShowImages(int count, const char* paths, const char* folder,
                                    const char* language) {
  Arguments arguments({"d88info", "--lang", language, "--"}, count, paths);
  shown = RunPlan();
  return RunInfoForCut(arguments.Count(), arguments.Values(), folder, shown);
}

// tarvisk's cut of the images ShowImages read, carried out on its plan into the
// current directory, as tarvisk cuts several images given together: the same
// lines and the same files, its own lines in `language`; returns its exit status.
// Nothing is read again.
EMSCRIPTEN_KEEPALIVE int CutShown(const char* language) {
  CutReport report;
  LanguageNamed(language, report.language);
  report.plan = std::move(shown);
  shown = RunPlan();
  const int status = CarryOut(report);
  plan.clear();
  JsonWriter json(plan);
  json.BeginObject();
  json.Key("version");
  json.Number(kPlanJsonVersion);
  WritePlanJson(json, report.plan, report.verdict);
  json.EndObject();
  return status;
}

// The plan of the last CutShown, as JSON in UTF-8.
EMSCRIPTEN_KEEPALIVE const char* CutPlan() {
  return plan.c_str();
}
}
