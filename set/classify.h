// What a file given as an image is: a D88 image, a file that is no D88 image (and
// what it looks like, where its bytes tell), or a file too short to hold a disk
// header. d88info, tarvisk's summary of a dropped file and the browser page say it
// in the same words (FileClassText).
//
// The rule, from the file's bytes, its size and its first disk header:
//   - a file the reader reads as a raw 2D sector image (IsRaw2D: 327,680 bytes,
//     and neither figure below) is one, listed and cut as one D88 disk;
//   - fewer bytes than a disk header (688): too short, unless the bytes look like
//     another format (a signature below, or text);
//   - else two figures of the first disk header can tell a D88 header
//     (D88Figures): its disk size and its track table. Both
//     make a D88 image; one does, unless the bytes carry another format's
//     signature; neither is no D88 image, said with what the bytes look like
//     where they tell: a signature, text, or the size of a raw sector image.
//   - an image any of whose disks is Disk 1 or Disk 2 is a D88 image, whatever
//     else it looks like, so that no one is told "not a D88 image" of a file
//     tarvisk cuts: where the bytes point away from D88, the class is not settled
//     until the disks are diagnosed (SettleFileClass).
// A damaged header with one of the two figures intact is a D88 image, listed with
// notes on what is damaged. Signatures are those of what a user may hold by
// mistake: archives, pictures, and the disk image formats other tools write
// (2MG, WOZ, MOOF, MFI, HFE, G64, DiskCopy 4.2, MSA, VDK, IMD, TD0, NFD, FDI,
// DIM, CPC DSK).
#ifndef SET_CLASSIFY_H
#define SET_CLASSIFY_H

#include <cstdint>
#include <string>

#include "language.h"

#include "d88image.h"

enum class FileKind {
  d88,       // a D88 image: its disks are listed and cut
  raw2d,     // a raw 2D sector image, read as one D88 disk (ImageLayout::raw2d)
  other,     // not a D88 image
  tooshort,  // empty, or too short for a disk header, and like no other format
};

// What a file's bytes look like, in English ("a ZIP archive") and in Japanese
// ("ZIP 書庫"), and whether it is an archive, which has to be unpacked first.
struct Look {
  const char* en;
  const char* ja;
  bool archive;
};

struct FileClass {
  FileKind kind;
  // What the bytes look like ("a ZIP archive", "text", ...), or null; set only
  // with kind other.
  const char* lookslike;
  // False when the bytes alone make the file no D88 image but it holds disk
  // headers: diagnose its disks (DiagnoseDisk, as the cut does) and settle the
  // class with whether any of them is Disk 1 or Disk 2. The diagnoses can be kept
  // for what follows, so that no disk is identified twice.
  bool settled;
  // Where `lookslike` is set: the same in Japanese, and whether it is an archive.
  const char* lookslikeja = nullptr;
  bool archive = false;
};

// The class of the open image, from its size, its first bytes and its first disk
// header; reads no sector and selects no disk.
FileClass ClassifyFile(D88Image& image);
// `fileclass` once the image's disks are diagnosed: `setdisk` says whether any of
// them is Disk 1 or Disk 2, which makes the file a D88 image.
FileClass SettleFileClass(FileClass fileclass, bool setdisk);
// The class in words, in `language`: "a D88 image", "a raw 2D image, read as one
// disk", "not a D88 image", "not a D88 image; it looks like a ZIP archive" (as a
// run's story says it), "an empty or too-short file".
std::string FileClassText(const FileClass& fileclass, Language language);

#endif
