/*
 * On Windows, wide arguments become UTF-8 strings handed to a program's run function, and a UTF-8
 * path is widened, then narrowed to the system code page for display; elsewhere the display text
 * is the UTF-8 unchanged.
 */
#include "arguments.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>

namespace {

std::string Narrow(const wchar_t* wide, UINT codepage) {
  int length = WideCharToMultiByte(codepage, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(codepage, 0, wide, -1, &text[0], length, nullptr, nullptr);
  text.pop_back();  // the terminator that the conversion counted
  return text;
}

}  // namespace

int RunWithUtf8Arguments(ProgramRun run, int argc, wchar_t** argv) {
  std::vector<std::string> texts;
  for (int i = 0; i < argc; ++i) texts.push_back(Narrow(argv[i], CP_UTF8));
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(&text[0]);
  pointers.push_back(nullptr);
  // `texts` owns the strings the pointers reach, so it must outlive `run`; the trailing null gives
  // the argv[argc] that C expects.
  return run(argc, pointers.data());
}

std::string DisplayText(const char* utf8) {
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (length <= 0) return utf8;
  std::vector<wchar_t> wide(static_cast<size_t>(length));
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), length);
  return Narrow(wide.data(), CP_ACP);
}
#else
std::string DisplayText(const char* utf8) {
  return utf8;
}
#endif
