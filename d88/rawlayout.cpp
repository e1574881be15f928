/*
 * Presents a raw 2D image as a D88 file by building the disk header and each sector header on
 * demand and placing them around sector data read from the stored file. Read copies whatever part
 * of the made disk header a read overlaps, reads every stored sector the read touches in one
 * ReadStored call, then places each sector's made header and its data by their presented offsets.
 * PresentedLength and Read agree that the presented file ends right after the last stored byte.
 */
#include "rawlayout.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kMedia2D = 0x00;

// Where track `track` starts in the presented file.
constexpr int32_t TrackEntry(int32_t track) {
  return D88DiskHeader::size + track * kRawTrackSectors * kRawRecord;
}

void MakeDiskHeader(uint8_t (&bytes)[D88DiskHeader::size]) {
  std::memset(bytes, 0, sizeof bytes);
  bytes[27] = kMedia2D;
  const auto put = [&bytes](int32_t at, uint32_t value) {
    // Writes `value` little-endian, lowest byte first.
    for (int32_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  put(28, kRawDiskSize);
  // The track table starts at byte 32, with one 4-byte offset for each of the 80 tracks.
  for (int32_t track = 0; track < kRawTracks; ++track)
    put(32 + 4 * track, static_cast<uint32_t>(TrackEntry(track)));
}

// The header of raw sector `sector` (0 to 1279, in the file's order).
void MakeSectorHeader(int32_t sector, uint8_t (&bytes)[D88SectorHeader::size]) {
  // Sector 37, for example, lies on track 2, so its header reads C 1, H 0, R 6.
  const int32_t track = sector / kRawTrackSectors;
  std::memset(bytes, 0, sizeof bytes);
  bytes[0] = static_cast<uint8_t>(track / 2);
  bytes[1] = static_cast<uint8_t>(track % 2);
  bytes[2] = static_cast<uint8_t>(sector % kRawTrackSectors + 1);
  bytes[3] = 1;  // N 1: 128 << 1 is 256 bytes
  bytes[4] = kRawTrackSectors;
  bytes[14] = static_cast<uint8_t>(kRawSectorSize & 0xFF);
  bytes[15] = static_cast<uint8_t>(kRawSectorSize >> 8);
}

// Copies the part of `piece`, which lies at `at` in the presented file, that
// falls within [from, to), to where it goes in `destination` (which starts at
// `from`).
void Place(const uint8_t* piece, int64_t at, int64_t length, int64_t from, int64_t to,
           uint8_t* destination) {
  // The overlap of the piece with the span being read; nothing is copied when they do not meet.
  const int64_t start = std::max(at, from), end = std::min(at + length, to);
  if (start < end)
    std::memcpy(destination + (start - from), piece + (start - at),
                static_cast<size_t>(end - start));
}

}  // namespace

bool IsRaw2D(int64_t size, const D88DiskHeader& first) {
  return size == kRaw2DSize && D88Figures(first) == 0;
}

int64_t Raw2DLayout::PresentedLength(int64_t stored) const {
  if (stored < 0) return -1;
  // A stored file at or past the raw size presents the whole disk, and any stored bytes beyond it
  // are never shown.
  if (stored >= kRaw2DSize) return kRawDiskSize;
  // For example, 600 stored bytes are sectors 0 and 1 in full plus 88 bytes of sector 2, so the
  // length runs through sector 2's made header and those 88 bytes; 512 bytes end right after
  // sector 1, with no header for sector 2.
  const int64_t sector = stored / kRawSectorSize, held = stored % kRawSectorSize;
  const int64_t at = D88DiskHeader::size + sector * kRawRecord;
  return held == 0 ? at : at + D88SectorHeader::size + held;
}

int64_t Raw2DLayout::Read(ImageFile& stored, int64_t position, uint8_t* destination,
                          int32_t length, int32_t) {
  if (position < 0) return -1;
  // Reads are clipped to the presented disk, so a read that starts at or past its end gives 0.
  const int64_t end = std::min<int64_t>(position + length, kRawDiskSize);
  if (position >= end) return 0;
  if (position < D88DiskHeader::size) {
    uint8_t header[D88DiskHeader::size];
    MakeDiskHeader(header);
    Place(header, 0, D88DiskHeader::size, position, end, destination);
  }
  // A read that lies wholly within the disk header needs no stored bytes.
  if (end <= D88DiskHeader::size) return end - position;
  // The whole sectors the read touches, their data read in one piece.
  const int64_t from = std::max<int64_t>(position, D88DiskHeader::size);
  // first and last are the sectors whose records hold the read's first and last bytes, even where
  // the read touches only part of a header.
  const int32_t first = static_cast<int32_t>((from - D88DiskHeader::size) / kRawRecord);
  const int32_t last = static_cast<int32_t>((end - 1 - D88DiskHeader::size) / kRawRecord);
  const int32_t count = (last - first + 1) * kRawSectorSize;
  // The buffer only grows, so repeated reads of the same span allocate only once.
  if (count > sectorssize) {
    const size_t size = static_cast<uint32_t>(count);
    sectors.reset(new uint8_t[size]);
    sectorssize = count;
  }
  // Asks for every byte of those sectors; `got` falls short only where the stored file ends.
  const int64_t got =
      stored.ReadStored(int64_t{first} * kRawSectorSize, sectors.get(), count, count);
  if (got < 0) return -1;
  for (int32_t sector = first; sector <= last; ++sector) {
    const int64_t at = D88DiskHeader::size + int64_t{sector} * kRawRecord;
    // How much of this sector the stored read returned: all 256 bytes, fewer for a final partial
    // sector, or none.
    const int64_t held = std::min<int64_t>(
        got - int64_t{sector - first} * kRawSectorSize, kRawSectorSize);
    // The stored file ends before this sector: so does the presented one.
    if (held <= 0) return std::max<int64_t>(at - position, 0);
    uint8_t header[D88SectorHeader::size];
    MakeSectorHeader(sector, header);
    Place(header, at, D88SectorHeader::size, position, end, destination);
    const int64_t data = at + D88SectorHeader::size;
    Place(sectors.get() + (sector - first) * kRawSectorSize, data, held, position, end,
          destination);
    // A partial sector ends the presented file right after its last stored byte.
    if (held < kRawSectorSize) return std::max<int64_t>(std::min(data + held, end) - position, 0);
  }
  return end - position;
}
