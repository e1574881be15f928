#include "options.h"

#include <cstring>

const char kInfoUsage[] = "Usage: d88info [--brief | --json] [--tracks] [--] d88file...\n";
const char kInfoHelp[] =
    "Usage: d88info [--brief | --json] [--tracks] [--] d88file...\n"
    "Shows what D88 image files hold, what tarvisk would cut from each disk, and\n"
    "why a file would not be cut. tarvisk cuts several images given together as one\n"
    "set, in the order of their names.\n"
    "\n"
    "  --brief    one line per disk: path, disk, what tarvisk makes of it, files\n"
    "  --json     one JSON document for all the images\n"
    "  --tracks   also list the sector IDs of every track\n"
    "  --version  the version\n"
    "  -h, --help this text\n"
    "  --         what follows is an image, even when it starts with -\n";

Options ReadOptions(int argc, char** argv) {
  Options options;
  bool brief = false, json = false, paths = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (paths || argument[0] != '-' || std::strcmp(argument, "-") == 0) {
      options.images.push_back(argument);
    } else if (std::strcmp(argument, "--") == 0) {
      paths = true;
    } else if (std::strcmp(argument, "--brief") == 0) {
      brief = true;
    } else if (std::strcmp(argument, "--json") == 0) {
      json = true;
    } else if (std::strcmp(argument, "--tracks") == 0) {
      options.tracks = true;
    } else if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
      options.help = true;
    } else if (std::strcmp(argument, "--version") == 0) {
      options.version = true;
    } else if (options.error.empty()) {
      options.error = std::string("unknown option ") + argument;
    }
  }
  if (brief) options.style = Style::brief;
  if (json) options.style = Style::json;
  if (options.error.empty() && brief && json)
    options.error = "--brief and --json cannot be used together";
  if (options.error.empty() && brief && options.tracks)
    options.error = "--tracks cannot be used with --brief";
  return options;
}
