// What a file given as an image is told to look like, from a header of each other
// format crafted here: each is named by its signature or its figures, and the
// same header with any one byte of its signature changed is not. (The case that
// converts a real image with floptool, where it is installed, checks the same on
// what that tool writes.)
#include "classify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d88image.h"
#include "imagebuilder.h"
#include "support.h"

namespace {

// A header of another format: bytes at their offsets in a file of `size` zero
// bytes, and which of them (offset and length) are its signature, or the figures
// that tell it, each byte of which is changed in turn.
struct Format {
  std::string what;  // as FileClassText completes "not a D88 image; it looks like "
  std::vector<std::pair<size_t, std::string>> bytes;
  size_t size;
  size_t signature, length;
};

Bytes Build(const Format& format) {
  Bytes file(format.size, 0);
  for (const auto& [at, text] : format.bytes)
    std::copy(text.begin(), text.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
  return file;
}

// The class of `bytes` in words, as d88info and tarvisk's summary say it.
std::string ClassOf(const ScratchFolder& folder, const Bytes& bytes) {
  if (!WriteBytes(folder / "file", bytes)) return "(not written)";
  D88Image image;
  if (!image.Open((folder / "file").c_str())) return "(not opened)";
  return FileClassText(SettleFileClass(ClassifyFile(image), false), Language::en);
}

// A big-endian 32-bit value as 4 bytes.
std::string BigEndian(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A little-endian 32-bit value as 4 bytes.
std::string LittleEndian(uint32_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8),
          static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
}

TEST(ClassifyTest, EachOtherFormatByItsHeader) {
  const std::string zip = "a ZIP archive";
  const std::string woz = "a WOZ disk image";
  const std::string hfe = "an HFE disk image";
  const std::string g64 = "a G64 disk image";
  const std::string dsk = "a CPC DSK disk image";
  const std::string gif = "a GIF image";
  auto at0 = [](const std::string& what, const std::string& magic, size_t size = 2000) {
    return Format{what, {{0, magic}}, size, 0, magic.size()};
  };
  const std::vector<Format> formats = {
      at0(zip, std::string("PK\x03\x04", 4)),
      at0(zip, std::string("PK\x05\x06", 4)),
      at0("a gzip file", std::string("\x1F\x8B\x08", 3)),
      at0("a 7-Zip archive", std::string("7z\xBC\xAF\x27\x1C", 6)),
      at0("a RAR archive", std::string("Rar!\x1A\x07", 6)),
      at0("a PNG image", std::string("\x89PNG\r\n\x1A\n", 8)),
      at0("a JPEG image", std::string("\xFF\xD8\xFF", 3)),
      at0(gif, "GIF87a"),
      at0(gif, "GIF89a"),
      at0("a 2MG disk image", "2IMG"),
      at0(woz, std::string("WOZ1\xFF\n\r\n", 8)),
      at0(woz, std::string("WOZ2\xFF\n\r\n", 8)),
      at0("a MOOF disk image", std::string("MOOF\xFF\n\r\n", 8)),
      at0("an MFI disk image", "MAMEFLOPPYIMAGE"),
      at0("an HxC MFM disk image", "HXCMFM"),
      at0(hfe, "HXCPICFE"),
      at0(hfe, "HXCHFEV3"),
      at0(g64, "GCR-1541"),
      at0(g64, "GCR-1571"),
      at0(dsk, "MV - CPC"),
      at0(dsk, "EXTENDED CPC DSK"),
      at0("an IMD disk image", "IMD "),
      at0("an NFD disk image", "T98FDDIMAGE.R"),
      {"a DIM disk image", {{0xAB, "DIFC HEADER"}}, 2000, 0xAB, 11},
      // Told by figures: DiskCopy 4.2, a name of 5 bytes, 1,024 bytes of data and 24
      // of tags, format word 0x0100.
      {"a DiskCopy 4.2 disk image",
       {{0, std::string("\x05") + "disk1"},
        {0x40, BigEndian(1024)},
        {0x44, BigEndian(24)},
        {0x52, std::string("\x01\x00", 2)}},
       84 + 1024 + 24,
       0x52,
       2},
      {"a Teledisk disk image", {{0, std::string("TD\0\0\x15", 5)}}, 2000, 0, 3},
      {"a Teledisk disk image", {{0, std::string("td\0\0\x0A", 5)}}, 2000, 0, 3},
      // MSA: 9 sectors, 2 sides, tracks 0 to 79.
      {"an MSA disk image",
       {{0, std::string("\x0E\x0F\x00\x09\x00\x01\x00\x00\x00\x4F", 10)}},
       2000,
       0,
       3},
      {"a VDK disk image", {{0, std::string("dk\x0C\x00\x10\x10", 6)}}, 2000, 0, 6},
      // PC-98 FDI: a 4,096-byte header, sectors of 1,024 bytes, 4,096 bytes of data.
      {"an FDI disk image",
       {{8, LittleEndian(4096)}, {12, LittleEndian(4096)}, {16, LittleEndian(1024)}},
       8192,
       8,
       4},
  };
  ScratchFolder folder;
  for (const Format& format : formats) {
    SCOPED_TRACE(format.what + " at " + std::to_string(format.signature));
    const Bytes file = Build(format);
    EXPECT_EQ(ClassOf(folder, file), "not a D88 image; it looks like " + format.what);
    for (size_t i = 0; i < format.length; ++i) {
      SCOPED_TRACE("byte " + std::to_string(format.signature + i) + " changed");
      Bytes changed = file;
      changed[format.signature + i] ^= 0x04;
      EXPECT_EQ(ClassOf(folder, changed), "not a D88 image");
    }
  }
}

}  // namespace
