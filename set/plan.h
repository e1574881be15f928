// The plan of one run over the images a person gave together, made once before
// anything is written: which image comes first, which disk of the set each disk
// is, which file gets which name and music number and whether it can be read
// whole, what is odd about the set, and one verdict. tarvisk carries the plan out,
// d88info prints it, tarvisk's window and the browser page render it; none of
// them decides any of it again.
//
// Each image is read once, here: the bytes of every file the cut may write are
// kept with the plan, once for each distinct version of a disk, and the cut
// writes them from there. What the plan compared is what is written, whatever
// becomes of the image afterwards.
//
// The images are put in the order of the set: an image whose first disk of the
// set is Disk 1 before one whose first is Disk 2, images with no disk of the set
// after them, and natural name order (ComesBefore) only among equals. So a set
// named "Music disk" and "Program disk" is numbered as one set, Disk 1 first.
//
// An image is known by the file it is, not by its path's spelling: one file given
// twice, through any spelling or link, is read once. One image file is cut as it
// stands: two copies of Disk 1 in one file are both cut, the later replacing the
// earlier. Across images nothing is replaced or renumbered in silence: a disk of
// a later image is compared with its counterpart in the first image that holds
// its kind (the same place among that image's disks of the kind), and the run is
// cut once where every such pair gives the same files, byte for byte, and
// otherwise nothing at all is cut. Nor is anything cut where a file the cut
// writes would replace one of the images given.
#ifndef SET_PLAN_H
#define SET_PLAN_H

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "classify.h"
#include "diagnosis.h"
#include "imagefile.h"

// One disk of the set in an image, in a few words whatever the number of images
// (a run may be given thousands): its role, which of its files read whole, and
// which version of its kind it holds. The files' places and names are the cut
// tables'; their bytes are the version's, kept once in the plan.
struct PlannedDisk {
  int32_t index = 0;  // its place among the image's disks
  DiskKind kind = DiskKind::unrecognised;
  int32_t filecount = 0;  // files its cut gives, in the order of the cut tables
  uint32_t whole = 0;     // bit i: file i was read whole
  // Bit i: file i was read whole, from sectors the drive that made the image read
  // with an error (their status byte); its first such status.
  uint32_t flagged = 0;
  int32_t status = 0;
  // The number its music files start from. A disk that is a copy is numbered as
  // the disk it copies.
  int32_t firstmusic = 0;
  // Where the same disk of the set lies in an earlier image: that image (its
  // place in the plan) and disk; -1 when this is the first.
  int32_t copyof = -1;
  int32_t copydisk = -1;
  // Of a disk that is cut, bit i: file i was not read whole here, and is cut
  // from a copy in a later image that reads it whole.
  uint32_t mended = 0;
  // Of a copy, bit i: file i reads whole here and whole in an earlier copy of
  // the disk (the image `differsfrom`), with other bytes. Then nothing of the
  // run is cut: the person chooses.
  uint32_t differing = 0;
  int32_t differsfrom = -1;
  bool differs = false;
  // Which distinct version of its kind it holds (RunPlan::versions), or -1 where
  // a run met too many to keep them all: then it cannot be compared, is taken to
  // differ, and nothing is cut.
  int32_t version = -1;

  // Whether its files are written: in the first image holding its kind, and no
  // file of the run reads otherwise in another copy.
  bool Cut() const { return copyof < 0; }
  // Whether file `file` (0 to filecount - 1) was read whole here, and whether it
  // is cut (read whole here or in a later copy).
  bool Whole(int32_t file) const { return ((whole >> file) & 1u) != 0; }
  bool Mended(int32_t file) const { return ((mended >> file) & 1u) != 0; }
  bool Flagged(int32_t file) const { return ((flagged >> file) & 1u) != 0; }
  bool Given(int32_t file) const { return Whole(file) || Mended(file); }
  // How many of its files are cut, from here or from a copy.
  int32_t Written() const;
  // A bit for each of its files.
  uint32_t AllFiles() const { return filecount >= 32 ? ~0u : (1u << filecount) - 1; }
  // The name file `file` is written under: its fixed name, or its music number.
  std::string FileName(int32_t file) const;
};
static_assert(kMaxDiskFiles <= 32, "one bit of PlannedDisk::whole for each file");

