#include "ownconsole.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>

#include "widetext.h"
#endif

namespace {

// "Press Enter to close this window.", in Japanese and English: the programs'
// users read either. Shown through the console's wide interface, so it reads
// right on any code page.
constexpr char kPressEnter[] =
    "Enter キーを押すと閉じます。 / Press Enter to close this window.\n";

}  // namespace

bool OwnsConsole(const ConsoleFacts& facts) {
  return facts.processes == 1 && facts.input && facts.output;
}

std::string ClosingText(const ConsoleFacts& facts, const std::string& summary) {
  if (!OwnsConsole(facts)) return "";
  return "\n" + summary + kPressEnter;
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
