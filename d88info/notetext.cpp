#include "notetext.h"

#include "d88format.h"
#include "words.h"

char* WriteDecimal(char* at, int64_t value) {
  uint64_t rest =
      value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  if (value < 0) *at++ = '-';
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
  char digits[256][3];
  uint8_t count[256];
};

constexpr ByteDigits MakeByteDigits() {
  ByteDigits table = {};
  for (int value = 0; value < 256; ++value) {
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
  if (static_cast<uint32_t>(part) >= 256) return WriteDecimal(at, part);
  const char* digits = kByteDigits.digits[part];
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
  at = WritePart(at, c);
  *at++ = '/';
  at = WritePart(at, h);
  *at++ = '/';
  at = WritePart(at, r);
  *at++ = '/';
  return WritePart(at, n);
}

std::string IdText(int32_t c, int32_t h, int32_t r, int32_t n) {
  char text[kIdTextRoom];
  return std::string(text, WriteIdText(text, c, h, r, n));
}

std::string IdText(uint32_t id) {
  return IdText(static_cast<int32_t>(id >> 24), static_cast<int32_t>((id >> 16) & 0xFF),
                static_cast<int32_t>((id >> 8) & 0xFF), static_cast<int32_t>(id & 0xFF));
}

std::string NoteText(const Note& note, Language language) {
  if (note.said != nullptr) return SentenceText(*note.said, language);
  const NoteShape& shape = ShapeOf(note.code);
  const char* text = language == Language::ja ? shape.ja : shape.en;
  if (text == nullptr) return "";
  std::string filled;
  // Japanese is filled part by part, so that a field's own "|" stays as it is.
  for (const std::string& part : MarkedParts(text))
    filled += FillFields(part, [&](const std::string& name) {
      for (size_t i = 0; i < 3 && shape.numbers[i] != nullptr; ++i)
        if (name == shape.numbers[i]) return NumberField(note.numbers[i]);
      if (shape.extraname != nullptr && name == shape.extraname) {
        if (shape.extra == Extra::id) return WordsField(IdText(note.id));
        if (shape.extra == Extra::text) return WordsField(note.text);
        std::string named;
        for (const uint32_t other : note.ids)
          named += (named.empty() ? "" : ", ") + IdText(other);
        return WordsField(named);
      }
      if (name == "header_size") return NumberField(D88DiskHeader::size);
      if (name == "disk_limit") return NumberField(kMaxDisks);
      // A density is named where it has a name: 0x40 is single density.
      if (name == "density" && note.code == NoteCode::density)
        return WordsField(
            note.numbers[1] == 0x40
                ? LabelText(Label::singledensity, language)
                : LabelText(Label::density, language, [&](const std::string&) {
                    return NumberField(note.numbers[1]);
                  }));
      return FieldValue();
    });
  return filled;
}
