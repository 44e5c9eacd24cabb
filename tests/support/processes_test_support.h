#pragma once
// Whole programs for the online tests: the built vingurkas started as a child process
// with its output in files, waited for with a time limit, and killed when a test is done
// with it, so that no test leaves a process behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/scratch_dir_test_support.h"

namespace vingurkas::testing {

class Program {
 public:
  // Runs vingurkas with `arguments`; standard output and error go to NAME.out and NAME.err.
  // `environment` (NAME=VALUE each) is added to the test's own, in place of the same names.
  Program(const ScratchDir& dir, const std::string& name, const std::vector<std::string>& arguments,
          std::vector<std::string> environment = {})
      : out_(dir / (name + ".out")), err_(dir / (name + ".err")) {
    std::vector<std::string> argv_strings = {VINGURKAS_BINARY};
    argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
    for (char** inherited = environ; *inherited != nullptr; ++inherited) {
      const std::string_view entry(*inherited);
      const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& given) {
        return entry.substr(0, entry.find('=') + 1) == given.substr(0, given.find('=') + 1);
      });
      if (!replaced) environment.emplace_back(entry);
    }
    // Made before the fork: the child may only open, duplicate and exec.
    std::vector<char*> argv, envp;
    for (std::string& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (std::string& s : environment) envp.push_back(s.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(err, 2);
      // Nothing of the test's own: a socket the child held on to would keep a link the
      // test closes open.
      ::close_range(3, ~0U, 0);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }
  ~Program() {
    if (!status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The exit status, or none if the program has not ended within `limit` (it is then
  // killed, and the test fails on the missing status).
  std::optional<int> Wait(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!status_) {
      int raw = 0;
      if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        break;
      }
      if (std::chrono::steady_clock::now() > until) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
  }
  void Signal(int signal) { ::kill(pid_, signal); }

  std::string Out() const { return ReadWholeFile(out_); }
  std::string Err() const { return ReadWholeFile(err_); }
  // Waits (a bounded while) until `text` shows in the standard output or error.
  // `times`: until it shows that often.
  bool Shows(const std::string& text, bool in_error = false, int times = 1) const {
    for (int i = 0; i < 2000; ++i) {
      const std::string shown = in_error ? Err() : Out();
      int count = 0;
      for (std::size_t at = shown.find(text); at != std::string::npos; at = shown.find(text, at + text.size())) ++count;
      if (count >= times) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  std::string out_;
  std::string err_;
  pid_t pid_ = -1;
  std::optional<int> status_;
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
