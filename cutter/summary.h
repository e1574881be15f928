// What tarvisk says of a run before a window of its own closes (a drop onto it,
// or a double-click): how many files it cut into which folder, or that it cut
// nothing and why, and what to do next. Said in Japanese and in English, the
// languages of its users; a run from a command prompt, or redirected, shows none
// of it.
#ifndef CUTTER_SUMMARY_H
#define CUTTER_SUMMARY_H

#include <string>

#include "cutter.h"

// The summary of `report`, in UTF-8, each line ending with "\n"; `folder` is the
// full path of the folder the files were cut into.
std::string CutSummary(const CutReport& report, const std::string& folder);

#endif
