// The catalogue: every sentence the programs say to a person, in English and in
// Japanese, one row a sentence with its code and the fields it is filled from.
// What a run's plan says (Say), what d88info notes of an image (NoteCode, rows in
// words.cpp, shapes in notes.h), tarvisk's own lines (Line) and the words of
// d88info's listing (Label). tarvisk, its window, d88info and the browser page take
// their words from here and decide nothing; a new sentence is a new row.
//
// In a text, {name} stands for the field of that name; {name:x} for a number as
// 0xNN; {name=one/many} for "one" where the number is 1, else "many" (an English
// plural); {name?words} for the words where the number is not 0. In Japanese, "|"
// marks where a line may break: Japanese puts no space between words, and a line
// must not break inside one.
#ifndef SET_WORDS_H
#define SET_WORDS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "language.h"
#include "notes.h"
#include "plan.h"

enum class Say {
  filescut,    // {n}: the headline when files were cut
  nothingcut,  // the headline when nothing was cut, before why
  dropimages,  // no image was given
  // Why an image gives nothing (ImageWhy), said of {image}.
  missing,
  denied,
  inuse,
  folder,
  special,
  unreadable,
  giventwice,  // {other}: the image it repeats, spelt another way
  givenagain,  // the same path given again
  changed,
  copy,        // {kind}, {other}
  combined,    // {kind}, {other}: a copy, either of the two damaged
  differs,     // {kind}, {other}, {files}
  overwrites,  // {files}: cutting would write a file of that name over {image}
  empty,
  tooshort,  // {size}
  notd88,
  notd88like,  // {what}
  unpack,      // after notd88like, where the file is an archive
  formatted,
  noset,
  damaged,
  // Beside the headline.
  nosetanywhere,  // several images, none with a disk of the set
  unread,         // {image}, {n}, {files}: files of it not read whole
  mended,         // {image}, {n}, {other}, {files}: cut from the copy {other}
  copyunread,     // {image}, {n}, {files}: files a copy does not read whole
  foundbehind,    // {image}, {n}, {size}: disk {n} found behind the tracks of the one before
  flagged,        // {image}, {files}, {what}: cut from sectors read with an error
  replacedsame,   // {image}, {files}: given again by a later disk, the same bytes
  replacedother,  // {image}, {files}: given again by a later disk, other bytes
  unwritten,      // {n}: files read whole but not written
  nodisk1,        // Disk 2 without Disk 1
  nodisk2,        // {n}: Disk 1 without Disk 2, which holds {n} music files
  disk2first,     // {image}: Disk 2 before Disk 1 inside it
  count,
};

// The fields a sentence is filled from; each row uses some of them.
struct SayFields {
  int64_t n = 0;
  int64_t size = 0;
  std::string image;  // a path, as it is shown
  std::string other;
  std::string kind;  // "Disk 1" or "Disk 2"
  std::string what;  // what a file looks like, in the sentence's language
  std::string whatja;
  std::string files;  // names, separated by ", "
};

// One sentence of a run's story: which, and its fields.
struct Sentence {
  Say say;
  SayFields fields;
  // Whether it names an image: the image alone of a run goes unnamed.
  bool named;
};

struct SayRow {
  Say say;
  const char* code;    // its name in JSON
  const char* fields;  // the fields it uses, by name, separated by spaces
  const char* en;
  const char* ja;
};

const SayRow& RowOf(Say say);

// A field's value as a row's text takes it: a number, or words.
struct FieldValue {
  bool found = false;
  bool number = false;
  int64_t value = 0;
  std::string text;
};
// `text` with each {name} (and its forms above) filled in from `field`; a name
// `field` does not know stays as it is.
std::string FillFields(const std::string& text,
                       const std::function<FieldValue(const std::string& name)>& field);

// The row of a note's code: its word, fields and sentence.
const NoteShape& ShapeOf(NoteCode code);

// tarvisk's own lines. The fixed ones are the tool's messages as they have always
// been, in both languages alike: their Japanese goes out as its Shift_JIS bytes
// (FixedLine), whatever the user's language.
enum class Line {
  usage,          // fixed: how tarvisk is called
  cannotopen,     // fixed: an image that cannot be opened
  disk1,          // fixed: Disk 1 recognised
  disk2,          // fixed: Disk 2 recognised
  cutting,        // fixed, {name}: a file is being cut
  cannotwrite,    // fixed, {name}: a file could not be written whole
  imageheading,   // {n}, {count}: before the lines of each of several images
  giventwice,     // {n}: the image is the same file as image {n}
  copynotcut,     // {kind}, {n}: the disk is the same as in image {n}
  cutfrom,        // {n}: the file is cut from the copy in image {n}
  outputlost,     // progress lines could not be written
  count,
};

