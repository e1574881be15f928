// Writing an output file so that nothing is lost: the new file is written whole
// under a temporary name beside it and only then takes the name over.
#ifndef CUTTER_SAVEFILE_H
#define CUTTER_SAVEFILE_H

#include <cstdint>

// Writes `size` bytes as the file `name` in the current directory. Until the new
// file is complete and closed, an earlier file of that name stays as it was; a
// name that is a symbolic link is replaced, its target never written. False when
// any step fails, and then no trace of the new file is left.
bool SaveFile(const char* name, const uint8_t* bytes, int32_t size);

// For a run that is being stopped (SIGINT, SIGTERM, SIGHUP, SIGQUIT; Ctrl+C or a closed
// window on Windows) and ends right after: removes the temporary file of the
// SaveFile under way, and only that one. On POSIX systems it is called in a signal
// handler and makes only async-signal-safe calls. On Windows, called on the
// handler's own thread, it waits for the SaveFile under way to finish (its file
// then has its name or is gone) and lets no other begin. SIGKILL, or a power cut,
// gives it no chance: a temporary file may then be left.
void StopSaving();

#endif
