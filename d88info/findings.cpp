#include "findings.h"

#include <algorithm>

namespace {

// A track's listing ends by its sector count, which cannot pass 65,535; a track
// whose counts never end it is listed up to this many sectors.
constexpr int32_t kMaxListed = 65536;

// How many other IDs an identification note names, and how far it follows
// listings that end on earlier ones to find them.
constexpr size_t kNamed = RSeen::kKept;
constexpr int32_t kMaxFollowed = 64;

uint32_t Id(const D88SectorHeader& header) {
  return SectorId(header.c, header.h, header.r, header.n);
}

// Walks one track's headers for the Inspector: keeps each in the listing buffer
// and says it to the image's listings, and ends the walk where it reaches the
// span of an earlier listing.
class TrackWalk : public HeaderVisitor {
 public:
  TrackWalk(Listings& all, std::vector<D88SectorHeader>& buffer)
      : listings(all), headers(buffer) {}

  bool Visit(int64_t position, const D88SectorHeader& header) override {
    if (listings.Covered(position)) {
      stoppedat = position;
      return false;
    }
    listings.Take(position, count);
    // The buffer grows to the longest track listed so far and keeps its room.
    if (static_cast<size_t>(count) < headers.size())
      headers[static_cast<size_t>(count)] = header;
    else
      headers.push_back(header);
    if (count == 0) first = position;
    last = position;
    See(header);
    ++count;
    return true;
  }

  int32_t count = 0;
  int64_t first = -1, last = -1, stoppedat = -1;
  RSeen rseen;

 private:
  // What the identification note may need: the headers with the R of the
  // identification sector.
  void See(const D88SectorHeader& header) {
    const SectorAddress& sought = kIdentificationSector;
    if (header.r != sought.r) return;
    if (header.c == sought.c && header.h == sought.h && header.n == sought.n) {
      rseen.lastexact = count;
      return;
    }
    const uint32_t id = Id(header);
    for (int32_t i = 0; i < rseen.kept; ++i)
      if (rseen.ids[i] == id) return;
    if (rseen.kept == RSeen::kKept) {
      rseen.more = true;
      return;
    }
    rseen.ids[rseen.kept] = id;
    rseen.firsts[rseen.kept++] = count;
  }

  Listings& listings;
  std::vector<D88SectorHeader>& headers;
};

}  // namespace

ImageFindings Inspector::InspectImage(D88Image& image) {
  filesize = image.GetFileSize();
  listings.Clear();
  ImageFindings findings = {filesize, image.GetDiskCount(), ClassifyFile(image), {}};
  const int32_t count = findings.diskcount;
  if (count == 0) {
    if (filesize > 0)
      findings.notes.push_back(MakeNote(NoteCode::filetooshort, filesize));
    return findings;
  }
  // Where the chain of disks stops, and what lies beyond it.
  const int64_t last = image.GetDiskStart(count - 1);
  const int64_t end = image.GetChainEnd();
  if (filesize < 0 || end <= last || end >= filesize) return findings;
  findings.notes.push_back(
      MakeNote(count < kMaxDisks ? NoteCode::trailingbytes : NoteCode::disklimit,
               filesize - end, end));
  return findings;
}

DiskFindings Inspector::InspectDisk(D88Image& image, const DiskDiagnosis& diagnosis,
                                    const TrackFindings* first) {
  DiskFindings findings = {image.GetDiskOffset(),
                           image.GetDiskName(),
                           image.GetMediaType(),
                           image.GetWriteProtect(),
                           image.GetDiskSize(),
                           image.GetTrackTableLength(),
                           {},
                           {}};
  // A raw image's header is made by the reader, not read: its figures say
  // nothing of the file.
  if (image.GetLayout() != ImageLayout::raw2d) HeaderNotes(image, findings);
  // Where the disk before it said the chain ends, this one was found behind its
  // tracks.
  const int32_t index = diagnosis.index;
  if (image.FoundBehindTracks(index))
    findings.headernotes.push_back(
        MakeNote(NoteCode::foundbehind, index - 1, image.GetDiskStart(index)));
  IdentificationNotes(image, diagnosis.identification, first,
                      findings.identificationnotes);
  return findings;
}

