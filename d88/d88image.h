// D88Image reads one D88 image file: it finds the disks stored in it, loads the
// header of one disk at a time, and reads sectors of that disk by track index and
// sector ID. Every failure reads as false or a byte count of 0; nothing is printed.
// It holds the format's rules; reading the file and remembering walks of tracks
// are the jobs of ImageFile and TrackWalks beneath it. Small enough for the stack.
#ifndef D88_D88IMAGE_H
#define D88_D88IMAGE_H

#include <cstdint>

#include "d88format.h"
#include "imagefile.h"
#include "trackwalks.h"

class D88Image {
 public:
  // With a path (UTF-8 on Windows, the file name's bytes elsewhere): opens the
  // file for binary reading, closing any file open before, and walks its chain of
  // disks; false when the file cannot be opened, sought or read. With no path:
  // closes the reader; always true. Either way no disk is selected afterwards.
  bool Open(const char* path = nullptr);
  int32_t GetDiskCount() const { return diskcount; }
  // Loads the header of disk `index`; false when it cannot, and then no disk is
  // selected and no sector can be read until a later call succeeds.
  bool SelectDisk(int32_t index);
  // The sector numbers R a track starts and ends with, for runs across track
  // ends; 1 and 16 in a new reader, kept across Open.
  void SetSectorRange(int32_t first, int32_t last);

  // Copies the data of the first sector of `track` whose ID is C/H/R/N, at most
  // `maximum` bytes; returns the bytes the file delivered, 0 when unreadable.
  int32_t ReadSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                     uint8_t* buffer, int32_t maximum);
  // Where a run of sectors ended: the address of its last sector (the one that
  // ended it early, or the last one read whole), whether the track holds that
  // sector at all, and the bytes it delivered (0 also for a sector found with no
  // data).
  struct RunEnd {
    int32_t track, c, h, r, n;
    bool found;
    int32_t delivered;
  };
  // Reads `total` bytes from consecutive sectors of 128 << N bytes starting at the
  // given one, moving to the next track after the last sector; returns the bytes
  // read in whole chunks before the run ended, and says where in `end`.
  int32_t ReadSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                      uint8_t* buffer, int32_t total, RunEnd* end = nullptr);
  // Steps a sector address to the next one of a run: R + 1, or after the last
  // sector the first one of the next track (H 0 to 1, or H 1 to 0 of C + 1).
  void NextSector(int32_t& track, int32_t& c, int32_t& h, int32_t& r) const;

  // Lists C, H, R, N of the track's sectors in file order, 4 bytes per sector,
  // as many as fit in `length` bytes; returns the bytes written.
  int32_t ReadTrackIds(int32_t track, uint8_t* buffer, int32_t length);
  // The same listing with every field of each header, at most `count`; returns
  // how many were listed.
  int32_t ReadTrackHeaders(int32_t track, D88SectorHeader* headers, int32_t count);
  // Whether the selected disk's track can be read: present, and inside the disk.
  bool HasTrack(int32_t track) const;
  // The selected disk's track table entry, as it stands (0 outside 0 to 163).
  int32_t GetTrackOffset(int32_t track) const;
  // The selected disk's name: NUL-terminated, at most 16 characters; empty when
  // no disk is selected.
  const char* GetDiskName() const { return disk.name; }
  // The selected disk's media type byte, or -1 when no disk is selected.
  int32_t GetMediaType() const { return disk.mediatype; }
  // Where the selected disk starts in the file and its disk size field; -1 and 0
  // when no disk is selected.
  int32_t GetDiskOffset() const { return static_cast<int32_t>(diskoffset); }
  int32_t GetDiskSize() const { return disk.disksize; }
  // The selected disk's write-protect byte, or -1 when no disk is selected.
  int32_t GetWriteProtect() const { return disk.writeprotect; }
  // The length of the open file in bytes, or -1 when it cannot be told.
  int64_t GetFileSize() { return file.Size(); }
  // Copies up to `length` bytes of the open file from `position` on, whatever
  // they are; returns how many it copied. For telling what a file that is no
  // image is.
  int32_t ReadFileBytes(int64_t position, uint8_t* buffer, int32_t length) {
    return file.ReadAlone(position, buffer, length);
  }

 private:
  void ForgetDisk();
  bool LocateTrack(int32_t track, int64_t& start) const;
  // How far a walk over the headers of one piece of the file got, as offsets from
  // the piece's start: where the header after the last one it took lies, and
  // where that last one lies (or `next` again, where the walk stopped before a
  // header the piece holds); `next` is -1 when the walk ends there.
  struct Reach {
    int64_t next, last;
  };
  template <typename Take>
  void StepHeaders(int64_t start, bool remember, Take take);
  bool ReadFar(int64_t position, bool remember, uint8_t* bytes);
  template <typename Take>
  int32_t ListTrack(int32_t track, int32_t most, Take take);
  const TrackWalks::Walk& WalkTrack(int64_t start);
  // ReadSector, also saying whether the sector was found.
  int32_t FindAndRead(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                      uint8_t* buffer, int32_t maximum, bool& found);

  ImageFile file;
  TrackWalks walks;
  int32_t diskcount = 0;
  int32_t firstsector = 1;
  int32_t lastsector = 16;
  int64_t disktable[kMaxDisks] = {};
  // The selected disk: its header's fields and where it starts in the file.
  D88DiskHeader disk;
  int64_t diskoffset = -1;
};

#endif
