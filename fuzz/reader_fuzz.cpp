// Fuzzes D88Image against the reference reader. The input is 64 control bytes,
// which choose the operations and their arguments, followed by the image file,
// which the reader reads where it lies in memory (or, by the last control byte,
// as a raw 2D image's length of it).
// Every result and every byte delivered must agree with the reference, and the
// reader's promises must hold: never more bytes than asked, nothing written past
// them, 0 for what cannot be read, a name of at most 16 characters.
#include <cstring>
#include <string>
#include <vector>

#include "d88image.h"
#include "fuzzcheck.h"
#include "imagebuilder.h"
#include "imagemutator.h"
#include "referencereader.h"

namespace {

constexpr size_t kControl = 64;
// The last control byte that makes the image a raw 2D image's length.
constexpr uint8_t kRawControl = 0x2D;

class Control {
 public:
  explicit Control(const uint8_t* data) : bytes(data) {}
  uint8_t Byte() { return bytes[at++ % kControl]; }
  int32_t Word() { return (Byte() << 8) | Byte(); }

 private:
  const uint8_t* bytes;
  size_t at = 0;
};

// A length asked of a read: mostly up to a few sectors, rarely past the reader's
// window, sometimes 0 or negative.
int32_t Length(Control& control) {
  int32_t length = (control.Word() & 0x1FFF) - 16;
  if (control.Byte() == 0xFF) length += 65536;
  return length;
}

// A sector ID: one listed in the track when there is one, else raw values that
// may lie outside 0 to 255.
void Id(Control& control, const ReferenceReader& reference, int32_t track,
        int32_t id[4]) {
  uint8_t ids[64 * 4];
  int32_t listed = reference.ReadTrackIds(track, ids, sizeof ids) / 4;
  uint8_t choice = control.Byte();
  if (listed > 0 && (choice & 1) == 0) {
    int32_t entry = (choice >> 1) % listed;
    for (int i = 0; i < 4; ++i) id[i] = ids[4 * entry + i];
  } else {
    for (int i = 0; i < 4; ++i)
      id[i] = static_cast<int8_t>(control.Byte()) + 256 * (choice >> 7);
  }
}

// The longest read Length asks for, and the byte every buffer is filled with.
constexpr size_t kLongest = 0x1FFF + 65536;
constexpr uint8_t kFill = 0xA5;

// Runs one read on both readers, each into a buffer of exactly `length` bytes, and
// checks that they agree on the result and on every byte of their buffers, and
// that the result is within the length. With `exact`, no byte past the result
// may have changed either (a run of sectors may leave part of a chunk there). The
// buffers are kept from one read to the next: a new one for each would cost more
// than the reads.
template <typename Read>
void Both(int32_t length, bool exact, Read read) {
  static std::vector<uint8_t> mine, theirs;
  static const std::vector<uint8_t> fill(kLongest, kFill);
  size_t size = length > 0 ? static_cast<size_t>(length) : 0;
  CHECK(size <= kLongest);
  mine.assign(size, kFill);
  theirs.assign(size, kFill);
  int32_t got = read(true, mine.data());
  CHECK(got == read(false, theirs.data()));
  CHECK(got >= 0 && (got == 0 || got <= length));
  // (An empty vector's data may be null, which memcmp may not be given.)
  if (size == 0) return;
  CHECK(std::memcmp(mine.data(), theirs.data(), size) == 0);
  if (exact)
    CHECK(std::memcmp(mine.data() + got, fill.data(), size - static_cast<size_t>(got)) ==
          0);
}

void Exercise(Control& control, D88Image& image, ReferenceReader& reference) {
  for (int op = 0; op < 8; ++op) {
    int32_t kind = control.Byte() % 5;
    int32_t track = control.Byte() % 168 - 2;
    int32_t id[4];
    if (kind <= 1) {
      Id(control, reference, track, id);
      int32_t maximum = Length(control);
      Both(maximum, true, [&](bool mine, uint8_t* buffer) {
        return mine ? image.ReadSector({track, id[0], id[1], id[2], id[3]}, buffer,
                                       maximum)
                    : reference.ReadSector(track, id[0], id[1], id[2], id[3], buffer,
                                           maximum);
      });
    } else if (kind == 2) {
      Id(control, reference, track, id);
      if (control.Byte() & 1) id[3] = control.Byte() % 28 - 2;
      int32_t total = Length(control);
      Both(total, false, [&](bool mine, uint8_t* buffer) {
        return mine
                   ? image.ReadSectors({track, id[0], id[1], id[2], id[3]}, buffer, total)
                   : reference.ReadSectors(track, id[0], id[1], id[2], id[3], buffer,
                                           total);
      });
    } else if (kind == 3) {
      int32_t length = control.Byte() * 4 - 8 + control.Byte() % 4;
      Both(length, true, [&](bool mine, uint8_t* buffer) {
        int32_t got = mine ? image.ReadTrackIds(track, buffer, length)
                           : reference.ReadTrackIds(track, buffer, length);
        CHECK(got % 4 == 0);
        return got;
      });
    } else {
      int32_t first = control.Byte() % 20, last = control.Byte() % 20;
      image.SetSectorRange(first, last);
      reference.SetSectorRange(first, last);
    }
  }
}

}  // namespace

IMAGE_MUTATOR_HOOKS(kControl)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kControl) return 0;
  Control control(data);
  // The input itself is the image the reader reads; the reference reader reads a
  // copy, kept from one input to the next. Where the last control byte says so,
  // the image is made as long as a raw 2D sector image, zero-filled (or cut), so
  // that inputs far shorter reach the raw layout wherever their start shows no
  // figure of a D88 header; the reader then reads the copy.
  static Bytes bytes;
  bytes.assign(data + kControl, data + size);
  const bool raw = data[kControl - 1] == kRawControl;
  if (raw) bytes.resize(static_cast<size_t>(kRaw2DSize), 0);
  static D88Image image;  // static: its window need not be cleared for every input
  CHECK(raw ? image.OpenMemory(bytes.data(), bytes.size())
            : image.OpenMemory(data + kControl, size - kControl));
  // Opening keeps the sector range of earlier use; start from a new reader's.
  image.SetSectorRange(1, 16);
  ReferenceReader reference(bytes);
  CHECK(image.GetDiskCount() == reference.GetDiskCount());
  int32_t count = image.GetDiskCount();
  // The walk is checked whole above; a few disks, and the indices just outside
  // the range, show every path of selection and reading.
  std::vector<int32_t> indices = {-1, count};
  for (int32_t index = 0; index < count && index < 6; ++index) indices.push_back(index);
  for (int32_t index : indices) {
    bool selected = image.SelectDisk(index);
    CHECK(selected == reference.SelectDisk(index));
    CHECK(selected == (index >= 0 && index < count));
    CHECK(std::strlen(image.GetDiskName()) <= 16);
    CHECK(image.GetDiskName() == reference.GetDiskName());
    CHECK(image.GetMediaType() == reference.GetMediaType());
    CHECK(image.GetDiskOffset() == reference.GetDiskOffset());
    CHECK(image.GetDiskSize() == reference.GetDiskSize());
    Exercise(control, image, reference);
  }
  // The input's bytes go when this returns.
  CHECK(image.Open());
  return 0;
}
