// A program started from Explorer, by a double-click or by an image dropped onto
// it, runs in a console window of its own, which closes the moment the program
// ends. Before that, the program says what a person needs to know and waits for
// Enter. Started from a command prompt, or with its output redirected, it does
// neither: every byte and status stays as it is.
#ifndef ENTRY_OWNCONSOLE_H
#define ENTRY_OWNCONSOLE_H

#include <string>

// What the program can tell of the console it runs in.
struct ConsoleFacts {
  unsigned long processes = 0;  // processes attached to it, this one included
  bool input = false;           // standard input is the console
  bool output = false;          // standard output is the console
};

// True when the window closes with the program: it is the only process on its
// console, and both reads from and writes to it.
bool OwnsConsole(const ConsoleFacts& facts);

// What the program shows before it waits for Enter, in UTF-8: what the run did
// (`summary`, the program's own words, or empty) and how to close the window;
// empty when it does not own its console.
std::string ClosingText(const ConsoleFacts& facts, const std::string& summary);

#ifdef _WIN32
ConsoleFacts ReadConsoleFacts();
// The current folder's full path, in UTF-8.
std::string CurrentFolder();
// Returns once Enter is pressed on the console (or its input ends); keys pressed
// while the program ran do not count.
void WaitForEnter();
#endif

#endif
