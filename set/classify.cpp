#include "classify.h"

#include <cstring>
#include <string>

#include "encoding.h"
#include "words.h"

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
  Look look;
};
constexpr Signature kSignatures[] = {
    {0, "PK\x03\x04", 4, {"a ZIP archive", "ZIP 書庫", true}},
    {0, "PK\x05\x06", 4, {"a ZIP archive", "ZIP 書庫", true}},
    {0, "\x1F\x8B\x08", 3, {"a gzip file", "gzip ファイル", true}},
    {0, "7z\xBC\xAF\x27\x1C", 6, {"a 7-Zip archive", "7-Zip 書庫", true}},
    {0, "Rar!\x1A\x07", 6, {"a RAR archive", "RAR 書庫", true}},
    {0, "\x89PNG\r\n\x1A\n", 8, {"a PNG image", "PNG 画像", false}},
    {0, "\xFF\xD8\xFF", 3, {"a JPEG image", "JPEG 画像", false}},
    {0, "GIF87a", 6, {"a GIF image", "GIF 画像", false}},
    {0, "GIF89a", 6, {"a GIF image", "GIF 画像", false}},
    {0, "2IMG", 4, {"a 2MG disk image", "2MG ディスクイメージ", false}},
    {0, "WOZ1\xFF\n\r\n", 8, {"a WOZ disk image", "WOZ ディスクイメージ", false}},
    {0, "WOZ2\xFF\n\r\n", 8, {"a WOZ disk image", "WOZ ディスクイメージ", false}},
    {0, "MOOF\xFF\n\r\n", 8, {"a MOOF disk image", "MOOF ディスクイメージ", false}},
    {0, "MAMEFLOPPYIMAGE", 15, {"an MFI disk image", "MFI ディスクイメージ", false}},
    {0, "HXCMFM", 6, {"an HxC MFM disk image", "HxC MFM ディスクイメージ", false}},
    {0, "HXCPICFE", 8, {"an HFE disk image", "HFE ディスクイメージ", false}},
    {0, "HXCHFEV3", 8, {"an HFE disk image", "HFE ディスクイメージ", false}},
    {0, "GCR-1541", 8, {"a G64 disk image", "G64 ディスクイメージ", false}},
    {0, "GCR-1571", 8, {"a G64 disk image", "G64 ディスクイメージ", false}},
    {0, "MV - CPC", 8, {"a CPC DSK disk image", "CPC DSK ディスクイメージ", false}},
    {0, "EXTENDED CPC DSK", 16, {"a CPC DSK disk image", "CPC DSK ディスクイメージ", false}},
    {0, "IMD ", 4, {"an IMD disk image", "IMD ディスクイメージ", false}},
    {0, "T98FDDIMAGE.R", 13, {"an NFD disk image", "NFD ディスクイメージ", false}},
    {0xAB, "DIFC HEADER", 11, {"a DIM disk image", "DIM ディスクイメージ", false}},
};

constexpr Look kLookDiskCopy42 = {"a DiskCopy 4.2 disk image", "DiskCopy 4.2 ディスクイメージ", false};
constexpr Look kLookTeledisk = {"a Teledisk disk image", "Teledisk ディスクイメージ", false};
constexpr Look kLookMSA = {"an MSA disk image", "MSA ディスクイメージ", false};
constexpr Look kLookVDK = {"a VDK disk image", "VDK ディスクイメージ", false};
constexpr Look kLookFDI = {"an FDI disk image", "FDI ディスクイメージ", false};
constexpr Look kLookLZH = {"an LZH archive", "LZH 書庫", true};
constexpr Look kLookText = {"text", "テキスト", false};

