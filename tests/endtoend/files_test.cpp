// What the program does with the files it is given: names it cannot use are refused
// before the run with nothing touched, and outputs replace a file only when complete.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/decoded_png_test_support.h"
#include "support/program_run_test_support.h"
#include "support/scratch_dir_test_support.h"

// Starts the built program as a child process on files in a fresh scratch folder, then judges it
// by exit status, by what it printed and by what the folder holds afterwards. Status 2 stands for
// refused arguments, 1 for output that could not be written, and 0 for a finished run, also one
// ended early by a signal. Most tests go through RunVingurkas; the signal test spawns the program
// itself because it needs the process id while the run goes on. The folder helpers pass over the
// names stdout and stderr, so captured output does not count as a change.
extern char** environ;

namespace vingurkas {
namespace {

namespace fs = std::filesystem;
using testing::DecodePng;
using testing::LastLine;
using testing::Outcome;
using testing::ReadWholeFile;
using testing::RunVingurkas;
using testing::ScratchDir;

// Every entry under `root` and what it holds, to see that a run left them all as they were.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  // A map is ordered by name, so two snapshots compare equal whatever order the directory iterator
  // gives.
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (name == "stdout" || name == "stderr") continue;
    // Links are asked about first because is_regular_file follows them: a link to a file would be
    // recorded as that file's text, and a dangling one as a folder.
    if (entry.is_symlink()) {
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      // Above 1 MiB only the size is kept, so the 1 GiB script is not read at every snapshot. A
      // change that keeps the size of such a file goes unnoticed.
      entries[name] = entry.file_size() > (1 << 20) ? "size " + std::to_string(entry.file_size())
                                                     : ReadWholeFile(entry.path().string());
    } else {
      // What a folder holds gets entries of its own through the recursion; links to folders are
      // not entered.
      entries[name] = "folder";
    }
  }
  return entries;
}

// Escape (27) and bell (7) fail here, as do bytes above 126, whether char is signed or not. An
// empty text passes.
bool AllPrintable(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '\n' || (c >= 32 && c <= 126); });
}

