// webimages FOLDER [NAME...]: writes the images the browser edition's tests give
// the page (all of them, or those named).
//   sample.d88             the sample image, Disk 1 then Disk 2
//   set 2.d88, set 10.d88  its two disks as two files: only a natural name order
//                          (2 before 10) joins them into the sample again
//   disk 1.2d              the sample's Disk 1 as a raw 2D sector image, cut with
//                          set 10.d88 as the sample is
//   damaged.d88            Disk 1 without sector R 3 of track 10, then Disk 2 cut
//                          off inside track 70, so that some files of each are lost
//   empty.d88              no byte at all
//   short.d88              33 zero bytes: shorter than one disk header, and like
//                          no other format
//   note.txt               33 bytes of text: no D88 image, though shorter than one
//                          disk header, for it looks like text
//   notes.zip              a file that starts as a ZIP archive does
//   formatted.d88          a disk of 80 tracks formatted and never written: every
//                          byte 0xE5, so its identification sector makes it no disk
//                          of the set
//   noisy.d88              64 disks whose 164 tracks each hold one sector with every
//                          flag d88info notes: its view runs to megabytes
//   large.d88              2 GiB, written sparse: Disk 1, a hole, Disk 2 across the
//                          1 GiB mark, a hole, then Disk 2 again, ending where
//                          the last offset a read may start at lies
//   long.d88               just under 2 GiB, written sparse (64 MiB on disk): one
//                          disk whose track 0 is a chain of 32,000 headers 65,551
//                          bytes apart, ended by the sector that makes it Disk 2;
//                          each run reads it all, which takes seconds
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "imagebuilder.h"

namespace {

// Where track 70 of a set disk starts: the header, then 70 tracks of 16
// sectors, each a 16-byte header and 256 bytes.
constexpr size_t kTrack70 = 688 + 70 * 16 * (16 + 256);
// The last offset a read of the image may start at.
constexpr int64_t kLastOffset = 0x7FFFFFFF;

Bytes Damaged() {
  DiskBuilder disk1 = SetDisk(1);
  std::vector<SectorRecord>& track10 = disk1.tracks[10];
  track10.erase(track10.begin() + 2);
  Bytes first = disk1.Build();
  Bytes image = Concat({first, SetDisk(2).Build()});
  image.resize(first.size() + kTrack70 + 100);
  return image;
}

Bytes Formatted() {
  DiskBuilder disk;
  disk.name = ToBytes("BLANK");
  for (int32_t track = 0; track < 80; ++track) {
    disk.tracks[track] = Track(0, track);
    for (SectorRecord& sector : disk.tracks[track]) sector.data.assign(256, 0xE5);
  }
  return disk.Build();
}

Bytes Noisy() {
  std::vector<Bytes> disks;
  for (int32_t number = 0; number < 64; ++number) {
    DiskBuilder disk;
    disk.name = ToBytes("NOISY " + std::to_string(number));
    for (int32_t track = 0; track < 164; ++track) {
      SectorRecord sector = Sector(static_cast<uint8_t>(track >> 1),
                                   static_cast<uint8_t>(track & 1), 1, 1, Bytes(8, 0));
      sector.density = 0x40;
      sector.deleted = 0x10;
      sector.status = 0xA0;
      disk.tracks[track] = {sector};
    }
    disks.push_back(disk.Build());
  }
  return Concat(disks);
}

bool WriteLarge(const std::string& path) {
  const int64_t size2 = static_cast<int64_t>(SetDisk(2).Build().size());
  // The page reads the image in blocks of 1 MiB: the middle disk lies across a
  // block's end, so that a read of it needs two blocks.
  const int64_t middle = (int64_t{1} << 30) - size2 / 2;
  const int64_t last = kLastOffset + 1 - size2;
  DiskBuilder disk1 = SetDisk(1);
  disk1.overridesize = true;
  disk1.disksize = static_cast<uint32_t>(middle);
  DiskBuilder disk2 = SetDisk(2);
  disk2.overridesize = true;
  disk2.disksize = static_cast<uint32_t>(last - middle);
  return WriteSparse(
      path, {{0, disk1.Build()}, {middle, disk2.Build()}, {last, SetDisk(2).Build()}});
}

Bytes Header(uint8_t r, uint16_t datasize) {
  SectorRecord sector = Sector(0, 0, r, 0xFFFF, {});
  sector.datasize = datasize;
  return sector.Encode();
}

bool WriteLong(const std::string& path) {
  constexpr int64_t kStride = 16 + 65535;
  constexpr int64_t kChain = 32000;
  DiskBuilder disk;
  disk.name = ToBytes("LONG");
  disk.overridesize = true;
  disk.disksize = static_cast<uint32_t>(688 + kChain * kStride + 16 + 256);
  disk.trackentries[0] = 688;
  std::vector<std::pair<int64_t, Bytes>> pieces = {{0, disk.Build()}};
  // R 200 is never asked for: the search for R 16 walks the chain to its end.
  for (int64_t i = 0; i < kChain; ++i)
    pieces.push_back({688 + i * kStride, Header(200, 65535)});
  Bytes identification = Header(16, 256);
  identification.resize(16 + 256, 1);
  pieces.push_back({688 + kChain * kStride, identification});
  return WriteSparse(path, pieces);
}

bool Write(const std::string& path, const Bytes& bytes) {
  return WriteBytes(path, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("Usage: webimages FOLDER [NAME...]\n", stderr);
    return 1;
  }
  const std::string folder = std::string(argv[1]) + "/";
  using Writer = std::function<bool(const std::string&)>;
  const std::vector<std::pair<std::string, Writer>> images = {
      {"sample.d88", [](const std::string& path) { return Write(path, SetImage()); }},
      {"set 2.d88",
       [](const std::string& path) { return Write(path, SetDisk(1).Build()); }},
      {"set 10.d88",
       [](const std::string& path) { return Write(path, SetDisk(2).Build()); }},
      {"disk 1.2d",
       [](const std::string& path) { return Write(path, RawImage(SetDisk(1))); }},
      {"damaged.d88", [](const std::string& path) { return Write(path, Damaged()); }},
      {"empty.d88", [](const std::string& path) { return Write(path, {}); }},
      {"short.d88", [](const std::string& path) { return Write(path, Bytes(33, 0)); }},
      {"note.txt",
       [](const std::string& path) {
         return Write(path, ToBytes("This is a note, not a disk image\n"));
       }},
      {"notes.zip",
       [](const std::string& path) {
         Bytes zip = ToBytes("PK\x03\x04");
         zip.resize(2048, 0);
         return Write(path, zip);
       }},
      {"formatted.d88", [](const std::string& path) { return Write(path, Formatted()); }},
      {"noisy.d88", [](const std::string& path) { return Write(path, Noisy()); }},
      {"large.d88", WriteLarge},
      {"long.d88", WriteLong},
  };
  std::vector<std::string> wanted(argv + 2, argv + argc);
  for (const std::string& name : wanted) {
    bool known = false;
    for (const auto& image : images) known = known || image.first == name;
    if (!known) {
      std::fprintf(stderr, "webimages: no image named %s\n", name.c_str());
      return 1;
    }
  }
  for (const auto& [name, write] : images) {
    bool asked = wanted.empty();
    for (const std::string& one : wanted) asked = asked || one == name;
    if (asked && !write(folder + name)) {
      std::fprintf(stderr, "cannot write %s%s\n", folder.c_str(), name.c_str());
      return 1;
    }
  }
  return 0;
}
