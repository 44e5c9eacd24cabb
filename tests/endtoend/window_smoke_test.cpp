// The game in a real window on a virtual X display: real X key events typed with
// xdotool, the recording replayed headless, and the pictures of the two runs compared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/key_script.h"

extern char** environ;

namespace vingurkas {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const fs::path candidate = fs::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::nullopt;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A child process with extra environment variables, its output going to `output`.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& extra_environment,
        const fs::path& output) {
    std::vector<std::string> environment = extra_environment;
    for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const std::vector<char*> args = Pointers(argv);
    const std::vector<char*> env = Pointers(environment);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // The exit status, once the child has ended within `timeout`; none if it has not.
  std::optional<int> Wait(std::chrono::seconds timeout) {
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    while (!status_ && std::chrono::steady_clock::now() < give_up) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    return status_;
  }

 private:
  static std::vector<char*> Pointers(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
  }

  pid_t pid_ = -1;
  std::optional<int> status_;
};

class WindowSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = FindProgram("Xvfb");
    xdotool_ = FindProgram("xdotool");
    if (!xvfb_ || !xdotool_) {
      GTEST_SKIP() << "the window smoke test needs Xvfb and xdotool (Debian: xvfb, xdotool; "
                      "tools/install-deps.sh installs them); not run";
    }
    char pattern[] = "/tmp/vingurkas-window-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    StartDisplay();
  }

  void TearDown() override {
    xvfb_child_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // A virtual screen of 1920 x 1080; Xvfb says which display it took once it is ready.
  void StartDisplay() {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    xvfb_child_ = std::make_unique<Child>(
        std::vector<std::string>{*xvfb_, "-displayfd", std::to_string(ready[1]), "-screen", "0", "1920x1080x24",
                                 "-nolisten", "tcp"},
        std::vector<std::string>{}, dir_ / "xvfb.log");
    close(ready[1]);
    ASSERT_TRUE(xvfb_child_->Started());
    std::string number;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    ASSERT_FALSE(number.empty()) << ReadFile(dir_ / "xvfb.log");
    display_ = ":" + number;
  }

  // In a sanitizer build, the X, GL and D-Bus libraries under SDL leave allocations
  // behind at exit that are none of the game's; the headless replay keeps the leak check.
  std::vector<std::string> GameEnvironment() const {
    return {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"};
  }

  // Runs xdotool to its end; its output.
  std::string Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{*xdotool_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const fs::path output = dir_ / "xdotool.out";
    Child child(argv, {"DISPLAY=" + display_}, output);
    EXPECT_EQ(child.Wait(std::chrono::seconds(20)), 0) << ReadFile(output);
    return ReadFile(output);
  }

  std::optional<std::string> xvfb_;
  std::optional<std::string> xdotool_;
  std::unique_ptr<Child> xvfb_child_;
  fs::path dir_;
  std::string display_;
};

TEST_F(WindowSmoke, RealKeysPlayTheGameAndTheRecordingReplaysHeadlessToTheSamePictures) {
  const std::vector<std::string> shot_times = {"0.5", "4", "7", "end"};
  std::vector<std::string> window_run{VINGURKAS_BINARY, "--scale", "1", "--record", (dir_ / "recording.txt").string()};
  for (const std::string& time : shot_times) {
    window_run.push_back("--shot");
    window_run.push_back(time + "=" + (dir_ / ("window-" + time + ".png")).string());
  }
  Child game(window_run, GameEnvironment(), dir_ / "window.out");
  ASSERT_TRUE(game.Started());
  const std::string window_id = Xdotool({"search", "--sync", "--name", "^vingurkas$"});
  ASSERT_FALSE(window_id.empty());
  Xdotool({"windowfocus", "--sync", window_id.substr(0, window_id.find('\n'))});
  // The title; the speed; no sound; three players with names (the second and third
  // empty) and keys; the score to reach; short runners; no change. Then play, and Esc
  // with "t" to quit through the tile wipe.
  Xdotool({"key", "--delay", "300", "Return", "Return", "n", "O", "n", "a", "Return", "a", "z", "Return", "k",
           "m", "Return", "Up", "Down", "Return", "n", "n"});
  std::this_thread::sleep_for(std::chrono::seconds(2));
  Xdotool({"key", "--delay", "300", "Escape", "t"});
  const std::optional<int> status = game.Wait(std::chrono::seconds(60));
  ASSERT_EQ(status, 0) << ReadFile(dir_ / "window.out");

  // Each X key event became the key the game expects, once.
  const KeyScript recording = ReadKeyScript((dir_ / "recording.txt").string());
  ASSERT_TRUE(recording.start.has_value());
  std::vector<Key> typed;
  for (const StampedKey& key : recording.keys) typed.push_back(key.key);
  const Key enter = Key::Ordinary(13);
  const std::vector<Key> expected = {
      enter, enter, Key::Ordinary('n'), Key::Ordinary('O'), Key::Ordinary('n'), Key::Ordinary('a'), enter,
      Key::Ordinary('a'), Key::Ordinary('z'), enter, Key::Ordinary('k'), Key::Ordinary('m'), enter,
      Key::Extended(72), Key::Extended(80), enter, Key::Ordinary('n'), Key::Ordinary('n'), Key::Ordinary(27),
      Key::Ordinary('t')};
  EXPECT_EQ(typed, expected);

  std::vector<std::string> replay{VINGURKAS_BINARY, "--headless", "--keys", (dir_ / "recording.txt").string()};
  for (const std::string& time : shot_times) {
    replay.push_back("--shot");
    replay.push_back(time + "=" + (dir_ / ("headless-" + time + ".png")).string());
  }
  Child headless(replay, {}, dir_ / "headless.out");
  ASSERT_EQ(headless.Wait(std::chrono::seconds(60)), 0) << ReadFile(dir_ / "headless.out");
  // Both runs end at the same virtual time, with the same pictures on the way.
  EXPECT_EQ(ReadFile(dir_ / "headless.out"), ReadFile(dir_ / "window.out"));
  for (const std::string& time : shot_times) {
    const std::string window_shot = ReadFile(dir_ / ("window-" + time + ".png"));
    EXPECT_FALSE(window_shot.empty()) << time;
    EXPECT_TRUE(window_shot == ReadFile(dir_ / ("headless-" + time + ".png"))) << "shot at " << time;
  }
}

TEST_F(WindowSmoke, ATerminationSignalCtrlCOrTheTerminalClosedEndsWithStatusZeroAndTheRecordingWritten) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    const fs::path recording = dir_ / "signal.keys";
    Child game({VINGURKAS_BINARY, "--scale", "1", "--record", recording.string()}, GameEnvironment(),
               dir_ / "signal.out");
    ASSERT_TRUE(game.Started());
    Xdotool({"search", "--sync", "--name", "^vingurkas$"});
    kill(game.Pid(), signal_number);
    EXPECT_EQ(game.Wait(std::chrono::seconds(30)), 0) << ReadFile(dir_ / "signal.out");
    EXPECT_NE(ReadFile(dir_ / "signal.out").find("stopped at "), std::string::npos) << ReadFile(dir_ / "signal.out");
    EXPECT_TRUE(ReadKeyScript(recording.string()).start.has_value());
    fs::remove(recording);
  }
}

