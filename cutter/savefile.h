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

#endif
