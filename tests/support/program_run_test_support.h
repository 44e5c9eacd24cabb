#pragma once
// The built program run from a shell command line, with what it printed.
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/scratch_dir_test_support.h"

namespace vingurkas::testing {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the program with `arguments` in `dir`'s files; `shell_before` goes ahead of it
// on the shell's line (a limit to set), and `stdout_to` replaces the redirection of its
// standard output to a file of `dir` (">&-" closes it).
inline Outcome RunVingurkas(const ScratchDir& dir, const std::vector<std::string>& arguments,
                            const std::string& shell_before = "", const std::string& stdout_to = "") {
  std::string command = shell_before + ShellQuoted(VINGURKAS_BINARY);
  for (const std::string& argument : arguments) command += " " + ShellQuoted(argument);
  command += stdout_to.empty() ? " >" + ShellQuoted(dir / "stdout") : " " + stdout_to;
  command += " 2>" + ShellQuoted(dir / "stderr") + " </dev/null";
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = stdout_to.empty() ? ReadWholeFile(dir / "stdout") : "";
  outcome.err = ReadWholeFile(dir / "stderr");
  return outcome;
}

inline std::string LastLine(const std::string& text) {
  const std::size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return {};
  const std::size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
}

}  // namespace vingurkas::testing
