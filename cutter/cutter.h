// tarvisk IMAGE...: cuts the fixed files of the two-disk set out of D88 image
// files into the current directory. Several images are one set: the run's plan
// (plan.h) reads each image once, orders them by the disks they hold and numbers
// the music files across them; the cut carries the plan out, image by image,
// writing the bytes the plan read.
#ifndef CUTTER_CUTTER_H
#define CUTTER_CUTTER_H

#include "language.h"
#include "plan.h"

// What a run did: its plan, the record of its cut, and the verdict decided once
// from both, for a person to be told afterwards.
struct CutReport {
  RunPlan plan;
  CutRecord record;
  Verdict verdict;
  // The language of the lines beyond the fixed messages: the user's.
  Language language = Language::en;
};

// The whole run, from the command line to the exit status, saying in `report`
// what it did. Each call is a run of its own: nothing is carried from one to
// the next.
int RunCutter(int argc, char** argv, CutReport& report);
int RunCutter(int argc, char** argv);
// The run's cut alone, carried out on a plan already made (`report.plan`, its
// overwrites found for the current folder) as RunCutter carries out its own.
int CarryOut(CutReport& report);

#endif
