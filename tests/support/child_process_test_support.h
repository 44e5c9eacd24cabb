#pragma once
// A program run as a child of a test or a measurement: the built game, Xvfb, xdotool,
// openssl. Its output goes to files (or nowhere), it keeps none of our descriptors but
// the one it is handed (a socket it held on to would keep a link the test closes open),
// it dies with the process that started it, and it is killed when the object goes, so
// that nothing is left running. Waits are for the child's end, with a guard far beyond
// any run so that a child that hangs fails its test rather than the whole run.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vingurkas::testing {

// Only there so that a child that never ends fails its test: no run comes near it.
constexpr std::chrono::minutes kHangGuard{10};

// The program `name` as a shell finds it on PATH; a name with a slash is taken as it is.
inline std::optional<std::string> FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::nullopt;
}

class ChildProcess {
 public:
  // What the child gets besides its arguments; each setter gives the options back, so
  // that they read as one line: Options().With({"DISPLAY=:1"}).OutputTo(file).
  struct Options {
    // NAME=VALUE each, added to our own environment in place of the same names.
    Options& With(std::vector<std::string> names_and_values) {
      environment = std::move(names_and_values);
      return *this;
    }
    // Names left out of the environment.
    Options& Without(std::vector<std::string> names) {
      unset = std::move(names);
      return *this;
    }
    // Standard output and error to one file.
    Options& OutputTo(const std::string& file) {
      out = err = file;
      return *this;
    }
    Options& OutTo(const std::string& file) {
      out = file;
      return *this;
    }
    Options& ErrTo(const std::string& file) {
      err = file;
      return *this;
    }
    // Standard output to this descriptor (a pipe's end) instead of a file.
    Options& OutToDescriptor(int descriptor) {
      out_descriptor = descriptor;
      return *this;
    }
    // The child has this descriptor as its descriptor 3.
    Options& Passing(int descriptor) {
      pass_descriptor = descriptor;
      return *this;
    }

    std::vector<std::string> environment;
    std::vector<std::string> unset;
    std::string out = "/dev/null";
    std::string err = "/dev/null";
    int out_descriptor = -1;
    int pass_descriptor = -1;
  };

  // Runs argv[0] (found on PATH when it has no slash) with the arguments that follow.
  ChildProcess(std::vector<std::string> argv, Options options) {
    const std::optional<std::string> program = argv.empty() ? std::nullopt : FindProgram(argv[0]);
    if (!program) return;
    argv[0] = *program;
    std::vector<std::string> environment = options.environment;
    for (char** inherited = environ; *inherited != nullptr; ++inherited) {
      const std::string_view entry(*inherited);
      const std::string_view name = entry.substr(0, entry.find('='));
      const auto same_name = [&](const std::string& given) { return given.substr(0, given.find('=')) == name; };
      if (std::none_of(environment.begin(), environment.end(), same_name) &&
          std::none_of(options.unset.begin(), options.unset.end(), same_name)) {
        environment.emplace_back(entry);
      }
    }
    // Made before the fork: the child of a process with threads may only open,
    // duplicate and exec.
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> envp = Pointers(environment);
    const bool shared = options.out == options.err;
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
    const int out = options.out_descriptor >= 0 ? options.out_descriptor
                                                : ::open(options.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = shared && options.out_descriptor < 0 ? out
                                                          : ::open(options.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
    if (options.pass_descriptor >= 0 && ::dup2(options.pass_descriptor, 3) < 0) ::_exit(127);
    ::close_range(options.pass_descriptor >= 0 ? 4 : 3, ~0U, 0);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ~ChildProcess() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  void Signal(int signal) const {
    if (pid_ > 0 && !status_) ::kill(pid_, signal);
  }

  // Its exit status (128 + the signal that ended it), once it has ended; none when it
  // did not start, or had not ended by `guard` (it is then killed).
  std::optional<int> Wait(std::chrono::milliseconds guard = kHangGuard) {
    const auto give_up = std::chrono::steady_clock::now() + guard;
    while (!Ended()) {
      if (pid_ <= 0) return std::nullopt;
      if (std::chrono::steady_clock::now() > give_up) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
  }
  // Whether it has ended, without waiting.
  bool Ended() {
    int raw = 0;
    if (!status_ && pid_ > 0 && ::waitpid(pid_, &raw, WNOHANG) == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    return status_.has_value();
  }

 private:
  static std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
  }

  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Waits until the file at `path` is there: a shot, written whole under its name, says
// how far a run has come. False once `writer` has ended without it.
inline bool AwaitFile(const std::string& path, ChildProcess& writer) {
  const auto give_up = std::chrono::steady_clock::now() + kHangGuard;
  for (;;) {
    // Asked first: a file written before the end is then there to be seen.
    const bool ended = writer.Ended() || !writer.Started();
    if (std::filesystem::exists(path)) return true;
    if (ended || std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace vingurkas::testing
