// The seam of the fuzzers that run the cut: the SaveFile the cut calls for each
// file it writes is the one in savedfiles.cpp, which keeps the file in memory.
// It is linked as an object of the fuzzer itself, ahead of the cutter's library,
// so cutter/savefile.cpp is never taken from it; were it ever pulled in, the link
// would fail on two definitions, not pass with the wrong one.
//
// Why a seam and not a folder in memory: what the fuzzers check of the files, the
// names the cut chooses and the bytes it gives each, all passes through
// SaveFile's arguments; what SaveFile does with them (a temporary name, the
// rename, links, permissions) depends on no byte of the image and is tested on
// its own (tests/savefile_test.cpp) and end to end. On a tmpfs, writing a set's
// sixteen files and reading them back took half of every run.
#ifndef FUZZ_SAVEDFILES_H
#define FUZZ_SAVEDFILES_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The files saved since the last call, by name.
std::map<std::string, std::vector<uint8_t>> TakeSavedFiles();

#endif
