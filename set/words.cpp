#include "words.h"

#include <bitset>
#include <cstddef>
#include <cstdio>
#include <unordered_map>
#include <cstring>

#include "encoding.h"

namespace {

// Sentences carry no closing stop: a renderer adds its language's, or joins a
// headline to its reason with a colon.
constexpr SayRow kRows[] = {
    {Say::filescut, "files_cut", "n", "{n} file{s} cut",
     "{n} 個の|ファイルを|切り出しました"},
    {Say::nothingcut, "nothing_cut", "", "Nothing was cut", "何も|切り出していません"},
    {Say::dropimages, "drop_images", "",
     "Drop a D88 image file onto this program; a set kept as two files, both together",
     "D88 イメージファイルを|この|プログラムに|ドロップしてください。|2 つの|ファイルに|"
     "分かれた |2 枚組は、|2 つ|一緒に|ドロップします"},
    {Say::missing, "missing", "image", "the file was not found",
     "ファイルが|見つかりません"},
    {Say::denied, "denied", "image", "reading the file is not allowed",
     "ファイルを|読む|許可が|ありません"},
    {Say::inuse, "in_use", "image",
     "the file is in use by another program; close it there and try again",
     "ファイルは|別の|プログラムが|使っています。|そちらで|閉じてから|"
     "やり直してください"},
    {Say::folder, "folder", "image",
     "it is a folder, not a file; open it and give the images in it",
     "ファイルではなく|フォルダです。|フォルダを|開いて、|中の|イメージを|"
     "渡してください"},
    {Say::special, "special", "image", "it is not a regular file",
     "普通の|ファイルでは|ありません"},
    {Say::unreadable, "unreadable", "image", "the file cannot be read",
     "ファイルを|読めません"},
    {Say::giventwice, "given_twice", "image other", "the same file as {other}; read once",
     "{other} と|同じ|ファイルです。|1 回だけ|読みます"},
    {Say::givenagain, "given_again", "image", "given again; read once",
     "もう一度|渡されました。|1 回だけ|読みます"},
    {Say::changed, "changed", "image",
     "the file changed while it was being read; give it again once nothing writes it",
     "読んでいる|間に|ファイルが|変わりました。|書き込みが|終わってから、|もう一度|"
     "渡してください"},
    {Say::copy, "copy", "image kind other",
     "the same {kind} as {other}, file for file; its files are cut once, from {other}",
     "{other} と|すべての|ファイルが|同じ {kind} です。|ファイルは {other} から |1 "
     "回だけ|"
     "切り出します"},
    {Say::combined, "combined", "image kind other",
     "a copy of the {kind} in {other}, one or the other damaged; each file is cut "
     "once, from the first copy that reads it whole",
     "{other} の |{kind} の|コピーで、|どちらかが|壊れています。|各ファイルは、|"
     "最後まで|読める|最初の|コピーから |1 回だけ|切り出します"},
    {Say::differs, "differs", "image kind other files",
     "{kind} is also in {other}, with other bytes in {files}; give only the image to "
     "cut from",
     "{other} にも {kind} が|あり、|{files} の|中身が|違います。|切り出す|イメージだけを|"
     "渡してください"},
    {Say::overwrites, "overwrites", "image files",
     "cutting would write {files} over this image; move the image to another folder, or "
     "cut in another folder",
     "切り出すと |{files} が|この|イメージを|上書きします。|イメージを|別の|フォルダに|"
     "移すか、|別の|フォルダで|切り出してください"},
    {Say::empty, "empty", "image", "the file is empty", "空の|ファイルです"},
    {Say::tooshort, "too_short", "image size",
     "the file is too short to be a D88 image ({size} bytes)",
     "D88 イメージに|しては|短すぎる|ファイルです（{size} バイト）"},
    {Say::notd88, "not_d88", "image", "not a D88 image", "D88 イメージでは|ありません"},
    {Say::notd88like, "not_d88_like", "image what",
     "not a D88 image; it looks like {what}",
     "D88 イメージでは|ありません。|{what}の|ようです"},
    {Say::unpack, "unpack", "", "Unpack it first and give the image inside",
     "先に|展開して、|中の|イメージを|渡してください"},
    {Say::formatted, "formatted", "image", "a formatted, empty disk",
     "フォーマットした|だけの|空の|ディスクです"},
    {Say::noset, "no_set_disk", "image", "no disk of the set",
     "この |2 枚組の|ディスクでは|ありません"},
    {Say::damaged, "damaged", "image",
     "the disk is damaged: no file of it can be read whole",
     "ディスクが|壊れていて、|どの|ファイルも|最後まで|読めません"},
    {Say::nosetanywhere, "no_set_disk_anywhere", "", "no image holds a disk of the set",
     "どの|イメージにも|この |2 枚組の|ディスクが|ありません"},
    {Say::unread, "unread", "image n files",
     "{n} file{s} could not be read whole, as the disk is damaged: {files}",
     "ディスクが|壊れていて、|{n} 個の|ファイルを|最後まで|読めません: {files}"},
    {Say::mended, "mended", "image n other files",
     "{n} file{s} not read whole here, cut from {other} instead: {files}",
     "ここで|最後まで|読めない |{n} 個の|ファイルは、|最後まで|読める |{other} から|"
     "切り出します: {files}"},
    {Say::copyunread, "copy_unread", "image n files",
     "{n} file{s} could not be read whole in this copy: {files}",
     "この|コピーでは |{n} 個の|ファイルを|最後まで|読めません: {files}"},
    {Say::foundbehind, "found_behind", "image n size",
     "the size field of the disk before disk {n} leads out of the file, so it is "
     "wrong; disk {n} was found where that disk's tracks end, at offset {size}",
     "ディスク {n} の|前の|ディスクの|ディスクサイズが|ファイルの|外を|指していて、|"
     "正しく|ありません。|ディスク {n} は、|その|ディスクの|トラックが|終わる|"
     "オフセット {size} で|見つかりました"},
    {Say::flagged, "flagged", "image files what",
     "{files} read whole, but from sectors the drive that made the image read with "
     "an error (status {what}), and no copy without one; check them",
     "{files} は|最後まで|読めますが、|イメージを|作った|ドライブが|読み取り時に|"
     "エラーを|報告した|セクタから|です（ステータス {what}）。|エラーの|ない|コピーも|"
     "ありません。|確かめてください"},
    {Say::replacedsame, "replaced_same", "image files",
     "a later disk in it gives {files} again, with the same bytes; the later file "
     "replaces the earlier",
     "{files} は|この|イメージの|後の|ディスクにも|あり、|中身は|同じです。|後の|"
     "ファイルが|前の|ファイルを|置き換えます"},
    {Say::replacedother, "replaced_other", "image files",
     "a later disk in it gives {files} again, with other bytes; the later file "
     "replaces the earlier",
     "{files} は|この|イメージの|後の|ディスクにも|あり、|中身が|違います。|後の|"
     "ファイルが|前の|ファイルを|置き換えます"},
    {Say::unwritten, "unwritten", "n",
     "{n} file{s} could not be written (see the messages above); make sure the "
     "output folder, and any file of that name in it, can be written and that the "
     "disk has room, then cut again",
     "{n} 個の|ファイルを|書き込めませんでした（上の|メッセージを|参照）。|"
     "出力先フォルダと、|そこに|ある|同じ|名前の|ファイルに|書き込めるか、|"
     "ディスクに|空きが|あるかを|確かめて、|もう一度|切り出してください"},
    {Say::nodisk1, "no_disk1", "",
     "Disk 2 is cut without Disk 1, so its music files start at MUS00; give the images "
     "of "
     "Disk 1 and Disk 2 together to number them as one set",
     "Disk 1 なしで |Disk 2 を|切り出すので、|曲データの|番号は MUS00 から|始まります。|"
     "Disk 1 と Disk 2 の|イメージを|一緒に|渡すと、|2 枚を|通して|番号が|付きます"},
    {Say::nodisk2, "no_disk2", "n",
     "Disk 2's {n} music files are on the other disk of the set; give the images of "
     "Disk 1 and Disk 2 together to cut them all",
     "Disk 2 の |{n} 個の|曲データは、|もう 1 枚の|ディスクに|あります。|Disk 1 と "
     "Disk 2 の|イメージを|一緒に|渡すと、|すべて|切り出せます"},
    {Say::disk2first, "disk2_first", "image",
     "a Disk 2 comes before Disk 1 in it, so Disk 2's music files are numbered first",
     "Disk 2 が |Disk 1 より|前に|あるため、|Disk 2 の|曲データから|番号が|付きます"},
};
static_assert(sizeof kRows / sizeof kRows[0] == static_cast<size_t>(Say::count),
              "a row for every sentence");

constexpr bool InOrder() {
  for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i)
    if (static_cast<size_t>(kRows[i].say) != i) return false;
  return true;
}
static_assert(InOrder(), "the rows stand in the order of their codes");

