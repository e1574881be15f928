// d88info's command line: options may come before or after the images, and "--"
// ends them, so that what follows is a path however it looks.
#ifndef D88INFO_OPTIONS_H
#define D88INFO_OPTIONS_H

#include <string>
#include <vector>

#include "language.h"

enum class Style { text, brief, json };

struct Options {
  Style style = Style::text;
  bool tracks = false;   // list every track's sector IDs
  bool help = false;     // -h, --help
  bool version = false;  // --version
  // --lang en or --lang ja; without it, the user's language.
  bool languagegiven = false;
  Language language = Language::en;
  std::vector<const char*> images;
  std::string error;  // what is wrong with the command line, or empty
};

Options ReadOptions(int argc, char** argv);

// One line: how d88info is called.
extern const char kInfoUsage[];
// What --help prints: the usage and what each option does.
extern const char kInfoHelp[];
// What a window of d88info's own says, in Japanese and English, when it was
// started with no image: double-clicked rather than given images by a drop.
extern const char kInfoDrop[];

#endif
