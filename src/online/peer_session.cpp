#include "online/peer_session.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "online/session.h"

namespace vingurkas::online {
namespace {

// Keys asked for past the frontier follow one another no faster than the relay lets a
// seat type for as long as it likes.
constexpr VirtualTime kAskedAgainApart = static_cast<VirtualTime>(kBaseRateHz / kKeysPerSecond) + 1;

}  // namespace

PeerSession::PeerSession(const Welcome& welcome, std::vector<StampedKey> script, std::uint64_t held)
    : welcome_(welcome),
      script_(std::move(script)),
      keys_(IsSeat() ? script_ : std::vector<StampedKey>{}),
      resuming_(IsSeat()),
      own_log_(held != 0 && welcome.rejoin == held) {}

void PeerSession::Press(VirtualTime now, Key key) {
  if (!IsSeat()) return;
  if (!resuming_ && keys_.size() - std::min(in_log_, keys_.size()) >= kKeyBufferCapacity) return;
  const StampedKey pressed{SaturatingAdd(now, welcome_.delay), key};
  const auto later = std::upper_bound(keys_.begin() + static_cast<std::ptrdiff_t>(next_ask_), keys_.end(), pressed.at,
                                      [](VirtualTime at, const StampedKey& k) { return at < k.at; });
  keys_.insert(later, pressed);
}

void PeerSession::Rejoin(const Welcome& welcome) {
  own_log_ = welcome.rejoin != 0 && welcome.rejoin == welcome_.rejoin;
  if (!own_log_) {
    // The keys were another seat's, and so is everything said about them. The script's
    // keys whose time has not come yet are this seat's now.
    keys_.clear();
    if (welcome.seat != 0) {
      std::copy_if(script_.begin(), script_.end(), std::back_inserter(keys_),
                   [this](const StampedKey& key) { return key.at >= frontier_; });
    }
    next_ask_ = 0;
  }
  welcome_ = welcome;
  sent_horizon_.reset();
  waiting_for_ = 0;
  last_key_.reset();
  final_.clear();
  resent_ = 0;
  in_log_ = 0;
  resuming_ = IsSeat();
}

std::optional<VirtualTime> PeerSession::NextAskStamp() const {
  if (next_ask_ >= keys_.size()) return std::nullopt;
  return std::max({keys_[next_ask_].at, least_ask_, frontier_});
}

VirtualTime PeerSession::HorizonAt(VirtualTime now) const {
  const VirtualTime live = SaturatingAdd(now, welcome_.delay);
  const std::optional<VirtualTime> next = NextAskStamp();
  // Never back from what the relay has been told, over every link: it holds a seat to
  // its word.
  return std::max(next ? std::min(live, *next) : live, told_);
}

SeatReport PeerSession::Report(VirtualTime now, bool waiting) {
  SeatReport report;
  if (!IsSeat() || resuming_) return report;
  const VirtualTime live = SaturatingAdd(now, welcome_.delay);
  for (std::optional<VirtualTime> at = NextAskStamp(); at && *at <= live; at = NextAskStamp()) {
    const bool moved = *at > keys_[next_ask_].at;
    keys_[next_ask_].at = *at;
    report.asks.push_back(AskKey{*at, keys_[next_ask_].key});
    least_ask_ = moved ? SaturatingAdd(*at, kAskedAgainApart) : *at;
    ++next_ask_;
  }
  const VirtualTime horizon = HorizonAt(now);
  const bool fixed_by_a_key = horizon == NextAskStamp();
  if (!sent_horizon_ || (horizon > *sent_horizon_ && (fixed_by_a_key || waiting ||
                                                       horizon >= SaturatingAdd(*sent_horizon_, kHorizonStep)))) {
    report.horizon = Horizon{horizon};
    sent_horizon_ = horizon;
    told_ = horizon;
    least_ask_ = std::max(least_ask_, horizon);
  }
  return report;
}

VirtualTime PeerSession::NextReportAt(VirtualTime now) const {
  if (!IsSeat() || resuming_) return kNoFrontier;
  const auto before_due = [this](VirtualTime at) { return at - std::min(at, welcome_.delay); };
  VirtualTime at = sent_horizon_ ? before_due(SaturatingAdd(*sent_horizon_, kHorizonStep)) : now;
  if (const std::optional<VirtualTime> next = NextAskStamp()) at = std::min(at, before_due(*next));
  return std::max(at, now);
}

bool PeerSession::Take(const Keys& keys) {
  for (const LoggedKey& key : keys.keys) {
    const bool in_order = !last_key_ || key.at > last_key_->at || (key.at == last_key_->at && key.seat >= last_key_->seat);
    // A resent key is one the peer has had (the driver checks it is the same); a key
    // past those may not fall behind a poll that has happened.
    const bool resent = resent_ < log_length_;
    if (!in_order || (!resent && key.at < frontier_) || key.seat < 1 || key.seat > welcome_.seats) return false;
    last_key_ = key;
    ++resent_;
    log_length_ = std::max(log_length_, resent_);
    if (key.seat == welcome_.seat && (own_log_ || !resuming_)) NoteOwnKey(key);
    final_.push_back({key.at, key.key});
  }
  return true;
}

bool PeerSession::Take(const Frontier& frontier) {
  if (frontier.at < frontier_) return false;
  frontier_ = frontier.at;
  waiting_for_ = frontier.waiting_for;
  if (resuming_) ResumeAfterLog();
  return true;
}

void PeerSession::NoteOwnKey(const LoggedKey& key) {
  // A seat's keys enter the log in the order it asked for them, each at most once and
  // never earlier than asked; one the relay dropped (a link gone before it was final, a
  // key over the rate) is passed over. Only keys asked for on this link can be in it,
  // but a log resent to a program started again holds keys of its script never asked.
  const std::size_t asked = resuming_ ? keys_.size() : next_ask_;
  for (std::size_t i = in_log_; i < asked; ++i) {
    if (keys_[i].key == key.key && keys_[i].at <= key.at) {
      in_log_ = i + 1;
      return;
    }
  }
}

void PeerSession::ResumeAfterLog() {
  next_ask_ = in_log_;
  resuming_ = false;
}

std::vector<StampedKey> PeerSession::TakeFinalKeys() { return std::exchange(final_, {}); }

}  // namespace vingurkas::online
