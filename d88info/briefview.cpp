/*
 * Writes the brief, tab-separated view: one line per disk giving the path, the disk, its kind and
 * the files cut, plus a single line for an image of another kind, a raw 2D image, or an image with
 * no disk.
 */
#include "encoding.h"
#include "views.h"
#include "wording.h"
#include "words.h"

void BriefView::Image(const std::string& given, const ImageFindings& image) {
  // The path is kept for every Disk line of this image.
  path = Shown(ValidUtf8(given));
  if (image.fileclass.kind == FileKind::other || image.fileclass.kind == FileKind::raw2d)
    out += path + "\t" + FileClassText(image.fileclass, language) + "\n";
  else if (image.diskcount == 0)
    out += path + "\t" + LabelText(Label::nodisk, language) + "\n";
}

void BriefView::Disk(const DiskDiagnosis& diagnosis, const DiskFindings* findings) {
  out += path + "\t" + DiskText(diagnosis.index, language) + "\t";
  // Where the disk header could not be read, the line shows that label and zero files cut.
  if (findings == nullptr) {
    out += LabelText(Label::headerunread, language) + "\t" +
           FilesCutText(0, 0, language) + "\n";
    return;
  }
  out += KindText(diagnosis.identification, language);
  if (diagnosis.LooksUnused()) out += LabelText(Label::blank, language);
  out += "\t" + FilesCutText(diagnosis.Written(), diagnosis.filecount, language) + "\n";
}

void BriefView::End(const RunPlan& plan, const Verdict& verdict,
                    const std::function<void()>& flush) {
  // No note is listed here: the story says all.
  WriteRunText(out, plan, verdict, language, {}, flush);
}
