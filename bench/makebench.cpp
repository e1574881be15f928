// makebench FOLDER: writes the benchmark's images, made by the image builder:
//   sample.d88   Disk 1 then Disk 2 of the set (the sample image)
//   many.d88     64 full disks, Disk 1 and Disk 2 alternating
//   long.d88     64 disks whose every track the cutter reads is one chain of 65,535
//                headers: zero-length sectors, the wanted ones at its far end
//   shifted.d88  as long.d88, but each track starts one header further into the
//                chain, so that no two tracks share a walk
//   revisit.d88  one such disk visited 32 times: the disk after it has a negative
//                disk size that leads back to it
//   sparse4.d88  just under 2 GiB, written sparse (about 130 MB on disk): one chain of
//                sector headers 65,551 bytes apart (65,535 data bytes each, sector
//                count 65,535, an ID no search asks for), ended by an identification
//                sector that makes every disk Disk 2; four disks, each inside the
//                data of a chain sector, whose every track starts at the next header
//   sparse64.d88 the same chain with 64 disks, 32 MiB apart
//   dense.d88    12 disks, Disk 1 and Disk 2 alternating, whose every track the
//                cutter reads is a track of its own: 65,000 zero-length headers of
//                one ID, then the track's 16 sectors. Every search walks a track
//                whole, and each track once; makebench prints how many headers
//                the cut of this image walks.
//   chain.d88    4 MiB: 64 disks whose 164 tracks each start one header further
//                into one chain of empty headers (ChainImage), for d88info's views
//   sharedtail.d88  64 small disks, Disk 1 and Disk 2 alternating, whose every
//                track's walk runs on into one shared tail of 65,535 empty headers
//                (SharedTailImage)
//   chaincount.d88  the same, each empty header counting 65,535 sectors: every
//                listing runs on until it meets an earlier one
//   farchain.d88 4.2 MB: one chain of 257 headers 16 KiB apart, whose disk is
//                visited 32 times and lists 163 tracks each from the chain's
//                header 255 (FarChainImage), for d88info's views
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cuttables.h"
#include "d88format.h"
#include "imagebuilder.h"

