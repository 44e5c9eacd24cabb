#pragma once
// A virtual X display for tests of the game in a real window: Xvfb, xdotool to type and
// find windows, and the game as a child process with the display in its environment.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process_test_support.h"
#include "support/whole_file_test_support.h"
#include "support/x_server_test_support.h"

namespace vingurkas {

namespace fs = std::filesystem;
using testing::AwaitFile;
using testing::ReadWholeFile;

// A program with extra environment variables, its standard output and error in `output`.
class Child : public testing::ChildProcess {
 public:
  Child(std::vector<std::string> argv, std::vector<std::string> extra_environment, const fs::path& output)
      : ChildProcess(std::move(argv),
                     Options().With(std::move(extra_environment)).OutputTo(output.string())) {}
};

class VirtualDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::XServer::Available() || !testing::FindProgram("xdotool")) {
      GTEST_SKIP() << "the window tests need Xvfb and xdotool (Debian: xvfb, xdotool; "
                      "tools/install-deps.sh installs them); not run";
    }
    char pattern[] = "/tmp/vingurkas-window-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // A virtual screen of 1920 x 1080.
    server_ = std::make_unique<testing::XServer>("1920x1080x24", (dir_ / "xvfb.log").string());
    ASSERT_FALSE(server_->Display().empty()) << ReadWholeFile(dir_ / "xvfb.log");
    display_ = server_->Display();
  }

  void TearDown() override {
    server_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // In a sanitizer build, the X, GL and D-Bus libraries under SDL leave allocations
  // behind at exit that are none of the game's; the headless replay keeps the leak check.
  // An online window keeps its seat for a restart in the folder `state` of the test's
  // own, never in the user's home.
  std::vector<std::string> GameEnvironment(const std::string& state = "state") const {
    return {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
            "XDG_STATE_HOME=" + (dir_ / state).string()};
  }

  // Runs xdotool to its end; what it printed on its standard output.
  std::string Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::string out = (dir_ / "xdotool.out").string();
    const std::string err = (dir_ / "xdotool.err").string();
    testing::ChildProcess child(argv, testing::ChildProcess::Options().With({"DISPLAY=" + display_}).OutTo(out).ErrTo(err));
    EXPECT_EQ(child.Wait(), 0) << ReadWholeFile(err);
    return ReadWholeFile(out);
  }

  // The ids of `count` windows whose name matches `name`, once that many are mapped.
  // xdotool's own --sync returns as soon as one matches, which is too early where a
  // second window is still on its way to that name.
  std::vector<std::string> AwaitWindows(const std::string& name, std::size_t count) {
    return AwaitWindowsUntil(name, [count](std::size_t found) { return found >= count; });
  }
  // Waits until no window's name matches `name`: a killed program's window goes once the
  // X server has seen its client go. True once none does.
  bool AwaitNoWindow(const std::string& name) {
    return AwaitWindowsUntil(name, [](std::size_t found) { return found == 0; }).empty();
  }

  std::unique_ptr<testing::XServer> server_;
  fs::path dir_;
  std::string display_;

 private:
  // The ids of the windows whose name matches `name`, once `enough` says of their count.
  template <class Enough>
  std::vector<std::string> AwaitWindowsUntil(const std::string& name, Enough enough) {
    const auto give_up = std::chrono::steady_clock::now() + testing::kHangGuard;
    const std::string out = (dir_ / "xdotool.out").string();
    for (;;) {
      testing::ChildProcess search({"xdotool", "search", "--name", name},
                                   testing::ChildProcess::Options().With({"DISPLAY=" + display_}).OutTo(out));
      search.Wait();
      std::vector<std::string> ids;
      const std::string found = ReadWholeFile(out);
      for (std::size_t at = 0, end; (end = found.find('\n', at)) != std::string::npos; at = end + 1) {
        ids.push_back(found.substr(at, end - at));
      }
      if (enough(ids.size()) || std::chrono::steady_clock::now() > give_up) return ids;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
};

}  // namespace vingurkas
