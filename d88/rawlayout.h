// A raw 2D sector image read as the D88 disk it stands for. Such a file holds
// the sectors of a 2D disk and nothing else: 40 cylinders, 2 sides, 16 sectors of
// 256 bytes, track by track (track = 2C + H), R 1 to 16 within a track. Raw2DLayout
// presents it as a D88 file of one disk: a disk header (no name, media 2D, not
// write-protected) whose track table places the 80 tracks one after another, and
// a sector header (C = track / 2, H = track % 2, R, N 1, 16 sectors, 256 bytes)
// before each sector's data. Those headers are made, never read; the data is read
// from the raw file at the place the disk's order gives it. The reader then reads
// it as it reads any D88 file, with every bound it checks.
#ifndef D88_RAWLAYOUT_H
#define D88_RAWLAYOUT_H

#include <cstdint>
#include <memory>

#include "d88format.h"
#include "imagefile.h"

// How the reader lays out an image file's bytes.
enum class ImageLayout {
  d88,    // as they are
  raw2d,  // a raw 2D sector image, presented by Raw2DLayout
};

constexpr int32_t kRawTracks = 80;
constexpr int32_t kRawTrackSectors = 16;
constexpr int32_t kRawSectorSize = 256;
constexpr int32_t kRawSectors = kRawTracks * kRawTrackSectors;
constexpr int64_t kRaw2DSize = int64_t{kRawSectors} * kRawSectorSize;
static_assert(kRaw2DSize == 327680, "a raw 2D image holds 327,680 bytes");
// Where each made sector header and its data lie in the presented file.
constexpr int32_t kRawRecord = D88SectorHeader::size + kRawSectorSize;
constexpr int32_t kRawDiskSize = D88DiskHeader::size + kRawSectors * kRawRecord;

// The one rule that makes a file a raw 2D image: exactly its size, and a start
// that, read as a disk header, shows neither figure of a D88 one (D88Figures).
bool IsRaw2D(int64_t size, const D88DiskHeader& first);

// The layout ImageFile reads such a file through: beneath its window, every read
// of the presented file comes here, and the stored bytes are read from `stored`.
class Raw2DLayout {
 public:
  // The length of the presented file when `stored` bytes are stored (-1 for -1).
  int64_t PresentedLength(int64_t stored) const;
  // As ImageFile::ReadAt, of the presented file. A made header is given only with
  // at least one byte of its sector's data: the presented file ends where the
  // stored one does.
  int64_t Read(ImageFile& stored, int64_t position, uint8_t* destination,
               int32_t length, int32_t needed);

 private:
  // The raw sectors a read covers, read at once; grown to the largest read.
  std::unique_ptr<uint8_t[]> sectors;
  int32_t sectorssize = 0;
};

#endif
