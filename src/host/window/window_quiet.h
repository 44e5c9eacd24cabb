#pragma once
// Holds back what the system libraries print while SDL probes for a display or a sound
// device (ALSA's "cannot find card", Wayland's "XDG_RUNTIME_DIR is invalid"): when one
// is missing, the player gets one message of ours instead of a page of theirs.
#include <fcntl.h>
#include <unistd.h>

namespace vingurkas {

class QuietStandardError {
 public:
  QuietStandardError() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

}  // namespace vingurkas
