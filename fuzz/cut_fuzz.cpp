// Fuzzes the whole cut of one image: the input is the image file. Every file the
// run leaves must be exactly what the reference reader says the cut tables make
// of the image: the right names, each of its table size, with the bytes read for
// it, and no file where a run could not be read whole. The program opens the
// image as it does for a user, from memory (see memoryfiles.h); its files are
// kept in memory by the fuzzer's SaveFile (see savedfiles.h).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "cuttables.h"
#include "cutter.h"
#include "fuzzcheck.h"
#include "imagebuilder.h"
#include "imagemutator.h"
#include "memoryfiles.h"
#include "referencereader.h"
#include "savedfiles.h"

namespace {

void Expect(std::map<std::string, Bytes>& files, ReferenceReader& reference,
            const std::string& name, int32_t track, int32_t c, int32_t h, int32_t r,
            int32_t offset, int32_t size) {
  // One buffer for every run read: a new one, zeroed, for each file cost more
  // than the read.
  static Bytes run;
  if (run.size() < static_cast<size_t>(offset + size))
    run.resize(static_cast<size_t>(offset + size));
  if (reference.ReadSectors(track, c, h, r, 1, run.data(), offset + size) < offset + size)
    return;
  files[name].assign(run.begin() + offset, run.begin() + offset + size);
}

// A music file's name, made apart from the program's formatting: the number with
// two digits at least, and more from 100 on.
std::string MusicName(int32_t number) {
  std::string digits = std::to_string(number);
  return "MUS" + std::string(digits.size() < 2 ? 1 : 0, '0') + digits;
}

void ExpectTable(std::map<std::string, Bytes>& files, ReferenceReader& reference,
                 const CutEntry* table, int32_t& counter) {
  for (const CutEntry* entry = table; entry->track != 0; ++entry)
    Expect(files, reference, MusicName(counter++), entry->track, entry->track >> 1,
           entry->track & 1, entry->r, entry->offset, entry->size);
}

// What the cut should leave, worked out with the reference reader.
std::map<std::string, Bytes> ExpectedFiles(const Bytes& image) {
  std::map<std::string, Bytes> files;
  ReferenceReader reference(image);
  int32_t counter = 0;
  for (int32_t index = 0; index < reference.GetDiskCount(); ++index) {
    reference.SelectDisk(index);
    reference.SetSectorRange(1, 16);
    uint8_t identification[256];
    if (reference.ReadSector(0, 0, 0, 16, 1, identification, 256) < 256) continue;
    int value = 0;
    for (uint8_t byte : identification) value |= byte;
    if (value == 0) {
      for (const FixedFile& file : kDisk1Files)
        Expect(files, reference, file.name, file.first.track, file.first.c, file.first.h,
               file.first.r, file.offset, file.size);
      ExpectTable(files, reference, kDisk1Cuts, counter);
    } else if (value == 1) {
      ExpectTable(files, reference, kDisk2Cuts, counter);
    }
  }
  return files;
}

MemoryImage* memoryimage = nullptr;

}  // namespace

IMAGE_MUTATOR_HOOKS(0)

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  memoryimage = new MemoryImage();
  EnterMemoryFolder("cut-fuzz");
  // The run's progress lines are not what is checked here.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  memoryimage->Set(data, size);
  char program[] = "tarvisk";
  std::string path = memoryimage->Path();
  char* argv[] = {program, path.data(), nullptr};
  CHECK(RunCutter(2, argv) == 0);
  static Bytes image;
  image.assign(data, data + size);
  const std::map<std::string, Bytes> written = TakeSavedFiles();
  CHECK(FolderIsEmpty());
  const std::map<std::string, Bytes> expected = ExpectedFiles(image);
  if (written != expected) {
    for (const auto& [name, bytes] : written)
      std::fprintf(stderr, "written: %s, %zu bytes\n", name.c_str(), bytes.size());
    for (const auto& [name, bytes] : expected)
      std::fprintf(stderr, "expected: %s, %zu bytes\n", name.c_str(), bytes.size());
  }
  CHECK(written == expected);
  return 0;
}
