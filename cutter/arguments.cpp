/*
 * On Windows, converts each wide argument to UTF-8 and calls a program's run function with them,
 * returning its status.
 */
#include "arguments.h"

#ifdef _WIN32
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* wide) {
  int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // A failed conversion yields an empty argument.
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], length, nullptr, nullptr);
  text.pop_back();  // the terminator that the conversion counted
  return text;
}

}  // namespace

int RunWithUtf8Arguments(ProgramRun run, int argc, wchar_t** argv) {
  std::vector<std::string> texts;
  for (int i = 0; i < argc; ++i) texts.push_back(Utf8(argv[i]));
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(&text[0]);
  pointers.push_back(nullptr);
  // `texts` keeps the strings the pointers reach alive while `run` uses them.
  return run(argc, pointers.data());
}
#endif
