#include "arguments.h"
#include "cutter.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  return RunWithUtf8Arguments(RunCutter, argc, argv);
}
#else
int main(int argc, char** argv) {
  return RunCutter(argc, argv);
}
#endif
