#include "ownconsole.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>

#include "widetext.h"
#endif

namespace {

// One line each, in Japanese and English: the programs' users read either. Shown
// through the console's wide interface, so they read right on any code page.
constexpr char kOutputFolder[] =
    "\xE5\x87\xBA\xE5\x8A\x9B\xE5\x85\x88\xE3\x83\x95\xE3\x82\xA9"
    "\xE3\x83\xAB\xE3\x83\x80 / Output folder: ";
// "Drop one D88 image file onto this program."
constexpr char kDropAnImage[] =
    "D88 "
    "\xE3\x82\xA4\xE3\x83\xA1\xE3\x83\xBC\xE3\x82\xB8\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4"
    "\xE3\x83\xAB\xE3\x82\x92 1 "
    "\xE3\x81\xA4\xE3\x80\x81\xE3\x81\x93\xE3\x81\xAE\xE3\x83\x97"
    "\xE3\x83\xAD\xE3\x82\xB0\xE3\x83\xA9\xE3\x83\xA0\xE3\x81\xAB\xE3\x83\x89\xE3\x83\xAD"
    "\xE3"
    "\x83\x83\xE3\x83\x97\xE3\x81\x97\xE3\x81\xA6\xE3\x81\x8F\xE3\x81\xA0\xE3\x81\x95\xE3"
    "\x81"
    "\x84\xE3\x80\x82 / Drop one D88 image file onto this program.\n";
// "Press Enter to close this window."
constexpr char kPressEnter[] =
    "Enter "
    "\xE3\x82\xAD\xE3\x83\xBC\xE3\x82\x92\xE6\x8A\xBC\xE3\x81\x99\xE3\x81\xA8\xE9\x96"
    "\x89\xE3\x81\x98\xE3\x81\xBE\xE3\x81\x99\xE3\x80\x82 / Press Enter to close this "
    "window.\n";

}  // namespace

bool OwnsConsole(const ConsoleFacts& facts) {
  return facts.processes == 1 && facts.input && facts.output;
}

std::string ClosingText(const ConsoleFacts& facts, int arguments,
                        const std::string& folder) {
  if (!OwnsConsole(facts)) return "";
  std::string text = "\n";
  if (!folder.empty()) {
    if (arguments == 1)
      text += kOutputFolder + folder + "\n";
    else
      text += kDropAnImage;
  }
  return text + kPressEnter;
}

#ifdef _WIN32
ConsoleFacts ReadConsoleFacts() {
  ConsoleFacts facts;
  DWORD mode = 0;
  facts.input = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
  facts.output = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  // Only the count matters: the list is asked for room for two.
  DWORD list[2];
  facts.processes = GetConsoleProcessList(list, 2);
  return facts;
}

std::string CurrentFolder() {
  DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return "";
  std::vector<wchar_t> wide(length);
  length = GetCurrentDirectoryW(length, wide.data());
  if (length == 0 || length >= wide.size()) return "";
  return Utf8Text(wide.data(), length);
}

void WaitForEnter() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(input);
  // The console hands over a line once Enter ends it.
  wchar_t line[256];
  DWORD got = 0;
  while (ReadConsoleW(input, line, 256, &got, nullptr) && got > 0) {
    for (DWORD i = 0; i < got; ++i)
      if (line[i] == L'\r' || line[i] == L'\n') return;
  }
}
#endif
