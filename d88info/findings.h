// What d88info finds out beyond what the cut itself decides: figures of the file
// and of each disk header that do not add up, why the identification sector said
// what it said, and what is odd about each track. Each finding is a value (a
// note with a stable code and its sentence); the views only place them.
#ifndef D88INFO_FINDINGS_H
#define D88INFO_FINDINGS_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "d88image.h"
#include "diagnosis.h"

struct Note {
  const char* code;  // a stable word for scripts
  std::string text;  // the sentence a person reads
};

struct ImageFindings {
  int64_t filesize;  // -1 when it cannot be told
  int32_t diskcount;
  // False when the first disk's header cannot be a D88 disk header.
  bool plausible;
  // False when the first disk's header cannot be a D88 disk header and no disk is
  // of the set: then no disk is reported, only what the file looks like.
  bool d88;
  const char* lookslike;  // "a ZIP archive" and such, or null
  std::vector<Note> notes;
};

// The figures of one disk's header as read, and what they and its
// identification say beyond the cut.
struct DiskFindings {
  int32_t offset;
  std::string name;  // the name field up to its first NUL, as bytes
  int32_t mediatype;
  int32_t writeprotect;
  int32_t disksize;
  std::vector<Note> headernotes;
  std::vector<Note> identificationnotes;
};

// One track's sector headers in file order, and what is odd about them; or,
// when an earlier track of the image starts at the same place, which one.
struct TrackFindings {
  int32_t track;
  int32_t listed;                  // headers listed
  const D88SectorHeader* headers;  // valid until the next track is inspected
  int32_t samedisk, sametrack;     // -1 unless the same sectors were listed before
  std::vector<Note> notes;
};

// Finds out, one image at a time, what is worth saying about it. Holds the
// buffers a track's listing needs, so that memory does not grow with the image.
class Inspector {
 public:
  Inspector();
  // The file as a whole, from its chain of disks and its first disk's header;
  // called first, right after the image is opened. Selects no disk.
  ImageFindings InspectImage(D88Image& image);
  // Where the first header cannot be a disk header (`plausible` is false): the
  // image is an image all the same when any of its disks, diagnosed in order, is
  // of the set; else it is told what the file looks like.
  void Decide(D88Image& image, const std::vector<DiskDiagnosis>& disks,
              ImageFindings& findings);
  // The disk `diagnosis` was made of, still selected in `image`. `first` is what
  // InspectTrack found of its track 0, where the view lists tracks: a failed
  // identification is explained from it. Without it, it is not explained.
  DiskFindings InspectDisk(D88Image& image, const DiskDiagnosis& diagnosis,
                           const TrackFindings* first);
  // Track `track` of disk `disk`, the selected one; false when it holds no
  // listable sector.
  bool InspectTrack(D88Image& image, int32_t disk, int32_t track,
                    TrackFindings& findings);

 private:
  void IdentificationNotes(D88Image& image, const Identification& identification,
                           const TrackFindings* first, std::vector<Note>& notes);
  void TrackNotes(int32_t listed, std::vector<Note>& notes);

  int64_t filesize = -1;
  bool disk1seen = false;
  std::vector<D88SectorHeader> headers;
  std::vector<uint32_t> ids;
  // Where each listed track started, and which disk and track it was.
  std::map<int64_t, std::pair<int32_t, int32_t>> starts;
};

// A sector's ID as shown: C/H/R/N.
std::string IdText(int32_t c, int32_t h, int32_t r, int32_t n);

#endif
