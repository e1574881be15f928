// d88info [--brief | --json] [--tracks] IMAGE...: shows what D88 image files hold
// and what is wrong with them, disk by disk: where each disk starts, its name,
// media type and size, what tarvisk makes of it and of each of its files, and a
// note for each figure that does not add up. Everything it writes is UTF-8.
#include "info.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>

#include "widetext.h"
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "d88image.h"
#include "diagnosis.h"
#include "encoding.h"
#include "findings.h"
#include "messages.h"
#include "options.h"
#include "textout.h"
#include "views.h"

namespace {

// Why `path` could not be opened as an image, in the system's words where it has
// them. `error` is errno as the open left it.
std::string OpenFailureReason(const char* path, int error) {
#ifndef _WIN32
  struct stat info;
  if (stat(path, &info) == 0) {
    if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) return "not a regular file";
  }
#else
  // A wildcard that matched nothing is left as typed (wildcards.h); no Windows
  // name can hold `*` or `?`, so no such file exists, whatever the system says.
  if (std::strpbrk(path, "*?") != nullptr) return std::strerror(ENOENT);
  // Windows refuses to open a folder as a file with "permission denied".
  if (error == EACCES) {
    DWORD attributes = GetFileAttributesW(WideText(path, std::strlen(path)).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return std::strerror(EISDIR);
  }
#endif
  return error != 0 ? std::strerror(error) : "it cannot be read";
}

// What the views write, gathered between two writes to standard output.
struct Listing {
  std::string text;     // the views append here
  bool written = true;  // false once a write has failed

  // Writes what has gathered and forgets it.
  void Flush() {
    written = WriteText(stdout, text) && written;
    text.clear();
  }
};

// Where the files' runs land while they are looked at, as in tarvisk.
uint8_t transfer[kDiskBytes];

// Every image through one view: each disk diagnosed as tarvisk diagnoses it,
// inspected beyond that, and handed to the view as it is found; what the view
// says of it goes out at once.
template <typename View>
int Walk(View& view, Listing& listing, const std::vector<const char*>& images) {
  D88Image image;
  Inspector inspector;
  int status = 0;
  for (const char* path : images) {
    errno = 0;
    if (!image.Open(path)) {
      const std::string reason = OpenFailureReason(path, errno);
      // Said where it falls among the listings.
      listing.Flush();
      std::fflush(stdout);
      WriteText(stderr, Shown(ValidUtf8(path)) + ": cannot open: " + reason + "\n");
      view.OpenFailure(path, reason);
      status = 1;
      continue;
    }
    const ImageFindings findings = inspector.InspectImage(image);
    view.Image(path, findings);
    int32_t musiccounter = 0;
    const int32_t count = findings.d88 ? findings.diskcount : 0;
    for (int32_t index = 0; index < count; ++index) {
      const DiskDiagnosis diagnosis = DiagnoseDisk(image, index, musiccounter, transfer);
      if (!diagnosis.selected) {
        view.Disk(diagnosis, nullptr);
        view.EndDisk();
        continue;
      }
      const DiskFindings disk = inspector.InspectDisk(image, diagnosis);
      view.Disk(diagnosis, &disk);
      if (View::WantsTracks()) {
        listing.Flush();
        TrackFindings track;
        for (int32_t number = 0; number < kTrackCount; ++number) {
          if (!inspector.InspectTrack(image, number, track)) continue;
          view.Track(track);
          listing.Flush();
        }
      }
      view.EndDisk();
      listing.Flush();
    }
    view.EndImage();
    listing.Flush();
  }
  view.End();
  listing.Flush();
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || !listing.written) {
    WriteText(stderr, kCannotWriteOutput);
    status = 1;
  }
  return status;
}

}  // namespace

int RunInfo(int argc, char** argv) {
  const Options options = ReadOptions(argc, argv);
  if (options.help) {
    WriteText(stdout, kInfoHelp);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (options.version) {
    WriteText(stdout, "d88info " TARVISK_VERSION "\n");
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (!options.error.empty()) {
    WriteText(stderr, "d88info: " + options.error + "\n" + kInfoUsage);
    return 1;
  }
  if (options.images.empty()) {
    WriteText(stderr, kInfoUsage);
    return 1;
  }
  Listing listing;
  switch (options.style) {
    case Style::brief: {
      BriefView view(listing.text);
      return Walk(view, listing, options.images);
    }
    case Style::json: {
      JsonView view(listing.text, options.tracks);
      return Walk(view, listing, options.images);
    }
    case Style::text:
      break;
  }
  TextView view(listing.text, options.tracks, options.images.size() > 1);
  return Walk(view, listing, options.images);
}
