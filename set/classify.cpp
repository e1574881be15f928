#include "classify.h"

#include <cstring>

namespace {

// The bytes a class is told from: enough for every signature below, and for a
// look at whether the file is text.
constexpr int32_t kLook = 4096;

struct Start {
  uint8_t bytes[kLook];
  int32_t got;
  int64_t filesize;

  bool Has(int32_t offset, const char* magic, int32_t length) const {
    return offset + length <= got &&
           std::memcmp(bytes + offset, magic, static_cast<size_t>(length)) == 0;
  }
  uint32_t BigEndian32(int32_t offset) const {
    const uint8_t* at = bytes + offset;
    return (static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16) |
           (static_cast<uint32_t>(at[2]) << 8) | static_cast<uint32_t>(at[3]);
  }
  uint32_t LittleEndian32(int32_t offset) const {
    return static_cast<uint32_t>(ReadLE32(bytes + offset));
  }
};

// A format told by fixed bytes at a fixed place. Each is long or placed enough
// that a D88 header (a name, then mostly zeros and track offsets) never holds it.
struct Signature {
  int32_t offset;
  const char* magic;
  int32_t length;
  const char* what;
};
constexpr Signature kSignatures[] = {
    {0, "PK\x03\x04", 4, "a ZIP archive"},
    {0, "PK\x05\x06", 4, "a ZIP archive"},
    {0, "\x1F\x8B\x08", 3, "a gzip file"},
    {0, "7z\xBC\xAF\x27\x1C", 6, "a 7-Zip archive"},
    {0, "Rar!\x1A\x07", 6, "a RAR archive"},
    {0, "\x89PNG\r\n\x1A\n", 8, "a PNG image"},
    {0, "\xFF\xD8\xFF", 3, "a JPEG image"},
    {0, "GIF87a", 6, "a GIF image"},
    {0, "GIF89a", 6, "a GIF image"},
    {0, "2IMG", 4, "a 2MG disk image"},
    {0, "WOZ1\xFF\n\r\n", 8, "a WOZ disk image"},
    {0, "WOZ2\xFF\n\r\n", 8, "a WOZ disk image"},
    {0, "MOOF\xFF\n\r\n", 8, "a MOOF disk image"},
    {0, "MAMEFLOPPYIMAGE", 15, "an MFI disk image"},
    {0, "HXCMFM", 6, "an HxC MFM disk image"},
    {0, "HXCPICFE", 8, "an HFE disk image"},
    {0, "HXCHFEV3", 8, "an HFE disk image"},
    {0, "GCR-1541", 8, "a G64 disk image"},
    {0, "GCR-1571", 8, "a G64 disk image"},
    {0, "MV - CPC", 8, "a CPC DSK disk image"},
    {0, "EXTENDED CPC DSK", 16, "a CPC DSK disk image"},
    {0, "IMD ", 4, "an IMD disk image"},
    {0, "T98FDDIMAGE.R", 13, "an NFD disk image"},
    {0xAB, "DIFC HEADER", 11, "a DIM disk image"},
};

// Formats with no signature of their own, told by figures of their header that
// must agree with each other and with the file's size.
const char* ToldByFigures(const Start& start) {
  const uint8_t* b = start.bytes;
  // DiskCopy 4.2: a name of at most 63 bytes, the format word 0x0100 at 0x52, and
  // the file is its 84-byte header, its data and its tags.
  if (start.got >= 84 && b[0] <= 63 && b[0x52] == 0x01 && b[0x53] == 0x00 &&
      start.filesize == 84 + static_cast<int64_t>(start.BigEndian32(0x40)) +
                            static_cast<int64_t>(start.BigEndian32(0x44)))
    return "a DiskCopy 4.2 disk image";
  // Teledisk: "TD" (or "td", compressed), a volume number, a check byte, and a
  // version of 1.0 to 2.1.
  if (start.got >= 12 && (start.Has(0, "TD\0", 3) || start.Has(0, "td\0", 3)) &&
      b[4] >= 10 && b[4] <= 21)
    return "a Teledisk disk image";
  // Atari MSA: its word 0x0E0F, then sectors per track, sides 0 or 1, first and
  // last track.
  if (start.got >= 10 && b[0] == 0x0E && b[1] == 0x0F && b[2] == 0 && b[3] >= 1 &&
      b[3] <= 64 && b[4] == 0 && b[5] <= 1 && b[6] == 0 && b[8] == 0 && b[7] <= b[9])
    return "an MSA disk image";
  // VDK: "dk", a header length, and version 0x10 on both counts.
  if (start.got >= 12 && start.Has(0, "dk", 2) && b[3] == 0 && b[2] >= 12 &&
      b[4] == 0x10 && b[5] == 0x10)
    return "a VDK disk image";
  // PC-98 FDI: a first word of 0, a 4096-byte header, a sector size of 128 to
  // 1024, and the file is its header and its data.
  const uint32_t sectorsize = start.got >= 32 ? start.LittleEndian32(16) : 0;
  if (start.got >= 32 && start.LittleEndian32(0) == 0 &&
      start.LittleEndian32(8) == 4096 &&
      (sectorsize == 128 || sectorsize == 256 || sectorsize == 512 ||
       sectorsize == 1024) &&
      start.filesize == 4096 + static_cast<int64_t>(start.LittleEndian32(12)))
    return "an FDI disk image";
  return nullptr;
}

const char* SignatureOf(const Start& start) {
  for (const Signature& signature : kSignatures)
    if (start.Has(signature.offset, signature.magic, signature.length))
      return signature.what;
  // LZH: a method such as -lh5- or -lzs- at offset 2.
  if (start.got >= 7 && start.bytes[2] == '-' && start.bytes[3] == 'l' &&
      (start.bytes[4] == 'h' || start.bytes[4] == 'z') && start.bytes[6] == '-')
    return "an LZH archive";
  return ToldByFigures(start);
}

// What a file none of whose header figures is a D88 one looks like, past its
// signature: text, or the sector data of a whole disk with nothing around it.
const char* WeakLook(const Start& start) {
  struct Raw {
    int64_t size;
    const char* what;
  };
  // 2D 40 x 2 x 16 x 256, 2DD 80 x 2 x 16 x 256 and 80 x 2 x 9 x 512, 2HD
  // 77 x 2 x 8 x 1024, 80 x 2 x 15 x 512 and 80 x 2 x 18 x 512.
  static constexpr Raw kRaw[] = {
      {327680, "a raw 2D sector image (327,680 bytes, no D88 headers)"},
      {655360, "a raw 2DD sector image (655,360 bytes, no D88 headers)"},
      {737280, "a raw 2DD sector image (737,280 bytes, no D88 headers)"},
      {1261568, "a raw 2HD sector image (1,261,568 bytes, no D88 headers)"},
      {1228800, "a raw 2HD sector image (1,228,800 bytes, no D88 headers)"},
      {1474560, "a raw 2HD sector image (1,474,560 bytes, no D88 headers)"},
  };
  for (const Raw& raw : kRaw)
    if (start.filesize == raw.size) return raw.what;
  bool text = start.got > 0;
  for (int32_t i = 0; i < start.got && text; ++i) {
    const uint8_t byte = start.bytes[i];
    text = byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
  }
  return text ? "text" : nullptr;
}

// How many of the two figures that tell a D88 header are D88 ones.
int32_t D88Figures(const D88DiskHeader& header) {
  const bool size = header.disksize >= kMinDiskSize && header.disksize <= kMaxDiskSize;
  bool table = false;
  for (const int32_t entry : header.tracktable)
    table = table || entry == kShortHeaderSize || entry == D88DiskHeader::size;
  return (size ? 1 : 0) + (table ? 1 : 0);
}

}  // namespace

