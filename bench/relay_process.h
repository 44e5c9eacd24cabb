#pragma once
// The relay program started for a measurement: its join link read from its first line,
// its log thrown away, and the program ended when the measurement is done with it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "online/join_link.h"

namespace vingurkas::online {

class RelayProcess {
 public:
  // Runs `program --relay --listen 127.0.0.1:0` with `arguments`.
  RelayProcess(const std::string& program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {program, "--relay", "--listen", "127.0.0.1:0"});
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(pipe_ends[1], 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      execv(argv[0], argv.data());
      _exit(127);
    }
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
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  RelayProcess(const RelayProcess&) = delete;
  RelayProcess& operator=(const RelayProcess&) = delete;

  // None when the relay did not start.
  const std::optional<JoinLink>& Link() const { return link_; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<JoinLink> link_;
};

}  // namespace vingurkas::online