void Replace(std::string& text, const char* name, const std::string& value) {
  const std::string mark = std::string("{") + name + "}";
  for (size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += value.size())
    text.replace(at, mark.size(), value);
}

// A number as people write it, with thousands separated.
std::string Grouped(int64_t value) {
  std::string digits = std::to_string(value);
  for (int64_t at = static_cast<int64_t>(digits.size()) - 3; at > (value < 0 ? 1 : 0);
       at -= 3)
    digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

std::string Filled(const char* text, const SayFields& fields, bool english) {
  std::string filled = text;
  Replace(filled, "n", std::to_string(fields.n));
  Replace(filled, "s", fields.n == 1 ? "" : "s");
  Replace(filled, "size", Grouped(fields.size));
  Replace(filled, "image", fields.image);
  Replace(filled, "other", fields.other);
  Replace(filled, "kind", fields.kind);
  Replace(filled, "what", english ? fields.what : fields.whatja);
  Replace(filled, "files", fields.files);
  return filled;
}

// Whether a copy's disks, or the disks they copy, leave a file unread: then the
// copies are combined, not the same file for file.
bool Combined(const RunPlan& plan, const PlannedImage& image) {
  for (const PlannedDisk& disk : image.set) {
    if (disk.Cut()) continue;
    if (disk.whole != disk.AllFiles()) return true;
    for (const PlannedDisk& original : plan.images[static_cast<size_t>(disk.copyof)].set)
      if (original.index == disk.copydisk && original.whole != original.AllFiles())
        return true;
  }
  return false;
}

Say SayWhy(ImageWhy why, const RunPlan& plan, const PlannedImage& image) {
  switch (why) {
    case ImageWhy::gives:
      break;
    case ImageWhy::missing:
      return Say::missing;
    case ImageWhy::denied:
      return Say::denied;
    case ImageWhy::inuse:
      return Say::inuse;
    case ImageWhy::folder:
      return Say::folder;
    case ImageWhy::special:
      return Say::special;
    case ImageWhy::unreadable:
      return Say::unreadable;
    case ImageWhy::giventwice:
      // The same spelling twice needs no name for its first.
      return plan.images[static_cast<size_t>(image.sameas)].path == image.path
                 ? Say::givenagain
                 : Say::giventwice;
    case ImageWhy::changed:
      return Say::changed;
    case ImageWhy::copy:
      return Combined(plan, image) ? Say::combined : Say::copy;
    case ImageWhy::differs:
      return Say::differs;
    case ImageWhy::empty:
      return Say::empty;
    case ImageWhy::tooshort:
      return Say::tooshort;
    case ImageWhy::notd88:
      return image.fileclass.lookslike != nullptr ? Say::notd88like : Say::notd88;
    case ImageWhy::formatted:
      return Say::formatted;
    case ImageWhy::noset:
      return Say::noset;
    case ImageWhy::damaged:
      return Say::damaged;
  }
  return Say::count;
}

std::string ShownPath(const std::string& path) {
  return Shown(ValidUtf8(path));
}

// The names of the files of `disk` whose bits are set in `files`.
std::string Names(const PlannedDisk& disk, uint32_t files) {
  std::string names;
  for (int32_t i = 0; i < disk.filecount; ++i)
    if ((files >> i) & 1u) names += (names.empty() ? "" : ", ") + disk.FileName(i);
  return names;
}

// Why `image` gives nothing, with its fields.
Sentence WhySentence(const RunPlan& plan, const PlannedImage& image, bool named) {
  Sentence sentence = {SayWhy(WhyImage(image), plan, image), {}, named};
  SayFields& fields = sentence.fields;
  fields.image = ShownPath(image.path);
  fields.size = image.size;
  if (image.fileclass.lookslike != nullptr) {
    fields.what = image.fileclass.lookslike;
    fields.whatja = image.fileclass.lookslikeja;
  }
  if (image.sameas >= 0)
    fields.other = ShownPath(plan.images[static_cast<size_t>(image.sameas)].path);
  for (const PlannedDisk& disk : image.set) {
    if (disk.Cut()) continue;
    // A copy of both disks names both.
    const std::string kind = KindName(disk.kind);
    if (fields.kind.find(kind) == std::string::npos)
      fields.kind += (fields.kind.empty() ? "" : ", ") + kind;
    fields.other = ShownPath(plan.images[static_cast<size_t>(disk.copyof)].path);
    if (!disk.differs) continue;
    fields.kind = kind;
    fields.other = ShownPath(plan.images[static_cast<size_t>(disk.differsfrom)].path);
    fields.files = Names(disk, disk.differing);
    break;
  }
  return sentence;
}

}  // namespace

