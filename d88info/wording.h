// The words d88info uses for figures and verdicts, shared by its views.
#ifndef D88INFO_WORDING_H
#define D88INFO_WORDING_H

#include <cstdint>
#include <functional>
#include <string>

#include "diagnosis.h"
#include "language.h"
#include "findings.h"
#include "plan.h"

// 2D, 2DD, 2HD, 1D, 1DD or "unknown".
std::string MediaName(int32_t mediatype, Language language);
// "no", "yes" or "unknown".
std::string WriteProtectName(int32_t value, Language language);
// "Disk 1", "Disk 2" or "not recognised: " and why; an identification sector of
// nothing but 0xE5, as formatting leaves it, adds "(a formatted, empty disk)".
std::string KindText(const Identification& identification, Language language);
// Whether the identification sector holds nothing but what formatting writes.
bool FormattedEmpty(const Identification& identification);
// Why a run was not read whole, with its figures; "ok" when it was.
std::string ReadText(const RunEnd& read, Language language);
// "d88", "not_d88" or "too_short": a word for scripts.
const char* ClassWord(FileKind kind);
// "ok", "track_absent", "not_found" or "short": a word for scripts.
const char* StatusWord(RunStop stop);
// What tarvisk makes of several images at once, line by line, each starting
// "tarvisk: ", appended to `out`; nothing for one image, whose listing says it
// all. Where `notessaid`, the listing has said the plan's facts of each image and
// disk as notes, and they are not said again. `between` is called after each
// line: a run over thousands of images sends on each as it is made.
void WriteRunText(std::string& out, const RunPlan& plan, const Verdict& verdict,
                  Language language, bool notessaid, const std::function<void()>& between);
// Why an image could not be opened, in the system's words where it has them.
std::string OpenFailureText(const OpenFailure& failure, Language language);

#endif
