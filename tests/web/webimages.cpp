// webimages FOLDER: writes the images the browser edition's tests give the page.
//   sample.d88             the sample image, Disk 1 then Disk 2
//   set 2.d88, set 10.d88  its two disks as two files: only a natural name order
//                          (2 before 10) joins them into the sample again
//   damaged.d88            Disk 1 without sector R 3 of track 10, then Disk 2 cut
//                          off inside track 70, so that some files of each are lost
#include <cstdio>
#include <string>

#include "imagebuilder.h"

namespace {

// Where track 70 of a set disk starts: the header, then 70 tracks of 16
// sectors, each a 16-byte header and 256 bytes.
constexpr size_t kTrack70 = 688 + 70 * 16 * (16 + 256);

Bytes Damaged() {
  DiskBuilder disk1 = SetDisk(1);
  std::vector<SectorRecord>& track10 = disk1.tracks[10];
  track10.erase(track10.begin() + 2);
  Bytes first = disk1.Build();
  Bytes image = Concat({first, SetDisk(2).Build()});
  image.resize(first.size() + kTrack70 + 100);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: webimages FOLDER\n", stderr);
    return 1;
  }
  const std::string folder = std::string(argv[1]) + "/";
  const std::vector<std::pair<std::string, Bytes>> images = {
      {"sample.d88", SetImage()},
      {"set 2.d88", SetDisk(1).Build()},
      {"set 10.d88", SetDisk(2).Build()},
      {"damaged.d88", Damaged()},
  };
  for (const auto& [name, bytes] : images) {
    if (!WriteBytes(folder + name, bytes)) {
      std::fprintf(stderr, "cannot write %s%s\n", folder.c_str(), name.c_str());
      return 1;
    }
  }
  return 0;
}
