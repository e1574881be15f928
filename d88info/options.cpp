/*
 * Reads d88info's command line into an Options value in one pass, and holds the fixed texts it
 * prints for usage, help and a drop window. Each argument is either an image path, kept in the
 * order given, or an option. --brief and --json are only remembered during the loop and turned
 * into a style at the end, so their order does not matter. Only the first error is kept, and the
 * checks for clashing options run after the loop, so they are reported only when nothing earlier
 * went wrong.
 */
#include "options.h"

#include <cstring>

// Its text matches the first line of kInfoHelp word for word, so a change to the options belongs
// in both.
const char kInfoUsage[] =
    "Usage: d88info [--brief | --json] [--tracks] [--lang en|ja] [--] d88file...\n";
const char kInfoHelp[] =
    "Usage: d88info [--brief | --json] [--tracks] [--lang en|ja] [--] d88file...\n"
    "Shows what D88 image files hold, what tarvisk would cut from each disk, and\n"
    "why a file would not be cut. tarvisk cuts several images given together as one\n"
    "set: the image that holds Disk 1 first, whatever the names.\n"
    "\n"
    "  --brief    one line per disk: path, disk, what tarvisk makes of it, files\n"
    "  --json     one JSON document for all the images\n"
    "  --tracks   also list the sector IDs of every track\n"
    "  --lang en, --lang ja\n"
    "             the language of the listing and of --brief (else the user's:\n"
    "             LC_ALL, LC_MESSAGES or LANG; on Windows, the display language)\n"
    "  --version  the version\n"
    "  -h, --help this text (on Windows also /?)\n"
    "  --         what follows is an image, even when it starts with -\n";
const char kInfoDrop[] =
    "D88 イメージファイルをこのプログラムにドロップすると、中身を表示します。\n"
    "Drop D88 image files onto this program to see what they hold.\n";

namespace {

// "/?", how every Windows program is asked for its help; a path elsewhere.
bool WindowsHelp(const char* argument) {
#ifdef _WIN32
  // On Windows "/?" counts as an option, so ReadOptions sends it to help rather than to the image
  // list.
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
  // Starts at 1 to skip the program's own name.
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // "-" alone is a file of that name: standard input is no image, which is
    // read by position.
    if (paths || (argument[0] != '-' && !WindowsHelp(argument)) ||
        std::strcmp(argument, "-") == 0) {
      // Once "--" has been seen, every argument lands here, even a later "--", "-h" or "--lang".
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
    } else if (std::strcmp(argument, "--lang") == 0 ||
               std::strncmp(argument, "--lang=", 7) == 0) {
      // The language follows as the next argument or after "=".
      const char* name = argument[6] == '=' ? argument + 7
                         : i + 1 < argc     ? argv[++i]
                                            : "";
      // --lang as the last argument gives an empty name. When LanguageNamed does not accept the
      // name, languagegiven stays false and the error is set only if none came before.
      if (LanguageNamed(name, options.language))
        options.languagegiven = true;
      else if (options.error.empty())
        options.error = std::string("--lang takes en or ja, not \"") + name + "\"";
    } else if (options.error.empty()) {
      // An unknown option does not stop the loop: later images and options are still read, and
      // only the first error is kept.
      options.error = std::string("unknown option ") + argument;
    }
  }
  // When both are given, json wins here, and the clash is then reported just below.
  if (brief) options.style = Style::brief;
  if (json) options.style = Style::json;
  if (options.error.empty() && brief && json)
    options.error = "--brief and --json cannot be used together";
  if (options.error.empty() && brief && options.tracks)
    options.error = "--tracks cannot be used with --brief";
  return options;
}
