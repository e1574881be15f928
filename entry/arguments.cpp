#include "arguments.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ownconsole.h"
#include "textout.h"
#include "widetext.h"
#include "wildcards.h"

int RunWithUtf8Arguments(ProgramRun run, int argc, wchar_t** argv,
                         const WindowsEntry& entry) {
  std::vector<std::wstring> wide(argv, argv + argc);
  if (entry.expandwildcards) wide = ExpandWildcards(wide);
  std::vector<std::string> texts;
  for (const std::wstring& argument : wide)
    texts.push_back(Utf8Text(argument.data(), argument.size()));
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(&text[0]);
  pointers.push_back(nullptr);
  const int count = static_cast<int>(texts.size());

  const ConsoleFacts facts = ReadConsoleFacts();
  const int status = run(count, pointers.data());
  if (OwnsConsole(facts)) {
    const std::string summary =
        entry.summary != nullptr ? entry.summary(CurrentFolder()) : std::string();
    std::fflush(stderr);
    WriteText(stdout, ClosingText(facts, summary));
    WaitForEnter();
  }
  return status;
}
#else
#include <csignal>

int RunWithoutWriteSignals(ProgramRun run, int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  return run(argc, argv);
}
#endif
