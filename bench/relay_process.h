#pragma once
// The relay program started for a measurement: its join link read from its first line,
// its log thrown away, and the program ended when the measurement is done with it.
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "online/join_link.h"
#include "support/child_process_test_support.h"

namespace vingurkas::online {

class RelayProcess {
 public:
  // Runs `program --relay --listen 127.0.0.1:0` with `arguments`.
  RelayProcess(const std::string& program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {program, "--relay", "--listen", "127.0.0.1:0"});
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return;
    relay_.emplace(std::move(arguments), testing::ChildProcess::Options().OutToDescriptor(pipe_ends[1]));
    close(pipe_ends[1]);
    std::string line;
    char c = 0;
    while (read(pipe_ends[0], &c, 1) == 1 && c != '\n') line += c;
    close(pipe_ends[0]);
    std::string error;
    link_ = line.starts_with("join ") ? ParseJoinLink(line.substr(5), error) : std::nullopt;
    if (!link_) std::cerr << "the relay said '" << line << "'\n";
  }
  ~RelayProcess() {
    if (!relay_) return;
    relay_->Signal(SIGTERM);
    relay_->Wait();
  }
  RelayProcess(const RelayProcess&) = delete;
  RelayProcess& operator=(const RelayProcess&) = delete;

  // None when the relay did not start.
  const std::optional<JoinLink>& Link() const { return link_; }
  pid_t Pid() const { return relay_ ? relay_->Pid() : -1; }

 private:
  std::optional<testing::ChildProcess> relay_;
  std::optional<JoinLink> link_;
};

// The CPU seconds (user and system, all threads) that process `pid` has used so far.
inline double CpuSecondsOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stod(field);
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A figure of process `pid`'s memory from its status, in KiB: VmRSS now, VmHWM its peak.
inline long MemoryKibOf(pid_t pid, const std::string& figure) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(figure + ":")) return std::stol(line.substr(figure.size() + 1));
  }
  return -1;
}

}  // namespace vingurkas::online