// What the disk header's figures say that does not add up.
void Inspector::HeaderNotes(D88Image& image, DiskFindings& findings) const {
  const bool shortheader = findings.tracks == kShortTrackCount;
  const int32_t header = shortheader ? kShortHeaderSize : D88DiskHeader::size;
  std::vector<Note>& notes = findings.headernotes;
  const int64_t size = findings.disksize;
  if (size == 0)
    notes.push_back(MakeNote(NoteCode::disksizezero));
  else if (size < 0)
    notes.push_back(MakeNote(NoteCode::disksizenegative, size));
  else if (size < header)
    notes.push_back(MakeNote(NoteCode::disksizesmall, size, header));
  const int64_t end = findings.offset + size;
  if (size > 0 && filesize >= 0 && end > filesize)
    notes.push_back(MakeNote(NoteCode::diskpastfile, end - filesize));


  int32_t past = 0, negative = 0, firstpast = -1, firstnegative = -1;
  for (int32_t track = 0; track < findings.tracks; ++track) {
    const int32_t entry = image.GetTrackOffset(track);
    if (entry > 0 && entry < header)
      notes.push_back(MakeNote(NoteCode::trackinheader, track, entry, header));
    if (entry > 0 && entry > size && past++ == 0) firstpast = track;
    if (entry < 0 && negative++ == 0) firstnegative = track;
  }
  if (shortheader) notes.push_back(MakeNote(NoteCode::shortheader));
  if (past > 0)
    notes.push_back(MakeNote(NoteCode::trackspastsize, past, firstpast,
                             image.GetTrackOffset(firstpast)));
  if (negative > 0)
    notes.push_back(MakeNote(NoteCode::tracksnegative, negative, firstnegative,
                             image.GetTrackOffset(firstnegative)));
}

// Why the identification sector said what it said: from how its read ended, and
// where it was not found, from what track 0 holds as its listing gave it.
void Inspector::IdentificationNotes(D88Image& image, const Identification& identification,
                                    const TrackFindings* first,
                                    std::vector<Note>& notes) {
  const RunEnd& read = identification.read;
  const SectorAddress& id = kIdentificationSector;
  switch (read.stop) {
    case RunStop::whole:
      if (identification.oddoffset >= 0)
        notes.push_back(MakeNote(NoteCode::idvalue, identification.oddbyte,
                                 identification.oddoffset));
      return;
    case RunStop::trackabsent: {
      const int32_t entry = image.GetTrackOffset(id.track);
      if (entry == 0)
        notes.push_back(MakeNote(NoteCode::idtrackabsent));
      else
        notes.push_back(MakeNote(NoteCode::idtrackunreadable, entry));
      return;
    }
    case RunStop::sectorshort:
      // Where the header gives fewer bytes than are asked, that is why, wherever
      // the file ends.
      if (read.datasize < read.wanted)
        notes.push_back(MakeNote(NoteCode::iddatasize, read.datasize));
      else
        notes.push_back(MakeNote(NoteCode::idfileends, read.delivered));
      return;
    case RunStop::sectornotfound:
      break;
  }
  if (first == nullptr) return;
  // Track 0 as it was listed: its own headers, then those of the earlier listings
  // it ended on, from where it met them; each listing keeps what this needs.
  bool exact = false, more = false;
  std::vector<uint32_t> others;
  int32_t listing = first->listing, from = 0;
  if (listing < 0 && first->reached.exact) {
    listing = first->reached.listing;
    from = first->reached.index;
  }
  for (int32_t followed = 0; listing >= 0 && followed < kMaxFollowed; ++followed) {
    const Listed& listed = listings.Get(listing);
    const RSeen& seen = listed.rseen;
    exact = exact || seen.lastexact >= from;
    for (int32_t i = 0; i < seen.kept; ++i) {
      if (seen.firsts[i] < from ||
          std::find(others.begin(), others.end(), seen.ids[i]) != others.end())
        continue;
      if (others.size() == kNamed)
        more = true;
      else
        others.push_back(seen.ids[i]);
    }
    more = more || seen.more;
    if (!listed.into.exact) break;
    listing = listed.into.listing;
    from = listed.into.index;
  }
  if (exact) {
    notes.push_back(MakeNote(NoteCode::idsearchstops));
  } else if (!others.empty()) {
    Note note = MakeNote(NoteCode::idotherids, more ? 1 : 0);
    note.ids = others;
    notes.push_back(note);
  } else {
    notes.push_back(MakeNote(NoteCode::idnosector));
  }
}

bool Inspector::InspectTrack(D88Image& image, int32_t disk, int32_t track,
                             TrackFindings& findings) {
  findings = {track, 0, headers.data(), -1, {}, -1, -1, {}};
  const int64_t start = image.GetTrackStart(track);
  if (start < 0) return false;
  TrackWalk walk(listings, headers);
  listings.BeginWalk();
  const ListingEnd end = image.ListHeaders(start, 0, kMaxListed, walk);
  if (end == ListingEnd::stopped) findings.reached = listings.Find(walk.stoppedat);
  if (findings.reached.listing >= 0) {
    const Listed& reached = listings.Get(findings.reached.listing);
    findings.reacheddisk = reached.disk;
    findings.reachedtrack = reached.track;
  }
  Listed listed = {disk,       track, walk.first,   walk.last,
                   walk.count, 0,     ListingRef(), walk.rseen};
  if (findings.reached.exact) listed.into = findings.reached;
  findings.listing = listings.EndWalk(listed);
  findings.listed = walk.count;
  // Taken after the walk, which may have grown the buffer.
  findings.headers = headers.data();
  if (walk.count == 0) return findings.reached.listing >= 0;
  TrackNotes(walk.count, end, findings.notes);
  return true;
}