// All files are laid out first and one snapshot is taken; then each case is run and the folder
// compared with that same snapshot, so a file changed by one case also fails the cases after it.
TEST(FilesBeforeTheRun, NamesThatCannotBeUsedAreRefusedWithStatusTwoAndNothingTouched) {
  ScratchDir dir;
  const std::string keys = dir.Write("keys.txt", "1 t\n");
  const std::string old_png = dir.Write("old.png", "the old picture");
  const std::string old_tones = dir.Write("old.tones", "the old tones");
  // One link resolves to the key script and the other to a name that is never created, so the two
  // need different refusals.
  fs::create_symlink(keys, dir / "keys-link");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  fs::create_directory(dir / "folder");
  fs::create_directory(dir / "read-only");
  // Read and search permission stay, so Snapshot can still walk through the folder; only creating
  // a file in it fails.
  fs::permissions(dir / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
  // resize_file needs a file that exists, so an empty one is made first.
  std::ofstream(dir / "big.keys").close();
  fs::resize_file(dir / "big.keys", std::uintmax_t{1} << 30);  // sparse: 1 GiB that takes no room
  // These control bytes would act on a terminal if echoed raw; the case below expects them spelled
  // out as \x1b and \x07.
  const std::string escapes = dir.Write("escapes.keys", "1 \x1b]0;title\x07\n");
  // The token is 1 << 20 = 1048576 bytes long, the very count the refusal must name in place of
  // the text.
  const std::string long_token = dir.Write("long.keys", "1 " + std::string(1 << 20, 'x') + "\n");
  const std::string missing = dir / "missing";
  // Without a display, a window run that got past the checks would fail with 1.
  const std::string no_display = "env -u DISPLAY -u WAYLAND_DISPLAY ";

  // `said` need only occur somewhere in the error output. With `headless` true the loop adds the
  // arguments of a headless run; with false the arguments go in exactly as listed.
  struct Case {
    std::vector<std::string> arguments;
    std::string said;
    bool headless = true;
    bool needs_a_user = false;  // root may write in a read-only folder
  };
  // In entries such as "end=" + dir / "x" the slash binds tighter than the plus, so the path is
  // joined first and the prefix put before it.
  const Case cases[] = {
      {{"--shot", "end=" + keys}, "is the key script"},
      {{"--tones", keys}, "is the key script"},
      {{"--wav", dir / "keys-link"}, "is the key script"},
      {{"--shot", "end=" + dir / "folder/../keys.txt"}, "is the key script"},
      {{"--tones", old_tones, "--wav", old_tones}, "are the same file"},
      {{"--shot", "1=" + dir / "new.png", "--shot", "end=" + dir / "folder/../new.png"}, "are the same file"},
      {{"--shot", "1=" + missing + "/x.png"}, "which does not exist"},
      {{"--tones", dir / "read-only/t.txt"}, "not writable", true, true},
      {{"--shot", "1=" + dir / "folder"}, "a folder"},
      {{"--tones", dir / "folder/"}, "a folder"},
      {{"--tones", dir / "dangling"}, "a link to a missing file"},
      {{"--tones", ""}, "--tones needs FILE, not an empty argument"},
      {{"--shot", "1=" + old_png + "/x.png"}, "Not a directory"},
      {{"--wav", dir / "new.wav", "--until", "86400"}, "too long for a WAV file"},
      {{"--until", "9999999999"}, "at most 9 digits"},
      {{"--keys", "/dev/zero"}, "not a regular file"},
      {{"--keys", dir / "folder"}, "is a folder"},
      {{"--keys", dir / "big.keys"}, "larger than 16 MiB"},
      {{"--keys", escapes}, "unknown key '\\x1b]0;title\\x07'"},
      {{"--keys", long_token}, "(1048576 bytes)"},
      {{"--keys", keys, "--record", keys}, "is the key script", false},
      {{"--record", missing + "/r.keys"}, "which does not exist", false},
      {{"--until", "5"}, "--until is for --headless runs, not the window", false},
      {{"--tones", dir / "t.txt"}, "--tones is for --headless runs", false},
      {{"--wav", dir / "w.wav"}, "--wav is for --headless runs", false},
      {{"--join", "ws://127.0.0.1:1/k", "--keys", keys}, "--keys is for --headless peers, not the window", false},
      {{"--join", "ws://127.0.0.1:1/k", "--rejoin-for", "601"}, "is not a whole number from 0 to 600", false},
      {{"--rejoin-for", "5"}, "--rejoin-for is for --join, --watch and --new"},
      {{"--server", "--seats", "2"}, "--seats is not for --server", false},
      {{"--records", dir / ""}, "--records is for --server", false},
      {{"--server", "--max-sessions", "0"}, "--max-sessions: '0' is not a whole number from 1 to 100000", false},
      {{"--server", "--drain-for", "86401"}, "--drain-for: '86401' is not a whole number from 0 to 86400", false},
      {{"--server", "--instance", "Games_A"}, "--instance: 'Games_A' is not 1 to 32 of a-z, 0-9 and -", false},
      {{"--server", "--trust-proxy", "proxy.lan"}, "--trust-proxy: 'proxy.lan' is not an IP address", false},
      {{"--server", "--public-url", "ftp://h"}, "--public-url: 'ftp://h' is not an address http://", false},
      {{"--server", "--metrics-listen", "9723"}, "--metrics-listen: '9723' is not HOST:PORT", false},
      {{"--new", "games.example.org"}, "--new: 'games.example.org' is not an address http://", false},
      {{"--new", "http://h:1", "--watch", "ws://h:1/k"}, "--watch is not for --new", false},
      {{"--relay", "--seats", "9"}, "--seats: '9' is not a whole number from 1 to 8", false},
      {{"--relay", "--seats", "0"}, "--seats: '0' is not a whole number from 1 to 8", false},
      {{"--relay", "--delay", "1001"}, "--delay: '1001' is not a whole number from 1 to 1000", false},
      {{"--relay", "--delay", "-5"}, "--delay: '-5' is not a whole number", false},
      {{"--join", "ftp://h:1/K", "--keys", keys}, "--join: 'ftp://h:1/K' is not a link ws://"},
      {{"--watch", "ws://h:1/\x1b[31m"}, "--watch: 'ws://h:1/\\x1b[31m' is not a link", false},
  };
  const std::map<std::string, std::string> before = Snapshot(dir / "");
  for (const Case& c : cases) {
    if (c.needs_a_user && geteuid() == 0) continue;
    // A copy, since the case's own arguments are still needed for the failure message.
    std::vector<std::string> arguments = c.arguments;
    if (c.headless) {
      // Looked up before anything is added: the default script is appended only where the case
      // brings none, so a case about --keys meets its own file alone.
      const bool has_keys = std::find(arguments.begin(), arguments.end(), "--keys") != arguments.end();
      arguments.insert(arguments.begin(), {"--headless", "--until", "1"});
      if (!has_keys) arguments.insert(arguments.end(), {"--keys", keys});
      // --until given twice would be refused for that instead.
      if (std::count(arguments.begin(), arguments.end(), "--until") == 2) arguments.erase(arguments.begin() + 1, arguments.begin() + 3);
    }
    // Cut to 80 characters because one case may end in a very long argument.
    const std::string shown = c.arguments.empty() ? "" : c.arguments.front() + " " + c.arguments.back().substr(0, 80);
    const Outcome outcome = RunVingurkas(dir, arguments, c.headless ? "" : no_display);
    EXPECT_EQ(outcome.status, 2) << shown << "\n" << outcome.err;
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << shown << "\n" << outcome.err;
    EXPECT_TRUE(AllPrintable(outcome.err)) << outcome.err;
    // The usage follows the reason; a long argument is never shown whole.
    EXPECT_LT(outcome.err.size(), 2000u) << shown;
    EXPECT_EQ(outcome.out, "") << shown;
    // EXPECT_TRUE on the comparison, as EXPECT_EQ would print both maps with the files' contents
    // on a failure.
    EXPECT_TRUE(Snapshot(dir / "") == before) << shown << ": a file changed";
  }
  // Reached even after failed cases, because EXPECT records a failure and goes on where ASSERT
  // would return with the folder still read-only.
  fs::permissions(dir / "read-only", fs::perms::owner_all);
}

TEST(FilesBeforeTheRun, AByteOrderMarkAndAKeyboardFloodAreNoReasonToRefuse) {
  ScratchDir dir;
  const std::string keys = dir.Write("keys.txt", "\xEF\xBB\xBF# saved by an editor\n4.0 \"abcdefghijklmnopqrst\"\n");
  const Outcome outcome = RunVingurkas(dir, {"--headless", "--keys", keys, "--until", "5", "--tones", "/dev/null"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.err.find("warning: " + keys + ":2: more than 15 keys at 4 s"), std::string::npos) << outcome.err;
  EXPECT_TRUE(LastLine(outcome.out).starts_with("stopped at 5")) << outcome.out;
}

// The data bytes a WAV header promises, and the bytes that follow it.
std::pair<std::uint32_t, std::size_t> WavDataSizes(const std::string& wav) {
  // The plain WAV header takes 44 bytes. Anything shorter or without RIFF gives zeros, which the
  // caller's check for more than 0 promised bytes turns into a failure.
  if (wav.size() < 44 || !wav.starts_with("RIFF")) return {0, 0};
  std::uint32_t promised = 0;
  // The size stands in bytes 40 to 43, lowest first, so the loop runs from 43 down. Bytes 10 02 00
  // 00 (hex) give 0, 0, 2, then 0x210 = 528. The cast keeps a byte of 0x80 or more from being
  // sign-extended over the upper bits.
  for (int i = 3; i >= 0; --i) promised = promised << 8 | static_cast<unsigned char>(wav[40 + i]);
  return {promised, wav.size() - 44};
}

// Only the files named: no temporary file is left beside them.
std::vector<std::string> FileNames(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir / "")) {
    const std::string name = entry.path().filename().string();
    if (name != "stdout" && name != "stderr") names.push_back(name);
  }
  // Directory order is unspecified; sorted names can be compared with a literal list.
  std::sort(names.begin(), names.end());
  return names;
}

