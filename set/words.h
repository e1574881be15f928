// What a run's plan says to a person, in English and Japanese: one row a
// sentence, with its code and the fields it is filled from. tarvisk's window, the
// browser page and d88info take their words from here and decide nothing.
//
// In a text, {name} stands for the field of that name; {s} is the English
// plural ending of {n}. In Japanese, "|" marks where a line may break: Japanese
// puts no space between words, and a line must not break inside one.
#ifndef SET_WORDS_H
#define SET_WORDS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// The sentence in English; in Japanese, in the parts between which a line may
// break (the marks are placed before the fields are filled in, so that a "|" in a
// file name stays as it is).
std::string English(const Sentence& sentence);
std::vector<std::string> JapaneseParts(const Sentence& sentence);

// Japanese text with "|" break marks, in the parts between the marks.
std::vector<std::string> MarkedParts(const std::string& text);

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
// The story's lines handed to `tell` one at a time, as TellStory tells its
// sentences.
void TellStoryLines(const RunPlan& plan, const Verdict& verdict,
                    const std::function<void(const StoryLine&)>& tell);

// "Disk 1" or "Disk 2".
const char* KindName(DiskKind kind);

#endif
