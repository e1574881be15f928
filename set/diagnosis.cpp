#include "diagnosis.h"

#include <cstdio>
#include <initializer_list>

namespace {

// Reads `length` bytes of consecutive sectors from `first` on, and says how the
// run ended. Only a run read whole counts: a part would carry bytes of earlier
// reads.
RunEnd ReadRun(D88Image& image, const SectorAddress& first, int32_t length,
               uint8_t* buffer) {
  RunEnd end;
  image.ReadSectors(first, buffer, length, &end);
  return end;
}

// Adds one file to the plan, its run placed after the runs before it.
void Plan(DiskDiagnosis& disk, const char* name, const SectorAddress& first,
          int32_t offset, int32_t size) {
  FileOutcome& outcome = disk.files[disk.filecount];
  PlannedFile& file = outcome.file;
  std::snprintf(file.name, sizeof file.name, "%s", name);
  file.first = first;
  file.last = RunLast(first, offset + size);
  file.offset = offset;
  file.size = size;
  const PlannedFile* before =
      disk.filecount > 0 ? &disk.files[disk.filecount - 1].file : nullptr;
  file.at = before != nullptr ? before->at + before->offset + before->size : 0;
  ++disk.filecount;
}

void PlanTable(DiskDiagnosis& disk, const CutEntry* table, int32_t& musiccounter) {
  for (const CutEntry* entry = table; entry->track != 0; ++entry) {
    char name[16];
    MusicName(name, musiccounter);
    // The number is used up even when the file cannot be cut.
    ++musiccounter;
    Plan(disk, name, RunStart(*entry), entry->offset, entry->size);
  }
}

bool OneByte(const uint8_t* bytes, int32_t size) {
  for (int32_t i = 1; i < size; ++i)
    if (bytes[i] != bytes[0]) return false;
  return true;
}

}  // namespace

Identification IdentifyDisk(D88Image& image, uint8_t* buffer) {
  Identification result = {DiskKind::unrecognised, {}, 0, -1, 0, -1};
  result.read = ReadRun(image, kIdentificationSector, kIdentificationLength, buffer);
  // A sector that is absent or cut short says nothing; bytes an earlier read left
  // in the buffer must never decide the kind.
  if (result.read.stop != RunStop::whole) return result;
  for (int32_t i = 0; i < kIdentificationLength; ++i) {
    result.value |= buffer[i];
    if (buffer[i] > 1 && result.oddoffset < 0) {
      result.oddoffset = i;
      result.oddbyte = buffer[i];
    }
  }
  if (OneByte(buffer, kIdentificationLength)) result.fill = buffer[0];
  if (result.value == 0) result.kind = DiskKind::disk1;
  if (result.value == 1) result.kind = DiskKind::disk2;
  return result;
}

int32_t DiskDiagnosis::Written() const {
  int32_t written = 0;
  for (int32_t i = 0; i < filecount; ++i)
    if (files[i].read.stop == RunStop::whole) ++written;
  return written;
}

bool DiskDiagnosis::LooksUnused() const {
  int32_t onebyte = 0;
  for (int32_t i = 0; i < filecount; ++i)
    if (files[i].onebyte) ++onebyte;
  return onebyte > 0 && onebyte == Written();
}

void MusicName(char (&name)[16], int32_t number) {
  // As "MUS%02d" makes it, digit by digit: a run over many disks names every
  // music file a few times, and a formatter costs a hundred times more.
  if (number < 0) {
    std::snprintf(name, sizeof name, "MUS%02d", static_cast<int>(number));
    return;
  }
  char digits[10];
  int count = 0;
  for (uint32_t rest = static_cast<uint32_t>(number); rest != 0 || count < 2; rest /= 10)
    digits[count++] = static_cast<char>('0' + rest % 10);
  int at = 0;
  for (const char letter : {'M', 'U', 'S'}) name[at++] = letter;
  while (count > 0) name[at++] = digits[--count];
  name[at] = '\0';
}

FilePlace PlaceOfFile(DiskKind kind, int32_t file) {
  // As Plan lays the runs out: each after the one before it, offsets included.
  int32_t at = 0;
  int32_t index = 0;
  if (kind == DiskKind::disk1) {
    for (const FixedFile& fixed : kDisk1Files) {
      if (index++ == file) return {at + fixed.offset, fixed.size};
      at += fixed.offset + fixed.size;
    }
  }
  for (const CutEntry* entry = kind == DiskKind::disk1 ? kDisk1Cuts : kDisk2Cuts;
       entry->track != 0; ++entry) {
    if (index++ == file) return {at + entry->offset, entry->size};
    at += entry->offset + entry->size;
  }
  return {0, 0};
}

int32_t DiskBytes(DiskKind kind) {
  switch (kind) {
    case DiskKind::disk1:
      return kDisk1Bytes;
    case DiskKind::disk2:
      return kDisk2Bytes;
    case DiskKind::unrecognised:
      break;
  }
  return 0;
}

void NameMusicFiles(DiskDiagnosis& disk, int32_t first) {
  const int32_t named = disk.filecount - MusicFileCount(disk.identification.kind);
  for (int32_t i = named; i < disk.filecount; ++i)
    MusicName(disk.files[i].file.name, first + i - named);
}

int32_t MusicFileCount(DiskKind kind) {
  switch (kind) {
    case DiskKind::disk1:
      return kDisk1FileCount - kDisk1FixedCount;
    case DiskKind::disk2:
      return kDisk2FileCount;
    case DiskKind::unrecognised:
      break;
  }
  return 0;
}

DiskDiagnosis DiagnoseDisk(D88Image& image, int32_t index, int32_t& musiccounter,
                           uint8_t* transfer) {
  DiskDiagnosis disk = {};
  disk.index = index;
  disk.identification = {DiskKind::unrecognised, {}, 0, -1, 0, -1};
  // The run only asks for disks the walk found, but a disk whose header can no
  // longer be read is passed over.
  disk.selected = image.SelectDisk(index);
  if (!disk.selected) return disk;
  image.SetSectorRange(kSectorRange.first, kSectorRange.last);
  disk.identification = IdentifyDisk(image, transfer);
  const DiskKind kind = disk.identification.kind;
  if (kind == DiskKind::disk1) {
    for (const FixedFile& file : kDisk1Files)
      Plan(disk, file.name, file.first, file.offset, file.size);
    PlanTable(disk, kDisk1Cuts, musiccounter);
  } else if (kind == DiskKind::disk2) {
    PlanTable(disk, kDisk2Cuts, musiccounter);
  }
  for (int32_t i = 0; i < disk.filecount; ++i) {
    FileOutcome& outcome = disk.files[i];
    const PlannedFile& file = outcome.file;
    uint8_t* run = transfer + file.at;
    outcome.read = ReadRun(image, file.first, file.offset + file.size, run);
    outcome.onebyte =
        outcome.read.stop == RunStop::whole && OneByte(run + file.offset, file.size);
  }
  return disk;
}