const SayRow& RowOf(Say say) {
  return kRows[static_cast<size_t>(say)];
}

const char* KindName(DiskKind kind) {
  return kind == DiskKind::disk1 ? "Disk 1" : kind == DiskKind::disk2 ? "Disk 2" : "";
}

std::string English(const Sentence& sentence) {
  std::string text = Filled(RowOf(sentence.say).en, sentence.fields, true);
  if (sentence.named) text = sentence.fields.image + ": " + text;
  return text;
}

std::vector<std::string> MarkedParts(const std::string& text) {
  std::vector<std::string> parts;
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('|', at);
    if (end == std::string::npos) end = text.size();
    parts.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

std::vector<std::string> JapaneseParts(const Sentence& sentence) {
  std::vector<std::string> parts;
  if (sentence.named) parts.push_back(sentence.fields.image + ": ");
  for (const std::string& part : MarkedParts(RowOf(sentence.say).ja))
    parts.push_back(Filled(part.c_str(), sentence.fields, false));
  return parts;
}

namespace {

// Puts sentences together into lines as they come: the headline "Nothing was
// cut" takes the reason after it where that reason names no image.
class LineJoiner {
 public:
  explicit LineJoiner(const std::function<void(const StoryLine&)>& teller)
      : tell(teller) {}
  void Add(const Sentence& sentence) {
    if (open && line.sentences.size() == 1 && line.sentences[0].say == Say::nothingcut &&
        !sentence.named) {
      line.sentences.push_back(sentence);
      line.ja.back() += ": ";
      for (const std::string& part : JapaneseParts(sentence)) line.ja.push_back(part);
      line.en += ": " + English(sentence);
      End();
      return;
    }
    End();
    line = {{sentence}, English(sentence), JapaneseParts(sentence)};
    open = true;
  }
  // Hands on the line being put together, with its full stop.
  void End() {
    if (!open) return;
    line.ja.back() += "。";
    line.en += ".";
    tell(line);
    open = false;
  }

 private:
  const std::function<void(const StoryLine&)>& tell;
  StoryLine line;
  bool open = false;
};

}  // namespace

void TellStoryLines(const RunPlan& plan, const Verdict& verdict,
                    const std::function<void(const StoryLine&)>& tell) {
  LineJoiner joiner(tell);
  TellStory(plan, verdict, [&joiner](const Sentence& sentence) { joiner.Add(sentence); });
  joiner.End();
}

namespace {

// Where copies of a disk were combined: of a cut disk, which files come from
// which copy; of a copy, which files it does not read whole.
void TellCombined(const RunPlan& plan, const PlannedImage& image,
                  const std::function<void(const Sentence&)>& tell) {
  const size_t place = static_cast<size_t>(&image - plan.images.data());
  for (const PlannedDisk& disk : image.set) {
    if (disk.Cut()) {
      // Files cut from sectors the drive reported an error for, there being
      // no copy without one.
      uint32_t flagged = 0;
      int32_t status = 0;
      for (int32_t i = 0; i < disk.filecount; ++i) {
        int32_t source = 0;
        const PlannedDisk* copy = plan.Source(place, disk, i, source);
        if (copy == nullptr || !copy->Flagged(i)) continue;
        flagged |= 1u << i;
        if (status == 0) status = copy->status;
      }
      if (flagged != 0) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(status & 0xFF));
        Sentence sentence = {Say::flagged, {}, true};
        sentence.fields.image = ShownPath(image.path);
        sentence.fields.files = Names(disk, flagged);
        sentence.fields.what = sentence.fields.whatja = hex;
        tell(sentence);
      }
      // One sentence for each copy the files come from, in the plan's order.
      uint32_t left = disk.mended;
      while (left != 0) {
        int32_t from = -1;
        uint32_t here = 0;
        for (int32_t i = 0; i < disk.filecount; ++i) {
          if (((left >> i) & 1u) == 0) continue;
          int32_t source = 0;
          if (plan.Source(place, disk, i, source) == nullptr) continue;
          if (from < 0) from = source;
          if (source == from) here |= 1u << i;
        }
        if (here == 0) break;
        left &= ~here;
        Sentence sentence = {Say::mended, {}, true};
        sentence.fields.image = ShownPath(image.path);
        sentence.fields.n = static_cast<int64_t>(std::bitset<32>(here).count());
        sentence.fields.other = ShownPath(plan.images[static_cast<size_t>(from)].path);
        sentence.fields.files = Names(disk, here);
        tell(sentence);
      }
      continue;
    }
    const uint32_t unread = disk.AllFiles() & ~disk.whole;
    if (unread == 0 || disk.differs) continue;
    Sentence sentence = {Say::copyunread, {}, true};
    sentence.fields.image = ShownPath(image.path);
    sentence.fields.n = static_cast<int64_t>(std::bitset<32>(unread).count());
    sentence.fields.files = Names(disk, unread);
    tell(sentence);
  }
}

