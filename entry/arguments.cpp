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

namespace {

StopStep stopstep = nullptr;

BOOL WINAPI OnStop(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT)
    stopstep();
  // Not handled: the system's own handler, next, ends the process.
  return FALSE;
}

}  // namespace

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

  if (entry.onstop != nullptr) {
    stopstep = entry.onstop;
    SetConsoleCtrlHandler(OnStop, TRUE);
  }
  const ConsoleFacts facts = ReadConsoleFacts();
  if (OwnsConsole(facts)) WrapOnConsole();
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
#include <signal.h>

#include <csignal>

namespace {

// The signals by which a person or the system stops a run: Ctrl+C, kill, a
// closed terminal, Ctrl+\ (which would also leave a core dump, where one is made).
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

StopStep stopstep = nullptr;

void OnStop(int number) {
  stopstep();
  // Ended by the signal itself, as it would have been, so that the shell sees
  // which: the default restored, the signal raised again (held back until now,
  // as the one being handled) and let through.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(number, &fallback, nullptr);
  raise(number);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

}  // namespace

int RunWithoutWriteSignals(ProgramRun run, int argc, char** argv, StopStep onstop) {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  if (onstop != nullptr) {
    stopstep = onstop;
    struct sigaction stop = {};
    stop.sa_handler = OnStop;
    // One stop at a time: a second signal waits, and the first decides how the
    // process ends.
    sigemptyset(&stop.sa_mask);
    for (const int number : kStopSignals) sigaddset(&stop.sa_mask, number);
    for (const int number : kStopSignals) {
      struct sigaction now;
      // Ignored by whoever started it (nohup, a background job): left so.
      if (sigaction(number, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
      sigaction(number, &stop, nullptr);
    }
  }
  return run(argc, argv);
}
#endif
