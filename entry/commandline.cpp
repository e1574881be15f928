#include "commandline.h"

#include <cstring>

namespace {

bool AsksForHelp(const char* argument) {
#ifdef _WIN32
  if (std::strcmp(argument, "/?") == 0) return true;
#endif
  return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv) {
  CommandLine line;
  // Alone only: beside an image, "-h" is a file of that name, as it always was.
  if (argc == 2 && AsksForHelp(argv[1])) {
    line.request = Request::help;
    return line;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    line.request = Request::version;
    return line;
  }
  for (int i = 0; i < argc; ++i)
    if (i != 1 || std::strcmp(argv[i], "--") != 0) line.arguments.push_back(argv[i]);
  line.arguments.push_back(nullptr);
  return line;
}
