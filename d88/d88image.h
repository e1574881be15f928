// D88Image reads one D88 image file: it finds the disks stored in it, loads the
// header of one disk at a time, and reads sectors of that disk by track index and
// sector ID. Every failure reads as false or a byte count of 0; nothing is printed.
// It holds the format's rules; reading the file and remembering walks of tracks
// are the jobs of ImageFile and TrackWalks beneath it. Small enough for the stack.
#ifndef D88_D88IMAGE_H
#define D88_D88IMAGE_H

#include <cstddef>
#include <cstdint>

#include "d88format.h"
#include "imagefile.h"
#include "rawlayout.h"
#include "sectoraddress.h"
#include "trackwalks.h"

// How a run of sectors ended.
enum class RunStop {
  whole,           // every byte asked for was read
  trackabsent,     // it reached a track that is absent or lies outside the disk
  sectornotfound,  // it reached a sector its track does not hold
  sectorshort,     // a sector was found but gave fewer bytes than were asked of it
};

// Where and why a run of sectors ended: the sector that ended it early, or the
// last one read whole, with the bytes asked of it and the bytes it gave.
struct RunEnd {
  RunStop stop;
  SectorAddress at;
  int32_t wanted;
  int32_t delivered;
  // The data size its header gives, where it was found; a short sector gives
  // fewer bytes than wanted either because this is smaller, or because the file
  // ends inside its data. -1 where the sector was not found.
  int32_t datasize;
  // The first status byte other than 0 among the run's sectors read (how the
  // drive that made the image read them: a CRC error, a missing data mark), or 0.
  int32_t status = 0;
};

// How a listing of sector headers ended.
enum class ListingEnd {
  counted,  // after the header whose sector count equals its number in the listing
  fileend,  // the next header does not lie whole in the file (or past what is read)
  limit,    // the most headers asked for were listed
  stopped,  // the visitor ended it, before the header it was given
};

// Is given the headers of a listing one by one (ListHeaders).
class HeaderVisitor {
 public:
  // The header at file position `position`; false ends the listing before it.
  virtual bool Visit(int64_t position, const D88SectorHeader& header) = 0;

 protected:
  ~HeaderVisitor() = default;
};

class D88Image {
 public:
  // With a path (UTF-8 on Windows, the file name's bytes elsewhere): opens the
  // file for binary reading, closing any file open before, and walks its chain of
  // disks; false when the file cannot be opened, sought or read, and then
  // GetOpenFailure says why. With no path: closes the reader; always true. Either
  // way no disk is selected afterwards.
  bool Open(const char* path = nullptr);
  // Opens the `size` bytes at `bytes` as an image file of those bytes, read by the
  // same code as a file (only the reads beneath the window of ImageFile copy from
  // memory); they must stay as they are until the next Open. Always true.
  bool OpenMemory(const uint8_t* bytes, size_t size);
  // How the open file's bytes are read: as a D88 file, or as a raw 2D sector
  // image presented as one (IsRaw2D, Raw2DLayout), decided when it is opened.
  ImageLayout GetLayout() const { return layout; }
  // Why the last Open with a path gave false; `none` after one that succeeded.
  OpenFailure GetOpenFailure() const { return openfailure; }
  // What the open file is, whatever its path's spelling (unknown for bytes in
  // memory).
  FileIdentity GetFileIdentity() const { return file.Identity(); }
  int32_t GetDiskCount() const { return diskcount; }
  // Where disk `index` starts in the file (-1 outside the disks found), and where
  // the chain of disks ends: the last disk's start plus its disk size.
  int64_t GetDiskStart(int32_t index) const;
  int64_t GetChainEnd() const { return chainend; }
  // Whether disk `index` was found right behind the tracks of the disk before
  // it, whose disk size led out of the file: a damaged size field.
  bool FoundBehindTracks(int32_t index) const;
  // Reads the header of disk `index` into `header` without selecting the disk;
  // false, with `header` a default one, when it cannot be read.
  bool ReadDiskHeader(int32_t index, D88DiskHeader& header);
  // Loads the header of disk `index`; false when it cannot, and then no disk is
  // selected and no sector can be read until a later call succeeds.
  bool SelectDisk(int32_t index);
  // The sector numbers R a track starts and ends with, for runs across track
  // ends; 1 and 16 in a new reader, kept across Open.
  void SetSectorRange(int32_t first, int32_t last);

