/* peercut IMAGE: the least-work cutter the benchmark measures tarvisk against. It
 * makes the same files and prints the same lines as tarvisk on the benchmark's
 * images (bench/run checks this), with as little work as the job allows: the whole
 * image mapped into memory, no copy of it, every walk of a track start done once
 * and kept, and each output written under a new name and then renamed, as tarvisk
 * writes it. For measurement only: it reports no error but by its status, and is
 * no second implementation of the tool.
 *
 * It follows tarvisk's reading rules where the benchmark's images reach them: the
 * chain of at most 64 disks, no read starting past offset 2^31 - 1, a track entry
 * of 0, negative or past the disk size is absent, a search ends at a sector count
 * of 0, at the count of the header it has just passed, or at a header cut off by
 * the end of the file, and finds the first sector of an ID in file order.
 *
 * It states the set's tables and those rules again, apart from tarvisk's own, on
 * purpose: a peer that shared tarvisk's reader or tables would measure nothing but
 * itself and would cut alike even where tarvisk's code were wrong. */
#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#define MAXOFFSET INT64_C(0x7FFFFFFF)
#define MAXDISKS 64
#define TRACKS 164
#define HEADER 16
#define DISKHEADER 688

static const uint8_t* image;
static int64_t imagesize;

/* The first header of each ID of one walk, in file order: runs of one ID are kept
 * once, so a track filled with one ID is one entry. */
struct Entry {
  uint32_t id;
  int32_t position;
  int32_t datasize;
};
struct Walk {
  int64_t start;
  size_t first, count;
};
static struct Entry* entries;
static size_t entrycount, entryroom;
static struct Walk* walks;
static size_t walkcount, walkroom, lastwalk;

static int64_t diskoffset;
static int32_t disksize;
static int32_t tracktable[TRACKS];

static char messages[1 << 16];
static size_t messagelength;
static int failed;

static uint32_t LE16(const uint8_t* bytes) {
  return (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8);
}
static uint32_t LE32(const uint8_t* bytes) {
  return LE16(bytes) | (LE16(bytes + 2) << 16);
}

static void Say(const char* text) {
  size_t length = strlen(text);
  if (messagelength + length > sizeof messages) {
    failed = 1;
    return;
  }
  memcpy(messages + messagelength, text, length);
  messagelength += length;
}

static void Keep(uint32_t id, int64_t position, uint32_t datasize) {
  if (entrycount == entryroom) {
    entryroom = entryroom ? 2 * entryroom : 1024;
    entries = realloc(entries, entryroom * sizeof *entries);
    if (entries == NULL) exit(1);
  }
  entries[entrycount].id = id;
  entries[entrycount].position = (int32_t)position;
  entries[entrycount].datasize = (int32_t)datasize;
  ++entrycount;
}

/* The walk of the track that starts at `start`, done once. */
static const struct Walk* WalkTrack(int64_t start) {
  if (walkcount > 0 && walks[lastwalk].start == start) return &walks[lastwalk];
  for (size_t i = walkcount; i-- > 0;)
    if (walks[i].start == start) return &walks[lastwalk = i];
  if (walkcount == walkroom) {
    walkroom = walkroom ? 2 * walkroom : 64;
    walks = realloc(walks, walkroom * sizeof *walks);
    if (walks == NULL) exit(1);
  }
  struct Walk* walk = &walks[lastwalk = walkcount++];
  walk->start = start;
  walk->first = entrycount;
  uint32_t previous = 0;
  int64_t position = start;
  for (uint32_t i = 0; position <= MAXOFFSET && position + HEADER <= imagesize; ++i) {
    const uint8_t* header = image + position;
    uint32_t id = ((uint32_t)header[0] << 24) | ((uint32_t)header[1] << 16) |
                  ((uint32_t)header[2] << 8) | header[3];
    uint32_t count = LE16(header + 4), datasize = LE16(header + 14);
    if (count == 0) break;
    if (i == 0 || id != previous) Keep(id, position, datasize);
    previous = id;
    position += HEADER + datasize;
    if (i + 1 >= count) break;
  }
  walk->count = entrycount - walk->first;
  return walk;
}

/* The bytes of sector C/H/R/N of `track` that a read of at most `maximum` gets:
 * points `data` at them and gives their count, 0 when there are none. */
static int32_t FindSector(int32_t track, uint32_t c, uint32_t h, uint32_t r, uint32_t n,
                          int32_t maximum, const uint8_t** data) {
  if (track < 0 || track >= TRACKS) return 0;
  int32_t entry = tracktable[track];
  if (entry <= 0 || entry > disksize) return 0;
  const struct Walk* walk = WalkTrack(diskoffset + entry);
  uint32_t id = (c << 24) | (h << 16) | (r << 8) | n;
  for (size_t i = walk->first; i < walk->first + walk->count; ++i) {
    if (entries[i].id != id) continue;
    int64_t start = (int64_t)entries[i].position + HEADER;
    if (start > MAXOFFSET || start >= imagesize) return 0;
    int64_t length = entries[i].datasize < maximum ? entries[i].datasize : maximum;
    if (length > imagesize - start) length = imagesize - start;
    *data = image + start;
    return (int32_t)length;
  }
  return 0;
}

