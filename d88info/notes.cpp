/*
 * Turns the findings into named fields and English sentences, and writes sector IDs and numbers as
 * text. kNoteShapes gives each NoteCode its stable word, the JSON names of its numbers and the
 * kind of its extra field, and compile-time checks keep it in step with the enum. MakeNote builds
 * a note whose numbers follow its shape's order, and ShapeOf finds that shape again. NoteText
 * reads the same numbers in that order to build the sentence. WriteDecimal and WriteIdText write
 * digits straight into a caller's buffer, using a constexpr table for byte values, and IdText
 * wraps them in a string.
 */
#include "notes.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>

#include "d88format.h"

namespace {

// One row per NoteCode, in enum order; the number names follow the order of Note::numbers, and
// missing names are left null. An Extra::id row's sentence uses Note::id, an Extra::ids row uses
// Note::ids, and an Extra::text row uses Note::text.
constexpr NoteShape kNoteShapes[] = {
    {NoteCode::filetooshort, "file-too-short", {"bytes"}, Extra::none, nullptr},
    {NoteCode::trailingbytes,
     "trailing-bytes",
     {"bytes", "offset"},
     Extra::none,
     nullptr},
    {NoteCode::disklimit, "disk-limit", {"bytes", "offset"}, Extra::none, nullptr},
    {NoteCode::samefile, "same-file", {"image"}, Extra::none, nullptr},
    {NoteCode::disksizezero, "disk-size-zero", {}, Extra::none, nullptr},
    {NoteCode::disksizenegative, "disk-size-negative", {"size"}, Extra::none, nullptr},
    {NoteCode::disksizesmall,
     "disk-size-small",
     {"size", "header"},
     Extra::none,
     nullptr},
    {NoteCode::diskpastfile, "disk-past-file", {"bytes"}, Extra::none, nullptr},
    {NoteCode::foundbehind, "found-behind", {"disk", "offset"}, Extra::none, nullptr},
    {NoteCode::trackinheader,
     "track-in-header",
     {"track", "offset", "header"},
     Extra::none,
     nullptr},
    {NoteCode::shortheader, "short-header", {}, Extra::none, nullptr},
    {NoteCode::trackspastsize,
     "tracks-past-size",
     {"count", "track", "offset"},
     Extra::none,
     nullptr},
    {NoteCode::tracksnegative,
     "tracks-negative",
     {"count", "track", "offset"},
     Extra::none,
     nullptr},
    {NoteCode::idtrackabsent, "id-track-absent", {}, Extra::none, nullptr},
    {NoteCode::idtrackunreadable,
     "id-track-unreadable",
     {"offset"},
     Extra::none,
     nullptr},
    {NoteCode::idnosector, "id-no-sector", {}, Extra::none, nullptr},
    {NoteCode::idotherids, "id-other-ids", {"more"}, Extra::ids, "ids"},
    {NoteCode::idsearchstops, "id-search-stops", {}, Extra::none, nullptr},
    {NoteCode::iddatasize, "id-data-size", {"bytes"}, Extra::none, nullptr},
    {NoteCode::idfileends, "id-file-ends", {"bytes"}, Extra::none, nullptr},
    {NoteCode::idvalue, "id-value", {"byte", "offset"}, Extra::none, nullptr},
    {NoteCode::setorder, "set-order", {}, Extra::text, "first_file"},
    {NoteCode::disk2first, "disk2-first", {}, Extra::text, "first_file"},
    {NoteCode::samedisk, "same-disk", {"image", "disk"}, Extra::text, "kind"},
    {NoteCode::differingdisk, "differing-disk", {"image", "disk"}, Extra::text, "kind"},
    {NoteCode::trackcutoff, "track-cut-off", {"listed", "counted"}, Extra::none, nullptr},
    {NoteCode::countzero, "count-zero", {"listed"}, Extra::none, nullptr},
    {NoteCode::listinglimit, "listing-limit", {"limit"}, Extra::none, nullptr},
    {NoteCode::countsdiffer, "counts-differ", {"first", "other"}, Extra::id, "sector"},
    {NoteCode::datasize, "data-size", {"count", "bytes"}, Extra::id, "first"},
    {NoteCode::repeatedids, "repeated-ids", {"count", "times"}, Extra::id, "first"},
    {NoteCode::density, "density", {"count", "value"}, Extra::id, "first"},
    {NoteCode::deleted, "deleted", {"count", "value"}, Extra::id, "first"},
    {NoteCode::status, "status", {"count", "value"}, Extra::id, "first"},
};
// Adding a code to NoteCode without a row here stops the build.
static_assert(sizeof kNoteShapes / sizeof kNoteShapes[0] ==
                  static_cast<size_t>(NoteCode::count),
              "a shape for every note");

// Checks that each row's code equals its index, so a row's position and its code cannot drift
// apart.
constexpr bool InOrder() {
  for (size_t i = 0; i < sizeof kNoteShapes / sizeof kNoteShapes[0]; ++i)
    if (static_cast<size_t>(kNoteShapes[i].code) != i) return false;
  return true;
}
static_assert(InOrder(), "the shapes stand in the order of their codes");

// The format attribute lets GCC and Clang check every call's arguments against its format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // vsnprintf cuts off any sentence longer than 511 bytes and still ends the text with a null, so
  // the returned string is just the first 511 bytes.
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

// Only a count of exactly 1 takes the singular; 0 and negative counts take the plural.
const char* Plural(int64_t count, const char* one, const char* many) {
  return count == 1 ? one : many;
}

}  // namespace

