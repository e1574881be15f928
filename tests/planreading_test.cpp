// A plan read in its own order, as d88info reads it: each image is first looked
// at to tell its disks apart, then read whole. An image that is not the same
// between the two (rewritten in place, or replaced by another file) is said to
// have changed, and the run cuts nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "imagebuilder.h"
#include "plan.h"
#include "support.h"
#include "words.h"

namespace {

constexpr char kChanged[] =
    "the file changed while it was being read; give it again once nothing writes it";

// Reads every disk of each image into `buffer`, as d88info does, and calls
// `between` once the first image is read.
RunPlan ReadEveryDisk(const std::vector<std::string>& paths, uint8_t* buffer,
                      const std::function<void()>& between) {
  PlanReading reading(paths, buffer);
  for (size_t place = 0; place < reading.Plan().images.size(); ++place) {
    if (D88Image* image = reading.Open(place)) {
      for (int32_t index = 0; index < image->GetDiskCount(); ++index) {
        int32_t counter = 0;
        DiskDiagnosis disk = DiagnoseDisk(*image, index, counter, buffer);
        reading.Record(disk);
      }
    }
    if (place == 0) between();
  }
  return reading.Finish();
}

TEST(PlanReadingTest, AnImageThatChangesIsSaid) {
  static uint8_t buffer[kDiskBytes];
  const Bytes disk1 = CompactSetDisk(1).Build(), disk2 = CompactSetDisk(2).Build();
  struct Case {
    const char* what;
    std::function<void(const ScratchFolder&)> change;  // after the first image is read
    NothingWhy why;  // none: it did not change
    const char* said;  // what is said of it
  };
  const std::vector<Case> cases = {
      {"left as it was", [](const ScratchFolder&) {}, NothingWhy::none, ""},
      {"rewritten in place with another disk",
       [&disk1](const ScratchFolder& f) { ASSERT_TRUE(WriteBytes(f / "b.d88", disk1)); },
       NothingWhy::changed, kChanged},
      {"replaced by another file with the same disk",
       [&disk2](const ScratchFolder& f) {
         ASSERT_TRUE(WriteBytes(f / "new.d88", disk2));
         ASSERT_EQ(std::rename((f / "new.d88").c_str(), (f / "b.d88").c_str()), 0);
       },
       NothingWhy::changed, kChanged},
      {"removed",
       [](const ScratchFolder& f) { ASSERT_EQ(unlink((f / "b.d88").c_str()), 0); },
       NothingWhy::unopened, "the file was not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    ASSERT_TRUE(WriteBytes(folder / "a.d88", disk1));
    ASSERT_TRUE(WriteBytes(folder / "b.d88", disk2));
    const RunPlan plan = ReadEveryDisk({folder / "b.d88", folder / "a.d88"}, buffer,
                                       [&c, &folder] { c.change(folder); });
    ASSERT_EQ(plan.images.size(), 2u);
    EXPECT_EQ(plan.images[1].changed, c.why != NothingWhy::none);
    const Verdict verdict = Decide(plan);
    if (c.why == NothingWhy::none) {
      EXPECT_EQ(verdict.code, VerdictCode::allcut);
      EXPECT_EQ(verdict.files, 16);
      continue;
    }
    EXPECT_EQ(verdict.code, VerdictCode::nothingcut);
    EXPECT_EQ(verdict.why, c.why);
    EXPECT_EQ(verdict.image, 1);
    EXPECT_EQ(verdict.status, 1);
    std::vector<std::string> said;
    TellStory(plan, verdict, [&said](const Sentence& s) { said.push_back(English(s)); });
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], folder / "b.d88" + ": " + c.said);
  }
}

}  // namespace
