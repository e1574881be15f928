#include "savedfiles.h"

#include <utility>

#include "fuzzcheck.h"
#include "savefile.h"

namespace {

std::map<std::string, std::vector<uint8_t>> saved;

}  // namespace

// What the cut may ask of SaveFile: a name, and bytes to write. A name saved again
// replaces the file, as a second Disk 1 in an image replaces the first's DRIVER.
bool SaveFile(const char* name, const uint8_t* bytes, int32_t size) {
  CHECK(name != nullptr && name[0] != '\0' && bytes != nullptr && size > 0);
  saved[name].assign(bytes, bytes + size);
  return true;
}

std::map<std::string, std::vector<uint8_t>> TakeSavedFiles() {
  std::map<std::string, std::vector<uint8_t>> files = std::move(saved);
  saved.clear();
  return files;
}
