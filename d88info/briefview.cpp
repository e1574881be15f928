#include "encoding.h"
#include "views.h"
#include "wording.h"
#include "words.h"

void BriefView::Image(const std::string& given, const ImageFindings& image) {
  path = Shown(ValidUtf8(given));
  if (image.fileclass.kind == FileKind::other || image.fileclass.kind == FileKind::raw2d)
    out += path + "\t" + FileClassText(image.fileclass, language) + "\n";
  else if (image.diskcount == 0)
    out += path + "\t" + LabelText(Label::nodisk, language) + "\n";
}

void BriefView::Disk(const DiskDiagnosis& diagnosis, const DiskFindings* findings) {
  const int32_t written = findings != nullptr ? diagnosis.Written() : 0;
  const int32_t filecount = findings != nullptr ? diagnosis.filecount : 0;
  const std::string files =
      LabelText(Label::cutfiles, language, [=](const std::string& name) {
        return NumberField(name == "n" ? written : filecount);
      });
  out += path + "\t" + LabelText(Label::disk, language, [&diagnosis](const std::string&) {
           return NumberField(diagnosis.index);
         }) + "\t";
  if (findings == nullptr) {
    out += LabelText(Label::headerunread, language) + "\t" + files + "\n";
    return;
  }
  out += KindText(diagnosis.identification, language);
  if (diagnosis.LooksUnused()) out += LabelText(Label::blank, language);
  out += "\t" + files + "\n";
}

void BriefView::End(const RunPlan& plan, const Verdict& verdict,
                    const std::function<void()>& flush) {
  WriteRunText(out, plan, verdict, language, false, flush);
}