// The id stays 0 and the ids and text stay empty; a caller whose shape has an extra field fills it
// in afterwards.
Note MakeNote(NoteCode code, int64_t first, int64_t second, int64_t third) {
  return {code, {first, second, third}, 0, {}, {}};
}

// A linear search over the rows. A code with no row, such as NoteCode::count, falls back to the
// first row.
const NoteShape& ShapeOf(NoteCode code) {
  for (const NoteShape& shape : kNoteShapes)
    if (shape.code == code) return shape;
  return kNoteShapes[0];
}

char* WriteDecimal(char* at, int64_t value) {
  // The magnitude is taken in unsigned arithmetic, so the most negative int64 works too:
  // -9223372036854775808 becomes 9223372036854775808, which fits in uint64.
  uint64_t rest =
      value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  if (value < 0) *at++ = '-';
  // A uint64 has at most 20 decimal digits. They are gathered lowest first and then written out in
  // reverse: -305 writes '-' and then "305", and 0 writes "0" because the loop body runs once.
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  while (count > 0) *at++ = digits[--count];
  return at;
}

namespace {

// The decimal digits of each byte value, three to a row, with how many there
// are: nearly every part of an ID is a byte.
struct ByteDigits {
  // Each row is padded to three characters, and the unused places hold zero bytes.
  char digits[256][3];
  uint8_t count[256];
};

constexpr ByteDigits MakeByteDigits() {
  ByteDigits table = {};
  for (int value = 0; value < 256; ++value) {
    // Digits are filled from the right. For example, 42 gives count 2 and the row {'4', '2', 0},
    // and 7 gives count 1 and the row {'7', 0, 0}.
    const int count = value >= 100 ? 3 : value >= 10 ? 2 : 1;
    int rest = value;
    for (int at = count - 1; at >= 0; --at) {
      table.digits[value][at] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    table.count[value] = static_cast<uint8_t>(count);
  }
  return table;
}

constexpr ByteDigits kByteDigits = MakeByteDigits();

// A part is a byte where the views use it; any other value is written whole.
inline char* WritePart(char* at, int32_t part) {
  // The unsigned cast also sends negative parts to WriteDecimal: -1 becomes 0xFFFFFFFF, which is
  // at least 256.
  if (static_cast<uint32_t>(part) >= 256) return WriteDecimal(at, part);
  const char* digits = kByteDigits.digits[part];
  // All three bytes of the row are copied, but the pointer moves on only by the digit count. So
  // the buffer needs three bytes free even for a one-digit part, and the padding is overwritten by
  // whatever is written next.
  at[0] = digits[0];
  at[1] = digits[1];
  at[2] = digits[2];
  return at + kByteDigits.count[part];
}

}  // namespace

// Written digit by digit, from a table for bytes: a track listing names every
// sector, and a formatted print of each would cost more than the rest of the
// view.
char* WriteIdText(char* at, int32_t c, int32_t h, int32_t r, int32_t n) {
  // For example, parts 0, 0, 16, 1 write "0/0/16/1". kIdTextRoom allows eleven characters per part
  // (a sign and ten digits) plus the three slashes.
  at = WritePart(at, c);
  *at++ = '/';
  at = WritePart(at, h);
  *at++ = '/';
  at = WritePart(at, r);
  *at++ = '/';
  return WritePart(at, n);
}

std::string IdText(int32_t c, int32_t h, int32_t r, int32_t n) {
  // The buffer is never null-terminated; the string is built from the range between its start and
  // the returned end.
  char text[kIdTextRoom];
  return std::string(text, WriteIdText(text, c, h, r, n));
}

std::string IdText(uint32_t id) {
  // The packed ID holds C in the top byte and N in the lowest, so 0x00001001 reads as 0/0/16/1.
  return IdText(static_cast<int32_t>(id >> 24), static_cast<int32_t>((id >> 16) & 0xFF),
                static_cast<int32_t>((id >> 8) & 0xFF), static_cast<int32_t>(id & 0xFF));
}

std::string NoteText(const Note& note) {
  // The numbers are widened to long long to match %lld. The ID text is made for every note, even
  // one whose sentence does not use it.
  const long long a = note.numbers[0], b = note.numbers[1], c = note.numbers[2];
  const std::string id = IdText(note.id);
  switch (note.code) {
    case NoteCode::filetooshort:
      return Format("the file's %lld bytes are too few for a %d-byte disk header", a,
                    static_cast<int>(D88DiskHeader::size));
    case NoteCode::trailingbytes:
      return Format("%lld bytes after the last disk belong to no disk", a);
    case NoteCode::disklimit:
      // In shape order a is the byte count and b the offset.
      return Format("only %d disks are read: the %lld bytes from offset %lld on are not",
                    static_cast<int>(kMaxDisks), a, b);
    case NoteCode::disksizezero:
      return Format(
          "disk size 0: the next disk is this one again, at the same offset, until %d "
          "are counted",
          static_cast<int>(kMaxDisks));
    case NoteCode::disksizenegative:
      return Format("disk size %lld is negative: the next disk starts before this one",
                    a);
    case NoteCode::disksizesmall:
      return Format(
          "disk size %lld is smaller than the %lld-byte header: the next disk starts "
          "inside this one",
          a, b);
    case NoteCode::diskpastfile:
      return Format("the disk runs %lld bytes past the end of the file", a);
    case NoteCode::foundbehind:
      // The shape orders the numbers disk, offset, but the sentence names the offset first, so b
      // comes before a.
      return Format(
          "found at offset %lld, where the tracks of disk %lld end: that disk's size "
          "leads out of the file, so the size field is wrong",
          b, a);
    case NoteCode::trackinheader:
      return Format("track %lld's offset %lld lies inside the %lld-byte disk header", a,
                    b, c);
    case NoteCode::shortheader:
      return "a track starts at 0x2A0: the disk header is the older one of 0x2A0 bytes, "
             "and track table entries 160 to 163 are bytes of the first track, not "
             "tracks";
    case NoteCode::trackspastsize:
      return Format(
          "%lld track%s past the disk size, not read (the first: track %lld at "
          "offset %lld)",
          a, Plural(a, " lies", "s lie"), b, c);
    case NoteCode::tracksnegative:
      return Format(
          "%lld track%s a negative offset, not read (the first: track %lld at "
          "offset %lld)",
          a, Plural(a, " has", "s have"), b, c);
    case NoteCode::idtrackabsent:
      return "track 0 is absent";
    case NoteCode::idtrackunreadable:
      return "track 0 cannot be read";
    case NoteCode::idnosector:
      return "track 0 holds no sector R 16";
    case NoteCode::idotherids: {
      std::string named;
      for (const uint32_t other : note.ids)
        named += (named.empty() ? "" : ", ") + IdText(other);
      // Here a is the "more" flag of the shape: any nonzero value adds ", and more" after the
      // listed IDs.
      return "track 0 holds R 16 only as " + named + (a != 0 ? ", and more" : "") +
             ", not as 0/0/16/1";
    }
    case NoteCode::idsearchstops:
      return "sector 0/0/16/1 is listed on track 0, but a search stops before it: the "
             "sector counts end it sooner";
    case NoteCode::iddatasize:
      return Format("its header gives it %lld data bytes", a);
    case NoteCode::idfileends:
      return Format("the file ends after %lld of its data bytes", a);
    case NoteCode::idvalue:
      return Format(
          "the value is the OR of the sector's 256 bytes; the first byte other than 0 "
          "and 1 is 0x%02llX, at offset %lld",
          a, b);
    case NoteCode::setorder:
      // note.text holds the name that numbering starts from, put into the sentence as it stands.
      return "no Disk 1 is among the images given, so this Disk 2's music files are "
             "numbered from " +
             note.text +
             ". Give tarvisk both image files of the set at once and it numbers them as "
             "one: tarvisk \"Disk 1.d88\" \"Disk 2.d88\"";
    case NoteCode::disk2first:
      return "this Disk 2 comes before the Disk 1 of its image, so its music files are "
             "numbered first, from " +
             note.text;
    case NoteCode::samefile:
      // Images are counted from 0 in the note and shown counted from 1.
      return Format("the same file as image %lld: tarvisk reads it once", a + 1);
    case NoteCode::samedisk:
      // The disk number b is shown as stored, and only the image number is shifted by one.
      return Format(
          "a copy of the %s that is disk %lld of image %lld: tarvisk cuts each file "
          "once, from the first copy that reads it whole",
          note.text.c_str(), b, a + 1);
    case NoteCode::differingdisk:
      return Format(
          "%s is also disk %lld of image %lld, where a file reads whole with other "
          "bytes: tarvisk cuts nothing until only one of them is given",
          note.text.c_str(), b, a + 1);
    case NoteCode::trackcutoff:
      return Format(
          "the file ends inside the track, after %lld of the %lld sectors its first "
          "header counts",
          a, b);
    case NoteCode::countzero:
      return Format(
          "the first header's sector count is 0, which does not end the listing: it runs "
          "on past the track (%lld header%s listed)",
          a, Plural(a, "", "s"));
    case NoteCode::listinglimit:
      return Format("the listing stops at %lld sectors", a);
    case NoteCode::countsdiffer:
      return Format("sector counts differ: %lld in the first header, %lld in %s", a, b,
                    id.c_str());
    case NoteCode::datasize:
      return Format(
          "a data size other than 128 << N in %lld sector%s (the first: %s, %lld "
          "bytes)",
          a, Plural(a, "", "s"), id.c_str(), b);
    case NoteCode::repeatedids:
      return Format(
          "%lld ID%s more than once; a search finds the first (the first: %s, %lld "
          "times)",
          a, Plural(a, " appears", "s appear"), id.c_str(), b);
    case NoteCode::density:
      return Format("a density other than double in %lld sector%s (the first: %s, %s)", a,
                    Plural(a, "", "s"), id.c_str(),
                    b == 0x40 ? "single density" : Format("density 0x%02llX", b).c_str());
    case NoteCode::deleted:
      return Format("a deleted data mark in %lld sector%s (the first: %s, 0x%02llX)", a,
                    Plural(a, "", "s"), id.c_str(), b);
    case NoteCode::status:
      return Format(
          "a status from the drive that read them in %lld sector%s (the first: %s, "
          "status "
          "0x%02llX)",
          a, Plural(a, "", "s"), id.c_str(), b);
    // NoteCode::count is no finding, and it falls through to an empty sentence, as would any value
    // outside the enum.
    case NoteCode::count:
      break;
  }
  return "";
}