TEST_F(WindowSmoke, TheWindowDestroyedFromOutsideOrTheDisplayLostEndsWithStatusOneAndEveryOutputWritten) {
  // The X server's end comes last: the display goes with it.
  for (const bool server_ends : {false, true}) {
    SCOPED_TRACE(server_ends ? "the X server ended" : "the window destroyed by another program");
    const fs::path recording = dir_ / "lost.keys";
    const fs::path shot = dir_ / "lost.png";
    Child game({VINGURKAS_BINARY, "--scale", "1", "--record", recording.string(), "--shot", "end=" + shot.string()},
               GameEnvironment(), dir_ / "lost.out");
    ASSERT_TRUE(game.Started());
    const std::string window_id = Xdotool({"search", "--sync", "--name", "^vingurkas$"});
    // The title's first picture is up once its colours cycle.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (server_ends) {
      xvfb_child_.reset();
    } else {
      Xdotool({"windowclose", window_id.substr(0, window_id.find('\n'))});
    }
    const std::string said = [&] {
      const std::optional<int> status = game.Wait(std::chrono::seconds(30));
      EXPECT_EQ(status, 1);
      return ReadFile(dir_ / "lost.out");
    }();
    EXPECT_NE(said.find("vingurkas: the window is gone: "), std::string::npos) << said;
    EXPECT_NE(said.find("stopped at "), std::string::npos) << said;
    EXPECT_TRUE(ReadKeyScript(recording.string()).start.has_value());
    EXPECT_FALSE(ReadFile(shot).empty());
  }
}

TEST(Window, WithoutADisplayItSaysSoAndSuggestsHeadless) {
  const fs::path said_file = fs::temp_directory_path() / ("vingurkas-no-display-" + std::to_string(getpid()));
  Child game({VINGURKAS_BINARY}, {"DISPLAY=:9999", "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY="}, said_file);
  ASSERT_TRUE(game.Started());
  EXPECT_EQ(game.Wait(std::chrono::seconds(30)), 1);
  const std::string said = ReadFile(said_file);
  fs::remove(said_file);
  EXPECT_NE(said.find("cannot open a window"), std::string::npos) << said;
  EXPECT_NE(said.find("--headless"), std::string::npos) << said;
}

}  // namespace
}  // namespace vingurkas
