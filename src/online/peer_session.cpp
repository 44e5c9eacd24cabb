/*
 * Keeps one peer's view of the log and, for a seat, its own keys in stamp order. Keys before
 * next_ask_ have been asked for; own_keys_ counts those the log has returned. Keys from the relay
 * gather in final_ until they are taken, and the frontier only rises, except that a rejoin starts
 * it again from zero.
 */
#include "online/peer_session.h"

#include <algorithm>
#include <utility>

namespace vingurkas::online {

PeerSession::PeerSession(const Welcome& welcome, std::vector<StampedKey> script)
    : welcome_(welcome), keys_(IsSeat() ? std::move(script) : std::vector<StampedKey>{}) {}

void PeerSession::Press(VirtualTime now, Key key) {
  if (!IsSeat()) return;
  // Drops the key when too many are still missing from the log. After a rejoin the count has
  // restarted at zero, so the limit waits until the log is back.
  if (!resuming_ && keys_.size() - std::min(own_keys_, keys_.size()) >= kKeyBufferCapacity) return;
  const StampedKey pressed{now + welcome_.delay, key};
  // Goes after keys of the same stamp, which keeps them in typing order.
  const auto later = std::upper_bound(keys_.begin() + static_cast<std::ptrdiff_t>(next_ask_), keys_.end(), pressed.at,
                                      [](VirtualTime at, const StampedKey& k) { return at < k.at; });
  keys_.insert(later, pressed);
}

void PeerSession::Rejoin(const Welcome& welcome) {
  if (welcome.seat != welcome_.seat) keys_.clear();
  welcome_ = welcome;
  sent_horizon_.reset();
  // The resent log starts from the beginning, and its early keys would be refused against the old
  // frontier.
  frontier_ = 0;
  waiting_for_ = 0;
  last_key_.reset();
  final_.clear();
  own_keys_ = 0;
  resuming_ = IsSeat();
}

VirtualTime PeerSession::HorizonAt(VirtualTime now) const {
  const VirtualTime live = now + welcome_.delay;
  return next_ask_ < keys_.size() ? std::min(live, keys_[next_ask_].at) : live;
}

SeatReport PeerSession::Report(VirtualTime now, bool waiting) {
  SeatReport report;
  if (!IsSeat() || resuming_) return report;
  while (next_ask_ < keys_.size() && keys_[next_ask_].at <= now + welcome_.delay) {
    report.asks.push_back(AskKey{keys_[next_ask_].at, keys_[next_ask_].key});
    ++next_ask_;
  }
  const VirtualTime horizon = HorizonAt(now);
  const bool fixed_by_a_key = next_ask_ < keys_.size() && horizon == keys_[next_ask_].at;
  if (!sent_horizon_ || horizon >= *sent_horizon_ + kHorizonStep || ((fixed_by_a_key || waiting) && horizon > *sent_horizon_)) {
    report.horizon = Horizon{horizon};
    sent_horizon_ = horizon;
  }
  return report;
}

VirtualTime PeerSession::NextReportAt(VirtualTime now) const {
  if (!IsSeat() || resuming_) return kNoFrontier;
  // The time when now plus the delay is a full step past the last horizon. With 100 sent, a step
  // of 30 and a delay of 50 that is 80; a longer delay gives 0 instead of wrapping around.
  VirtualTime at = sent_horizon_ ? *sent_horizon_ + kHorizonStep - std::min(*sent_horizon_ + kHorizonStep, welcome_.delay)
                                 : now;
  if (next_ask_ < keys_.size()) {
    const VirtualTime stamp = keys_[next_ask_].at;
    at = std::min(at, stamp > welcome_.delay ? stamp - welcome_.delay : 0);
  }
  return std::max(at, now);
}

bool PeerSession::Take(const Keys& keys) {
  for (const LoggedKey& key : keys.keys) {
    // Ordered by time, then seat: at 500, seat 2 may follow seat 1 but not the reverse.
    const bool in_order = !last_key_ || key.at > last_key_->at || (key.at == last_key_->at && key.seat >= last_key_->seat);
    if (!in_order || key.at < frontier_ || key.seat > welcome_.seats) return false;
    last_key_ = key;
    if (key.seat == welcome_.seat) ++own_keys_;
    final_.push_back({key.at, key.key});
  }
  return true;
}

bool PeerSession::Take(const Frontier& frontier) {
  if (frontier.at < frontier_) return false;
  frontier_ = frontier.at;
  waiting_for_ = frontier.waiting_for;
  if (resuming_) {
    // A seat's keys enter the log in the order it asked for them, each at most once.
    next_ask_ = std::min(own_keys_, keys_.size());
    resuming_ = false;
  }
  return true;
}

std::vector<StampedKey> PeerSession::TakeFinalKeys() { return std::exchange(final_, {}); }

}  // namespace vingurkas::online
