#include "wording.h"

#include <cstdio>

#include "findings.h"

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
  const ReadOutcome& read = identification.read;
  switch (read.status) {
    case ReadStatus::ok:
      break;
    case ReadStatus::trackabsent:
    case ReadStatus::sectornotfound:
      return "not recognised: identification sector absent";
    case ReadStatus::sectorshort:
      return "not recognised: identification sector short, " +
             std::to_string(read.end.delivered) + " of " + std::to_string(read.wanted) +
             " bytes";
  }
  char value[8];
  std::snprintf(value, sizeof value, "0x%02X",
                static_cast<unsigned>(identification.value));
  return std::string("not recognised: identification value ") + value;
}

std::string ReadText(const ReadOutcome& read) {
  const D88Image::RunEnd& end = read.end;
  const std::string track = std::to_string(end.track);
  switch (read.status) {
    case ReadStatus::ok:
      break;
    case ReadStatus::trackabsent:
      return "track " + track + " absent";
    case ReadStatus::sectornotfound:
      return "sector " + IdText(end.c, end.h, end.r, end.n) + " not found on track " +
             track;
    case ReadStatus::sectorshort:
      return "sector " + IdText(end.c, end.h, end.r, end.n) + " on track " + track +
             " short, " + std::to_string(end.delivered) + " of " +
             std::to_string(read.wanted) + " bytes";
  }
  return "ok";
}

std::string NotAnImageText(const ImageFindings& image) {
  if (image.lookslike == nullptr) return "not a D88 image";
  return std::string("not a D88 image: it looks like ") + image.lookslike;
}

const char* StatusWord(ReadStatus status) {
  switch (status) {
    case ReadStatus::ok:
      break;
    case ReadStatus::trackabsent:
      return "track_absent";
    case ReadStatus::sectornotfound:
      return "not_found";
    case ReadStatus::sectorshort:
      return "short";
  }
  return "ok";
}