  // Copies the data of the first sector of `at.track` whose ID is
  // at.c/at.h/at.r/at.n, at most `maximum` bytes; returns the bytes the file
  // delivered, 0 when unreadable.
  int32_t ReadSector(const SectorAddress& at, uint8_t* buffer, int32_t maximum);
  // Reads `total` bytes from consecutive sectors of 128 << N bytes starting at the
  // given one, stepping by NextSector and the sector range; returns the bytes
  // read in whole chunks before the run ended, and says where and why in `end`.
  int32_t ReadSectors(const SectorAddress& first, uint8_t* buffer, int32_t total,
                      RunEnd* end = nullptr);

  // Lists C, H, R, N of the track's sectors in file order, 4 bytes per sector,
  // as many as fit in `length` bytes; returns the bytes written.
  int32_t ReadTrackIds(int32_t track, uint8_t* buffer, int32_t length);
  // The same listing with every field of each header, at most `count`; returns
  // how many were listed.
  int32_t ReadTrackHeaders(int32_t track, D88SectorHeader* headers, int32_t count);
  // Lists the sector headers from file position `start` in file order, as
  // ReadTrackHeaders does, giving each to `visitor` with its position: at most
  // `most`, and ending after the header whose sector count equals its number
  // counted from `first` + 1 (a listing taken up again from its header number
  // `first` ends where it ended). Says how it ended.
  ListingEnd ListHeaders(int64_t start, int32_t first, int32_t most,
                         HeaderVisitor& visitor);
  // Whether the selected disk's track can be read: present, and inside the disk.
  bool HasTrack(int32_t track) const;
  // Where the selected disk's track starts in the file, or -1 where it cannot be
  // read.
  int64_t GetTrackStart(int32_t track) const;
  // How many entries of the selected disk's track table are tracks (164, or 160
  // in the older layout: TrackTableLength).
  int32_t GetTrackTableLength() const { return TrackTableLength(disk.tracktable); }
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
  // The length of the open file in bytes as stored, or -1 when it cannot be told.
  int64_t GetFileSize() { return file.Size(); }
  // Copies up to `length` bytes of the open file from `position` on, whatever
  // they are (of a raw 2D image, the D88 file the reader presents); returns how
  // many it copied. For telling what a file that is no image is.
  int32_t ReadFileBytes(int64_t position, uint8_t* buffer, int32_t length) {
    return file.ReadAlone(position, buffer, length);
  }

 private:
  void ForgetDisk();
  void ChooseLayout();
  void WalkChain();
  int64_t BehindTracks(int64_t start);
  bool LocateTrack(int32_t track, int64_t& start) const;
  // Reads at most `wanted` bytes of the sector at `at`, saying how it went.
  RunEnd ReadOne(const SectorAddress& at, uint8_t* buffer, int32_t wanted);
  // How far a walk over the headers of one piece of the file got, as offsets from
  // the piece's start: where the header after the last one it took lies, and
  // where that last one lies (or `next` again, where the walk stopped before a
  // header the piece holds); `next` is -1 when the walk ends there. With `alone`
  // the next header is read alone, as a far one is, whatever lies between.
  struct Reach {
    int64_t next, last;
    bool alone = false;
  };
  template <typename Take>
  void StepHeaders(int64_t start, bool remember, Take take);
  bool ReadFar(int64_t position, bool remember, uint8_t* bytes);
  template <typename Take>
  ListingEnd ListFrom(int64_t start, int32_t first, int32_t most, Take take);
  template <typename Take>
  int32_t ListTrack(int32_t track, int32_t most, Take take);
  const TrackWalks::Walk& WalkTrack(int64_t start);

  ImageFile file;
  Raw2DLayout rawlayout;
  ImageLayout layout = ImageLayout::d88;
  TrackWalks walks;
  OpenFailure openfailure;
  int32_t diskcount = 0;
  SectorRange range = {1, 16};
  int64_t disktable[kMaxDisks] = {};
  bool foundbehind[kMaxDisks] = {};
  int64_t chainend = 0;
  // The selected disk: its header's fields and where it starts in the file.
  D88DiskHeader disk;
  int64_t diskoffset = -1;
};

// The sector headers decoded by every reader of the process so far, by sector
// searches and track listings alike: a check that a program's work stays within a
// bound of the image's size compares it before and after a run. One count for the
// process, as a run's readers are its own; not for use across threads.
int64_t SectorHeadersRead();

#endif
