#include "support.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

void RemoveTree(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") RemoveTree(path + "/" + name);
      }
      closedir(dir);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

std::string ReadText(const std::string& path) {
  Bytes bytes;
  ReadBytes(path, bytes);
  return std::string(bytes.begin(), bytes.end());
}

std::string Setting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// In a child just forked: runs `command` in its place, or ends the child with 127.
[[noreturn]] void ExecOrExit(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

}  // namespace

const std::vector<std::string> kImageNames = {
    "\u30C7\u30A3\u30B9\u30AF 1.d88",  // "disk 1" in katakana, with a space
    "caf\u00E9 \u00E0 la cr\u00E8me.d88",
    "\U0001F3B5.d88",  // a musical note
};

const std::vector<std::string> kNameLocales = {"", "ja_JP.UTF-8"};

bool JapaneseLocale(const std::string& locale) {
  std::string name = locale;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (name.empty()) name = Setting(variable, "");
  return name.compare(0, 2, "ja") == 0;
}

std::string WhyProgramsCannotRun(const std::string& locale) {
  std::string unavailable = Setting("TARVISK_UNAVAILABLE", "");
  if (!unavailable.empty()) return unavailable;
  // Only Wine heeds the locale: a native program takes names as bytes.
  if (Setting("TARVISK_RUNNER", "").empty()) return "";
  locale_t installed = newlocale(LC_ALL_MASK, locale.c_str(), nullptr);
  if (installed != nullptr) {
    freelocale(installed);
    return "";
  }
  return "the locale " +
         (locale.empty() ? Setting("LC_ALL", Setting("LANG", "").c_str()) : locale) +
         " is not installed";
}

std::string ForEachNameLocale(const std::function<void(const std::string& locale,
                                                       const std::string& words)>& each) {
  std::string skipped;
  for (const std::string& locale : kNameLocales) {
    std::string why = WhyProgramsCannotRun(locale);
    if (why.empty())
      each(locale, locale.empty() ? "" : ", in " + locale);
    else
      skipped = why;
  }
  return skipped;
}

std::vector<std::string> ProgramCommand(const std::string& program) {
  std::vector<std::string> command;
  std::string runner = Setting("TARVISK_RUNNER", "");
  if (!runner.empty()) command.push_back(runner);
  command.push_back(Setting("TARVISK_BIN_DIR", TARVISK_BIN_DIR_DEFAULT) + "/" + program +
                    Setting("TARVISK_EXE_SUFFIX", ""));
  return command;
}

const std::string& LineEnd() {
  static const std::string eol = Setting("TARVISK_EOL", "lf") == "crlf" ? "\r\n" : "\n";
  return eol;
}

ScratchFolder::ScratchFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr ? base : "/tmp") + "/tarvisk-test-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    std::fprintf(stderr, "cannot make a scratch folder %s: %s\n", pattern.c_str(),
                 std::strerror(errno));
    std::abort();
  }
  path = name.data();
}

ScratchFolder::~ScratchFolder() {
  RemoveTree(path);
}

std::map<std::string, Bytes> ScratchFolder::Files() const {
  std::map<std::string, Bytes> files;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string full = path + "/" + entry->d_name;
      struct stat info;
      if (lstat(full.c_str(), &info) != 0) continue;
      // A link left behind shows as an entry of its own, not as what it points to.
      if (S_ISREG(info.st_mode)) ReadBytes(full, files[entry->d_name]);
      if (S_ISLNK(info.st_mode)) files[entry->d_name] = ToBytes("(a link)");
    }
    closedir(dir);
  }
  return files;
}

