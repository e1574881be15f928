#include "encoding.h"
#include "views.h"
#include "wording.h"

void BriefView::Image(const std::string& given, const ImageFindings& image) {
  path = Shown(ValidUtf8(given));
  if (image.fileclass.kind == FileKind::other || image.fileclass.kind == FileKind::raw2d)
    out += path + "\t" + FileClassText(image.fileclass) + "\n";
  else if (image.diskcount == 0)
    out += path + "\tno disk\n";
}

void BriefView::Disk(const DiskDiagnosis& diagnosis, const DiskFindings* findings) {
  out += path + "\tdisk " + std::to_string(diagnosis.index) + "\t";
  if (findings == nullptr) {
    out += "header cannot be read\t0 of 0 files\n";
    return;
  }
  out += KindText(diagnosis.identification);
  if (diagnosis.LooksUnused()) out += " (blank)";
  out += "\t" + std::to_string(diagnosis.Written()) + " of " +
         std::to_string(diagnosis.filecount) + " files\n";
}

void BriefView::End(const RunPlan& plan, const Verdict& verdict,
                    const std::function<void()>& flush) {
  WriteRunText(out, plan, verdict, flush);
}
