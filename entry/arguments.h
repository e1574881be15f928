// The programs' entry. On POSIX systems it keeps write signals from killing a
// run, and lets a program tidy up before a stop signal ends it. On Windows the
// narrow command line holds only what the system's code page can spell, so the
// wide command line is taken instead and its arguments passed on as UTF-8, which
// the reader widens again to open a file. Around the run, the entry does what a
// Windows user needs and a command prompt does not: wildcards, and a window of
// the program's own that stays open.
#ifndef ENTRY_ARGUMENTS_H
#define ENTRY_ARGUMENTS_H

using ProgramRun = int (*)(int argc, char** argv);

// What a program does when it is being stopped, right before it ends: on POSIX
// systems called in a signal handler, so only async-signal-safe calls.
using StopStep = void (*)();

#ifndef _WIN32
// Runs `run` with SIGPIPE and SIGXFSZ ignored: a closed pipe or a file size limit
// would otherwise kill the run between two files without a word; ignored, the
// write fails instead, and the run reports it and goes on. Given `onstop`, a
// SIGINT, SIGTERM, SIGHUP or SIGQUIT calls it and then ends the process by that signal,
// as it would have ended it; a stop signal the program was started with ignored
// stays ignored.
int RunWithoutWriteSignals(ProgramRun run, int argc, char** argv,
                           StopStep onstop = nullptr);
#else
#include <cwchar>
#include <string>

// What a program asks of its entry beyond UTF-8 arguments.
struct WindowsEntry {
  // Paths with `*` or `?` become the names they match (wildcards.h).
  bool expandwildcards = false;
  // What the run did, in UTF-8, for a window of the program's own to show before
  // it closes; given the full path of the current folder, where a program that
  // writes files writes them. Asked only when the window is the program's own.
  std::string (*summary)(const std::string& folder) = nullptr;
  // Called on Ctrl+C, Ctrl+Break or a closed console window, on the handler's
  // own thread, before the system ends the process as it always does.
  StopStep onstop = nullptr;
};

// Runs `run` with the arguments of `wmain` in UTF-8; returns its exit status.
// Started from Explorer (ownconsole.h), it then waits for Enter.
int RunWithUtf8Arguments(ProgramRun run, int argc, wchar_t** argv,
                         const WindowsEntry& entry);
#endif

#endif
