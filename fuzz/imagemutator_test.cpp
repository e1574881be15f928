// The mutator's parse and write: an image written back unchanged is the same
// bytes, whatever its layout, so that each mutation changes only what it means
// to; and a mutated image of the set stays an image most of the time.
#include "imagemutator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "d88image.h"
#include "imagebuilder.h"

// libFuzzer's byte mutations, which the mutator falls back to: one byte flipped.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxsize) {
  if (size == 0 && maxsize > 0) {
    data[0] = 0x5A;
    return 1;
  }
  if (size > 0) data[size / 2] ^= 0xFF;
  return size;
}

namespace {

// Layouts the parse must keep as they are: tracks in any order, gaps between
// them, tracks that start inside another, entries it cannot name, a disk the
// file cuts short, disk sizes that end the chain, bytes after the last disk.
std::vector<std::pair<const char*, Bytes>> Layouts() {
  DiskBuilder odd = SetDisk(2);
  odd.tracks[3][2].datasize = 40;         // a header that claims less
  odd.tracks[4][5].sectorcount = 0;       // a count that ends a search
  odd.tracks[7] = Track(2, 7, 4, 20000);  // far headers
  odd.trackentries[9] = 0x7FFFFFF0;       // past the disk
  odd.trackentries[10] = 100;             // inside the header
  odd.trackentries[11] = 0xFFFFFFF0;      // negative
  Bytes laid = odd.Build();
  odd.trackentries[12] = static_cast<uint32_t>(ReadLE32(laid.data() + 32 + 4 * 5)) + 16 +
                         256;  // one header in
  odd.trackentries[13] =
      static_cast<uint32_t>(ReadLE32(laid.data() + 32 + 4 * 5)) + 5;  // inside a header
  DiskBuilder zero;
  zero.overridesize = true;
  zero.disksize = 0;
  DiskBuilder small;
  small.overridesize = true;
  small.disksize = 0x2A0;
  Bytes cut = odd.Build();
  cut.resize(cut.size() - 1000);
  DiskBuilder reversed = SetDisk(1);
  Bytes backwards = reversed.Build();
  for (int32_t track = 0; track < 80; ++track)
    reversed.trackentries[track] =
        static_cast<uint32_t>(ReadLE32(backwards.data() + 32 + 4 * (79 - track)));
  return {
      {"nothing", {}},
      {"a short piece", Bytes(300, 7)},
      {"the set", SetImage()},
      {"odd tracks", odd.Build()},
      {"tracks in reverse", reversed.Build()},
      {"cut short", cut},
      {"disk size 0", Concat({odd.Build(), zero.Build(), SetDisk(1).Build()})},
      {"disk size inside the header", Concat({small.Build(), Bytes(500, 1)})},
      {"bytes after the last disk", Concat({SetDisk(1).Build(), Bytes(700, 0xE5)})},
  };
}

TEST(ImageMutatorTest, WritesBackWhatItParsed) {
  for (const auto& [what, image] : Layouts()) {
    SCOPED_TRACE(what);
    for (size_t prefix : {size_t{0}, size_t{64}}) {
      Bytes input = Concat({Bytes(prefix, 0x33), image});
      Bytes out(input.size() + 1, 0);
      size_t written = RewriteImage(input.data(), input.size(), out.data(), prefix);
      if (input.empty()) continue;
      out.resize(written);
      EXPECT_TRUE(out == input)
          << "prefix " << prefix << ": " << written << " of " << input.size() << " bytes";
    }
  }
}

// Most mutations of the set's two disks leave an image of disks: the mutator
// changes the structure, it does not throw it away.
TEST(ImageMutatorTest, MutatedImagesStayImages) {
  const Bytes set = Concat({CompactSetDisk(1).Build(), CompactSetDisk(2).Build()});
  int32_t images = 0;
  constexpr int32_t kRounds = 400;
  Bytes buffer(set.size() + (1 << 20));
  D88Image reader;
  for (int32_t round = 0; round < kRounds; ++round) {
    std::memcpy(buffer.data(), set.data(), set.size());
    size_t size = MutateImage(buffer.data(), set.size(), buffer.size(),
                              static_cast<unsigned>(round), 0);
    ASSERT_LE(size, buffer.size());
    ASSERT_TRUE(reader.OpenMemory(buffer.data(), size));
    if (reader.GetDiskCount() > 0 && reader.SelectDisk(0) && reader.HasTrack(0)) ++images;
  }
  EXPECT_GT(images, kRounds * 3 / 4);
}

}  // namespace
