#include "terminal.h"

#ifndef _WIN32
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

bool Decide(std::FILE* stream) {
#ifdef __EMSCRIPTEN__
  // The browser page takes tarvisk's bytes and decodes them itself; its streams
  // are never a person's terminal.
  (void)stream;
  return false;
#else
  const int descriptor = fileno(stream);
  if (descriptor < 0 || isatty(descriptor) != 1) return false;
  // The program's own locale is put back at once, so that every other byte the
  // programs handle stays locale-free. (newlocale and nl_langinfo_l would leave
  // it alone, but a static glibc answers them with the C locale's character set.)
  // A locale that is not installed leaves "C", whose character set is not UTF-8;
  // glibc, musl and the BSDs all name UTF-8 "UTF-8".
  const char* current = setlocale(LC_CTYPE, nullptr);
  const std::string kept = current != nullptr ? current : "C";
  bool utf8 = false;
  if (setlocale(LC_CTYPE, "") != nullptr)
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  setlocale(LC_CTYPE, kept.c_str());
  return utf8;
#endif
}

}  // namespace

bool ShowsCharacters(std::FILE* stream) {
  // Once a stream: a run's messages to it all go out alike.
  if (stream == stdout) {
    static const bool out = Decide(stdout);
    return out;
  }
  if (stream == stderr) {
    static const bool err = Decide(stderr);
    return err;
  }
  return Decide(stream);
}
#endif
