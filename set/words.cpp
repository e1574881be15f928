/*
 * Holds the bilingual text tables and builds the story of a run from them. There are four tables:
 * story sentences, d88info's notes, tarvisk's own lines and the listing's labels. Each is indexed
 * by its code's value, which the Complete static_asserts check at build time, and is reached
 * through RowOf or ShapeOf. FillFields replaces {name} fields in a row's text through a callback
 * that gives each field's value, with forms for hex, plurals and optional words, and MarkedParts
 * splits Japanese text at '|'. TellStory walks a plan and verdict and hands each Sentence to a
 * callback; TellStoryLines passes those through LineJoiner, which joins a nothing-cut headline to
 * an unnamed reason and adds each line's full stop.
 */
#include "words.h"

#include <bitset>
#include <cstddef>
#include <cstdio>
#include <unordered_map>
#include <cstring>

#include "d88format.h"
#include "encoding.h"

namespace {

// Whether a table has a row for every code, each where its code says: the
// catalogue is looked up by code.
template <typename Row, typename Code, size_t count>
constexpr bool Complete(const Row (&rows)[count], Code Row::*code, Code end) {
  // The check fails, and so does the static_assert under the table, if the count differs from the
  // code enum's count enumerator or any row's code differs from its index.
  if (count != static_cast<size_t>(end)) return false;
  for (size_t i = 0; i < count; ++i)
    if (static_cast<size_t>(rows[i].*code) != i) return false;
  return true;
}

// Sentences carry no closing stop: a renderer adds its language's, or joins a
// headline to its reason with a colon.
constexpr SayRow kRows[] = {
    {Say::filescut, "files_cut", "n", "{n} file{n=/s} cut",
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
     "{n} file{n=/s} could not be read whole, as the disk is damaged: {files}",
     "ディスクが|壊れていて、|{n} 個の|ファイルを|最後まで|読めません: {files}"},
    {Say::mended, "mended", "image n other files",
     "{n} file{n=/s} not read whole here, cut from {other} instead: {files}",
     "ここで|最後まで|読めない |{n} 個の|ファイルは、|最後まで|読める |{other} から|"
     "切り出します: {files}"},
    {Say::copyunread, "copy_unread", "image n files",
     "{n} file{n=/s} could not be read whole in this copy: {files}",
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
     "{n} file{n=/s} could not be written (see the messages above); make sure the "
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
// RowOf indexes kRows by code with no search, so this check is what keeps each lookup on its own
// row.
static_assert(Complete(kRows, &SayRow::say, Say::count),
              "a row for every code, in the order of the codes");

// What d88info notes of an image: each code's word and fields, as the JSON names
// them, and its sentence. The notes of the plan (same-file, set-order,
// disk2-first, same-disk, differing-disk) say the plan's own sentence.
constexpr NoteShape kNoteRows[] = {
    // the image
    {NoteCode::filetooshort, "file-too-short", {"bytes"}, Extra::none, nullptr,
     "the file's {bytes} bytes are too few for a {header_size}-byte disk header",
     "ファイルは |{bytes} バイトしか|なく、|{header_size} バイトの|ディスクヘッダに|"
     "足りません"},
    {NoteCode::trailingbytes, "trailing-bytes", {"bytes", "offset"}, Extra::none, nullptr,
     "{bytes} bytes after the last disk belong to no disk",
     "最後の|ディスクの|後の |{bytes} バイトは、|どの|ディスクにも|属しません"},
    {NoteCode::disklimit, "disk-limit", {"bytes", "offset"}, Extra::none, nullptr,
     "only {disk_limit} disks are read: the {bytes} bytes from offset {offset} on are "
     "not",
     "読むのは |{disk_limit} 枚の|ディスクまでです。|オフセット {offset} から|後の "
     "|{bytes} バイトは|読みません"},
    {NoteCode::samefile, "same-file", {"image"}, Extra::none, nullptr, nullptr, nullptr},
    // a disk's header
    {NoteCode::disksizezero, "disk-size-zero", {}, Extra::none, nullptr,
     "disk size 0: the next disk is this one again, at the same offset, until "
     "{disk_limit} are counted",
     "ディスクサイズが |0 です。|次の|ディスクは|同じ|オフセットの|この|ディスクで、|"
     "{disk_limit} 枚に|なるまで|繰り返します"},
    {NoteCode::disksizenegative, "disk-size-negative", {"size"}, Extra::none, nullptr,
     "disk size {size} is negative: the next disk starts before this one",
     "ディスクサイズ {size} は|負の|値です。|次の|ディスクは|この|ディスクより|前から|"
     "始まります"},
    {NoteCode::disksizesmall, "disk-size-small", {"size", "header"}, Extra::none, nullptr,
     "disk size {size} is smaller than the {header}-byte header: the next disk starts "
     "inside this one",
     "ディスクサイズ {size} は |{header} バイトの|ヘッダより|小さく、|次の|ディスクは|"
     "この|ディスクの|中から|始まります"},
    {NoteCode::diskpastfile, "disk-past-file", {"bytes"}, Extra::none, nullptr,
     "the disk runs {bytes} bytes past the end of the file",
     "ディスクが|ファイルの|終わりを |{bytes} バイト|越えています"},
    {NoteCode::foundbehind, "found-behind", {"disk", "offset"}, Extra::none, nullptr,
     "found at offset {offset}, where the tracks of disk {disk} end: that disk's size "
     "leads out of the file, so the size field is wrong",
     "ディスク {disk} の|トラックが|終わる|オフセット {offset} で|見つかりました。|"
     "その|ディスクの|ディスクサイズは|ファイルの|外を|指していて、|正しく|ありません"},
    {NoteCode::trackinheader, "track-in-header", {"track", "offset", "header"},
     Extra::none, nullptr,
     "track {track}'s offset {offset} lies inside the {header}-byte disk header",
     "トラック {track} の|オフセット {offset} は |{header} バイトの|ディスクヘッダの|"
     "中に|あります"},
    {NoteCode::shortheader, "short-header", {}, Extra::none, nullptr,
     "a track starts at 0x2A0: the disk header is the older one of 0x2A0 bytes, and "
     "track table entries 160 to 163 are bytes of the first track, not tracks",
     "トラックが |0x2A0 から|始まります。|ディスクヘッダは |0x2A0 バイトの|古い|"
     "形式で、|トラックテーブルの |160 から |163 は|トラックではなく、|最初の|"
     "トラックの|バイトです"},
    {NoteCode::trackspastsize, "tracks-past-size", {"count", "track", "offset"},
     Extra::none, nullptr,
     "{count} track{count= lies/s lie} past the disk size, not read (the first: track "
     "{track} at offset {offset})",
     "{count} 個の|トラックが|ディスクサイズの|外に|あり、|読みません（最初は|"
     "オフセット {offset} の|トラック {track}）"},
    {NoteCode::tracksnegative, "tracks-negative", {"count", "track", "offset"},
     Extra::none, nullptr,
     "{count} track{count= has/s have} a negative offset, not read (the first: track "
     "{track} at offset {offset})",
     "{count} 個の|トラックの|オフセットが|負で、|読みません（最初は|"
     "オフセット {offset} の|トラック {track}）"},
    // why the identification said what it said
    {NoteCode::idtrackabsent, "id-track-absent", {}, Extra::none, nullptr,
     "track 0 is absent", "トラック 0 が|ありません"},
    {NoteCode::idtrackunreadable, "id-track-unreadable", {"offset"}, Extra::none, nullptr,
     "track 0 cannot be read", "トラック 0 を|読めません"},
    {NoteCode::idnosector, "id-no-sector", {}, Extra::none, nullptr,
     "track 0 holds no sector R 16", "トラック 0 に |R 16 の|セクタが|ありません"},
    {NoteCode::idotherids, "id-other-ids", {"more"}, Extra::ids, "ids",
     "track 0 holds R 16 only as {ids}{more?, and more}, not as 0/0/16/1",
     "トラック 0 の |R 16 は |{ids}{more? ほか}だけで、|0/0/16/1 では|ありません"},
    {NoteCode::idsearchstops, "id-search-stops", {}, Extra::none, nullptr,
     "sector 0/0/16/1 is listed on track 0, but a search stops before it: the sector "
     "counts end it sooner",
     "セクタ 0/0/16/1 は|トラック 0 に|ありますが、|セクタ数で|探索が|その|前に|"
     "終わります"},
    {NoteCode::iddatasize, "id-data-size", {"bytes"}, Extra::none, nullptr,
     "its header gives it {bytes} data bytes",
     "セクタヘッダの|データサイズは |{bytes} バイトです"},
    {NoteCode::idfileends, "id-file-ends", {"bytes"}, Extra::none, nullptr,
     "the file ends after {bytes} of its data bytes",
     "データの |{bytes} バイトで|ファイルが|終わります"},
    {NoteCode::idvalue, "id-value", {"byte", "offset"}, Extra::none, nullptr,
     "the value is the OR of the sector's 256 bytes; the first byte other than 0 and 1 "
     "is {byte:x}, at offset {offset}",
     "値は|セクタの |256 バイトの |OR です。|0 と |1 以外の|最初の|バイトは、|"
     "オフセット {offset} の |{byte:x} です"},
    // what the run's plan makes of the disk
    {NoteCode::setorder, "set-order", {}, Extra::text, "first_file", nullptr, nullptr},
    {NoteCode::disk2first, "disk2-first", {}, Extra::text, "first_file", nullptr, nullptr},
    {NoteCode::samedisk, "same-disk", {"image", "disk"}, Extra::text, "kind", nullptr,
     nullptr},
    {NoteCode::differingdisk, "differing-disk", {"image", "disk"}, Extra::text, "kind",
     nullptr, nullptr},
    // a track
    {NoteCode::trackcutoff, "track-cut-off", {"listed", "counted"}, Extra::none, nullptr,
     "the file ends inside the track, after {listed} of the {counted} sectors its first "
     "header counts",
     "トラックの|途中で|ファイルが|終わります。|最初の|セクタヘッダが|数える "
     "|{counted} 個の|セクタの|うち |{listed} 個までです"},
    {NoteCode::countzero, "count-zero", {"listed"}, Extra::none, nullptr,
     "the first header's sector count is 0, which does not end the listing: it runs on "
     "past the track ({listed} header{listed=/s} listed)",
     "最初の|セクタヘッダの|セクタ数が |0 で、|一覧は|そこで|終わらず、|トラックの|"
     "先まで|続きます（{listed} 個の|ヘッダ）"},
    {NoteCode::listinglimit, "listing-limit", {"limit"}, Extra::none, nullptr,
     "the listing stops at {limit} sectors", "一覧は |{limit} 個の|セクタで|止めます"},
    {NoteCode::countsdiffer, "counts-differ", {"first", "other"}, Extra::id, "sector",
     "sector counts differ: {first} in the first header, {other} in {sector}",
     "セクタ数が|違います。|最初の|ヘッダでは |{first}、|{sector} では |{other} です"},
    {NoteCode::datasize, "data-size", {"count", "bytes"}, Extra::id, "first",
     "a data size other than 128 << N in {count} sector{count=/s} (the first: {first}, "
     "{bytes} bytes)",
     "{count} 個の|セクタで、|データサイズが |128 << N と|違います（最初は |{first}、|"
     "{bytes} バイト）"},
    {NoteCode::repeatedids, "repeated-ids", {"count", "times"}, Extra::id, "first",
     "{count} ID{count= appears/s appear} more than once; a search finds the first (the "
     "first: {first}, {times} times)",
     "{count} 個の |ID が|2 回以上|現れます。|探索では|最初の|ものが|見つかります"
     "（最初は |{first}、|{times} 回）"},
    {NoteCode::density, "density", {"count", "value"}, Extra::id, "first",
     "a density other than double in {count} sector{count=/s} (the first: {first}, "
     "{density})",
     "{count} 個の|セクタが|倍密度では|ありません（最初は |{first}、|{density}）"},
    {NoteCode::deleted, "deleted", {"count", "value"}, Extra::id, "first",
     "a deleted data mark in {count} sector{count=/s} (the first: {first}, {value:x})",
     "{count} 個の|セクタに|削除データマークが|あります（最初は |{first}、|{value:x}）"},
    {NoteCode::status, "status", {"count", "value"}, Extra::id, "first",
     "a status from the drive that read them in {count} sector{count=/s} (the first: "
     "{first}, status {value:x})",
     "{count} 個の|セクタに|読み取り時の|ステータスが|あります（最初は |{first}、|"
     "ステータス {value:x}）"},
};
// ShapeOf indexes kNoteRows by code in the same way.
static_assert(Complete(kNoteRows, &NoteShape::code, NoteCode::count),
              "a row for every code, in the order of the codes");

// tarvisk's own lines. A fixed one is its Japanese in both languages; its English
// is what it means, for the reader of this table.
constexpr LineRow kLineRows[] = {
    {Line::usage, true, "Usage: tarvisk [d88file]", "Usage: tarvisk [d88file]"},
    {Line::cannotopen, true, "Cannot open the file.", "ファイルをオープンできません."},
    {Line::disk1, true, "Recognised Disk 1.", "Disk 1を認識しました."},
    {Line::disk2, true, "Recognised Disk 2.", "Disk 2を認識しました."},
    {Line::cutting, true, "cutting ... {name}", "cutting ... {name}"},
    {Line::cannotwrite, true, "cannot write {name}", "cannot write {name}"},
    {Line::imageheading, false, "image {n} of {count}: ", "イメージ {n}/{count}: "},
    {Line::giventwice, false, "the same file as image {n}: read once",
     "イメージ {n} と同じファイルです。1 回だけ読みます"},
    {Line::copynotcut, false, "the same {name} as in image {n}: cut from there",
     "イメージ {n} と同じ {name} です。そちらから切り出します"},
    {Line::cutfrom, false, "from image {n}, which reads it whole",
     "最後まで読めるイメージ {n} から切り出します"},
    {Line::outputlost, false, "cannot write standard output",
     "標準出力に書き込めません"},
};
static_assert(Complete(kLineRows, &LineRow::line, Line::count),
              "a row for every code, in the order of the codes");

// The words of d88info's listing.
constexpr LabelRow kLabelRows[] = {
    {Label::disks, "{n} disk{n=/s}", "ディスク {n} 枚"},
    {Label::image, "image: ", "イメージ: "},
    {Label::disk, "disk {n}", "ディスク {n}"},
    {Label::headerunread, "header cannot be read", "ヘッダを読めません"},
    {Label::offset, "offset", "オフセット"},
    {Label::name, "name", "名前"},
    {Label::nameunended, " (fills its 16 bytes, no terminator)",
     "（16 バイトすべてを使い、終端なし）"},
    {Label::mediatype, "media type", "メディアの種類"},
    {Label::writeprotect, "write protect", "ライトプロテクト"},
    {Label::disksize, "disk size", "ディスクサイズ"},
    {Label::unknown, "unknown", "不明"},
    {Label::yes, "yes", "あり"},
    {Label::no, "no", "なし"},
    {Label::cutfiles, "{n} of {count} files", "{count} 個中 {n} 個のファイル"},
    {Label::filebytes, "{name}: {size} bytes, track {track} R {r} to track {lasttrack} R {lastr}: ",
     "{name}: {size} バイト、トラック {track} R {r} から トラック {lasttrack} R {lastr}: "},
    {Label::ok, "ok", "OK"},
    {Label::trackabsent, "track {track} absent", "トラック {track} がない"},
    {Label::sectornotfound, "sector {sector} not found on track {track}",
     "トラック {track} にセクタ {sector} が見つからない"},
    {Label::sectorshort, "sector {sector} on track {track} short, {n} of {count} bytes",
     "トラック {track} のセクタ {sector} が途中で切れている（{count} バイト中 {n} バイト）"},
    {Label::unrecognised, "not recognised: ", "認識できません: "},
    {Label::idabsent, "identification sector absent", "識別セクタがない"},
    {Label::idshort, "identification sector short, {n} of {count} bytes",
     "識別セクタが途中で切れている（{count} バイト中 {n} バイト）"},
    {Label::idvalue, "identification value {value:x}", "識別値 {value:x}"},
    {Label::formattedempty, " (a formatted, empty disk)",
     "（フォーマットしただけの空のディスク）"},
    {Label::unused,
     "warning: every file would hold one repeated byte: the disk is likely unused",
     "警告: どのファイルも同じ 1 バイトの繰り返しになります。使われていないディスクの"
     "ようです"},
    {Label::unusedzero, " (an unused, zero-filled disk reads as Disk 1)",
     "（0 で埋まった未使用のディスクは Disk 1 と読めます）"},
    {Label::note, "note: ", "注意: "},
    {Label::tracknote, "note: track {track}: ", "注意: トラック {track}: "},
    {Label::nodisk, "no disk", "ディスクなし"},
    {Label::blank, " (blank)", "（空）"},
    {Label::notafile, "not a regular file", "普通のファイルではありません"},
    {Label::inuse, "in use by another program", "別のプログラムが使っています"},
    {Label::cannotread, "it cannot be read", "読めません"},
    {Label::cannotopen, "cannot open: {reason}", "開けません: {reason}"},
    {Label::singledensity, "single density", "単密度"},
    {Label::density, "density {value:x}", "記録密度 {value:x}"},
    {Label::d88image, "a D88 image", "D88 イメージ"},
    {Label::raw2d, "a raw 2D image, read as one disk",
     "ベタ形式の 2D イメージ。1 枚のディスクとして読みます"},
    {Label::tooshortfile, "an empty or too-short file", "空か、短すぎるファイル"},
    {Label::cut, "cut", "切り出し"},
};
static_assert(Complete(kLabelRows, &LabelRow::label, Label::count),
              "a row for every code, in the order of the codes");

// A number as people write it, with thousands separated.
std::string Grouped(int64_t value) {
  // Walks back from the right in steps of three, inserting a comma before each group, and stops
  // above index 0, or above 1 when a minus sign leads. Traces: 1234567 gives 1,234,567; -1234
  // gives -1,234; -123 stays -123.
  std::string digits = std::to_string(value);
  for (int64_t at = static_cast<int64_t>(digits.size()) - 3; at > (value < 0 ? 1 : 0);
       at -= 3)
    digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

// Gives the values of the field names a SayRow uses from the sentence's SayFields, for English
// when `english` is set and for Japanese otherwise. Any other name gives an unfound FieldValue,
// and FillFields then leaves that {field} in the text as written.
std::string Filled(const char* text, const SayFields& fields, bool english) {
  return FillFields(text, [&fields, english](const std::string& name) {
    if (name == "n") return NumberField(fields.n);
    if (name == "size") {
      // size keeps its number, so plural and ? forms still test the value, but shows grouped
      // digits: 1234567 is shown as 1,234,567.
      FieldValue size = NumberField(fields.size);
      size.text = Grouped(fields.size);
      return size;
    }
    if (name == "image") return WordsField(fields.image);
    if (name == "other") return WordsField(fields.other);
    if (name == "kind") return WordsField(fields.kind);
    // Only what has two languages: whatja is the Japanese name of what the file looks like.
    if (name == "what") return WordsField(english ? fields.what : fields.whatja);
    if (name == "files") return WordsField(fields.files);
    return FieldValue();
  });
}

// Whether a copy's disks, or the disks they copy, leave a file unread: then the
// copies are combined, not the same file for file.
bool Combined(const RunPlan& plan, const PlannedImage& image) {
  for (const PlannedDisk& disk : image.set) {
    if (disk.Cut()) continue;
    // whole and AllFiles are bitmasks of files, so any bit missing from whole is a file this copy
    // does not read whole.
    if (disk.whole != disk.AllFiles()) return true;
    // The copied disk is found in the copied image by its index; copyof is used as a place without
    // a check, so it must be valid for every disk that is not cut.
    for (const PlannedDisk& original : plan.images[static_cast<size_t>(disk.copyof)].set)
      if (original.index == disk.copydisk && original.whole != original.AllFiles())
        return true;
  }
  return false;
}

// Maps an image's reason to a sentence code. Where the plan says more, it picks between two
// sentences: for an image given twice, a copy and a file that is not D88.
Say SayWhy(ImageWhy why, const RunPlan& plan, const PlannedImage& image) {
  switch (why) {
    case ImageWhy::gives:
      // An image that gives files has no reason sentence; this case falls through to the
      // Say::count returned after the switch.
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
      // A copy is told as combined rather than as a plain copy when Combined finds a file some
      // copy does not read whole.
      return Combined(plan, image) ? Say::combined : Say::copy;
    case ImageWhy::differs:
      return Say::differs;
    case ImageWhy::empty:
      return Say::empty;
    case ImageWhy::tooshort:
      return Say::tooshort;
    case ImageWhy::notd88:
      // A non-D88 file whose class names a lookalike gets the sentence naming it, filled from
      // fileclass by WhySentence.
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
  // Every path passes through ValidUtf8 and then Shown before it goes into a sentence field.
  return Shown(ValidUtf8(path));
}

// The names of the files of `disk` whose bits are set in `files`.
std::string Names(const PlannedDisk& disk, uint32_t files) {
  // Joins the names with ", " in file order: with files 0b101 and names A, B and C the result is
  // "A, C"; no set bits give an empty string.
  std::string names;
  for (int32_t i = 0; i < disk.filecount; ++i)
    if ((files >> i) & 1u) names += (names.empty() ? "" : ", ") + disk.FileName(i);
  return names;
}

// Why `image` gives nothing, with its fields.
Sentence WhySentence(const RunPlan& plan, const PlannedImage& image, bool named) {
  // Fills every field any reason's row might name; Filled and Fields use only those the chosen row
  // lists, and the rest go unused.
  Sentence sentence = {SayWhy(WhyImage(image), plan, image), {}, named};
  SayFields& fields = sentence.fields;
  fields.image = ShownPath(image.path);
  fields.size = image.size;
  if (image.fileclass.lookslike != nullptr) {
    fields.what = image.fileclass.lookslike;
    fields.whatja = image.fileclass.lookslikeja;
  }
  // other starts as the image this one repeats; for a copy, the disk loop below replaces it.
  if (image.sameas >= 0)
    fields.other = ShownPath(plan.images[static_cast<size_t>(image.sameas)].path);
  // Only disks that are not cut are copies. Their kinds gather into one list, and other ends as
  // the image the last copy comes from. The first differing copy then overrides kind, other and
  // files and ends the loop, since the differs sentence is about one disk.
  for (const PlannedDisk& disk : image.set) {
    if (disk.Cut()) continue;
    // A copy of both disks names both.
    const std::string kind = KindName(disk.kind);
    // A kind is added only once, so two copied Disk 1s name Disk 1 once. An empty kind name is
    // always found, at 0, and is never added.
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

// The reason sentence for the image at `image`, unnamed, so no path prefixes its text.
Sentence SameFileSentence(const RunPlan& plan, size_t image) {
  return WhySentence(plan, plan.images[image], false);
}

// Tells one copied disk. It is differs when the disk's bytes differ, naming the other image and
// the differing files; otherwise it is copy, or combined by Combined's test applied to this one
// disk and the disk it copies.
Sentence CopySentence(const RunPlan& plan, size_t image, const PlannedDisk& disk) {
  const auto path = [&plan](int32_t at) {
    return ShownPath(plan.images[static_cast<size_t>(at)].path);
  };
  Sentence sentence = {Say::copy, {}, false};
  SayFields& fields = sentence.fields;
  fields.image = ShownPath(plan.images[image].path);
  fields.kind = KindName(disk.kind);
  if (disk.differs) {
    sentence.say = Say::differs;
    fields.other = path(disk.differsfrom);
    fields.files = Names(disk, disk.differing);
    return sentence;
  }
  fields.other = path(disk.copyof);
  // combined holds when this copy, or the disk it copies, has a file that is not read whole.
  bool combined = disk.whole != disk.AllFiles();
  for (const PlannedDisk& original : plan.images[static_cast<size_t>(disk.copyof)].set)
    if (original.index == disk.copydisk && original.whole != original.AllFiles())
      combined = true;
  if (combined) sentence.say = Say::combined;
  return sentence;
}

// disk2first names the image holding Disk 2 first; nodisk1 has no fields.
Sentence SetOrderSentence(const RunPlan& plan, size_t image, bool disk2first) {
  Sentence sentence = {disk2first ? Say::disk2first : Say::nodisk1, {}, false};
  if (disk2first) sentence.fields.image = ShownPath(plan.images[image].path);
  return sentence;
}

// Rows sit at their code's index, as the static_assert checks, so `say` must be below Say::count.
const SayRow& RowOf(Say say) {
  return kRows[static_cast<size_t>(say)];
}

// A number field is found and marked numeric, and keeps both its value for the forms and its
// decimal text.
FieldValue NumberField(int64_t value) {
  FieldValue field;
  field.found = field.number = true;
  field.value = value;
  field.text = std::to_string(value);
  return field;
}

// A words field is found with its text only and is not marked numeric.
FieldValue WordsField(const std::string& text) {
  FieldValue field;
  field.found = true;
  field.text = text;
  return field;
}

// Copies `text`, replacing each {token} with the field named by the part before the first ':', '='
// or '?'. {name:x} gives the value in hex with 0x and at least two digits, so 10 gives 0x0A.
// {name=one/many} gives the part before the slash for the value 1 and the part after it otherwise,
// so {n=/s} gives nothing for 1 and s for 3. {name?words} adds the words when the value is not 0.
std::string FillFields(const std::string& text,
                       const std::function<FieldValue(const std::string& name)>& field) {
  std::string filled;
  for (size_t at = 0; at < text.size();) {
    const size_t open = text.find('{', at);
    const size_t close = open == std::string::npos ? open : text.find('}', open);
    // With no '{' left, or a '{' never closed, the rest is copied as it stands and filling ends.
    if (close == std::string::npos) {
      filled.append(text, at, std::string::npos);
      break;
    }
    filled.append(text, at, open - at);
    at = close + 1;
    const std::string token = text.substr(open + 1, close - open - 1);
    const size_t form = token.find_first_of(":=?");
    const FieldValue value = field(token.substr(0, form));
    // A name the callback does not know stays in the output with its braces, as {header_size} does
    // when the story's fields fill a note's text.
    if (!value.found) {
      filled += "{" + token + "}";
      continue;
    }
    if (form == std::string::npos) {
      filled += value.text;
      continue;
    }
    const std::string words = token.substr(form + 1);
    switch (token[form]) {
      case ':': {
        char hex[24];
        std::snprintf(hex, sizeof hex, "0x%02llX", static_cast<long long>(value.value));
        // A ':' form other than x gives the plain text.
        filled += words == "x" ? hex : value.text;
        break;
      }
      case '=': {
        const size_t slash = words.find('/');
        // With no slash, the words are given whatever the value is.
        filled += value.value == 1 ? words.substr(0, slash)
                                   : slash == std::string::npos ? words
                                                                : words.substr(slash + 1);
        break;
      }
      default:
        // This covers '?', the only other character find_first_of can have stopped at.
        if (value.value != 0) filled += words;
        break;
    }
  }
  return filled;
}

// A code out of range falls back to the first row instead of indexing past the table.
const NoteShape& ShapeOf(NoteCode code) {
  const size_t at = static_cast<size_t>(code);
  return kNoteRows[at < static_cast<size_t>(NoteCode::count) ? at : 0];
}

// Holds the code and up to three numbers; the remaining members start as zero, empty or null.
Note MakeNote(NoteCode code, int64_t first, int64_t second, int64_t third) {
  return {code, {first, second, third}, 0, {}, {}, nullptr};
}

const LineRow& RowOf(Line line) {
  return kLineRows[static_cast<size_t>(line)];
}

// Fixed lines use their Japanese text in both languages, and only name, n and count are filled.
// Every line except the image heading ends with a newline, so the heading runs on into what
// follows it.
std::string LineText(Line line, Language language, const std::string& name, int64_t n,
                     int64_t count) {
  const LineRow& row = RowOf(line);
  const char* text = row.fixed || language == Language::ja ? row.ja : row.en;
  return FillFields(text, [&](const std::string& field) {
    if (field == "name") return WordsField(name);
    if (field == "n") return NumberField(n);
    if (field == "count") return NumberField(count);
    return FieldValue();
  }) + (line == Line::imageheading ? "" : "\n");
}

std::string FixedLine(Line line, const std::string& name) {
  // A line with no field is the same every time: encoded once a run.
  if (name.empty()) {
    // One Shift JIS string per line code, kept in a function-local static for the rest of the run;
    // an empty entry means the line is not yet encoded.
    static std::string encoded[static_cast<size_t>(Line::count)];
    std::string& kept = encoded[static_cast<size_t>(line)];
    if (kept.empty()) kept = EncodeShiftJis(LineText(line, Language::ja));
    return kept;
  }
  // A line with a name is encoded anew on each call.
  return EncodeShiftJis(LineText(line, Language::ja, name));
}

const LabelRow& RowOf(Label label) {
  return kLabelRows[static_cast<size_t>(label)];
}

// Fills the label's text for the language through the caller's callback.
std::string LabelText(Label label, Language language,
                      const std::function<FieldValue(const std::string& name)>& field) {
  const LabelRow& row = RowOf(label);
  return FillFields(language == Language::ja ? row.ja : row.en, field);
}

// Without a callback the text is returned as it stands, braces included.
std::string LabelText(Label label, Language language) {
  const LabelRow& row = RowOf(label);
  return language == Language::ja ? row.ja : row.en;
}

// Drops the '|' marks of a Japanese text by joining its parts.
std::string Unmarked(const std::string& text) {
  std::string plain;
  for (const std::string& part : MarkedParts(text)) plain += part;
  return plain;
}

// English comes whole from English(); Japanese is joined from JapaneseParts, named prefix
// included.
std::string SentenceText(const Sentence& sentence, Language language) {
  if (language == Language::en) return English(sentence);
  std::string text;
  for (const std::string& part : JapaneseParts(sentence)) text += part;
  return text;
}

const char* Stop(Language language) {
  return language == Language::ja ? "。" : ".";
}

// A story line keeps its English whole and its Japanese as parts.
std::string StoryText(const StoryLine& line, Language language) {
  if (language == Language::en) return line.en;
  std::string text;
  for (const std::string& part : line.ja) text += part;
  return text;
}

// Any kind other than the two disks, unrecognised included, gives the empty string.
const char* KindName(DiskKind kind) {
  return kind == DiskKind::disk1 ? "Disk 1" : kind == DiskKind::disk2 ? "Disk 2" : "";
}

std::string English(const Sentence& sentence) {
  std::string text = Filled(RowOf(sentence.say).en, sentence.fields, true);
  // A named sentence is prefixed with its shown image path and a colon.
  if (sentence.named) text = sentence.fields.image + ": " + text;
  return text;
}

std::vector<std::string> MarkedParts(const std::string& text) {
  std::vector<std::string> parts;
  // Looping while at <= size makes every text give at least one part: "" gives one empty part,
  // "a|" gives "a" and "", and "a|b" gives "a" and "b". LineJoiner's use of back() on the parts
  // depends on this.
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
  // The named prefix is a part of its own.
  if (sentence.named) parts.push_back(sentence.fields.image + ": ");
  // Each part is filled separately, so a field must lie wholly within one part; a '{' and '}' on
  // either side of a mark would not pair up.
  for (const std::string& part : MarkedParts(RowOf(sentence.say).ja))
    parts.push_back(Filled(part.c_str(), sentence.fields, false));
  return parts;
}

namespace {

// Puts sentences together into lines as they come: the headline "Nothing was
// cut" takes the reason after it where that reason names no image.
class LineJoiner {
 public:
  // Keeps a reference to the teller, which must outlive the joiner; in TellStoryLines it is the
  // function's own parameter.
  explicit LineJoiner(const std::function<void(const StoryLine&)>& teller)
      : tell(teller) {}
  void Add(const Sentence& sentence) {
    // Joins only onto an open line holding nothing but the nothing-cut headline, and only an
    // unnamed sentence, giving for example "Nothing was cut: no image holds a disk of the set." A
    // named reason starts a line of its own.
    if (open && line.sentences.size() == 1 && line.sentences[0].say == Say::nothingcut &&
        !sentence.named) {
      line.sentences.push_back(sentence);
      // The colon goes onto the headline's last Japanese part, and the joined line is ended at
      // once, so at most one reason joins a headline.
      line.ja.back() += ": ";
      for (const std::string& part : JapaneseParts(sentence)) line.ja.push_back(part);
      line.en += ": " + English(sentence);
      End();
      return;
    }
    // Any open line is ended, with its stop, before the new sentence starts a new line.
    End();
    line = {{sentence}, English(sentence), JapaneseParts(sentence)};
    open = true;
  }
  // Hands on the line being put together, with its full stop.
  void End() {
    // A second End in a row tells nothing.
    if (!open) return;
    // The stop goes onto the last Japanese part, which always exists, since MarkedParts never
    // gives no parts.
    line.ja.back() += Stop(Language::ja);
    line.en += Stop(Language::en);
    tell(line);
    open = false;
  }

 private:
  const std::function<void(const StoryLine&)>& tell;
  StoryLine line;
  bool open = false;
};

}  // namespace

// Every sentence from TellStory passes through one LineJoiner, so `tell` gets whole lines, each
// ended with its stop.
void TellStoryLines(const RunPlan& plan, const Verdict& verdict,
                    const std::function<void(const StoryLine&)>& tell) {
  LineJoiner joiner(tell);
  TellStory(plan, verdict, [&joiner](const Sentence& sentence) { joiner.Add(sentence); });
  // The last line is still open when TellStory returns, and is handed on only here.
  joiner.End();
}

namespace {

// Where copies of a disk were combined: of a cut disk, which files come from
// which copy; of a copy, which files it does not read whole.
void TellCombined(const RunPlan& plan, const PlannedImage& image,
                  const std::function<void(const Sentence&)>& tell) {
  // The image's place comes from its address, so `image` must be an element of plan.images.
  const size_t place = static_cast<size_t>(&image - plan.images.data());
  for (const PlannedDisk& disk : image.set) {
    if (disk.Cut()) {
      // Files cut from sectors the drive reported an error for, there being
      // no copy without one.
      uint32_t flagged = 0;
      // status comes from the first flagged file's copy, and only its low byte is shown: status
      // 0x1A0 gives 0xA0.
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
        // The buffer fits 0x, two hex digits and the terminator.
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(status & 0xFF));
        Sentence sentence = {Say::flagged, {}, true};
        sentence.fields.image = ShownPath(image.path);
        sentence.fields.files = Names(disk, flagged);
        sentence.fields.what = sentence.fields.whatja = hex;
        tell(sentence);
      }
      // One sentence for each copy the files come from, in the plan's order.
      uint32_t left = disk.mended;
      // Each pass takes the source of the lowest-numbered remaining file and gathers every
      // remaining file from that same source. With files 0, 1 and 2 mended from images 3, 5 and 3,
      // the first sentence names files 0 and 2 from image 3, and the second names file 1 from
      // image 5.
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
        // If no remaining file has a source, the loop stops, since those bits would never clear.
        if (here == 0) break;
        left &= ~here;
        Sentence sentence = {Say::mended, {}, true};
        sentence.fields.image = ShownPath(image.path);
        // n counts the set bits of the 32-bit mask.
        sentence.fields.n = static_cast<int64_t>(std::bitset<32>(here).count());
        sentence.fields.other = ShownPath(plan.images[static_cast<size_t>(from)].path);
        sentence.fields.files = Names(disk, here);
        tell(sentence);
      }
      continue;
    }
    // A copy says which of its files it does not read whole; a differing copy is skipped, since
    // the differs sentence tells it.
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
  // earlier maps each name to the bytes and size last given for it; said maps each repeated name
  // to whether every repeat matched the one before it.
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
      // A file with no source, or no bytes, takes no part in the comparison.
      const uint8_t* bytes = source != nullptr ? plan.FileBytes(*source, i) : nullptr;
      if (bytes == nullptr) continue;
      const std::string name = disk.FileName(i);
      // The size is the file's size at its place for the disk's kind, and memcmp reads that many
      // bytes from both files.
      const Earlier now = {bytes, PlaceOfFile(disk.kind, i).size};
      const auto [at, first] = earlier.emplace(name, now);
      if (first) continue;
      const bool alike = at->second.size == now.size &&
                         std::memcmp(at->second.bytes, bytes, static_cast<size_t>(now.size)) == 0;
      // The later file becomes the one the next repeat is compared with.
      at->second = now;
      // A name given a third time is said once, with other bytes if ever.
      const auto [known, added] = said.emplace(name, alike);
      // Given A, A, then B under one name, the name is first marked alike, then not, and lands in
      // the other list.
      if (!added) known->second = known->second && alike;
    }
  }
  // A second pass lists each repeated name once, in the order of its first appearance, erasing it
  // once it is listed.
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
  // Same-bytes replacements are told before other-bytes ones, each kind as one sentence naming all
  // its files.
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

// Hands the story of a run to `tell` as sentences in a fixed order. First comes a headline, then
// the reason nothing was cut where that reason ends the story. Then, for each image, come its
// reason, hints, unread files, found-behind disk, combined copies and replaced files, and last the
// unwritten files and the set-order odds.
void TellStory(const RunPlan& plan, const Verdict& verdict,
               const std::function<void(const Sentence&)>& tell) {
  if (verdict.code == VerdictCode::usage) {
    // A usage verdict says only how to give images.
    tell({Say::dropimages, {}, false});
    return;
  }
  // Reason sentences carry their image's path only when there are several images; most other image
  // sentences are always named.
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
  // Unopened, changed, overwrites and differs tell their images and return at once; noset,
  // damaged, unwritten and none go on to the sentences for each image.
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
      // The sentence that no image holds a set disk is told only with more than one image.
      if (several) tell({Say::nosetanywhere, {}, false});
      break;
    case NothingWhy::damaged:
    case NothingWhy::unwritten:
      break;
  }
  for (const PlannedImage& image : plan.images) {
    const ImageWhy why = WhyImage(image);
    if (why != ImageWhy::gives) tell(WhySentence(plan, image, several));
    // A file that is an archive rather than a D88 image gets an unpack hint after its reason.
    if (why == ImageWhy::notd88 && image.fileclass.archive)
      tell({Say::unpack, {}, false});
    int32_t unread = 0;
    std::string files;
    for (const PlannedDisk& disk : image.set) {
      if (!disk.Cut()) continue;
      for (int32_t i = 0; i < disk.filecount; ++i) {
        // Counts the files of cut disks that Given rejects, and lists their names.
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
    // Where a disk was found behind another, its number and offset are told, except for an image
    // that repeats another.
    if (image.behind >= 0 && image.sameas < 0) {
      Sentence sentence = {Say::foundbehind, {}, true};
      sentence.fields.image = ShownPath(image.path);
      sentence.fields.n = image.behind;
      sentence.fields.size = image.behindat;
      tell(sentence);
    }
    // Told for every image, whatever its reason, after that image's own sentences.
    TellCombined(plan, image, tell);
    TellReplaced(plan, image, tell);
  }
  if (verdict.unwritten > 0) {
    Sentence sentence = {Say::unwritten, {}, false};
    sentence.fields.n = verdict.unwritten;
    tell(sentence);
  }
  // Odds are told only where something was cut or the verdict is not nothing-cut. Of the odds,
  // only no_disk1, no_disk2 and disk2_first have sentences here.
  if (verdict.files > 0 || verdict.code != VerdictCode::nothingcut) {
    for (const Odd& odd : plan.odds) {
      if (odd.code == OddCode::nodisk1) {
        tell({Say::nodisk1, {}, false});
      } else if (odd.code == OddCode::nodisk2) {
        Sentence sentence = {Say::nodisk2, {}, false};
        // n is Disk 2's music file count from MusicFileCount.
        sentence.fields.n = MusicFileCount(DiskKind::disk2);
        tell(sentence);
      } else if (odd.code == OddCode::disk2first) {
        Sentence sentence = SetOrderSentence(plan, static_cast<size_t>(odd.image), true);
        // SetOrderSentence leaves the sentence unnamed; here it is named, so the image path leads
        // it.
        sentence.named = true;
        tell(sentence);
      }
    }
  }
}
