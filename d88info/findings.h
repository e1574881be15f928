// What d88info finds out beyond what the cut itself decides: what the file is,
// figures of the file and of each disk header that do not add up, why the
// identification sector said what it said, and what is odd about each track. Each
// finding is a value (a note: a code and its fields, notes.h); the views only
// place them.
#ifndef D88INFO_FINDINGS_H
#define D88INFO_FINDINGS_H

#include <cstdint>
#include <string>
#include <vector>

#include "classify.h"
#include "d88image.h"
#include "diagnosis.h"
#include "listings.h"
#include "notetext.h"

struct ImageFindings {
  int64_t filesize;  // -1 when it cannot be told
  int32_t diskcount;
  FileClass fileclass;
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
  int32_t tracks;  // how many entries of its track table are tracks (164, or 160)
  std::vector<Note> headernotes;
  std::vector<Note> identificationnotes;
};

// One track's sector headers in file order, and what is odd about them; where the
// listing reached headers an earlier listing of the image gave, it ends there and
// says which (`reached`).
struct TrackFindings {
  int32_t track;
  int32_t listed;                     // headers listed here
  const D88SectorHeader* headers;     // valid until the next track is inspected
  int32_t listing;                    // its number among the image's listings, or -1
  ListingRef reached;                 // where it ended on an earlier listing, if it did
  int32_t reacheddisk, reachedtrack;  // that listing's disk and track
  std::vector<Note> notes;
};

// Finds out, one image at a time, what is worth saying about it. Holds the
// buffers a track's listing needs, grown to the longest track listed (at most
// 65,536 headers) and kept, and what the image's listings covered, so that
// memory does not grow with the image and no header is listed twice.
class Inspector {
 public:
  // The file as a whole: its class, and where its chain of disks ends; called
  // first, right after the image is opened, and forgets everything of the image
  // before. Selects no disk.
  ImageFindings InspectImage(D88Image& image);
  // The disk `diagnosis` was made of, still selected in `image`. `first` is what
  // InspectTrack found of its track 0, where the view lists tracks: a failed
  // identification is explained from it. Without it, it is not explained.
  DiskFindings InspectDisk(D88Image& image, const DiskDiagnosis& diagnosis,
                           const TrackFindings* first);
  // Track `track` of disk `disk`, the selected one; false when it holds no
  // listable sector and reaches no earlier listing.
  bool InspectTrack(D88Image& image, int32_t disk, int32_t track,
                    TrackFindings& findings);

 private:
  void HeaderNotes(D88Image& image, DiskFindings& findings) const;
  void IdentificationNotes(D88Image& image, const Identification& identification,
                           const TrackFindings* first, std::vector<Note>& notes);
  void TrackNotes(int32_t listed, ListingEnd end, std::vector<Note>& notes);

  int64_t filesize = -1;
  std::vector<D88SectorHeader> headers;
  // How often each ID of a track appears.
  struct IdTimes {
    uint32_t id;
    int32_t times;
  };
  std::vector<IdTimes> ids;
  Listings listings;
};

#endif
