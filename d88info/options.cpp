#include "options.h"

#include <cstring>

const char kInfoUsage[] =
    "Usage: d88info [--brief | --json] [--tracks] [--] d88file...\n";
const char kInfoHelp[] =
    "Usage: d88info [--brief | --json] [--tracks] [--] d88file...\n"
    "Shows what D88 image files hold, what tarvisk would cut from each disk, and\n"
    "why a file would not be cut. tarvisk cuts several images given together as one\n"
    "set: the image that holds Disk 1 first, whatever the names.\n"
    "\n"
    "  --brief    one line per disk: path, disk, what tarvisk makes of it, files\n"
    "  --json     one JSON document for all the images\n"
    "  --tracks   also list the sector IDs of every track\n"
    "  --version  the version\n"
    "  -h, --help this text (on Windows also /?)\n"
    "  --         what follows is an image, even when it starts with -\n";
// "Drop D88 image files onto this program to see what they hold."
const char kInfoDrop[] =
    "D88 \xE3\x82\xA4\xE3\x83\xA1\xE3\x83\xBC\xE3\x82\xB8\xE3\x83\x95\xE3\x82\xA1"
    "\xE3\x82\xA4\xE3\x83\xAB\xE3\x82\x92\xE3\x81\x93\xE3\x81\xAE\xE3\x83\x97"
    "\xE3\x83\xAD\xE3\x82\xB0\xE3\x83\xA9\xE3\x83\xA0\xE3\x81\xAB\xE3\x83\x89"
    "\xE3\x83\xAD\xE3\x83\x83\xE3\x83\x97\xE3\x81\x99\xE3\x82\x8B\xE3\x81\xA8"
    "\xE3\x80\x81\xE4\xB8\xAD\xE8\xBA\xAB\xE3\x82\x92\xE8\xA1\xA8\xE7\xA4\xBA"
    "\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99\xE3\x80\x82\n"
    "Drop D88 image files onto this program to see what they hold.\n";

namespace {

// "/?", how every Windows program is asked for its help; a path elsewhere.
bool WindowsHelp(const char* argument) {
#ifdef _WIN32
  return std::strcmp(argument, "/?") == 0;
#else
  (void)argument;
  return false;
#endif
}

}  // namespace

Options ReadOptions(int argc, char** argv) {
  Options options;
  bool brief = false, json = false, paths = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // "-" alone is a file of that name: standard input is no image, which is
    // read by position.
    if (paths || (argument[0] != '-' && !WindowsHelp(argument)) ||
        std::strcmp(argument, "-") == 0) {
      options.images.push_back(argument);
    } else if (std::strcmp(argument, "--") == 0) {
      paths = true;
    } else if (std::strcmp(argument, "--brief") == 0) {
      brief = true;
    } else if (std::strcmp(argument, "--json") == 0) {
      json = true;
    } else if (std::strcmp(argument, "--tracks") == 0) {
      options.tracks = true;
    } else if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0 ||
               WindowsHelp(argument)) {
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