namespace {

RunResult RunOnce(const std::vector<std::string>& command, const std::string& folder,
                  const RunOptions& options) {
  RunResult result;
  ScratchFolder capture;
  std::string outpath = options.output.empty() ? capture / "stdout" : options.output;
  std::string errpath = capture / "stderr";
  int feed[2] = {-1, -1};
  if (options.input != nullptr && pipe(feed) != 0) return result;
  int drain[2] = {-1, -1};
  if (options.outputread >= 0) {
    if (pipe(drain) != 0) return result;
    // The smallest pipe: what the program writes past the bytes read then cannot
    // all fit, so some write must fail, however soon this side closes it.
    fcntl(drain[1], F_SETPIPE_SZ, 4096);
  }
  pid_t child = fork();
  if (child == 0) {
    // A group of its own, so that the time limit ends whatever it started too.
    setpgid(0, 0);
    int out = drain[1] >= 0 ? drain[1]
                            : open(outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = options.input != nullptr ? feed[0] : open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || chdir(folder.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(options.errorstooutput ? out : err, 2);
    if (feed[1] >= 0) close(feed[1]);
    if (drain[0] >= 0) close(drain[0]);
    if (options.closeoutput) close(1);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    if (options.umask >= 0) umask(static_cast<mode_t>(options.umask));
    if (!options.locale.empty() && setenv("LC_ALL", options.locale.c_str(), 1) != 0)
      _exit(127);
    if (options.filelimit >= 0) {
      rlimit limit = {static_cast<rlim_t>(options.filelimit),
                      static_cast<rlim_t>(options.filelimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (options.memorylimit >= 0) {
      rlimit limit = {static_cast<rlim_t>(options.memorylimit),
                      static_cast<rlim_t>(options.memorylimit)};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    if (options.openfiles >= 0) {
      rlimit limit = {static_cast<rlim_t>(options.openfiles),
                      static_cast<rlim_t>(options.openfiles)};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(127);
    }
    ExecOrExit(command);
  }
  if (child > 0) setpgid(child, child);
  // Feeding and draining the program wait no longer than the time limit either.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timelimit);
  auto ready = [&deadline](int descriptor, short event) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd wait = {descriptor, event, 0};
    return left.count() > 0 && poll(&wait, 1, static_cast<int>(left.count())) > 0;
  };
  if (drain[1] >= 0) close(drain[1]);
  if (options.input != nullptr) {
    close(feed[0]);
    fcntl(feed[1], F_SETFL, O_NONBLOCK);
    // The program may stop reading at any point; what it leaves unread is lost.
    void (*before)(int) = signal(SIGPIPE, SIG_IGN);
    size_t at = 0;
    while (at < options.input->size() && ready(feed[1], POLLOUT)) {
      ssize_t wrote =
          write(feed[1], options.input->data() + at, options.input->size() - at);
      if (wrote < 0 && errno == EAGAIN) continue;
      if (wrote <= 0) break;
      at += static_cast<size_t>(wrote);
    }
    close(feed[1]);
    signal(SIGPIPE, before);
  }
  if (drain[0] >= 0) {
    char piece[4096];
    while (result.out.size() < static_cast<size_t>(options.outputread) &&
           ready(drain[0], POLLIN)) {
      size_t wanted = static_cast<size_t>(options.outputread) - result.out.size();
      ssize_t got = read(drain[0], piece, wanted < sizeof piece ? wanted : sizeof piece);
      if (got <= 0) break;
      result.out.append(piece, static_cast<size_t>(got));
    }
    close(drain[0]);
  }
  int status = 0;
  bool ended = false;
  // Asked often, as most runs end within milliseconds.
  const timespec tick = {0, 2 * 1000 * 1000};
  while (child > 0) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done != 0) {
      ended = done == child;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(-child, SIGKILL);
      waitpid(child, &status, 0);
      result.killed = true;
      ADD_FAILURE() << command[0] << " was still running after " << options.timelimit
                    << " seconds, and was killed";
      break;
    }
    nanosleep(&tick, nullptr);
  }
  if (ended && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (ended && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (options.output.empty() && drain[0] < 0) result.out = ReadText(outpath);
  result.err = ReadText(errpath);
  return result;
}

}  // namespace

RunResult RunProgram(const std::vector<std::string>& command, const std::string& folder,
                     const RunOptions& options) {
  RunResult result = RunOnce(command, folder, options);
  if (Setting("TARVISK_RUNNER", "").empty() || result.killed) return result;
  // What a runner (Wine) says of itself goes into the test's log, so that a run
  // it failed to start or ended is told from a failure of the program's own,
  // whether or not the case looks at standard error.
  if (result.status != 0 && (result.err.find("wine") != std::string::npos ||
                             result.err.find("err:") != std::string::npos))
    std::printf("%s ended with %d, and said:\n%s\n", command[0].c_str(), result.status,
                result.err.c_str());
  // A run through the runner that said nothing at all, where both outputs are
  // captured, may have been ended by it: Wine's server gone from under a program
  // ends it with status 0 or 1 and not a word, whatever it was doing. Such a run
  // is made once more, and the log says so; a program that is rightly silent
  // (tarvisk on an empty file) is silent again, and only the second run counts.
  const bool captured = options.output.empty() && options.outputread < 0;
  if (command[0] == Setting("TARVISK_RUNNER", "") && captured && result.out.empty() &&
      result.err.empty()) {
    std::printf("%s said nothing (status %d, signal %d): made once more\n",
                command.size() > 1 ? command[1].c_str() : command[0].c_str(),
                result.status, result.signal);
    result = RunOnce(command, folder, options);
  }
  return result;
}

RunResult RunTool(const std::string& program, const std::vector<std::string>& args,
                  const std::string& folder, const RunOptions& options) {
  std::vector<std::string> command = ProgramCommand(program);
  command.insert(command.end(), args.begin(), args.end());
  return RunProgram(command, folder, options);
}

RunResult RunOnTerminal(const std::vector<std::string>& command,
                        const std::string& folder, const RunOptions& options,
                        const std::string& answer) {
  RunResult result;
  // Wide enough that no line of the programs wraps. Raw: the terminal itself
  // neither echoes nor turns a key into another before the program reads it.
  winsize size = {50, 200, 0, 0};
  termios mode = {};
  cfmakeraw(&mode);
  int terminal = -1;
  pid_t child = forkpty(&terminal, nullptr, &mode, &size);
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    if (!options.output.empty()) {
      int out = open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0) _exit(127);
      dup2(out, 1);
    }
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    if (!options.locale.empty() && setenv("LC_ALL", options.locale.c_str(), 1) != 0)
      _exit(127);
    ExecOrExit(command);
  }
  if (child < 0) return result;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timelimit);
  std::string written;
  bool answering = false;
  auto pressed = std::chrono::steady_clock::now();
  int status = 0;
  bool ended = false;
  // Read until the program has ended and its terminal holds nothing more; what
  // it started may keep the terminal open after it.
  for (;;) {
    pollfd wait = {terminal, POLLIN, 0};
    bool ready = poll(&wait, 1, 50) > 0 && (wait.revents & POLLIN);
    if (ready) {
      char piece[4096];
      ssize_t got = read(terminal, piece, sizeof piece);
      if (got > 0) written.append(piece, static_cast<size_t>(got));
      if (got <= 0) ready = false;
    }
    // A key pressed before the program waits for it does not count, and there
    // is no telling from here when it starts to wait: Enter is pressed again
    // every so often until it ends.
    if (!answering) answering = Screen(written).find(answer) != std::string::npos;
    if (answering && !ended && std::chrono::steady_clock::now() >= pressed) {
      if (write(terminal, "\r", 1) != 1) break;
      pressed = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    }
    if (!ended) ended = waitpid(child, &status, WNOHANG) == child;
    if (ended && !ready) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(-child, SIGKILL);
      waitpid(child, &status, 0);
      result.killed = true;
      ADD_FAILURE() << command[0] << " was still running after " << options.timelimit
                    << " seconds, and was killed; its terminal shows:\n"
                    << Screen(written);
      break;
    }
  }
  close(terminal);
  if (ended && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  result.out = Screen(written);
  result.terminal = written;
  return result;
}

namespace {

// The numbers of a control sequence's parameters, `fallback` where one is left
// out.
std::vector<size_t> Parameters(const std::string& text, size_t fallback) {
  std::vector<size_t> numbers;
  std::string field;
  std::istringstream fields(text);
  while (std::getline(fields, field, ';'))
    numbers.push_back(field.empty() ? fallback : std::stoul(field));
  while (numbers.size() < 2) numbers.push_back(fallback);
  return numbers;
}

// The UTF-8 sequence of `c`.
std::string Utf8(char32_t c) {
  std::string text;
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
  return text;
}

}  // namespace

std::string Screen(const std::string& written) {
  std::vector<std::u32string> rows(1);
  size_t row = 0, column = 0;
  auto reach = [&rows](size_t to) {
    if (rows.size() <= to) rows.resize(to + 1);
  };
  size_t at = 0;
  while (at < written.size()) {
    const unsigned char byte = static_cast<unsigned char>(written[at]);
    if (byte == 0x1B && at + 1 < written.size() && written[at + 1] == '[') {
      // A control sequence: parameters, then one final byte.
      size_t end = at + 2;
      while (end < written.size() && (written[end] < 0x40 || written[end] > 0x7E)) ++end;
      if (end >= written.size()) break;
      const std::string text = written.substr(at + 2, end - at - 2);
      const char final = written[end];
      at = end + 1;
      // Private modes (the cursor shown or hidden) change nothing shown.
      if (!text.empty() && (text[0] == '?' || text[0] == '>')) continue;
      const std::vector<size_t> n =
          Parameters(text, final == 'J' || final == 'K' ? 0 : 1);
      std::u32string& line = rows[row];
      switch (final) {
        case 'A':
          row -= std::min(row, n[0]);
          break;
        case 'B':
          row += n[0];
          break;
        case 'C':
          column += n[0];
          break;
        case 'D':
          column -= std::min(column, n[0]);
          break;
        case 'G':
          column = n[0] - 1;
          break;
        case 'H':
        case 'f':
          row = n[0] - 1;
          column = n[1] - 1;
          break;
        case 'K':
          if (n[0] == 0 && line.size() > column) line.resize(column);
          if (n[0] == 1)
            line.replace(0, std::min(line.size(), column + 1),
                         std::min(line.size(), column + 1), U' ');
          if (n[0] == 2) line.clear();
          break;
        case 'J':
          if (n[0] == 0) {
            if (line.size() > column) line.resize(column);
            rows.resize(row + 1);
          }
          if (n[0] >= 2) rows.assign(row + 1, std::u32string());
          break;
        case 'X':
          if (line.size() > column)
            line.replace(column, std::min(n[0], line.size() - column),
                         std::min(n[0], line.size() - column), U' ');
          break;
        default:  // colours and the like
          break;
      }
      reach(row);
      continue;
    }
    if (byte == 0x1B && at + 1 < written.size() && written[at + 1] == ']') {
      // A title, to BEL or ESC backslash.
      size_t end = written.find_first_of("\a\x1B", at + 2);
      at = end == std::string::npos ? written.size()
                                    : end + (written[end] == '\a' ? 1 : 2);
      continue;
    }
    if (byte == 0x1B) {
      at += 2;
      continue;
    }
    if (byte == '\r') {
      column = 0;
    } else if (byte == '\n') {
      reach(++row);
    } else if (byte == '\b') {
      column -= column > 0 ? 1 : 0;
    } else if (byte == '\t') {
      column = (column / 8 + 1) * 8;
    } else if (byte >= 0x20) {
      // One character of UTF-8; a byte that starts none is shown as U+FFFD.
      size_t length = byte < 0x80    ? 1
                      : byte >= 0xF0 ? 4
                      : byte >= 0xE0 ? 3
                      : byte >= 0xC0 ? 2
                                     : 1;
      char32_t c = length == 1 ? (byte < 0x80 ? byte : 0xFFFD) : byte & (0x7F >> length);
      for (size_t i = 1; i < length && at + i < written.size(); ++i)
        c = (c << 6) | (static_cast<unsigned char>(written[at + i]) & 0x3F);
      std::u32string& line = rows[row];
      if (line.size() <= column) line.resize(column + 1, U' ');
      line[column++] = c;
      at += length;
      continue;
    }
    ++at;
  }
  std::string screen;
  std::string blank;
  for (const std::u32string& line : rows) {
    std::string text;
    for (char32_t c : line) text += Utf8(c);
    text.erase(text.find_last_not_of(' ') + 1);
    blank += text + "\n";
    if (!text.empty()) {
      screen += blank;
      blank.clear();
    }
  }
  return screen;
}

std::string HexDiff(const Bytes& expected, const Bytes& actual) {
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  if (at == expected.size() && at == actual.size()) return "";
  std::ostringstream text;
  text << "sizes " << expected.size() << " expected, " << actual.size()
       << " actual; first difference at offset " << at << "\n";
  size_t from = at & ~static_cast<size_t>(15);
  auto row = [&](const char* label, const Bytes& bytes) {
    text << label;
    for (size_t i = from; i < from + 32 && i < bytes.size(); ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
      text << hex;
    }
    text << "\n";
  };
  row("expected:", expected);
  row("actual:  ", actual);
  return text.str();
}

DiskBuilder Inverted(DiskBuilder disk) {
  for (auto& [track, sectors] : disk.tracks)
    for (SectorRecord& sector : sectors)
      for (uint8_t& byte : sector.data)
        if (track != 0) byte ^= 0xFF;
  return disk;
}
