#include "summary.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "columns.h"
#include "encoding.h"
#include "words.h"

namespace {

// The window's own words, beside the run's: where the files went, and where to
// find out more.
constexpr char kOutputFolderJa[] = "出力先フォルダ";
constexpr char kOutputFolderEn[] = "Output folder";
constexpr char kSeeWhyJa[] =
    "イメージを |d88info.exe に|ドロップすると、|理由が|分かります。";
constexpr char kSeeWhyEn[] = "Drop the image onto d88info.exe to see why.";

// `pieces` in lines of at most kConsoleColumns, each line broken between two pieces;
// the spaces a piece starts or ends with go where a line breaks. A piece longer
// than a line, such as a long path, is broken where the line is full.
std::string Wrapped(const std::vector<std::string>& pieces) {
  std::string out, line;
  size_t width = 0;
  auto lineend = [&out, &line, &width]() {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
    line.clear();
    width = 0;
  };
  for (const std::string& piece : pieces) {
    if (width > 0 && width + ColumnsOf(piece) > kConsoleColumns) lineend();
    for (size_t at = 0, length = 0; at < piece.size(); at += length) {
      const uint32_t code = CodePointAt(piece, at, length);
      if (width == 0 && code == ' ') continue;
      if (width + ColumnsOf(code) > kConsoleColumns) lineend();
      line.append(piece, at, length);
      width += ColumnsOf(code);
    }
  }
  lineend();
  return out;
}

// English, broken at its spaces.
std::string Wrapped(const std::string& english) {
  std::vector<std::string> words;
  for (size_t at = 0; at < english.size();) {
    const size_t end = std::min(english.find(' ', at + 1), english.size());
    words.push_back(english.substr(at, end - at));
    at = end;
  }
  return Wrapped(words);
}

bool WantsWhy(Say say) {
  return say == Say::damaged || say == Say::unread || say == Say::noset ||
         say == Say::nosetanywhere || say == Say::formatted;
}

}  // namespace

std::string CutSummary(const CutReport& report, const std::string& folder) {
  std::string text;
  bool why = false;
  bool named = false;  // the output folder
  TellStoryLines(report.plan, report.verdict, [&](const StoryLine& line) {
    for (const Sentence& sentence : line.sentences) why = why || WantsWhy(sentence.say);
    // Short lines hold both languages, "Japanese / English"; long ones take a line
    // each.
    const std::string both = StoryText(line, Language::ja) + " / " + line.en;
    if (ColumnsOf(both) <= kConsoleColumns)
      text += both + "\n";
    else
      text += Wrapped(line.ja) + Wrapped(line.en);
    // Where the files went, or where they could not go.
    bool unwritten = false;
    for (const Sentence& sentence : line.sentences)
      unwritten = unwritten || sentence.say == Say::unwritten;
    if (line.sentences[0].say == Say::filescut || (unwritten && !named)) {
      text +=
          Wrapped(std::string(kOutputFolderJa) + " / " + kOutputFolderEn + ": " + folder);
      named = true;
    }
  });
  if (why) text += Wrapped(MarkedParts(kSeeWhyJa)) + Wrapped(kSeeWhyEn);
  return text;
}
