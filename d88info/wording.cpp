/*
 * Turns what was found in an image into the words the views print: names for media types and write
 * protection, why a disk was not recognised or a run not read whole, and fixed words for scripts.
 * Most sentences come from LabelText, which fills a label's named fields through a callback. The
 * callbacks here choose a value by field name. WriteRunText ends a run with the plan's story
 * lines, leaving out those a note has already said.
 */
#include "wording.h"

#include <cstdio>
#include <cstring>

#include "notetext.h"
#include "words.h"

std::string MediaName(int32_t mediatype, Language language) {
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
      // Any media type outside the five listed, such as 0x50, is named "unknown" rather than
      // rejected.
      return LabelText(Label::unknown, language);
  }
}

std::string WriteProtectName(int32_t value, Language language) {
  // Only 0x00 and 0x10 have names; any other value is unknown.
  if (value == 0x00) return LabelText(Label::no, language);
  if (value == 0x10) return LabelText(Label::yes, language);
  return LabelText(Label::unknown, language);
}

std::string KindText(const Identification& identification, Language language) {
  switch (identification.kind) {
    case DiskKind::disk1:
      return "Disk 1";
    case DiskKind::disk2:
      return "Disk 2";
    case DiskKind::unrecognised:
      break;
  }
  // Reached only for an unrecognised disk. A run that stopped early is explained by its stop; only
  // a whole read goes on to report the value it found.
  const RunEnd& read = identification.read;
  const std::string why = LabelText(Label::unrecognised, language);
  switch (read.stop) {
    case RunStop::whole:
      break;
    case RunStop::trackabsent:
    case RunStop::sectornotfound:
      return why + LabelText(Label::idabsent, language);
    case RunStop::sectorshort:
      // With read.delivered 128 and read.wanted 256, the "n" field gets 128 and any other field
      // gets 256.
      return why + LabelText(Label::idshort, language, [&read](const std::string& name) {
               return NumberField(name == "n" ? read.delivered : read.wanted);
             });
  }
  return why +
         LabelText(Label::idvalue, language,
                   [&identification](const std::string&) {
                     return NumberField(identification.value);
                   }) +
         (FormattedEmpty(identification) ? LabelText(Label::formattedempty, language)
                                         : "");
}

// A read that stopped early never counts as formatted and empty, whatever its fill.
bool FormattedEmpty(const Identification& identification) {
  return identification.read.stop == RunStop::whole && identification.fill == kFormatFill;
}

std::string DiskText(int32_t index, Language language) {
  return LabelText(Label::disk, language,
                   [index](const std::string&) { return NumberField(index); });
}

std::string FilesCutText(int32_t written, int32_t count, Language language) {
  return LabelText(Label::cutfiles, language, [=](const std::string& name) {
    return NumberField(name == "n" ? written : count);
  });
}

std::string ReadText(const RunEnd& read, Language language) {
  const SectorAddress& at = read.at;
  // "track" takes the track number, "sector" the sector's ID text, "n" the delivered count, and
  // any other name the wanted count.
  const auto field = [&read, &at](const std::string& name) {
    if (name == "track") return NumberField(at.track);
    if (name == "sector") return WordsField(IdText(at.c, at.h, at.r, at.n));
    return NumberField(name == "n" ? read.delivered : read.wanted);
  };
  switch (read.stop) {
    case RunStop::whole:
      break;
    case RunStop::trackabsent:
      return LabelText(Label::trackabsent, language, field);
    case RunStop::sectornotfound:
      return LabelText(Label::sectornotfound, language, field);
    case RunStop::sectorshort:
      return LabelText(Label::sectorshort, language, field);
  }
  return LabelText(Label::ok, language);
}

// Every kind the switch does not return from, d88 included, ends with "d88".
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

std::string OpenFailureText(const OpenFailure& failure, Language language) {
  if (failure.kind == OpenFailure::Kind::special)
    return LabelText(Label::notafile, language);
  if (failure.kind == OpenFailure::Kind::inuse) return LabelText(Label::inuse, language);
  // The system's own words, as it gives them, where it has them.
  return failure.error != 0 ? std::strerror(failure.error)
                            : LabelText(Label::cannotread, language);
}

std::string SaidKey(const Sentence& sentence) {
  // The sentence's kind number joined to its image, for example "3:a.d88", so the same sentence
  // about two images makes two keys.
  return std::to_string(static_cast<int>(sentence.say)) + ":" + sentence.fields.image;
}

void WriteRunText(std::string& out, const RunPlan& plan, const Verdict& verdict,
                  Language language, const std::unordered_set<std::string>& said,
                  const std::function<void()>& between) {
  // A single image returns at once, so `said` and `between` go unused.
  if (plan.images.size() < 2) return;
  TellStoryLines(plan, verdict, [&](const StoryLine& line) {
    // Only the line's first sentence is looked up. A line whose first sentence was already said is
    // skipped whole, and `between` is not called for it.
    if (said.count(SaidKey(line.sentences[0])) != 0) return;
    out += "tarvisk: " + StoryText(line, language) + "\n";
    between();
  });
}
