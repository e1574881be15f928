// The order a set's images are cut in: natural name order with case ignored,
// the same whatever order the images were given in.
#include "setorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Ordered(const std::vector<std::string>& paths) {
  std::vector<std::string> ordered;
  for (int32_t at : SetOrder(paths)) ordered.push_back(paths[static_cast<size_t>(at)]);
  return ordered;
}

TEST(SetOrderTest, NaturalNameOrderIgnoringCase) {
  struct Case {
    const char* what;
    std::vector<std::string> ordered;  // as they are cut
  };
  const Case cases[] = {
      {"numbers by value", {"Disk 1.d88", "Disk 2.d88", "Disk 10.d88"}},
      {"case ignored", {"disk 1.d88", "DISK 2.d88", "Disk 3.d88"}},
      {"case ignored in accented letters", {"été 1.d88", "ÉTÉ 2.d88"}},
      {"case ignored in full-width letters", {"ｄｉｓｋ 1.d88", "ＤＩＳＫ 2.d88"}},
      // The last capital of each alphabet against a small letter that lies between
      // it and its own small letter: read as itself, it would come first.
      {"Z, the last Latin capital", {"alpha.d88", "Zeta.d88"}},
      {"Ö and Þ, the last Latin-1 capitals of each run", {"à.d88", "Ö.d88", "Þ.d88"}},
      {"Ρ and Ϋ, the last Greek capitals of each run", {"α.d88", "Ρ.d88", "Ϋ.d88"}},
      {"Я and Џ, the last Cyrillic capitals of each run", {"а.d88", "Я.d88", "Џ.d88"}},
      {"Ｚ, the last full-width capital", {"ａｌｐｈａ.d88", "Ｚｅｔａ.d88"}},
      {"leading zeros do not count", {"Disk 9.d88", "Disk 010.d88"}},
      {"numbers longer than any integer",
       {"a 99999999999999999999.d88", "a 100000000000000000000.d88"}},
      {"by file name, not folder", {"z/Disk 1.d88", "a/Disk 2.d88"}},
      {"by file name, under two folders", {"x/c/1.txt", "b.txt"}},
      {"names that tie, by folder", {"a/Disk 1.d88", "b/Disk 1.d88"}},
      {"names that tie by value, by bytes", {"Disk 02.d88", "Disk 2.d88"}},
      {"a name whose last word begins another's", {"Disk", "Disk 1"}},
      // Ends on a piece the other has too: only the end of the name decides, and
      // the bytes (capitals first) would say otherwise.
      {"a name that is all of another and more", {"game1", "game1b"}},
      {"a name that is all of another and more, in other case", {"game1", "GAME1b"}},
      {"bytes that are not UTF-8", {"a\xFF 1.d88", "a\xFF 2.d88"}},
      {"the same image twice", {"set.d88", "set.d88"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every order they may be given in gives the same order.
    std::vector<std::string> given = c.ordered;
    std::sort(given.begin(), given.end());
    do {
      EXPECT_EQ(Ordered(given), c.ordered);
    } while (std::next_permutation(given.begin(), given.end()));
  }
}

}  // namespace