// Formats with no signature of their own, told by figures of their header that
// must agree with each other and with the file's size.
const Look* ToldByFigures(const Start& start) {
  const uint8_t* b = start.bytes;
  // DiskCopy 4.2: a name of at most 63 bytes, the format word 0x0100 at 0x52, and
  // the file is its 84-byte header, its data and its tags.
  if (start.got >= 84 && b[0] <= 63 && b[0x52] == 0x01 && b[0x53] == 0x00 &&
      start.filesize == 84 + static_cast<int64_t>(start.BigEndian32(0x40)) +
                            static_cast<int64_t>(start.BigEndian32(0x44)))
    return &kLookDiskCopy42;
  // Teledisk: "TD" (or "td", compressed), a volume number, a check byte, and a
  // version of 1.0 to 2.1.
  if (start.got >= 12 && (start.Has(0, "TD\0", 3) || start.Has(0, "td\0", 3)) &&
      b[4] >= 10 && b[4] <= 21)
    return &kLookTeledisk;
  // Atari MSA: its word 0x0E0F, then sectors per track, sides 0 or 1, first and
  // last track.
  if (start.got >= 10 && b[0] == 0x0E && b[1] == 0x0F && b[2] == 0 && b[3] >= 1 &&
      b[3] <= 64 && b[4] == 0 && b[5] <= 1 && b[6] == 0 && b[8] == 0 && b[7] <= b[9])
    return &kLookMSA;
  // VDK: "dk", a header length, and version 0x10 on both counts.
  if (start.got >= 12 && start.Has(0, "dk", 2) && b[3] == 0 && b[2] >= 12 &&
      b[4] == 0x10 && b[5] == 0x10)
    return &kLookVDK;
  // PC-98 FDI: a first word of 0, a 4096-byte header, a sector size of 128 to
  // 1024, and the file is its header and its data.
  const uint32_t sectorsize = start.got >= 32 ? start.LittleEndian32(16) : 0;
  if (start.got >= 32 && start.LittleEndian32(0) == 0 &&
      start.LittleEndian32(8) == 4096 &&
      (sectorsize == 128 || sectorsize == 256 || sectorsize == 512 ||
       sectorsize == 1024) &&
      start.filesize == 4096 + static_cast<int64_t>(start.LittleEndian32(12)))
    return &kLookFDI;
  return nullptr;
}

const Look* SignatureOf(const Start& start) {
  for (const Signature& signature : kSignatures)
    if (start.Has(signature.offset, signature.magic, signature.length))
      return &signature.look;
  // LZH: a method such as -lh5- or -lzs- at offset 2.
  if (start.got >= 7 && start.bytes[2] == '-' && start.bytes[3] == 'l' &&
      (start.bytes[4] == 'h' || start.bytes[4] == 'z') && start.bytes[6] == '-')
    return &kLookLZH;
  return ToldByFigures(start);
}

// Whether the bytes read as text: valid UTF-8 or valid Shift_JIS throughout, with
// no control character but tab, CR, LF and FF. A character cut off where the look
// ends, in a longer file, still counts.
bool IsTextByte(uint8_t byte) {
  return byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
}

bool ReadsAsUtf8(const Start& start) {
  const std::string bytes(reinterpret_cast<const char*>(start.bytes),
                          static_cast<size_t>(start.got));
  for (size_t at = 0; at < bytes.size();) {
    size_t length = 0;
    const uint32_t code = CodePointAt(bytes, at, length);
    const bool valid = code < 0x80 || length > 1;
    if (!valid) return start.filesize > start.got && bytes.size() - at < 4;
    if (code < 0x80 ? !IsTextByte(static_cast<uint8_t>(code)) : BreaksLine(code))
      return false;
    at += length;
  }
  return true;
}

// Half-width katakana alone, with no letter, space or line break and no
// full-width character beside them, is no text anyone writes: it is what any
// byte from 0xA1 to 0xDF reads as.
bool ReadsAsShiftJis(const Start& start) {
  bool written = false;  // an ASCII or a two-byte character
  for (int32_t at = 0; at < start.got; ++at) {
    const uint8_t byte = start.bytes[at];
    if (byte < 0x80) {
      if (!IsTextByte(byte) || byte == 0x7F) return false;
      written = true;
      continue;
    }
    if (byte >= 0xA1 && byte <= 0xDF) continue;  // half-width katakana
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    if (!lead) return false;
    if (at + 1 == start.got) return start.filesize > start.got;
    const uint8_t trail = start.bytes[++at];
    if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return false;
    written = true;
  }
  return written;
}

