// The words d88info uses for figures and verdicts, shared by its views.
#ifndef D88INFO_WORDING_H
#define D88INFO_WORDING_H

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "diagnosis.h"
#include "findings.h"
#include "language.h"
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
// "disk N", as a disk is headed in the listing and in --brief.
std::string DiskText(int32_t index, Language language);
// "N of M files", how many of a disk's files tarvisk would write.
std::string FilesCutText(int32_t written, int32_t count, Language language);
// Why a run was not read whole, with its figures; "ok" when it was.
std::string ReadText(const RunEnd& read, Language language);
// "d88", "not_d88" or "too_short": a word for scripts.
const char* ClassWord(FileKind kind);
// "ok", "track_absent", "not_found" or "short": a word for scripts.
const char* StatusWord(RunStop stop);
// What tarvisk makes of several images at once, line by line, each starting
// "tarvisk: ", appended to `out`; nothing for one image, whose listing says it
// all. A line the listing has said already, as a note beside its image or disk
// (its SaidKey in `said`), is not said again. `between` is called after each
// line: a run over thousands of images sends on each as it is made.
void WriteRunText(std::string& out, const RunPlan& plan, const Verdict& verdict,
                  Language language, const std::unordered_set<std::string>& said,
                  const std::function<void()>& between);
// What a sentence of the plan is, as far as saying it twice goes: which sentence,
// of which image.
std::string SaidKey(const Sentence& sentence);
// Why an image could not be opened, in the system's words where it has them.
std::string OpenFailureText(const OpenFailure& failure, Language language);

#endif