// Whether `pid` has its own handler for `signal_number` (so a signal sent now is the
// program's to handle, not the default's to kill it).
bool Catches(pid_t pid, int signal_number) {
  // Linux lists a process's caught signals here. If the process is gone the file does not open,
  // the loop reads nothing and the answer is false.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("SigCgt:")) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    // Signal n has bit n - 1: SIGTERM, 15, is bit 14, mask 0x4000. The 7 characters cut off above
    // are "SigCgt:", and stoull skips the blank after them.
    return (mask >> (signal_number - 1) & 1) != 0;
  }
  return false;
}

TEST(InterruptedRuns, EachSignalStopsTheRunAsItsLimitDoesAndEveryOutputIsWhole) {
  ScratchDir dir;
  const std::string keys = dir.Write("keys.txt", "# nobody comes\n");
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    const std::string old = "the old file";
    // Written anew for each signal, so a pass cannot succeed on the outputs of the one before.
    for (const char* name : {"run.tones", "run.wav", "run.png"}) dir.Write(name, old);
    // About a second of computing at full speed, time enough to be stopped.
    const std::string out = dir / "stdout";
    std::vector<std::string> args = {VINGURKAS_BINARY, "--headless",      "--keys", keys,  "--until", "48000",
                                     "--tones",        dir / "run.tones", "--wav",  dir / "run.wav",
                                     "--shot",         "end=" + dir / "run.png"};
    // The pointers lead into the strings of `args`, which must stay unchanged until the spawn; the
    // null pointer ends the list.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // ASSERT matters here: with `pid` still -1, the kill below would signal every process the user
    // may reach.
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Before its handler is in place the signal would simply kill the program, so the test polls
    // for it. After 20 seconds it sends the signal anyway and lets the exit check decide.
    while (!Catches(pid, signal_number) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, signal_number);
    int status = 0;
    // The outputs are read only after the process has ended, when nothing more can be written to
    // them.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string last = LastLine(ReadWholeFile(out));
    ASSERT_TRUE(last.starts_with("stopped at ")) << last;
    // "stopped at " is 11 characters, so the number starts at index 11. A time below 48000 proves
    // that the signal, not --until, ended the run.
    EXPECT_LT(std::stod(last.substr(11)), 48000) << "the run reached its limit before the signal";
    const auto [promised, data] = WavDataSizes(ReadWholeFile(dir / "run.wav"));
    EXPECT_GT(promised, 0u);
    // A header written for the full length, or never completed after the early stop, would differ
    // from the bytes that follow.
    EXPECT_EQ(promised, data);
    EXPECT_NE(ReadWholeFile(dir / "run.tones"), old);
    EXPECT_TRUE(DecodePng(dir / "run.png"));
    EXPECT_EQ(FileNames(dir), (std::vector<std::string>{"keys.txt", "run.png", "run.tones", "run.wav"}));
  }
}

