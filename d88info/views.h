// The three ways d88info says what it found: the text listing (with or without
// every track's sector IDs), one line per disk (--brief), and one JSON document
// (--json). Each is given the same values in the same order, appends its text to
// `out` as it goes, and never reads the image itself; the run writes `out` away
// after every call, so that memory does not grow with the image.
//
// The order of calls, per image: Image, then per disk Disk, Track for each of its
// tracks (only where WantsTracks), EndDisk; then EndImage. An image that cannot be
// opened gets OpenFailure instead. After the last image, End, with the run's plan
// and its verdict.
#ifndef D88INFO_VIEWS_H
#define D88INFO_VIEWS_H

#include <functional>
#include <string>
#include <unordered_set>

#include "diagnosis.h"
#include "findings.h"
#include "jsonwriter.h"
#include "language.h"
#include "plan.h"
#include "words.h"

class TextView {
 public:
  // `tracks`: list every track's sector IDs; `several`: say which image each
  // listing is of.
  TextView(std::string& text, bool listtracks, bool severalimages, Language words)
      : out(text), tracks(listtracks), several(severalimages), language(words) {}
  static bool WantsTracks() { return true; }
  void OpenFailure(const std::string&, const std::string&) {}
  void Image(const std::string& path, const ImageFindings& image);
  // `findings` is null when the disk's header cannot be read.
  void Disk(const DiskDiagnosis& diagnosis, const DiskFindings* findings);
  void Track(const TrackFindings& track);
  void EndDisk() {}
  void EndImage() {}
  // `flush` sends on what has gathered: the plan of thousands of images goes out
  // a piece at a time.
  void End(const RunPlan& plan, const Verdict& verdict,
           const std::function<void()>& flush);

 private:
  void AddNotes(const char* indent, const std::vector<Note>& notes);

  std::string& out;
  bool tracks;
  bool several;
  Language language;
  // What the plan says that the notes have said, so that the run's story does
  // not say it again.
  std::unordered_set<std::string> said;
};

class BriefView {
 public:
  BriefView(std::string& text, Language words) : out(text), language(words) {}
  static bool WantsTracks() { return false; }
  void OpenFailure(const std::string&, const std::string&) {}
  void Image(const std::string& path, const ImageFindings& image);
  void Disk(const DiskDiagnosis& diagnosis, const DiskFindings* findings);
  void Track(const TrackFindings&) {}
  void EndDisk() {}
  void EndImage() {}
  void End(const RunPlan& plan, const Verdict& verdict,
           const std::function<void()>& flush);

 private:
  std::string& out;
  std::string path;
  Language language;
};

class JsonView {
 public:
  JsonView(std::string& text, bool listtracks);
  static bool WantsTracks() { return true; }
  void OpenFailure(const std::string& path, const std::string& reason);
  void Image(const std::string& path, const ImageFindings& image);
  void Disk(const DiskDiagnosis& diagnosis, const DiskFindings* findings);
  void Track(const TrackFindings& track);
  void EndDisk();
  void EndImage();
  void End(const RunPlan& plan, const Verdict& verdict,
           const std::function<void()>& flush);

 private:
  void Path(const std::string& path);

  std::string& out;
  JsonWriter json;
  bool tracks;
  bool tracklist = false;  // a disk's "tracks" is open
  std::vector<Note> imagenotes;
  std::string sectors;  // a track's sector IDs, as one JSON array
};

#endif