// What a file none of whose header figures is a D88 one looks like, past its
// signature: text, or the sector data of a whole disk with nothing around it.
const Look* WeakLook(const Start& start) {
  struct Raw {
    int64_t size;
    Look look;
  };
  // 2DD 80 x 2 x 16 x 256 and 80 x 2 x 9 x 512, 2HD 77 x 2 x 8 x 1024,
  // 80 x 2 x 15 x 512 and 80 x 2 x 18 x 512. (A raw 2D image, 40 x 2 x 16 x 256,
  // is read as the disk it stands for: ImageLayout::raw2d.)
  static constexpr Raw kRaw[] = {
      {655360,
       {"a raw 2DD sector image (655,360 bytes, no D88 headers)",
        "D88 ヘッダーのない 2DD の|セクタイメージ（655,360 バイト）", false}},
      {737280,
       {"a raw 2DD sector image (737,280 bytes, no D88 headers)",
        "D88 ヘッダーのない 2DD の|セクタイメージ（737,280 バイト）", false}},
      {1261568,
       {"a raw 2HD sector image (1,261,568 bytes, no D88 headers)",
        "D88 ヘッダーのない 2HD の|セクタイメージ（1,261,568 バイト）", false}},
      {1228800,
       {"a raw 2HD sector image (1,228,800 bytes, no D88 headers)",
        "D88 ヘッダーのない 2HD の|セクタイメージ（1,228,800 バイト）", false}},
      {1474560,
       {"a raw 2HD sector image (1,474,560 bytes, no D88 headers)",
        "D88 ヘッダーのない 2HD の|セクタイメージ（1,474,560 バイト）", false}},
  };
  for (const Raw& raw : kRaw)
    if (start.filesize == raw.size) return &raw.look;
  if (start.got > 0 && (ReadsAsUtf8(start) || ReadsAsShiftJis(start))) return &kLookText;
  return nullptr;
}

FileClass Other(const Look* look, bool settled) {
  FileClass fileclass = {FileKind::other, nullptr, settled};
  if (look != nullptr) {
    fileclass.lookslike = look->en;
    fileclass.lookslikeja = look->ja;
    fileclass.archive = look->archive;
  }
  return fileclass;
}

}  // namespace

FileClass ClassifyFile(D88Image& image) {
  // The reader's layout holds the rule: what it reads as a disk is one.
  if (image.GetLayout() == ImageLayout::raw2d) return {FileKind::raw2d, nullptr, true};
  Start start;
  start.filesize = image.GetFileSize();
  start.got = image.ReadFileBytes(0, start.bytes, kLook);
  const Look* signature = SignatureOf(start);
  D88DiskHeader first;
  // No first header: the file is too short for one.
  if (!image.ReadDiskHeader(0, first)) {
    const Look* look = signature != nullptr ? signature : WeakLook(start);
    if (look == nullptr) return {FileKind::tooshort, nullptr, true};
    return Other(look, true);
  }
  const int32_t figures = D88Figures(first);
  if (figures == 2 || (figures == 1 && signature == nullptr))
    return {FileKind::d88, nullptr, true};
  return Other(signature != nullptr ? signature : WeakLook(start), false);
}

FileClass SettleFileClass(FileClass fileclass, bool setdisk) {
  if (fileclass.settled) return fileclass;
  if (setdisk) return {FileKind::d88, nullptr, true};
  fileclass.settled = true;
  return fileclass;
}

std::string FileClassText(const FileClass& fileclass, Language language) {
  switch (fileclass.kind) {
    case FileKind::d88:
      return LabelText(Label::d88image, language);
    case FileKind::raw2d:
      return LabelText(Label::raw2d, language);
    case FileKind::tooshort:
      return LabelText(Label::tooshortfile, language);
    case FileKind::other:
      break;
  }
  Sentence sentence = {fileclass.lookslike != nullptr ? Say::notd88like : Say::notd88,
                       {},
                       false};
  if (fileclass.lookslike != nullptr) {
    sentence.fields.what = fileclass.lookslike;
    sentence.fields.whatja = fileclass.lookslikeja;
  }
  return SentenceText(sentence, language);
}