// Where a later disk of one image gives a name an earlier one gave (two copies of
// Disk 1 give two DRIVERs), the later replaces the earlier: said, with whether
// the bytes are the same.
void TellReplaced(const RunPlan& plan, const PlannedImage& image,
                  const std::function<void(const Sentence&)>& tell) {
  const size_t place = static_cast<size_t>(&image - plan.images.data());
  struct Earlier {
    const uint8_t* bytes;
    int32_t size;
  };
  std::unordered_map<std::string, Earlier> earlier;
  std::string same, other;
  std::unordered_map<std::string, bool> said;
  for (const PlannedDisk& disk : image.set) {
    if (!disk.Cut()) continue;
    for (int32_t i = 0; i < disk.filecount; ++i) {
      int32_t from = 0;
      const PlannedDisk* source = plan.Source(place, disk, i, from);
      const uint8_t* bytes = source != nullptr ? plan.FileBytes(*source, i) : nullptr;
      if (bytes == nullptr) continue;
      const std::string name = disk.FileName(i);
      const Earlier now = {bytes, PlaceOfFile(disk.kind, i).size};
      const auto [at, first] = earlier.emplace(name, now);
      if (first) continue;
      const bool alike = at->second.size == now.size &&
                         std::memcmp(at->second.bytes, bytes, static_cast<size_t>(now.size)) == 0;
      at->second = now;
      // A name given a third time is said once, with other bytes if ever.
      const auto [known, added] = said.emplace(name, alike);
      if (!added) known->second = known->second && alike;
    }
  }
  for (const PlannedDisk& disk : image.set) {
    if (!disk.Cut()) continue;
    for (int32_t i = 0; i < disk.filecount; ++i) {
      const std::string name = disk.FileName(i);
      const auto found = said.find(name);
      if (found == said.end()) continue;
      std::string& list = found->second ? same : other;
      list += (list.empty() ? "" : ", ") + name;
      said.erase(found);
    }
  }
  for (const auto& [say, files] : {std::make_pair(Say::replacedsame, same),
                                   std::make_pair(Say::replacedother, other)}) {
    if (files.empty()) continue;
    Sentence sentence = {say, {}, true};
    sentence.fields.image = ShownPath(image.path);
    sentence.fields.files = files;
    tell(sentence);
  }
}

}  // namespace

