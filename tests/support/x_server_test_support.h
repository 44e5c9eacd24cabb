#pragma once
// A virtual X display of its own for a test of the game in a real window: Xvfb, which
// says which display it took once it is ready for clients.
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "support/child_process_test_support.h"

namespace vingurkas::testing {

class XServer {
 public:
  // Whether this computer has Xvfb.
  static bool Available() { return FindProgram("Xvfb").has_value(); }

  // A screen of `screen` (WIDTHxHEIGHTxDEPTH); its log goes to `log`. Without -noreset
  // the server resets whenever its last client lets go of it, and a run right after
  // another can find it away.
  explicit XServer(const std::string& screen, const std::string& log = "/dev/null") {
    int ready[2];
    if (::pipe(ready) != 0) return;
    xvfb_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
        ChildProcess::Options().OutputTo(log).Passing(ready[1]));
    ::close(ready[1]);
    std::string number;
    char c = 0;
    while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    if (!number.empty()) display_ = ":" + number;
  }

  // ":N", once the server is ready; empty when it did not start.
  const std::string& Display() const { return display_; }
  // Ends the server, and with it every window on it.
  void End() { xvfb_.reset(); }

 private:
  std::unique_ptr<ChildProcess> xvfb_;
  std::string display_;
};

}  // namespace vingurkas::testing
