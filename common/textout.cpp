/*
 * Writes the bytes as given; true only when every byte was written.
 */
#include "textout.h"

bool WriteText(std::FILE* stream, const std::string& utf8) {
  return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
}
