// d88info [--brief] IMAGE... (or --version): shows what D88 image files hold and what is wrong
// with them, disk by disk: where each disk starts, its name, media type and size,
// what tarvisk would make of it and of each of its files, the sector IDs of every
// track present, and a note for each figure that does not add up. With --brief,
// one line per disk, for scanning a collection. Plain text, stable enough to
// compare runs and to search with grep.
#include "info.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "arguments.h"
#include "d88image.h"
#include "messages.h"
#include "report.h"
#include "textout.h"

namespace {

constexpr char kInfoUsage[] = "Usage: d88info [--brief] [d88file ...]\n";

}  // namespace

int RunInfo(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("d88info " TARVISK_VERSION "\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  int first = 1;
  bool brief = first < argc && std::strcmp(argv[first], "--brief") == 0;
  if (brief) ++first;
  // What follows "--" is a path, even one that starts like an option.
  if (first < argc && std::strcmp(argv[first], "--") == 0) ++first;
  const int images = argc - first;
  if (images < 1) {
    std::fputs(kInfoUsage, stderr);
    return 1;
  }
  D88Image image;
  int status = 0;
  for (int i = first; i < argc; ++i) {
    const std::string path = DisplayText(argv[i]);
    if (!image.Open(argv[i])) {
      // Said where it falls among the listings, and for which image when several.
      std::fflush(stdout);
      if (images > 1) WriteText(stderr, path + ": ");
      WriteText(stderr, kCannotOpen);
      status = 1;
      continue;
    }
    if (!brief && images > 1) WriteText(stdout, "image: " + path + "\n");
    WriteText(stdout, brief ? BriefImage(image, path) : ListImage(image));
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs(kCannotWriteOutput, stderr);
    status = 1;
  }
  return status;
}

