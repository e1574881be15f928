/*
 * Builds D88 disk images byte by byte for the fuzzers and tests: SectorRecord::Encode lays out one
 * sector, DiskBuilder::Build lays a 688-byte disk header before its tracks' records, and the image
 * functions join built disks with Concat or patch their fields with PutLE16 and PutLE32. Sample
 * disks come from Track and SectorText, and the chain and tail images reuse Build and then point
 * headers' track entries and disk sizes into one another. The file helpers move the bytes to and
 * from disk through stdio.
 */
#include "imagebuilder.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "cuttables.h"

// Little-endian: low byte first, so 0x1234 is stored as 0x34 then 0x12; `at + 1` must lie inside
// `bytes`.
void PutLE16(Bytes& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLE32(Bytes& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Header offsets: C/H/R/N at 0 to 3, sector count at 4, density 6, deleted 7, status 8, bytes 9 to
// 13 left zero, data size at 14. A 256-byte sector encodes to 272 bytes.
Bytes SectorRecord::Encode() const {
  Bytes out(16 + data.size(), 0);
  out[0] = c;
  out[1] = h;
  out[2] = r;
  out[3] = n;
  // Only the low 16 bits of `sectorcount` are stored.
  PutLE16(out, 4, sectorcount);
  out[6] = density;
  out[7] = deleted;
  out[8] = status;
  // An unset datasize writes the real data length; a set one is written as given even when it
  // differs from `data`.
  PutLE16(out, 14, datasize ? *datasize : static_cast<uint32_t>(data.size()));
  std::copy(data.begin(), data.end(), out.begin() + 16);
  return out;
}

// N, density, deleted and status keep SectorRecord's defaults, so N is 1.
SectorRecord Sector(uint8_t c, uint8_t h, uint8_t r, uint16_t sectorcount, Bytes data) {
  SectorRecord sector;
  sector.c = c;
  sector.h = h;
  sector.r = r;
  sector.sectorcount = sectorcount;
  sector.data = std::move(data);
  return sector;
}

Bytes DiskBuilder::Build() const {
  // The header holds the name at 0 to 15, write protect at 26, media type at 27, disk size at 28
  // and 164 four-byte track offsets from 32 to 687.
  Bytes out(688, 0);
  for (size_t i = 0; i < name.size() && i < 16; ++i) out[i] = name[i];
  out[26] = writeprotect;
  out[27] = mediatype;
  for (const auto& [index, sectors] : tracks) {
    // A track's entry is the offset of its first record, taken before the records are appended:
    // with 16 sectors of 256 bytes, track 0 gets 688 and track 1 gets 5040. Tracks outside 0 to
    // 163 are still laid out but get no entry.
    if (index >= 0 && index < 164)
      PutLE32(out, 32 + 4 * static_cast<size_t>(index),
              static_cast<uint32_t>(out.size()));
    for (const SectorRecord& sector : sectors) {
      Bytes record = sector.Encode();
      out.insert(out.end(), record.begin(), record.end());
    }
  }
  // Raw entries are written after the laid-out ones and so replace them.
  for (const auto& [index, entry] : trackentries)
    PutLE32(out, 32 + 4 * static_cast<size_t>(index), entry);
  // Written last so the size covers every record appended above.
  PutLE32(out, 28, overridesize ? disksize : static_cast<uint32_t>(out.size()));
  return out;
}

const Bytes* DiskBuilder::Find(int32_t track, int32_t c, int32_t h, int32_t r,
                               int32_t n) const {
  auto found = tracks.find(track);
  if (found == tracks.end()) return nullptr;
  // The first record in the track that matches all four ID bytes wins; the pointer is into this
  // builder and stays valid only while its tracks are unchanged.
  for (const SectorRecord& sector : found->second)
    if (sector.c == c && sector.h == h && sector.r == r && sector.n == n)
      return &sector.data;
  return nullptr;
}

Bytes RawImage(const DiskBuilder& disk, uint8_t fill) {
  Bytes raw;
  // 80 tracks times 16 sectors times 256 bytes: 327,680 bytes.
  for (int32_t track = 0; track < 80; ++track) {
    for (int32_t r = 1; r <= 16; ++r) {
      Bytes sector(256, fill);
      if (const Bytes* data = disk.Find(track, track / 2, track % 2, r, 1))
        std::copy_n(data->begin(), std::min<size_t>(data->size(), 256), sector.begin());
      raw.insert(raw.end(), sector.begin(), sector.end());
    }
  }
  return raw;
}

Bytes SectorText(int32_t disknumber, int32_t track, int32_t r, int32_t length) {
  Bytes data;
  // Each row is 16 bytes: for disk 1, track 3, sector 5, row 0 it is "D1 T03 R05 #00." and a
  // newline. Byte 15 is forced to the newline, so a longer number only shifts the dots. Rows wrap
  // at 100, and the resize cuts the last row to `length`.
  for (int32_t row = 0; static_cast<int32_t>(data.size()) < length; ++row) {
    char line[32];
    std::snprintf(line, sizeof line, "D%d T%02d R%02d #%02d.......",
                  static_cast<int>(disknumber), static_cast<int>(track),
                  static_cast<int>(r), static_cast<int>(row % 100));
    line[15] = '\n';
    data.insert(data.end(), line, line + 16);
  }
  data.resize(static_cast<size_t>(length));
  return data;
}

std::vector<SectorRecord> Track(int32_t disknumber, int32_t track, int32_t count,
                                int32_t length) {
  std::vector<SectorRecord> sectors;
  for (int32_t r = 1; r <= count; ++r)
    sectors.push_back(Sector(static_cast<uint8_t>(track >> 1),
                             static_cast<uint8_t>(track & 1), static_cast<uint8_t>(r),
                             static_cast<uint16_t>(count),
                             SectorText(disknumber, track, r, length)));
  return sectors;
}

DiskBuilder SetDisk(int32_t disknumber) {
  DiskBuilder disk;
  disk.name = ToBytes("SAMPLE DISK " + std::to_string(disknumber));
  for (int32_t track = 0; track < 80; ++track)
    disk.tracks[track] = Track(disknumber, track);
  const SectorAddress& id = kIdentificationSector;
  // Indexes the track by R minus the range's first R, which holds only because Track lays sectors
  // out in R order from 1.
  Bytes& identification =
      disk.tracks[id.track][static_cast<size_t>(id.r - kSectorRange.first)].data;
  identification.assign(kIdentificationLength, 0);
  if (disknumber == 2)
    for (size_t i = 0; i < identification.size(); i += 3) identification[i] = 1;
  return disk;
}

DiskBuilder CompactSetDisk(int32_t disknumber) {
  DiskBuilder disk = SetDisk(disknumber);
  // What either disk of the set reads, so that one image shows both disks' runs.
  for (int32_t track = 0; track < 80; ++track)
    if (!ReadsTrack(1, track) && !ReadsTrack(2, track)) disk.tracks.erase(track);
  return disk;
}

DiskBuilder FormattedDisk() {
  DiskBuilder disk;
  for (int32_t track = 0; track < 80; ++track)
    for (SectorRecord& sector : disk.tracks[track] = Track(0, track))
      sector.data.assign(sector.data.size(), 0xE5);
  return disk;
}

Bytes SetImage() {
  return Concat({SetDisk(1).Build(), SetDisk(2).Build()});
}

Bytes ChainImage(uint16_t sectorcount) {
  constexpr uint32_t kDiskSize = 64 * 1024;
  DiskBuilder disk;
  disk.name = ToBytes("CHAIN DISK");
  disk.overridesize = true;
  disk.disksize = kDiskSize;
  // With no tracks Build gives a bare 688-byte header, so entry t points at the t-th 16-byte
  // header just after it.
  for (int32_t track = 0; track < 164; ++track)
    disk.trackentries[track] = static_cast<uint32_t>(688 + 16 * track);
  Bytes one = disk.Build();
  one.resize(kDiskSize, 0);
  // 4,053 headers fill each disk. Every other byte is 0, so a header's data size is 0 and the next
  // header follows at once.
  for (size_t at = 688; at + 16 <= kDiskSize; at += 16) PutLE16(one, at + 4, sectorcount);
  return Concat(std::vector<Bytes>(64, one));
}

Bytes FarChainImage() {
  constexpr uint32_t kData = 16384, kHeaders = 257, kDeep = 255;
  constexpr uint32_t kStride = 16 + kData;
  // 688 + 255 × 16,400 = 4,182,688; back is 80 bytes further, 64 bytes into that header's data.
  const uint32_t deep = 688 + kDeep * kStride;
  // The disk that leads back lies inside the data of the deep header.
  const uint32_t back = deep + 16 + 64;
  DiskBuilder first;
  first.name = ToBytes("FAR CHAIN");
  first.overridesize = true;
  // The first disk ends where the leading disk begins, so the next disk is found at `back`.
  first.disksize = back;
  first.trackentries[0] = 688;
  for (int32_t track = 1; track < 164; ++track) first.trackentries[track] = deep;
  Bytes image = first.Build();
  SectorRecord sector;
  sector.c = sector.h = sector.r = sector.n = 0xFF;
  sector.sectorcount = 0xFFFF;
  sector.data.assign(kData, 0);
  for (uint32_t i = 0; i < kHeaders; ++i) {
    const Bytes record = sector.Encode();
    image.insert(image.end(), record.begin(), record.end());
  }
  DiskBuilder leader;
  leader.name = ToBytes("BACK");
  leader.overridesize = true;
  // The size is 2^32 − back, so adding it to back wraps to offset 0, the first disk.
  leader.disksize = static_cast<uint32_t>(-static_cast<int64_t>(back));
  const Bytes header = leader.Build();
  // The 688 bytes overwrite data of header 255, which runs on to 4,199,088, so the image's length
  // is unchanged.
  std::copy(header.begin(), header.end(), image.begin() + back);
  return image;
}

Bytes SharedTailImage(int32_t disks) {
  constexpr int32_t kTail = 65535, kApart = 1024;
  std::vector<Bytes> built;
  for (int32_t k = 0; k < disks; ++k) {
    const int32_t number = 1 + k % 2;
    const DiskBuilder set = SetDisk(number);
    DiskBuilder disk;
    disk.name = ToBytes("TAIL DISK " + std::to_string(k));
    disk.overridesize = true;
    for (const auto& [track, sectors] : set.tracks) {
      if (!ReadsTrack(number, track)) continue;
      disk.tracks[track] = sectors;
      for (SectorRecord& sector : disk.tracks[track]) sector.sectorcount = 0xFFFF;
    }
    built.push_back(disk.Build());
  }
  // Disk k > 0 lies in the data of tail header k * kApart.
  SectorRecord empty;
  empty.c = empty.h = empty.r = empty.n = 0xFF;
  empty.sectorcount = 0xFFFF;
  // Needs at least one disk: the first is built[0].
  Bytes image = built[0];
  std::vector<size_t> starts = {0};
  for (int32_t i = 0; i < kTail; ++i) {
    const int32_t k = i / kApart;
    // Header 1024 × k carries disk k as its data, so disk 1 starts at built[0].size() + 1025 × 16.
    const bool holds = i % kApart == 0 && k > 0 && k < disks;
    empty.datasize =
        static_cast<uint16_t>(holds ? built[static_cast<size_t>(k)].size() : 0);
    const Bytes header = empty.Encode();
    image.insert(image.end(), header.begin(), header.begin() + 16);
    if (!holds) continue;
    starts.push_back(image.size());
    image.insert(image.end(), built[static_cast<size_t>(k)].begin(),
                 built[static_cast<size_t>(k)].end());
  }
  // Each disk's size is patched to reach the next disk's start, or the image's end for the last,
  // so the tail headers belong to the disk before them.
  starts.push_back(image.size());
  for (size_t k = 0; k + 1 < starts.size(); ++k)
    PutLE32(image, starts[k] + 28, static_cast<uint32_t>(starts[k + 1] - starts[k]));
  return image;
}

Bytes ToBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

bool WriteBytes(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // False on a failed open, a short write or a failed close; the file is closed whenever it was
  // opened.
  if (file == nullptr) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

bool WriteSparse(const std::string& path,
                 const std::vector<std::pair<int64_t, Bytes>>& pieces) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = true;
  for (const auto& [offset, bytes] : pieces)
    written = written && std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
              std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

bool ReadBytes(const std::string& path, Bytes& bytes) {
  // Cleared first, so a file that cannot be opened leaves `bytes` empty; a read error after
  // opening still returns true with the bytes got so far.
  bytes.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  return true;
}