namespace {

// The flags of a sector header that are only shown: 0 is the common value of
// each; another value is noted.
struct Flag {
  int32_t D88SectorHeader::*field;
  NoteCode code;
};
constexpr Flag kFlags[] = {
    {&D88SectorHeader::density, NoteCode::density},
    {&D88SectorHeader::deleted, NoteCode::deleted},
    {&D88SectorHeader::status, NoteCode::status},
};

// How many headers match, and the first of them: one note, where any does.
struct Tally {
  int32_t count = 0;
  uint32_t id = 0;
  int64_t detail = 0;
  void See(const D88SectorHeader& header, int64_t value) {
    if (count++ > 0) return;
    id = Id(header);
    detail = value;
  }
  void Add(NoteCode code, std::vector<Note>& notes) const {
    if (count == 0) return;
    Note note = MakeNote(code, count, detail);
    note.id = id;
    notes.push_back(note);
  }
};

}  // namespace

// What is odd about a track's headers, gathered in one pass over them: a long
// track's listing costs little more than its walk.
void Inspector::TrackNotes(int32_t listed, ListingEnd end, std::vector<Note>& notes) {
  const D88SectorHeader& first = headers[0];
  if (end == ListingEnd::limit)
    notes.push_back(MakeNote(NoteCode::listinglimit, kMaxListed));
  else if (end == ListingEnd::fileend && first.sectorcount > listed)
    notes.push_back(MakeNote(NoteCode::trackcutoff, listed, first.sectorcount));
  if (first.sectorcount == 0) notes.push_back(MakeNote(NoteCode::countzero, listed));
  const D88SectorHeader* differs = nullptr;
  Tally datasize;
  Tally flags[sizeof kFlags / sizeof kFlags[0]];
  // The runs of one ID in file order (a long track is mostly such runs).
  ids.clear();
  for (int32_t i = 0; i < listed; ++i) {
    const D88SectorHeader& header = headers[static_cast<size_t>(i)];
    if (differs == nullptr && header.sectorcount != first.sectorcount) differs = &header;
    if (header.n > 23 || header.datasize != (128 << header.n))
      datasize.See(header, header.datasize);
    for (size_t k = 0; k < sizeof kFlags / sizeof kFlags[0]; ++k)
      if (header.*kFlags[k].field != 0x00) flags[k].See(header, header.*kFlags[k].field);
    const uint32_t id = Id(header);
    if (!ids.empty() && ids.back().id == id)
      ++ids.back().times;
    else
      ids.push_back({id, 1});
  }
  if (differs != nullptr) {
    Note note = MakeNote(NoteCode::countsdiffer, first.sectorcount, differs->sectorcount);
    note.id = Id(*differs);
    notes.push_back(note);
  }
  datasize.Add(NoteCode::datasize, notes);

  // IDs that appear more than once: a search finds the first of each. Counted on
  // the runs, sorted and merged by ID, then named by the first header in file
  // order whose ID repeats.
  std::sort(ids.begin(), ids.end(),
            [](const IdTimes& a, const IdTimes& b) { return a.id < b.id; });
  size_t merged = 0;
  for (const IdTimes& run : ids) {
    if (merged > 0 && ids[merged - 1].id == run.id)
      ids[merged - 1].times += run.times;
    else
      ids[merged++] = run;
  }
  ids.resize(merged);
  int32_t repeated = 0;
  for (const IdTimes& id : ids)
    if (id.times > 1) ++repeated;
  if (repeated > 0) {
    for (int32_t i = 0; i < listed; ++i) {
      const uint32_t id = Id(headers[static_cast<size_t>(i)]);
      const auto found = std::lower_bound(
          ids.begin(), ids.end(), id,
          [](const IdTimes& times, uint32_t key) { return times.id < key; });
      if (found->times < 2) continue;
      Note note = MakeNote(NoteCode::repeatedids, repeated, found->times);
      note.id = id;
      notes.push_back(note);
      break;
    }
  }
  for (size_t k = 0; k < sizeof kFlags / sizeof kFlags[0]; ++k)
    flags[k].Add(kFlags[k].code, notes);
}