TEST(InterruptedRuns, AWriteThatFailsHalfWayLeavesTheOldFileAndNoPartOfTheNew) {
  ScratchDir dir;
  // Sound from 0.7 s on; the run goes on to 20 s, whose WAV takes 1.7 MB.
  const std::string keys = dir.Write("keys.txt", "0.7 t\n1.5 t\n");
  const std::string old = "the old file";
  // `shell_before` goes in front of the command, which lets a case lower the file size limit for
  // that run alone.
  struct Case {
    std::vector<std::string> outputs;
    std::string shell_before;
    std::string said;
    std::vector<std::string> kept;  // files that must hold `old` afterwards
  };
  fs::create_symlink("/dev/full", dir / "full-link");
  // 128 blocks of 512 bytes are 65536 bytes. In the second case run.tones is not in `kept`: only
  // the output whose write fails must still hold the old text.
  const Case cases[] = {
      // dash counts the limit in 512-byte blocks: 64 KB, far less than the WAV.
      {{"--wav", dir / "run.wav"}, "ulimit -f 128; ", "File too large", {"run.wav"}},
      {{"--tones", dir / "run.tones", "--wav", dir / "run.wav"}, "ulimit -f 128; ", "File too large", {"run.wav"}},
      // A full device is written in place and left where it is, also through a link.
      {{"--wav", "/dev/full"}, "", "No space left on device", {}},
      {{"--shot", "end=" + dir / "full-link"}, "", "No space left on device", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outputs.back());
    for (const char* name : {"run.tones", "run.wav"}) dir.Write(name, old);
    std::vector<std::string> arguments = {"--headless", "--keys", keys, "--until", "20"};
    arguments.insert(arguments.end(), c.outputs.begin(), c.outputs.end());
    const Outcome outcome = RunVingurkas(dir, arguments, c.shell_before);
    // Status 1, not 2: the arguments were accepted and the run reached its 20 seconds, as its last
    // line says, before the write failed.
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    EXPECT_TRUE(LastLine(outcome.out).starts_with("stopped at 20")) << outcome.out;
    for (const std::string& kept : c.kept) EXPECT_EQ(ReadWholeFile(dir / kept), old) << kept;
    EXPECT_EQ(FileNames(dir), (std::vector<std::string>{"full-link", "keys.txt", "run.tones", "run.wav"}));
    // Replacing the output by renaming a new file over its name would have turned the link into a
    // regular file.
    EXPECT_TRUE(fs::is_symlink(dir / "full-link"));
    EXPECT_TRUE(fs::exists("/dev/full"));
  }
}