// One image given, in the plan's order.
struct PlannedImage {
  std::string path;     // as given
  int32_t given = 0;    // its place among the images given, from 0
  OpenFailure failure;  // why it could not be opened; kind none when it was
  FileIdentity identity;  // the file it is, once opened
  // The same file given before it, under this spelling or another: the place in
  // the plan of the image read instead; this one is not read again. -1 otherwise.
  int32_t sameas = -1;
  int64_t size = -1;  // its length in bytes
  FileClass fileclass = {FileKind::tooshort, nullptr, true};
  int32_t disks = 0;      // disks the reader found in it
  int32_t formatted = 0;  // unrecognised disks that were formatted and never written
  // The first disk found right behind the tracks of the one before, whose size
  // field led out of the file, and where; -1 where none was.
  int32_t behind = -1;
  int64_t behindat = -1;
  std::vector<PlannedDisk> set;  // its disks of the set, in file order
  // Read again in the plan's order, it was no longer the file first opened, or
  // its disks no longer those first told apart.
  bool changed = false;

  // The kind of its first disk of the set, or unrecognised where it has none.
  DiskKind First() const;
  // Files its cut disks give, read whole here or in a copy.
  int32_t Whole() const;
};

// What is odd about the set, as a code with the images it concerns (places in
// the plan) and the disk of the set it is about.
enum class OddCode {
  nodisk1,        // Disk 2 without any Disk 1: its music files start at MUS00
  disk2first,     // in `image`, a Disk 2 comes before a Disk 1
  giventwice,     // `image` is the path of `other`, given again: read once
  samedisk,       // `image` holds the same `kind` as `other`, file for file: cut once
  differingdisk,  // `image` holds the same `kind` as `other` with other files
  nodisk2,        // Disk 1 without any Disk 2: the music files on Disk 2 are not cut
};
struct Odd {
  OddCode code;
  int32_t image;
  int32_t other;
  DiskKind kind;
};

// Why an image gives no file, or that it gives some.
enum class ImageWhy {
  gives,    // files are cut from it
  missing,  // open failures, as the reader says them
  denied,
  inuse,  // another program holds it (Windows' sharing violation)
  folder,
  special,
  unreadable,
  giventwice,  // the same file as an image before it
  changed,     // it changed while the run read it
  copy,        // its disks of the set are cut from an earlier image
  differs,     // a disk of it differs from the same disk in an earlier image
  empty,       // no byte
  tooshort,    // fewer bytes than a disk header, and like nothing else
  notd88,      // no D88 image (FileClass::lookslike says what it looks like)
  formatted,   // its disks were all formatted and never written
  noset,       // it holds no disk of the set
  damaged,     // it holds disks of the set, but no file of them reads whole
};

// A file the cut would write over one of the images given: `name`, in the
// current folder, is the file of `image`. Then nothing is cut.
struct Overwrite {
  int32_t image;
  std::string name;
};

// One distinct version of a disk of the set met in the run: which of its files
// read whole, and their bytes where the transfer buffer held them (DiskBytes of
// its kind; the bytes of files not read whole are zero).
struct DiskVersion {
  uint32_t whole = 0;
  uint64_t digest = 0;
  std::vector<uint8_t> bytes;
};

struct RunPlan {
  bool usage = false;                // no image was given
  std::vector<PlannedImage> images;  // in the order of the set
  std::vector<Odd> odds;
  std::vector<Overwrite> overwrites;
  // By kind, Disk 1's and Disk 2's: every version a cut disk holds is here.
  std::vector<DiskVersion> versions[2];

  // The bytes file `file` of `disk` is written from, as read when planned; null
  // where the plan kept none (the file was not read whole, or the disk is of a
  // version not kept).
  const uint8_t* FileBytes(const PlannedDisk& disk, int32_t file) const;
  // The copy a file of the cut disk `disk` (of the image at `place`) is cut from:
  // the disk itself where it reads the file whole, else the first copy in a
  // later image that does; null where none does. `from` is that copy's image.
  const PlannedDisk* Source(size_t place, const PlannedDisk& disk, int32_t file,
                            int32_t& from) const;
};

