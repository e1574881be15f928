// The command line of a program that takes nothing but paths, as tarvisk does:
// what users type to ask about a program is still answered. `--help` or `-h`
// (and `/?` on Windows, how every Windows program is asked) given alone asks for
// the help, `--version` alone for the version; anything else is a run over the
// paths. A first `--` is taken off and makes every argument after it a path, so
// that a file named "--help" can still be given.
#ifndef ENTRY_COMMANDLINE_H
#define ENTRY_COMMANDLINE_H

#include <vector>

enum class Request { run, help, version };

struct CommandLine {
  Request request = Request::run;
  // For a run: the program's name and the paths, `--` taken off, ending with a
  // null pointer as `argv` does.
  std::vector<char*> arguments;
  int Count() const { return static_cast<int>(arguments.size()) - 1; }
};

CommandLine ReadCommandLine(int argc, char** argv);

#endif
