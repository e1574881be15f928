// A run stopped by a signal while one of its temporary files exists: the file is
// gone, every output file there is whole, a temporary file of another run is
// untouched, and the run ends by that very signal, as the shell must see it.
// The run is caught at random moments (SIGSTOP) until a temporary file of its own
// is there; only then is the signal sent, and the run let go on (SIGCONT).
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>

#include "imagebuilder.h"
#include "programtest.h"
#include "support.h"

namespace {

using SignalTest = ProgramTest;

// What another run left: a temporary name this run never draws, as it would be
// drawn by a run of its own.
const std::string kOthers = "DRIVER.tarvisk-0123456789abcdef.tmp";

bool IsTemporary(const std::string& name) {
  return name.find(".tarvisk-") != std::string::npos && name.size() > 4 &&
         name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// Whether a temporary file of the run's own is in `folder`: names only, as the run
// waits meanwhile.
bool HasOwnTemporary(const ScratchFolder& folder) {
  bool found = false;
  if (DIR* dir = opendir(folder.Path().c_str())) {
    while (dirent* entry = readdir(dir))
      found = found || (IsTemporary(entry->d_name) && entry->d_name != kOthers);
    closedir(dir);
  }
  return found;
}

// Starts tarvisk on `image` in `folder`, its output thrown away, with the stop
// signals at their defaults (whatever the tests were started with) but `ignored`,
// which it is started with ignored, as nohup does.
pid_t Start(const ScratchFolder& folder, int ignored) {
  const std::vector<std::string> command = [] {
    std::vector<std::string> words = ProgramCommand("tarvisk");
    words.push_back("image.d88");
    return words;
  }();
  pid_t child = fork();
  if (child == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
      signal(number, number == ignored ? SIG_IGN : SIG_DFL);
    // SIGQUIT's default action dumps core: none may land among the outputs.
    const struct rlimit nocore = {0, 0};
    setrlimit(RLIMIT_CORE, &nocore);
    int quiet = open("/dev/null", O_RDWR);
    if (quiet < 0 || chdir(folder.Path().c_str()) != 0) _exit(127);
    dup2(quiet, 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    std::vector<char*> argv;
    for (const std::string& word : command)
      argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

// How a caught run ended.
struct Caught {
  bool caught = false;  // stopped while a temporary file of its own was there
  int status = 0;       // as waitpid gave it
};

// Runs tarvisk in `folder` and stops it at random moments until one of its
// temporary files is there; then sends `number` and lets it go on. A run that
// ends before that is not caught.
Caught CatchWithTemporary(const ScratchFolder& folder, int number, int ignored,
                          std::mt19937& random, int span) {
  Caught result;
  const pid_t child = Start(folder, ignored);
  if (child < 0) return result;
  std::uniform_int_distribution<int> pause(0, span);
  for (;;) {
    const timespec wait = {0, pause(random) * 1000L};
    nanosleep(&wait, nullptr);
    kill(child, SIGSTOP);
    int status = 0;
    if (waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status)) {
      result.status = status;
      return result;
    }
    if (HasOwnTemporary(folder)) {
      result.caught = true;
      kill(child, number);
      kill(child, SIGCONT);
      // A SIGSTOP sent before the one just taken is left over: go on past it.
      while (waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status))
        kill(child, SIGCONT);
      result.status = status;
      return result;
    }
    kill(child, SIGCONT);
  }
}

// An image of many disks, so that a run writes many files (448 music files, and
// the driver and data files 32 times over) and stays long enough to be caught.
Bytes LongImage() {
  const Bytes one = CompactSetDisk(1).Build();
  const Bytes two = CompactSetDisk(2).Build();
  std::vector<Bytes> disks;
  for (int i = 0; i < 32; ++i) {
    disks.push_back(one);
    disks.push_back(two);
  }
  return Concat(disks);
}

TEST_F(SignalTest, StoppedRunLeavesNoTemporaryFile) {
  const char* runner = std::getenv("TARVISK_RUNNER");
  if (runner != nullptr && *runner != '\0') GTEST_SKIP() << "POSIX signals only";
  const Bytes image = LongImage();
  const Bytes others = ToBytes("another run's file, being written");
  // What a whole run leaves: every output file at its end.
  ScratchFolder whole;
  ASSERT_TRUE(WriteBytes(whole / "image.d88", image));
  const auto started = std::chrono::steady_clock::now();
  RunResult reference = RunTool("tarvisk", {"image.d88"}, whole.Path());
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(reference.status, 0) << reference.err;
  const std::map<std::string, Bytes> outputs = whole.Files();
  ASSERT_EQ(outputs.size(), 1u + 2u + 448u);
  // Pauses up to the time a whole run took, in microseconds.
  const int span = static_cast<int>(
      std::chrono::duration_cast<std::chrono::microseconds>(took).count());

  std::mt19937 random(std::random_device{}());
  struct Case {
    const char* what;
    int number;   // the signal sent
    int ignored;  // the stop signal it is started with ignored, or 0
  };
  const Case cases[] = {
      {"SIGINT", SIGINT, 0},
      {"SIGTERM", SIGTERM, 0},
      {"SIGHUP", SIGHUP, 0},
      {"SIGQUIT", SIGQUIT, 0},
      // Started with SIGHUP ignored, as nohup starts it: the run goes on to its end.
      {"SIGHUP, ignored from the start", SIGHUP, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Caught caught;
    int tries = 0;
    std::unique_ptr<ScratchFolder> folder;
    for (; !caught.caught && tries < 500; ++tries) {
      folder = std::make_unique<ScratchFolder>();
      ASSERT_TRUE(WriteBytes(*folder / "image.d88", image));
      ASSERT_TRUE(WriteBytes(*folder / kOthers, others));
      caught = CatchWithTemporary(*folder, c.number, c.ignored, random, span);
    }
    ASSERT_TRUE(caught.caught) << "no run was caught with a temporary file in " << tries
                               << " tries";
    std::printf("%s: caught at try %d\n", c.what, tries);
    std::map<std::string, Bytes> left = folder->Files();
    if (c.ignored != 0) {
      EXPECT_TRUE(WIFEXITED(caught.status) && WEXITSTATUS(caught.status) == 0)
          << "status " << caught.status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(caught.status)) << "status " << caught.status;
      if (WIFSIGNALED(caught.status)) {
        EXPECT_EQ(WTERMSIG(caught.status), c.number);
      }
    }
    EXPECT_EQ(left[kOthers], others) << "another run's temporary file was touched";
    left.erase(kOthers);
    for (const auto& [name, bytes] : left) {
      auto output = outputs.find(name);
      if (output == outputs.end()) {
        ADD_FAILURE() << "left behind: " << name;
        continue;
      }
      EXPECT_EQ(HexDiff(output->second, bytes), "") << name << " is not whole";
    }
    if (c.ignored != 0) {
      EXPECT_EQ(left.size(), outputs.size());
    }
  }
}

}  // namespace