void TellStory(const RunPlan& plan, const Verdict& verdict,
               const std::function<void(const Sentence&)>& tell) {
  if (verdict.code == VerdictCode::usage) {
    tell({Say::dropimages, {}, false});
    return;
  }
  const bool several = plan.images.size() > 1;
  // The headline; where nothing was cut, the reason follows it as a sentence of
  // its own, which a renderer may join to it.
  if (verdict.code == VerdictCode::nothingcut) {
    tell({Say::nothingcut, {}, false});
  } else {
    Sentence headline = {Say::filescut, {}, false};
    headline.fields.n = verdict.files;
    tell(headline);
  }
  switch (verdict.why) {
    case NothingWhy::none:
      break;
    case NothingWhy::unopened:
      // Where an image cannot be opened nothing is cut, and only those are said.
      for (const PlannedImage& image : plan.images)
        if (image.failure.kind != OpenFailure::Kind::none)
          tell(WhySentence(plan, image, several));
      return;
    case NothingWhy::changed:
      for (const PlannedImage& image : plan.images)
        if (image.changed) tell(WhySentence(plan, image, several));
      return;
    case NothingWhy::overwrites:
      // Only the images that would be written over are said: the person moves them.
      for (const Overwrite& overwrite : plan.overwrites) {
        Sentence sentence = {Say::overwrites, {}, true};
        sentence.fields.image =
            ShownPath(plan.images[static_cast<size_t>(overwrite.image)].path);
        sentence.fields.files = overwrite.name;
        tell(sentence);
      }
      return;
    case NothingWhy::differs:
      for (const PlannedImage& image : plan.images)
        if (WhyImage(image) == ImageWhy::differs) tell(WhySentence(plan, image, true));
      return;
    case NothingWhy::noset:
      if (several) tell({Say::nosetanywhere, {}, false});
      break;
    case NothingWhy::damaged:
    case NothingWhy::unwritten:
      break;
  }
  for (const PlannedImage& image : plan.images) {
    const ImageWhy why = WhyImage(image);
    if (why != ImageWhy::gives) tell(WhySentence(plan, image, several));
    if (why == ImageWhy::notd88 && image.fileclass.archive)
      tell({Say::unpack, {}, false});
    int32_t unread = 0;
    std::string files;
    for (const PlannedDisk& disk : image.set) {
      if (!disk.Cut()) continue;
      for (int32_t i = 0; i < disk.filecount; ++i) {
        if (disk.Given(i)) continue;
        ++unread;
        files += (files.empty() ? "" : ", ") + disk.FileName(i);
      }
    }
    // A damaged image that gives some files says which it does not; one that
    // gives none has said so.
    if (unread > 0 && why == ImageWhy::gives) {
      Sentence sentence = {Say::unread, {}, true};
      sentence.fields.image = ShownPath(image.path);
      sentence.fields.n = unread;
      sentence.fields.files = files;
      tell(sentence);
    }
    if (image.behind >= 0 && image.sameas < 0) {
      Sentence sentence = {Say::foundbehind, {}, true};
      sentence.fields.image = ShownPath(image.path);
      sentence.fields.n = image.behind;
      sentence.fields.size = image.behindat;
      tell(sentence);
    }
    TellCombined(plan, image, tell);
    TellReplaced(plan, image, tell);
  }
  if (verdict.unwritten > 0) {
    Sentence sentence = {Say::unwritten, {}, false};
    sentence.fields.n = verdict.unwritten;
    tell(sentence);
  }
  if (verdict.files > 0 || verdict.code != VerdictCode::nothingcut) {
    for (const Odd& odd : plan.odds) {
      if (odd.code == OddCode::nodisk1) {
        tell({Say::nodisk1, {}, false});
      } else if (odd.code == OddCode::nodisk2) {
        Sentence sentence = {Say::nodisk2, {}, false};
        sentence.fields.n = MusicFileCount(DiskKind::disk2);
        tell(sentence);
      } else if (odd.code == OddCode::disk2first) {
        Sentence sentence = {Say::disk2first, {}, true};
        sentence.fields.image =
            ShownPath(plan.images[static_cast<size_t>(odd.image)].path);
        tell(sentence);
      }
    }
  }
}
