// Started from Explorer, a Windows program keeps its window open and says what a
// person needs; from a command prompt, or redirected, nothing changes. The facts
// the entry reads from its console are given here, one case each.
#include <gtest/gtest.h>

#include <string>

#include "ownconsole.h"

namespace {

const std::string kEnter = "Enter キーを押すと閉じます。 / Press Enter to close this window.\n";
const std::string kDrop =
    "D88 イメージファイルを 1 つ、このプログラムにドロップしてください。 / Drop one D88 "
    "image file onto this program.\n";
const std::string kFolder = "出力先フォルダ / Output folder: ";

TEST(OwnConsoleTest, WhatIsShownBeforeTheWindowCloses) {
  const ConsoleFacts own{1, true, true};
  struct Case {
    const char* what;
    ConsoleFacts facts;
    int arguments;
    std::string folder;  // tarvisk's; d88info writes no files
    std::string shown;
  };
  const Case cases[] = {
      {"an image dropped onto tarvisk", own, 1, "C:\\Users\\me\\ディスク",
       "\n" + kFolder + "C:\\Users\\me\\ディスク\n" + kEnter},
      {"tarvisk double-clicked", own, 0, "C:\\tools", "\n" + kDrop + kEnter},
      {"two images dropped onto tarvisk", own, 2, "C:\\tools", "\n" + kDrop + kEnter},
      {"images dropped onto d88info", own, 3, "", "\n" + kEnter},
      {"d88info double-clicked", own, 0, "", "\n" + kEnter},
      {"from a command prompt", {2, true, true}, 1, "C:\\cut", ""},
      {"output redirected", {1, true, false}, 1, "C:\\cut", ""},
      {"input redirected", {1, false, true}, 1, "C:\\cut", ""},
      {"no console at all", {0, false, false}, 1, "C:\\cut", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ClosingText(c.facts, c.arguments, c.folder), c.shown);
  }
}

}  // namespace
