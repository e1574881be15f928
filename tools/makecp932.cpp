// makecp932 FILE: writes the Shift_JIS (code page 932) decoding table that
// d88info uses for disk names, as asked of the C library's iconv. The programs
// carry the table instead of calling iconv themselves: they are linked
// statically, and a static program's iconv loads conversion modules of the
// system's own C library at run time, which another system may not have.
#include <iconv.h>

#include <cstdint>
#include <cstdio>

namespace {

// The character `length` bytes decode to, or 0 when they do not decode alone.
uint32_t Decode(iconv_t convert, const unsigned char* bytes, size_t length) {
  char in[2] = {static_cast<char>(bytes[0]),
                static_cast<char>(length > 1 ? bytes[1] : 0)};
  unsigned char out[8] = {};
  char* from = in;
  char* to = reinterpret_cast<char*>(out);
  size_t left = length, room = sizeof out;
  iconv(convert, nullptr, nullptr, nullptr, nullptr);
  if (iconv(convert, &from, &left, &to, &room) == static_cast<size_t>(-1) || left != 0 ||
      room != sizeof out - 4)
    return 0;
  return static_cast<uint32_t>(out[0]) << 24 | static_cast<uint32_t>(out[1]) << 16 |
         static_cast<uint32_t>(out[2]) << 8 | out[3];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: makecp932 [file]\n", stderr);
    return 1;
  }
  iconv_t convert = iconv_open("UCS-4BE", "CP932");
  if (convert == reinterpret_cast<iconv_t>(-1)) {
    std::fputs("makecp932: this C library has no CP932\n", stderr);
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  std::fputs(
      "// Shift_JIS (code page 932) to Unicode, written by tools/makecp932 from the C\n"
      "// library's CP932 conversion; 0 where the bytes do not decode.\n"
      "// Bytes 0x80 to 0xFF alone:\n"
      "constexpr uint16_t kCp932Single[128] = {\n",
      out);
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    unsigned char bytes[1] = {static_cast<unsigned char>(byte)};
    std::fprintf(out, "0x%04X,%s", Decode(convert, bytes, 1), byte % 8 == 7 ? "\n" : " ");
  }
  std::fputs(
      "};\n// Pairs: lead bytes 0x81 to 0x9F and 0xE0 to 0xFC, trail bytes 0x40 to "
      "0xFC.\n"
      "constexpr uint16_t kCp932Pairs[60][189] = {\n",
      out);
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    std::fprintf(out, "// 0x%02X\n{", lead);
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      unsigned char bytes[2] = {static_cast<unsigned char>(lead),
                                static_cast<unsigned char>(trail)};
      uint32_t code = Decode(convert, bytes, 2);
      if (code > 0xFFFF) code = 0;
      std::fprintf(out, "0x%04X,%s", code, (trail - 0x40) % 8 == 7 ? "\n" : " ");
    }
    std::fputs("},\n", out);
  }
  std::fputs("};\n", out);
  iconv_close(convert);
  return std::fclose(out) == 0 ? 0 : 1;
}