// What tarvisk's cut did, kept apart from the plan it carried out: how each name
// ended, since one image may give a name twice (two copies of Disk 1 give two
// DRIVERs, the later replacing the earlier).
struct CutRecord {
  // Each name written to, and whether its last write succeeded.
  std::unordered_map<std::string, bool> names;
  void Add(const std::string& name, bool whole) { names[name] = whole; }
  // Names whose last write succeeded, and names whose last write failed.
  int32_t Written() const;
  int32_t Unwritten() const;
};

// Why `image` gives no file, or that it gives some.
ImageWhy WhyImage(const PlannedImage& image);

// The run's outcome, as a code with its figures.
enum class VerdictCode {
  usage,       // no image was given
  allcut,      // every file of the set's disks was cut: `files`
  somecut,     // `files` of `total` cut; `unread` not read whole, `unwritten` not
               // written, `empty` images gave nothing, or a disk of the set not given
  nothingcut,  // nothing was cut, for `why`
};
enum class NothingWhy {
  none,
  unopened,    // an image could not be opened: `image`
  changed,     // the image `image` changed while the run read it
  overwrites,  // the cut would write over the image `image` (RunPlan::overwrites)
  differs,    // a disk in two images with other files: `image` and `other`
  noset,      // no image holds a disk of the set (each image says why)
  damaged,    // no file of the set's disks reads whole
  unwritten,  // files were read, none could be written
};
struct Verdict {
  VerdictCode code = VerdictCode::usage;
  NothingWhy why = NothingWhy::none;
  int32_t files = 0;      // files written (before the cut: to be written)
  int32_t total = 0;      // files the cut disks give
  int32_t unread = 0;     // of them, not read whole, and so not written
  int32_t unwritten = 0;  // read whole but not written
  int32_t silent = 0;     // images that give no file (each says why)
  int32_t image = -1;     // the image concerned, a place in the plan
  int32_t other = -1;     // the second image concerned
  int status = 0;         // the exit status it makes
};

// Makes the plan of `paths`: opens each image once to read it and closes it
// again, so that no more than one image is open at a time. `buffer` (at least
// kDiskBytes) takes the runs read while planning.
RunPlan PlanRun(const std::vector<std::string>& paths, uint8_t* buffer);

// How a program that shows each image as it is read (d88info) reads it for the
// plan, so that each image is walked once. Made, it tells each image's disks
// apart by their identification sectors alone and puts the images in order;
// then the program opens each in turn, in the plan's order, diagnoses its disks
// into the buffer given here and records each as it goes; Finish gives the plan.
// An image that is no longer the file first opened, or whose disks are no longer
// those told apart, has changed, and the run cuts nothing. Plain calls, no
// callbacks: the browser edition lets a read wait only through direct calls.
class PlanReading {
 public:
  PlanReading(const std::vector<std::string>& paths, uint8_t* buffer);
  ~PlanReading();
  PlanReading(const PlanReading&) = delete;
  PlanReading& operator=(const PlanReading&) = delete;
  // The plan so far: the images before the one being read are in it whole.
  const RunPlan& Plan() const;
  // Opens the image at `place` (each once, in order) to be read; null where it
  // cannot be opened. Valid until the next Open or Finish.
  D88Image* Open(size_t place);
  // Records the next disk of the image being read, its music files renamed as
  // the plan numbers them; the disk as planned, or null where it is no disk of
  // the set (or its image changed). A file given again is numbered as its first,
  // and not recorded.
  const PlannedDisk* Record(DiskDiagnosis& disk);
  // The plan, once the images are read (or the program stopped reading them).
  RunPlan Finish();

 private:
  void End();
  struct State;
  std::unique_ptr<State> state;
};

// Finds the files the cut would write over an image given, into `folder` (empty:
// the current one): each name it writes, looked up once, against the files the
// images are (RunPlan::overwrites).
void FindOverwrites(RunPlan& plan, const std::string& folder = "");

// The verdict of `plan`: without a record, what the cut will do if every file
// can be written; with the record of the cut, what it did.
Verdict Decide(const RunPlan& plan, const CutRecord* record = nullptr);

#endif
