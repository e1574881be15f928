// The safe writing of one output file, with the random part of its temporary
// names chosen here (savefile.cpp's seam for this test alone): a file found at a
// name the run tries is another's, and is neither written through nor removed;
// the file is saved under another name, or not at all.
#include "savefile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <deque>

#include "support.h"

namespace {

// The random parts the next draws give, in order; the system's once these are
// used up.
std::deque<uint64_t> planned;

}  // namespace

void RandomBitsForTest(unsigned char (&bytes)[8]) {
  if (planned.empty()) return;
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<unsigned char>(planned.front() >> (56 - 8 * i));
  planned.pop_front();
}

namespace {

// The temporary name of `name` whose random part is `part`.
std::string TemporaryName(const std::string& name, uint64_t part) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016" PRIx64, part);
  return name + ".tarvisk-" + hex + ".tmp";
}

// The names whose entries differ between two listings of a folder, and how;
// empty when none do.
std::string Changes(const std::map<std::string, Bytes>& before,
                    const std::map<std::string, Bytes>& after) {
  std::string changes;
  for (const auto& [name, bytes] : before) {
    auto found = after.find(name);
    if (found == after.end())
      changes += name + ": gone\n";
    else if (found->second != bytes)
      changes += name + ": changed\n";
  }
  for (const auto& [name, bytes] : after)
    if (before.count(name) == 0) changes += name + ": new\n";
  return changes;
}

// SaveFile writes in the current folder: this one, until the test ends.
class InFolder {
 public:
  explicit InFolder(const ScratchFolder& folder) {
    if (getcwd(before, sizeof before) == nullptr || chdir(folder.Path().c_str()) != 0) {
      std::perror("cannot change to the scratch folder");
      std::abort();
    }
  }
  ~InFolder() {
    if (chdir(before) != 0) std::perror("cannot change back");
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  char before[4096];
};

// One process, as one run: the random part drawn for the first file is kept for
// the next, and drawn again only where a name is taken.
TEST(SaveFileTest, NamesFoundTakenAreLeftAlone) {
  ScratchFolder folder;
  ScratchFolder elsewhere;
  const std::string target = elsewhere / "target";
  ASSERT_TRUE(WriteBytes(target, ToBytes("target\n")));
  const std::string nofile = elsewhere / "no file";
  InFolder in(folder);
  const Bytes earlier = ToBytes("earlier\n");
  const Bytes another = ToBytes("another run's\n");

  // The first three names drawn are taken: by a link to a file elsewhere, by a
  // link to a name elsewhere that no file has (which a plain create would make),
  // and by another run's file. The fourth is free.
  planned = {1, 2, 3, 4};
  ASSERT_TRUE(WriteBytes(folder / "DRIVER", earlier));
  ASSERT_EQ(symlink(target.c_str(), TemporaryName("DRIVER", 1).c_str()), 0);
  ASSERT_EQ(symlink(nofile.c_str(), TemporaryName("DRIVER", 2).c_str()), 0);
  ASSERT_TRUE(WriteBytes(folder / TemporaryName("DRIVER", 3), another));
  std::map<std::string, Bytes> expected = folder.Files();
  const Bytes driver = ToBytes("the new DRIVER\n");
  EXPECT_TRUE(SaveFile("DRIVER", driver.data(), static_cast<int32_t>(driver.size())));
  EXPECT_TRUE(planned.empty());
  expected["DRIVER"] = driver;
  EXPECT_EQ(Changes(expected, folder.Files()), "");
  EXPECT_EQ(Changes({{"target", ToBytes("target\n")}}, elsewhere.Files()), "");

  // Every name the next file may try is taken: the part kept from before and all
  // that are drawn after it. Nothing is saved, the earlier file stays, and no
  // file of another is removed.
  ASSERT_TRUE(WriteBytes(folder / "SEDAT", earlier));
  ASSERT_TRUE(WriteBytes(folder / TemporaryName("SEDAT", 4), another));
  planned.clear();
  for (uint64_t part = 5; part < 37; ++part) {
    planned.push_back(part);
    ASSERT_TRUE(WriteBytes(folder / TemporaryName("SEDAT", part), another));
  }
  expected = folder.Files();
  const Bytes sedat = ToBytes("the new SEDAT\n");
  EXPECT_FALSE(SaveFile("SEDAT", sedat.data(), static_cast<int32_t>(sedat.size())));
  EXPECT_EQ(Changes(expected, folder.Files()), "");
}

}  // namespace
