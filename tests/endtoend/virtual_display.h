#pragma once
// A virtual X display for tests of the game in a real window: Xvfb, xdotool to type and
// find windows, and the game as a child process with the display in its environment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vingurkas {

namespace fs = std::filesystem;

inline std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const fs::path candidate = fs::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::nullopt;
}

inline std::string ReadFile(const fs::path& path) {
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

class VirtualDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = FindProgram("Xvfb");
    xdotool_ = FindProgram("xdotool");
    if (!xvfb_ || !xdotool_) {
      GTEST_SKIP() << "the window tests need Xvfb and xdotool (Debian: xvfb, xdotool; "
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

}  // namespace vingurkas
