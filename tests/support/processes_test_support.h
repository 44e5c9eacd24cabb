#pragma once
// Whole programs for the online tests: the built vingurkas started as a child process
// with its output in files, and waited for until it ends or shows what a test waits for.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process_test_support.h"
#include "support/scratch_dir_test_support.h"

namespace vingurkas::testing {

class Program {
 public:
  // Runs vingurkas with `arguments`; standard output and error go to NAME.out and NAME.err.
  // `environment` (NAME=VALUE each) is added to the test's own, in place of the same names.
  // Each program is a computer of its own: where it keeps its seat for a restart is its
  // own state folder beside `dir` (ScratchDir::StateHome), never the user's home, unless
  // `environment` names another place.
  Program(const ScratchDir& dir, const std::string& name, const std::vector<std::string>& arguments,
          std::vector<std::string> environment = {})
      : out_(dir / (name + ".out")), err_(dir / (name + ".err")), child_(WithProgram(arguments),
                                                                        ChildProcess::Options()
                                                                            .With(WithStateHome(std::move(environment), dir.StateHome(name)))
                                                                            .OutTo(out_)
                                                                            .ErrTo(err_)) {}

  // The exit status, once the program has ended; none if it did not start or hangs.
  std::optional<int> Wait(std::chrono::milliseconds guard = kHangGuard) { return child_.Wait(guard); }
  void Signal(int signal) { child_.Signal(signal); }
  // Whether it has ended, without waiting.
  bool Ended() { return child_.Ended(); }

  std::string Out() const { return ReadWholeFile(out_); }
  std::string Err() const { return ReadWholeFile(err_); }
  // Waits until the run has written the file at `path`; false once it has ended without it.
  bool Writes(const std::string& path) { return AwaitFile(path, child_); }
  // Waits until `text` shows in the standard output or error, `times` times; false once
  // the program has ended without it.
  bool Shows(const std::string& text, bool in_error = false, int times = 1) {
    const auto give_up = std::chrono::steady_clock::now() + kHangGuard;
    for (;;) {
      // Whether it has ended is asked first: what it wrote before its end is then all there.
      const bool ended = child_.Ended() || !child_.Started();
      const std::string shown = in_error ? Err() : Out();
      int count = 0;
      for (std::size_t at = shown.find(text); at != std::string::npos; at = shown.find(text, at + text.size())) ++count;
      if (count >= times) return true;
      if (ended || std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  static std::vector<std::string> WithStateHome(std::vector<std::string> environment, const std::string& state) {
    const bool named = std::any_of(environment.begin(), environment.end(),
                                   [](const std::string& entry) { return entry.starts_with("XDG_STATE_HOME="); });
    if (!named) environment.push_back("XDG_STATE_HOME=" + state);
    return environment;
  }
  static std::vector<std::string> WithProgram(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {VINGURKAS_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
  }

  std::string out_;
  std::string err_;
  ChildProcess child_;
};

// A relay on a free port of this computer; its link once it has printed it.
class RelayProgram : public Program {
 public:
  RelayProgram(const ScratchDir& dir, std::vector<std::string> arguments)
      : Program(dir, "relay", WithRelay(std::move(arguments))) {
    if (!Shows("\n")) return;
    const std::string out = Out();
    if (out.starts_with("join ")) link_ = out.substr(5, out.find('\n') - 5);
  }
  const std::string& Link() const { return link_; }
  // The port and the access key, for clients that speak to the relay directly.
  std::string Port() const { return link_.substr(link_.rfind(':') + 1, link_.rfind('/') - link_.rfind(':') - 1); }
  std::string Key() const { return link_.substr(link_.rfind('/') + 1); }

 private:
  static std::vector<std::string> WithRelay(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--relay", "--listen", "127.0.0.1:0"});
    return arguments;
  }
  std::string link_;
};

inline std::string LastLineOf(const std::string& text) {
  const std::size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return {};
  const std::size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

}  // namespace vingurkas::testing