struct LineRow {
  Line line;
  bool fixed;
  const char* en;
  const char* ja;
};
const LineRow& RowOf(Line line);
// A line of tarvisk's in `language`, with its fields and its line end.
std::string LineText(Line line, Language language, const std::string& name = "",
                     int64_t n = 0, int64_t count = 0);
// A fixed line, the very Shift_JIS bytes tarvisk has always written.
std::string FixedLine(Line line, const std::string& name = "");

// The words of d88info's listing around its figures.
enum class Label {
  disks,           // {n}: how many disks an image holds
  image,           // before a path
  disk,            // {n}
  headerunread,    // a disk whose header cannot be read
  offset,
  name,
  nameunended,     // after a name that fills its 16 bytes
  mediatype,
  writeprotect,
  disksize,
  unknown,
  yes,
  no,
  cutfiles,        // {n} of {count}
  filebytes,       // {name}, {size}, {track}, {r}, {lasttrack}, {lastr}
  ok,
  trackabsent,     // {track}
  sectornotfound,  // {sector}, {track}
  sectorshort,     // {sector}, {track}, {n} of {count} bytes
  unrecognised,    // before why a disk is not of the set
  idabsent,
  idshort,         // {n} of {count} bytes
  idvalue,         // {value}
  formattedempty,
  unused,
  unusedzero,
  note,
  tracknote,       // {track}
  nodisk,
  blank,
  notafile,
  inuse,
  cannotread,
  cannotopen,      // {reason}
  singledensity,
  density,         // {value}
  d88image,        // what a file is
  raw2d,
  tooshortfile,
  cut,             // before how many files are cut
  count,
};
struct LabelRow {
  Label label;
  const char* en;
  const char* ja;
};
const LabelRow& RowOf(Label label);
// The label in `language`, its fields filled in from `field`.
std::string LabelText(Label label, Language language,
                      const std::function<FieldValue(const std::string& name)>& field);
std::string LabelText(Label label, Language language);
// A field of a number, or of words, for FillFields.
FieldValue NumberField(int64_t value);
FieldValue WordsField(const std::string& text);

// The sentence in English; in Japanese, in the parts between which a line may
// break (the marks are placed before the fields are filled in, so that a "|" in a
// file name stays as it is).
std::string English(const Sentence& sentence);
std::vector<std::string> JapaneseParts(const Sentence& sentence);

// Japanese text with "|" break marks, in the parts between the marks.
std::vector<std::string> MarkedParts(const std::string& text);
// The same text with its marks removed.
std::string Unmarked(const std::string& text);
// A sentence in `language`: the English, or the Japanese parts joined.
std::string SentenceText(const Sentence& sentence, Language language);
// The full stop that ends a sentence in `language`.
const char* Stop(Language language);

// What a run's plan and verdict say, headline first, handed to `tell` a
// sentence at a time, with no list of them made: a run over thousands of images
// says something of each. Paths go in as `Shown` makes them, so that no control
// character reaches a line.
void TellStory(const RunPlan& plan, const Verdict& verdict,
               const std::function<void(const Sentence&)>& tell);

// A line of the story as a person reads it, with its full stop: one sentence, or
// the headline "Nothing was cut" joined with the reason after it where that
// reason names no image.
struct StoryLine {
  std::vector<Sentence> sentences;  // one or two
  std::string en;
  std::vector<std::string> ja;  // the parts between which a line may break
};
// A story line in `language`, with its stop: the English, or the Japanese parts
// joined.
std::string StoryText(const StoryLine& line, Language language);
// The story's lines handed to `tell` one at a time, as TellStory tells its
// sentences.
void TellStoryLines(const RunPlan& plan, const Verdict& verdict,
                    const std::function<void(const StoryLine&)>& tell);

// What the plan says of one image or one disk where d88info lists it, unnamed
// but with the image's path in its fields, as the story has it: that the image is
// a file given before (given_twice, given_again); that the disk is a copy of one
// before it (copy, combined) or differs from it (differs); that a Disk 2 is
// numbered from MUS00 for want of a Disk 1 (no_disk1) or before the Disk 1 of its
// image (disk2_first).
Sentence SameFileSentence(const RunPlan& plan, size_t image);
Sentence CopySentence(const RunPlan& plan, size_t image, const PlannedDisk& disk);
Sentence SetOrderSentence(const RunPlan& plan, size_t image, bool disk2first);

// "Disk 1" or "Disk 2".
const char* KindName(DiskKind kind);

#endif
