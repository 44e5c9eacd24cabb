#pragma once
// The relay program started for a measurement: its join link read from its first line,
// its log thrown away, and the program ended when the measurement is done with it.
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <optional>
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

}  // namespace vingurkas::online
