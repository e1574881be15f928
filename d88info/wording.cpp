#include "wording.h"

#include <cstdio>
#include <cstring>

#include "notes.h"
#include "words.h"

const char* MediaName(int32_t mediatype) {
  switch (mediatype) {
    case 0x00:
      return "2D";
    case 0x10:
      return "2DD";
    case 0x20:
      return "2HD";
    case 0x30:
      return "1D";
    case 0x40:
      return "1DD";
    default:
      return "unknown";
  }
}

const char* WriteProtectName(int32_t value) {
  if (value == 0x00) return "no";
  if (value == 0x10) return "yes";
  return "unknown";
}

std::string KindText(const Identification& identification) {
  switch (identification.kind) {
    case DiskKind::disk1:
      return "Disk 1";
    case DiskKind::disk2:
      return "Disk 2";
    case DiskKind::unrecognised:
      break;
  }
  const RunEnd& read = identification.read;
  switch (read.stop) {
    case RunStop::whole:
      break;
    case RunStop::trackabsent:
    case RunStop::sectornotfound:
      return "not recognised: identification sector absent";
    case RunStop::sectorshort:
      return "not recognised: identification sector short, " +
             std::to_string(read.delivered) + " of " + std::to_string(read.wanted) +
             " bytes";
  }
  char value[8];
  std::snprintf(value, sizeof value, "0x%02X",
                static_cast<unsigned>(identification.value));
  return std::string("not recognised: identification value ") + value +
         (FormattedEmpty(identification) ? " (a formatted, empty disk)" : "");
}

bool FormattedEmpty(const Identification& identification) {
  return identification.read.stop == RunStop::whole && identification.fill == kFormatFill;
}

std::string ReadText(const RunEnd& read) {
  const SectorAddress& at = read.at;
  const std::string track = std::to_string(at.track);
  switch (read.stop) {
    case RunStop::whole:
      break;
    case RunStop::trackabsent:
      return "track " + track + " absent";
    case RunStop::sectornotfound:
      return "sector " + IdText(at.c, at.h, at.r, at.n) + " not found on track " + track;
    case RunStop::sectorshort:
      return "sector " + IdText(at.c, at.h, at.r, at.n) + " on track " + track +
             " short, " + std::to_string(read.delivered) + " of " +
             std::to_string(read.wanted) + " bytes";
  }
  return "ok";
}

const char* ClassWord(FileKind kind) {
  switch (kind) {
    case FileKind::d88:
      break;
    case FileKind::raw2d:
      return "raw_2d";
    case FileKind::other:
      return "not_d88";
    case FileKind::tooshort:
      return "too_short";
  }
  return "d88";
}

const char* StatusWord(RunStop stop) {
  switch (stop) {
    case RunStop::whole:
      break;
    case RunStop::trackabsent:
      return "track_absent";
    case RunStop::sectornotfound:
      return "not_found";
    case RunStop::sectorshort:
      return "short";
  }
  return "ok";
}

std::string OpenFailureText(const OpenFailure& failure) {
  if (failure.kind == OpenFailure::Kind::special) return "not a regular file";
  if (failure.kind == OpenFailure::Kind::inuse) return "in use by another program";
  return failure.error != 0 ? std::strerror(failure.error) : "it cannot be read";
}

void WriteRunText(std::string& out, const RunPlan& plan, const Verdict& verdict,
                  const std::function<void()>& between) {
  if (plan.images.size() < 2) return;
  TellStoryLines(plan, verdict, [&out, &between](const StoryLine& line) {
    out += "tarvisk: " + line.en + "\n";
    between();
  });
}
