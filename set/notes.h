// What d88info finds in an image, as values: each note is a code and its fields
// (offsets, counts, a track, sector IDs), found once. A code's row in the
// catalogue (words.cpp) gives its stable word, the JSON names of its fields and
// its sentence in English and Japanese, so that a script never parses a sentence.
#ifndef SET_NOTES_H
#define SET_NOTES_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Sentence;

enum class NoteCode : uint8_t {
  // the image
  filetooshort,
  trailingbytes,
  disklimit,
  samefile,  // the path of an image before it, given again
  // a disk's header
  disksizezero,
  disksizenegative,
  disksizesmall,
  diskpastfile,
  foundbehind,  // the disk was found right behind the tracks of the one before
  trackinheader,
  shortheader,
  trackspastsize,
  tracksnegative,
  // why the identification said what it said
  idtrackabsent,
  idtrackunreadable,
  idnosector,
  idotherids,
  idsearchstops,
  iddatasize,
  idfileends,
  idvalue,
  // what the run's plan makes of the disk
  setorder,
  disk2first,
  samedisk,
  differingdisk,
  // a track
  trackcutoff,
  countzero,
  listinglimit,
  countsdiffer,
  datasize,
  repeatedids,
  density,
  deleted,
  status,
  count,
};

// What a code's one field beyond its numbers holds.
enum class Extra : uint8_t {
  none,
  id,    // a sector ID: C/H/R/N, in JSON {"c", "h", "r", "n"}
  ids,   // a list of them
  text,  // a word, such as a file name
};

// A code's row: its stable word, the JSON names of its fields (up to three
// numbers, in the order of Note::numbers, and the extra field) and its sentence in
// English and in Japanese, filled in from the fields by name (words.h). A note that
// restates what the run's plan says of a disk has no sentence of its own: it says
// the plan's sentence (Note::said).
struct NoteShape {
  NoteCode code;
  const char* word;
  const char* numbers[3];
  Extra extra;
  const char* extraname;
  const char* en;
  const char* ja;
};

struct Note {
  NoteCode code;
  int64_t numbers[3];
  uint32_t id;                // Extra::id, as SectorId packs it
  std::vector<uint32_t> ids;  // Extra::ids
  std::string text;           // Extra::text
  // Where the note restates the plan: the plan's sentence, said in its words.
  std::shared_ptr<const Sentence> said;
};

// A note of `code` with its numbers, in the order its shape names them.
Note MakeNote(NoteCode code, int64_t first = 0, int64_t second = 0, int64_t third = 0);
const NoteShape& ShapeOf(NoteCode code);

#endif
