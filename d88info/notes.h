// d88info's findings as values: each note is a code and its fields (offsets,
// counts, a track, sector IDs), found once. NoteText is the one place a note
// becomes the sentence a person reads; the JSON gives code, fields and sentence,
// so that a script never parses English. kNoteShapes names every code's fields,
// as the README lists them.
#ifndef D88INFO_NOTES_H
#define D88INFO_NOTES_H

#include <cstdint>
#include <string>
#include <vector>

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

// A code's stable word and the JSON names of its fields: up to three numbers, in
// the order of Note::numbers, and the extra field.
struct NoteShape {
  NoteCode code;
  const char* word;
  const char* numbers[3];
  Extra extra;
  const char* extraname;
};

struct Note {
  NoteCode code;
  int64_t numbers[3];
  uint32_t id;                // Extra::id, as SectorId packs it
  std::vector<uint32_t> ids;  // Extra::ids
  std::string text;           // Extra::text
};

// A note of `code` with its numbers, in the order its shape names them.
Note MakeNote(NoteCode code, int64_t first = 0, int64_t second = 0, int64_t third = 0);
const NoteShape& ShapeOf(NoteCode code);
// The sentence a person reads.
std::string NoteText(const Note& note);
// A sector ID as shown: C/H/R/N.
std::string IdText(int32_t c, int32_t h, int32_t r, int32_t n);
// The same text written at `at`, which has room for kIdTextRoom bytes; returns
// where it ends. A track listing writes every sector's ID this way, with no
// string made for each.
constexpr int kIdTextRoom = 4 * 11 + 3;
char* WriteIdText(char* at, int32_t c, int32_t h, int32_t r, int32_t n);
// The decimal digits of `value` (a sign first if it is negative) written at
// `at`, which has room for 20; returns where they end.
char* WriteDecimal(char* at, int64_t value);
std::string IdText(uint32_t id);

#endif
