// The programs' entry on Windows, where the narrow command line holds only what
// the system's code page can spell: the wide command line is taken instead and
// its arguments passed on as UTF-8, which the reader widens again to open a file.
#ifndef CUTTER_ARGUMENTS_H
#define CUTTER_ARGUMENTS_H

#include <string>

// A path given in UTF-8 as it is to be shown: on Windows in the system's code
// page, what a file written by a command prompt holds (characters it cannot spell
// become '?'); elsewhere unchanged.
std::string DisplayText(const char* utf8);

#ifdef _WIN32
#include <cwchar>

using ProgramRun = int (*)(int argc, char** argv);

// Runs `run` with the arguments of `wmain` in UTF-8; returns its exit status.
int RunWithUtf8Arguments(ProgramRun run, int argc, wchar_t** argv);
#endif

#endif
