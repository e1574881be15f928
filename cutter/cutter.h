// tarvisk IMAGE...: cuts the fixed files of the two-disk set out of D88 image
// files into the current directory. Several images are one set: their disks are
// cut image by image, in the set's order (setorder.h), as one image holding all
// of them would be.
#ifndef CUTTER_CUTTER_H
#define CUTTER_CUTTER_H

#include <cstdint>
#include <string>
#include <vector>

#include "imagefile.h"

// What became of one image of a run, for a person to be told afterwards.
struct ImageOutcome {
  std::string path;        // as given
  OpenFailure failure;     // why it could not be opened; `none` when it was
  int64_t size = -1;       // its length in bytes, where no disk was found in it
  int32_t disks = 0;       // disks found in it
  int32_t recognised = 0;  // disks of the set among them
  int32_t formatted = 0;   // unrecognised disks that are formatted and never written
  int32_t files = 0;       // files the recognised disks hold
  int32_t unread = 0;      // of them, files not read whole, and so not written
  int32_t written = 0;     // files written
  int32_t unwritten = 0;   // files read whole that could not be written
  // A Disk 2 whose music files start at MUS00: no Disk 1 came before it.
  bool disk2first = false;
  // No D88 image at all, as far as the run can tell (TellWhatFileIs, cutter.cpp).
  bool notimage = false;
};

// What a run did, image by image.
struct CutReport {
  bool usage = false;                // no image was given
  bool opened = false;               // every image was opened, and so cut
  std::vector<ImageOutcome> images;  // in the order cut (or, unopened, the order given)
};

// The whole run, from the command line to the exit status, saying in `report`
// what it did. The images' readers are the run's own; a later call opens them anew.
int RunCutter(int argc, char** argv, CutReport& report);
int RunCutter(int argc, char** argv);

#endif
