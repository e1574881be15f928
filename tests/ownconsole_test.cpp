// Started from Explorer, a Windows program keeps its window open and says what a
// person needs; from a command prompt, or redirected, nothing changes. The facts
// the entry reads from its console are given here, one case each.
#include "ownconsole.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kEnter =
    "Enter キーを押すと閉じます。 / Press Enter to close this window.\n";

TEST(OwnConsoleTest, WhatIsShownBeforeTheWindowCloses) {
  const ConsoleFacts own{1, true, true};
  const std::string summary = "14 個のファイルを切り出しました。 / 14 files cut.\n";
  struct Case {
    const char* what;
    ConsoleFacts facts;
    std::string summary;  // the program's own words
    std::string shown;
  };
  const Case cases[] = {
      {"images dropped onto tarvisk", own, summary, "\n" + summary + kEnter},
      {"images dropped onto d88info", own, "", "\n" + kEnter},
      {"from a command prompt", {2, true, true}, summary, ""},
      {"output redirected", {1, true, false}, summary, ""},
      {"input redirected", {1, false, true}, summary, ""},
      {"no console at all", {0, false, false}, summary, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ClosingText(c.facts, c.summary), c.shown);
  }
}

}  // namespace
