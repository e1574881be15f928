#include "arguments.h"
#include "info.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  return RunWithUtf8Arguments(RunInfo, argc, argv);
}
#else
int main(int argc, char** argv) {
  return RunInfo(argc, argv);
}
#endif