namespace {

constexpr int32_t kChain = 65535;  // the most headers a sector search examines

// The tracks the cutter reads from Disk `number` of the set, in increasing order.
std::vector<int32_t> UsedTracks(int32_t number) {
  std::vector<int32_t> used;
  for (int32_t track = 0; track < kTrackCount; ++track)
    if (ReadsTrack(number, track)) used.push_back(track);
  return used;
}

// A disk of the set whose used tracks all walk one chain; with `shift`, track k of
// the used list starts k headers into it.
Bytes ChainDisk(int32_t number, bool shift) {
  std::vector<SectorRecord> wanted;
  for (int32_t track : UsedTracks(number)) {
    DiskBuilder set = SetDisk(number);
    for (SectorRecord sector : set.tracks[track]) {
      sector.sectorcount = kChain;
      wanted.push_back(sector);
    }
  }
  SectorRecord filler;
  filler.c = filler.h = filler.r = filler.n = 0xFF;  // N 255 is never asked for
  filler.sectorcount = kChain;
  filler.datasize = 0;
  std::vector<SectorRecord> chain(kChain - wanted.size(), filler);
  chain.insert(chain.end(), wanted.begin(), wanted.end());
  DiskBuilder disk;
  disk.name = ToBytes("CHAIN DISK " + std::to_string(number));
  disk.tracks[0] = chain;
  const std::vector<int32_t> used = UsedTracks(number);
  for (size_t k = 0; k < used.size(); ++k)
    disk.trackentries[used[k]] = static_cast<uint32_t>(688 + (shift ? 16 * k : 0));
  return disk.Build();
}

constexpr int32_t kDenseDisks = 12;
constexpr int32_t kDenseFiller = 65000;

// A disk of the set whose used tracks each hold kDenseFiller zero-length headers
// before their sectors; adds the headers a cut walks on it to `walked`.
Bytes DenseDisk(int32_t number, int64_t& walked) {
  const DiskBuilder set = SetDisk(number);
  DiskBuilder disk;
  disk.name = ToBytes("DENSE DISK " + std::to_string(number));
  for (int32_t track : UsedTracks(number)) {
    SectorRecord filler;
    filler.c = filler.h = filler.r = filler.n = 0xFF;
    filler.datasize = 0;
    std::vector<SectorRecord> sectors(kDenseFiller, filler);
    const std::vector<SectorRecord>& wanted = set.tracks.at(track);
    sectors.insert(sectors.end(), wanted.begin(), wanted.end());
    for (SectorRecord& sector : sectors)
      sector.sectorcount = static_cast<uint16_t>(sectors.size());
    walked += static_cast<int64_t>(sectors.size());
    disk.tracks[track] = sectors;
  }
  return disk.Build();
}

constexpr int64_t kStride = 16 + 65535;

Bytes SectorHeader(uint8_t c, uint8_t h, uint8_t r, uint8_t n, uint16_t datasize) {
  Bytes header(16, 0);
  header[0] = c;
  header[1] = h;
  header[2] = r;
  header[3] = n;
  PutLE16(header, 4, 0xFFFF);
  PutLE16(header, 14, datasize);
  return header;
}

bool WriteSparseChain(const std::string& path, int32_t disks) {
  const int64_t first = 688;  // the first chain header, right after disk 0's header
  const int64_t limit = 0x7FFFFFFF;
  // As many chain sectors as fit, then the identification sector, all below 2 GiB.
  const int64_t count = (limit - first - 16 - 256) / kStride;
  const int64_t identification = first + count * kStride;
  const int64_t end = identification + 16 + 256;
  // Disk k's header lies inside the data of chain sector k * spacing (disk 0 at 0).
  const int64_t spacing = count / disks;
  auto diskat = [&](int32_t k) {
    return k == 0 ? 0 : first + k * spacing * kStride + 16;
  };

  std::vector<std::pair<int64_t, Bytes>> pieces;
  for (int64_t i = 0; i < count; ++i) {
    int64_t at = first + i * kStride;
    pieces.push_back({at, SectorHeader(0xFF, 0xFF, 0xFF, 0xFF, 0xFFFF)});
    for (int32_t k = 0; k < disks; ++k) {
      if (diskat(k) != at + 16) continue;
      int64_t next = k + 1 < disks ? diskat(k + 1) : end;
      DiskBuilder disk;
      disk.name = ToBytes("SPARSE " + std::to_string(k));
      disk.overridesize = true;
      disk.disksize = static_cast<uint32_t>(next - diskat(k));
      for (int32_t track = 0; track < 164; ++track)
        disk.trackentries[track] = static_cast<uint32_t>(at + kStride - diskat(k));
      pieces.push_back({at + 16, disk.Build()});
    }
  }
  DiskBuilder disk0;
  disk0.name = ToBytes("SPARSE 0");
  disk0.overridesize = true;
  disk0.disksize = static_cast<uint32_t>(disks > 1 ? diskat(1) : end);
  for (int32_t track = 0; track < 164; ++track)
    disk0.trackentries[track] = static_cast<uint32_t>(first);
  pieces.insert(pieces.begin(), {0, disk0.Build()});
  Bytes ones(256, 1);
  pieces.push_back({identification, Concat({SectorHeader(0, 0, 16, 1, 256), ones})});
  return WriteSparse(path, pieces);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: makebench [folder]\n", stderr);
    return 1;
  }
  std::string folder = argv[1];
  Bytes disk1 = SetDisk(1).Build(), disk2 = SetDisk(2).Build();
  std::vector<Bytes> many, longs, shifted, dense;
  int64_t densewalked = 0;
  for (int32_t i = 0; i < kDenseDisks; ++i)
    dense.push_back(DenseDisk(1 + i % 2, densewalked));
  for (int32_t i = 0; i < 64; ++i) {
    many.push_back(i % 2 == 0 ? disk1 : disk2);
    longs.push_back(ChainDisk(1 + i % 2, false));
    shifted.push_back(ChainDisk(1 + i % 2, true));
  }
  // Disk A at 0, then disk B whose negative size leads back to A: A, B, A, B, ...
  Bytes chain = ChainDisk(1, false);
  DiskBuilder back;
  back.overridesize = true;
  back.disksize = static_cast<uint32_t>(-static_cast<int64_t>(chain.size()));
  bool written = WriteBytes(folder + "/sample.d88", Concat({disk1, disk2})) &&
                 WriteBytes(folder + "/many.d88", Concat(many)) &&
                 WriteBytes(folder + "/long.d88", Concat(longs)) &&
                 WriteBytes(folder + "/shifted.d88", Concat(shifted)) &&
                 WriteBytes(folder + "/revisit.d88", Concat({chain, back.Build()})) &&
                 WriteSparseChain(folder + "/sparse4.d88", 4) &&
                 WriteSparseChain(folder + "/sparse64.d88", 64) &&
                 WriteBytes(folder + "/dense.d88", Concat(dense)) &&
                 WriteBytes(folder + "/chain.d88", ChainImage()) &&
                 WriteBytes(folder + "/chaincount.d88", ChainImage(0xFFFF)) &&
                 WriteBytes(folder + "/sharedtail.d88", SharedTailImage(64)) &&
                 WriteBytes(folder + "/farchain.d88", FarChainImage());
  if (!written) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("dense.d88: %lld headers walked\n", static_cast<long long>(densewalked));
  return 0;
}