TEST(SpecialOutputs, AFifoAndStandardOutputAreWrittenInPlaceAndKept) {
  ScratchDir dir;
  // Sound on: the sound check's tones from 1.5 s.
  const std::string keys = dir.Write("keys.txt", "0.5 Space\n1.0 Enter\n1.5 t\n");
  // A lambda called on the spot keeps the log const. It uses EXPECT because ASSERT returns without
  // a value and so does not compile in a function that returns a string.
  const std::string expected_log = [&] {
    EXPECT_EQ(RunVingurkas(dir, {"--headless", "--keys", keys, "--until", "3", "--tones", dir / "t.txt"}).status, 0);
    return ReadWholeFile(dir / "t.txt");
  }();
  // Empty logs would make the comparisons below agree without proving anything.
  ASSERT_FALSE(expected_log.empty());

  // Standard output on a file: the log goes through it, before the last line.
  const Outcome through_stdout = RunVingurkas(dir, {"--headless", "--keys", keys, "--until", "3", "--tones", "/dev/stdout"});
  EXPECT_EQ(through_stdout.status, 0) << through_stdout.err;
  EXPECT_EQ(through_stdout.out, expected_log + "stopped at 3.000001\n");

  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string read_back;
  // Opening a fifo to read blocks until a writer comes, so the reader has a thread of its own,
  // started before the run.
  std::thread reader([&] { read_back = ReadWholeFile(fifo); });
  const Outcome through_fifo = RunVingurkas(dir, {"--headless", "--keys", keys, "--until", "3", "--tones", fifo});
  // Should the run not have opened it, the reader waits still; a writer come and gone ends its wait.
  if (const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) close(writer);
  // `read_back` belongs to the reader thread until this join; it is compared only afterwards.
  reader.join();
  EXPECT_EQ(through_fifo.status, 0) << through_fifo.err;
  EXPECT_EQ(read_back, expected_log);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(InterruptedRuns, StandardOutputThatCannotTakeTheLastLineFailsTheRun) {
  ScratchDir dir;
  const std::string keys = dir.Write("keys.txt", "1 t\n");
  // The first closes standard output, which leaves descriptor 1 free for the next file opened; the
  // second keeps it open on a device where every write fails.
  for (const std::string stdout_to : {">&-", ">/dev/full"}) {
    SCOPED_TRACE(stdout_to);
    const Outcome outcome =
        RunVingurkas(dir, {"--headless", "--keys", keys, "--until", "2", "--tones", dir / "t.txt"}, "", stdout_to);
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    // The match ends at "2." and so leaves the decimals of the stop time open.
    EXPECT_NE(outcome.err.find("cannot write 'stopped at 2."), std::string::npos) << outcome.err;
    // The tone log, opened after standard output was found closed, did not take its place.
    EXPECT_EQ(ReadWholeFile(dir / "t.txt").find("stopped"), std::string::npos);
  }
}

}  // namespace
}  // namespace vingurkas
