#pragma once
// A message that says where something stands (the roster, the frontier) goes to the
// peers when it changes, but at most once an interval: the peers hear where a burst of
// changes ends, not every step on the way, and nothing when it has not changed.
#include <chrono>
#include <optional>

namespace vingurkas::server {

template <typename Message>
class ChangePacer {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ChangePacer(Clock::duration interval) : interval_(interval) {}

  // The message to send now: `current`, when it is not the one last sent and the
  // interval since that send has passed, or at once when `at_once` (it rides along with
  // something that may not wait).
  std::optional<Message> Due(const Message& current, Clock::time_point now, bool at_once = false) {
    held_ = false;
    if (any_sent_ && sent_ == current) return std::nullopt;
    if (any_sent_ && !at_once && now < sent_at_ + interval_) {
      held_ = true;
      return std::nullopt;
    }
    sent_ = current;
    any_sent_ = true;
    sent_at_ = now;
    return current;
  }

  // When to look again, while a changed message is held back.
  std::optional<Clock::time_point> HeldUntil() const {
    if (!held_) return std::nullopt;
    return sent_at_ + interval_;
  }

 private:
  Clock::duration interval_;
  Message sent_{};
  bool any_sent_ = false;
  Clock::time_point sent_at_;
  bool held_ = false;
};

}  // namespace vingurkas::server
