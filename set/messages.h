// The tool's messages, byte for byte, in Shift_JIS (code page 932). To a file or a
// pipe they go out unchanged, a text mode adding its own line end; a console shows
// the characters they stand for.
#ifndef SET_MESSAGES_H
#define SET_MESSAGES_H

constexpr char kUsage[] = "Usage: tarvisk [d88file]\n";
// "Cannot open the file."
constexpr char kCannotOpen[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5"
    "\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";
// "Recognised Disk 1." / "Recognised Disk 2."
constexpr char kDisk1[] =
    "Disk 1\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";
constexpr char kDisk2[] =
    "Disk 2\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";
constexpr char kCutting[] = "cutting ... %s\n";
// A file that could not be written whole; any earlier file of its name is kept.
constexpr char kCannotWrite[] = "cannot write %s\n";
// Before the lines of each image of several: "image 1 of 2: " and the image's
// path as given. Never said when there is one image.
constexpr char kImageHeading[] = "image %d of %d: ";
// After an image's heading, where the same path was given before it.
constexpr char kGivenTwice[] = "the same file as image %d: read once\n";
// After a disk's line, where the same disk of the set, file for file, was in an
// image before: its files are cut from that image alone.
constexpr char kCopyNotCut[] = "the same %s as in image %d: cut from there\n";
// After the "cutting" line of a file the disk being cut does not read whole: the
// image of the copy that reads it whole, which it is cut from.
constexpr char kCutFrom[] = "from image %d, which reads it whole\n";
// Progress lines that could not be written (standard output closed or full).
constexpr char kCannotWriteOutput[] = "cannot write standard output\n";

#endif