FileClass ClassifyFile(D88Image& image) {
  Start start;
  start.filesize = image.GetFileSize();
  start.got = image.ReadFileBytes(0, start.bytes, kLook);
  const char* signature = SignatureOf(start);
  D88DiskHeader first;
  // No first header: the file is too short for one.
  if (!image.ReadDiskHeader(0, first)) {
    const char* look = signature != nullptr ? signature : WeakLook(start);
    if (look == nullptr) return {FileKind::tooshort, nullptr, true};
    return {FileKind::other, look, true};
  }
  const int32_t figures = D88Figures(first);
  if (figures == 2 || (figures == 1 && signature == nullptr))
    return {FileKind::d88, nullptr, true};
  return {FileKind::other, signature != nullptr ? signature : WeakLook(start), false};
}

FileClass SettleFileClass(FileClass fileclass, bool setdisk) {
  if (fileclass.settled) return fileclass;
  if (setdisk) return {FileKind::d88, nullptr, true};
  fileclass.settled = true;
  return fileclass;
}

std::string FileClassText(const FileClass& fileclass) {
  switch (fileclass.kind) {
    case FileKind::d88:
      return "a D88 image";
    case FileKind::tooshort:
      return "an empty or too-short file";
    case FileKind::other:
      break;
  }
  if (fileclass.lookslike == nullptr) return "not a D88 image";
  return std::string("not a D88 image: it looks like ") + fileclass.lookslike;
}
