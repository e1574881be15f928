// d88info IMAGE...: what D88 image files hold and what is wrong with them.
#ifndef D88INFO_INFO_H
#define D88INFO_INFO_H

#include <string>

#include "plan.h"

// The whole run, from the command line to the exit status.
int RunInfo(int argc, char** argv);
// The same run, telling what tarvisk would do of a cut into `outputs`, and
// leaving the plan it made in `kept`, for that cut to carry out.
int RunInfoForCut(int argc, char** argv, const std::string& outputs, RunPlan& kept);

#endif
