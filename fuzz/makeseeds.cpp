// makeseeds DIR: writes seed inputs for the fuzzers, made by the image builder:
// DIR/reader (64 control bytes, then an image), DIR/cut and DIR/info (an image),
// and DIR/chain, an image too large to fuzz from that d88info's replay reads.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "cuttables.h"
#include "imagebuilder.h"

namespace {

// A small disk with odd tracks: equal IDs, a short data size, sector count 0.
DiskBuilder OddDisk() {
  DiskBuilder disk;
  disk.name = Bytes(16, 'N');
  disk.mediatype = 0x20;
  std::vector<SectorRecord> track = Track(3, 2);
  track.resize(5);
  track[1].r = track[0].r;
  track[2].data.resize(40);
  track[3].sectorcount = 0;
  disk.tracks[2] = track;
  disk.tracks[3] = Track(3, 3);
  disk.trackentries[4] = 0x7FFFFFF0;
  return disk;
}

// A Disk 2 with only its identification sector and track 76, which holds its last
// two music files: eleven of them number those past 99.
DiskBuilder LateDisk2() {
  DiskBuilder disk;
  disk.tracks[0] = {SetDisk(2).tracks[0][15]};
  disk.tracks[76] = Track(2, 76);
  return disk;
}

// Disk 1 or Disk 2 of the set holding only the sectors its cut reads, each track
// counting the sectors it keeps: the smallest image from which every file is
// cut, which the fuzzers run and mutate many times faster than a whole disk.
DiskBuilder SparseSetDisk(int32_t number) {
  std::set<std::pair<int32_t, int32_t>> read;  // track and R of each sector read
  auto run = [&read](SectorAddress at, int32_t length) {
    for (int32_t taken = 0; taken < length; taken += 128 << at.n) {
      read.insert({at.track, at.r});
      at = NextSector(at, kSectorRange);
    }
  };
  run(kIdentificationSector, kIdentificationLength);
  if (number == 1)
    for (const FixedFile& file : kDisk1Files) run(file.first, file.offset + file.size);
  for (const CutEntry* entry = number == 1 ? kDisk1Cuts : kDisk2Cuts; entry->track != 0;
       ++entry)
    run(RunStart(*entry), entry->offset + entry->size);
  DiskBuilder disk = SetDisk(number);
  for (auto& [track, sectors] : disk.tracks) {
    std::vector<SectorRecord> kept;
    for (const SectorRecord& sector : sectors)
      if (read.count({track, sector.r}) > 0) kept.push_back(sector);
    for (SectorRecord& sector : kept)
      sector.sectorcount = static_cast<uint16_t>(kept.size());
    sectors = kept;
  }
  for (auto track = disk.tracks.begin(); track != disk.tracks.end();)
    track = track->second.empty() ? disk.tracks.erase(track) : std::next(track);
  return disk;
}

// A disk whose name a listing must escape: Shift_JIS text with a byte that does
// not decode, a byte that decodes to a C1 control, and a line break.
DiskBuilder NamedOddly() {
  DiskBuilder disk = SparseSetDisk(2);
  disk.name = {0x82, 0xA0, 0x80, 0x0A, 0x5C, 0xFD, 'N', 0x85, 0x40, 0x1B, 0x7F};
  return disk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: makeseeds [folder]\n", stderr);
    return 1;
  }
  std::string folder = argv[1];
  mkdir(folder.c_str(), 0755);
  mkdir((folder + "/reader").c_str(), 0755);
  mkdir((folder + "/cut").c_str(), 0755);
  mkdir((folder + "/info").c_str(), 0755);
  mkdir((folder + "/chain").c_str(), 0755);

  // Most seeds hold only the sectors the cut reads, so that thousands of inputs
  // run a second; the first holds whole tracks, past the reader's window.
  Bytes disk1 = CompactSetDisk(1).Build();
  Bytes disk2 = CompactSetDisk(2).Build();
  Bytes odd = OddDisk().Build();
  Bytes sparse1 = SparseSetDisk(1).Build();
  Bytes sparse2 = SparseSetDisk(2).Build();
  Bytes cut = sparse2;
  cut.resize(cut.size() - 3000);
  std::vector<Bytes> images = {Concat({disk1, disk2}),
                               Concat({sparse2, sparse1}),
                               odd,
                               Concat({odd, sparse1}),
                               cut,
                               Concat(std::vector<Bytes>(11, LateDisk2().Build())),
                               Concat({sparse1, sparse2}),
                               Concat({sparse2, sparse1, sparse2}),
                               NamedOddly().Build()};
  bool written = true;
  for (size_t i = 0; i < images.size(); ++i) {
    Bytes control(64);
    for (size_t j = 0; j < control.size(); ++j)
      control[j] = static_cast<uint8_t>(j * 37 + i);
    std::string name = "/seed" + std::to_string(i);
    written &= WriteBytes(folder + "/reader" + name, Concat({control, images[i]}));
    written &= WriteBytes(folder + "/cut" + name, images[i]);
    written &= WriteBytes(folder + "/info" + name, images[i]);
  }
  // The reader's fuzzer makes an image as long as a raw 2D one of a control byte
  // 0x2D at the end: Disk 1's sectors from track 0 on, as a raw image holds them,
  // cut to the sectors the fuzzer's inputs hold, and zero sectors.
  Bytes raw = RawImage(CompactSetDisk(1));
  raw.resize(12 * 16 * 256);
  for (const Bytes& start : {raw, Bytes(4096, 0)}) {
    Bytes control(64);
    for (size_t j = 0; j < control.size(); ++j) control[j] = static_cast<uint8_t>(j * 29);
    control.back() = 0x2D;
    written &= WriteBytes(folder + "/reader/raw" + std::to_string(start.size()),
                          Concat({control, start}));
  }
  // Not a seed: too large to mutate, it is only replayed.
  written &= WriteBytes(folder + "/chain/chain", ChainImage());
  if (!written) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
