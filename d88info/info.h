// d88info IMAGE...: what D88 image files hold and what is wrong with them.
#ifndef D88INFO_INFO_H
#define D88INFO_INFO_H

// The whole run, from the command line to the exit status.
int RunInfo(int argc, char** argv);

#endif