/* The run of sectors from track/C/H/R, N 1, R 1 to 16 per track, into `buffer`;
 * whether all `total` bytes were found. */
static int ReadRun(int32_t track, uint32_t c, uint32_t h, uint32_t r, uint8_t* buffer,
                   int32_t total) {
  for (int32_t done = 0; done < total;) {
    int32_t chunk = total - done < 256 ? total - done : 256;
    const uint8_t* data;
    if (FindSector(track, c, h, r, 1, chunk, &data) < chunk) return 0;
    memcpy(buffer + done, data, (size_t)chunk);
    done += chunk;
    if (r != 16) {
      ++r;
      continue;
    }
    ++track;
    if (h == 0) {
      h = 1;
    } else {
      ++c;
      h = 0;
    }
    r = 1;
  }
  return 1;
}

static void Save(const char* name, const uint8_t* bytes, int32_t size) {
  static long id;
  if (id == 0) id = (long)getpid();
  char temporary[64];
  snprintf(temporary, sizeof temporary, "%s.peercut-%ld.tmp", name, id);
  int file = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, 0666);
  if (file < 0) {
    failed = 1;
    return;
  }
  int written = write(file, bytes, (size_t)size) == (ssize_t)size;
  if (close(file) != 0) written = 0;
  if (!written || rename(temporary, name) != 0) {
    unlink(temporary);
    failed = 1;
  }
}

static void Cut(const char* name, int32_t track, uint32_t c, uint32_t h, uint32_t r,
                int32_t size) {
  static uint8_t buffer[0x1000];
  if (!ReadRun(track, c, h, r, buffer, size)) return;
  Say("cutting ... ");
  Say(name);
  Say("\n");
  Save(name, buffer, size);
}

struct Music {
  int32_t track, r, size;
};
static const struct Music disk1music[] = {
    {8, 1, 0xB00}, {8, 11, 0x600}, {9, 1, 0x400}, {9, 5, 0x1000}, {0, 0, 0}};
static const struct Music disk2music[] = {
    {20, 13, 0x800}, {23, 1, 0x800},  {23, 9, 0x600},  {23, 14, 0x800},
    {39, 1, 0x200},  {39, 3, 0x600},  {69, 13, 0x300}, {70, 13, 0x400},
    {76, 13, 0x300}, {76, 16, 0x100}, {0, 0, 0}};

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  int file = open(argv[1], O_RDONLY);
  struct stat status;
  if (file < 0 || fstat(file, &status) != 0) return 1;
  imagesize = status.st_size;
  if (imagesize > 0) {
    void* mapped = mmap(NULL, (size_t)imagesize, PROT_READ, MAP_PRIVATE, file, 0);
    if (mapped == MAP_FAILED) return 1;
    image = mapped;
  }

  int64_t disktable[MAXDISKS];
  int32_t diskcount = 0;
  for (int64_t offset = 0; diskcount < MAXDISKS;
       offset += (int32_t)LE32(image + offset + 28)) {
    if (offset < 0 || offset > MAXOFFSET || offset + DISKHEADER > imagesize) break;
    disktable[diskcount++] = offset;
  }

  int32_t music = 0;
  for (int32_t disk = 0; disk < diskcount; ++disk) {
    diskoffset = disktable[disk];
    const uint8_t* header = image + diskoffset;
    disksize = (int32_t)LE32(header + 28);
    for (int32_t track = 0; track < TRACKS; ++track)
      tracktable[track] = (int32_t)LE32(header + 32 + 4 * track);

    const uint8_t* identification;
    if (FindSector(0, 0, 0, 16, 1, 256, &identification) < 256) continue;
    uint8_t value = 0;
    for (int32_t i = 0; i < 256; ++i) value |= identification[i];
    if (value > 1) continue;
    const struct Music* table = value == 0 ? disk1music : disk2music;
    if (value == 0) {
      Say("Disk 1\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n");
      Cut("DRIVER", 10, 5, 0, 3, 0xE00);
      Cut("SEDAT", 11, 5, 1, 1, 0x500);
    } else {
      Say("Disk 2\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n");
    }
    for (const struct Music* entry = table; entry->track != 0; ++entry, ++music) {
      char name[16];
      snprintf(name, sizeof name, "MUS%02d", (int)music);
      Cut(name, entry->track, (uint32_t)entry->track >> 1, (uint32_t)entry->track & 1,
          (uint32_t)entry->r, entry->size);
    }
  }
  if (messagelength > 0 && write(1, messages, messagelength) != (ssize_t)messagelength)
    failed = 1;
  return failed;
}
