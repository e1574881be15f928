// What becomes of one disk of an image, as a value: which disk of the set it is,
// and for each file of its cut the run of sectors it is taken from and what
// reading that run gave. tarvisk writes exactly the files whose run was read
// whole; d88info and the browser page show the same value. Nothing here prints.
#ifndef SET_DIAGNOSIS_H
#define SET_DIAGNOSIS_H

#include <cstdint>

#include "cuttables.h"
#include "d88image.h"

enum class DiskKind { unrecognised, disk1, disk2 };

// The byte formatting fills every sector with: an identification sector of
// nothing else is a disk that was formatted and never written.
constexpr int32_t kFormatFill = 0xE5;

struct Identification {
  DiskKind kind;
  RunEnd read;        // how reading the identification sector ended
  int32_t value;      // the OR of the sector's bytes; 0 unless it was read whole
  int32_t oddoffset;  // the first byte that is neither 0 nor 1, or -1
  int32_t oddbyte;    // its value
  int32_t fill;       // the byte every one of its bytes is, or -1
};

// One file of a disk's cut.
struct PlannedFile {
  char name[16];
  SectorAddress first;  // the run's first sector
  SectorAddress last;   // the run's last sector
  int32_t offset;       // bytes of the run skipped before the file
  int32_t size;         // bytes of the file
  int32_t at;           // where the run lands in the transfer buffer
};

struct FileOutcome {
  PlannedFile file;
  RunEnd read;   // how reading its run ended; only a run read whole is written
  bool onebyte;  // read whole, and all its bytes are one repeated byte
};

struct DiskDiagnosis {
  int32_t index;
  bool selected;  // false when the disk's header can no longer be read
  Identification identification;
  int32_t filecount;
  FileOutcome files[kMaxDiskFiles];

  // How many files tarvisk writes from the disk.
  int32_t Written() const;
  // Files would be written, and every one of them is one repeated byte: what an
  // unused, zero-filled disk gives.
  bool LooksUnused() const;
};

// Where file `file` (in the order of its disk's cut) of a disk of `kind` lies
// once DiagnoseDisk has read it, from the start of the transfer buffer, and its
// size: the bytes the file is written from.
struct FilePlace {
  int32_t at;
  int32_t size;
};
FilePlace PlaceOfFile(DiskKind kind, int32_t file);
// The bytes of the transfer buffer a disk of `kind` fills with its files' runs.
int32_t DiskBytes(DiskKind kind);

// How many files of a disk of `kind` are numbered music files: the last ones of
// its cut.
int32_t MusicFileCount(DiskKind kind);
// The name of music file `number`: MUS00, MUS01, ... MUS100 and on.
void MusicName(char (&name)[16], int32_t number);
// Names the music files of `disk` from `first` on.
void NameMusicFiles(DiskDiagnosis& disk, int32_t first);

// Tells which disk of the set the selected disk is, by its identification sector,
// read into `buffer` (at least kIdentificationLength bytes).
Identification IdentifyDisk(D88Image& image, uint8_t* buffer);

// Selects disk `index` of the open image, tells which disk of the set it is, and
// reads every file of its cut into `transfer` (at least kDiskBytes long), each at
// its own place (PlannedFile::at), so that all of them are there afterwards. The
// music files are numbered from `musiccounter` on, which is advanced past them,
// whether they can be read or not.
DiskDiagnosis DiagnoseDisk(D88Image& image, int32_t index, int32_t& musiccounter,
                           uint8_t* transfer);

#endif
