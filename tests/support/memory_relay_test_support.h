#pragma once
// A relay in memory, for peer tests: the session's rules (online::Session) behind links
// that hand messages over as the relay's program does, on one thread, with no sockets
// and no clock. Nothing moves unless the test moves it: when a peer waits on its link
// for a message, the test's `between` runs once (the rest of the world's turn: other
// seats, a link that drops or comes back), and then whatever that sent is there.
#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/peer_driver.h"
#include "online/protocol.h"
#include "online/session.h"

namespace vingurkas::testing {

class MemoryRelay;

// One peer's link to the memory relay. Every message goes through the protocol's bytes,
// as on a WebSocket.
class MemoryLink final : public online::PeerLink {
 public:
  MemoryLink(MemoryRelay& relay, online::Role role) : relay_(relay), role_(role) {}

  void Send(const online::PeerMessage& message) override;
  std::optional<online::RelayMessage> Next(std::chrono::milliseconds wait) override;
  bool Lost() const override { return lost_ && inbox_.empty(); }
  bool Away() const override { return away_; }

  // The link drops: the relay sees its peer leave, and what the peer sends meanwhile
  // is lost, as a real link's is.
  void Drop();
  // The dropped link comes back and says hello again, with the seat's rejoin token.
  void Return();
  // The link goes for good.
  void Lose() { lost_ = true; }

  // Puts a message in front of the peer as if the relay had sent it.
  void Deliver(const online::RelayMessage& message) { inbox_.push_back(online::Encode(message)); }
  // What the peer has sent, in order (only while the link was up).
  const std::vector<online::PeerMessage>& Sent() const { return sent_; }
  std::optional<online::PeerId> Peer() const { return peer_; }
  const std::optional<online::Welcome>& LastWelcome() const { return welcome_; }

 private:
  friend class MemoryRelay;
  MemoryRelay& relay_;
  online::Role role_;
  std::optional<online::PeerId> peer_;
  std::optional<online::Welcome> welcome_;  // the last one delivered
  std::deque<online::Bytes> inbox_;
  std::vector<online::PeerMessage> sent_;
  bool away_ = false;
  bool lost_ = false;
};

class MemoryRelay {
 public:
  explicit MemoryRelay(const online::SessionOptions& options) : session_(options) {}

  // A new peer's link, its hello said.
  MemoryLink& Connect(online::Role role) {
    links_.push_back(std::make_unique<MemoryLink>(*this, role));
    Hello(*links_.back(), 0);
    return *links_.back();
  }

  // Runs when a peer waits on its link; the test's turn.
  std::function<void()> between;

  online::Session& Session() { return session_; }
  // Why the relay refused a peer, in order.
  const std::vector<std::string>& Refusals() const { return refusals_; }

 private:
  friend class MemoryLink;

  void Hello(MemoryLink& link, std::uint64_t rejoin) {
    const bool had_started = session_.Started();
    link.peer_ = session_.Join(link.role_, TimeOfDay{12, 0, 0, 0}, rejoin);
    if (!had_started && session_.Started()) {
      for (const auto& other : links_) {
        if (other->peer_ && !other->welcome_ && !other->away_) Welcome(*other);
      }
    } else if (session_.Started()) {
      Welcome(link);
    }
    Flush();
  }

  void Welcome(MemoryLink& link) {
    link.welcome_ = session_.WelcomeFor(*link.peer_);
    link.Deliver(*link.welcome_);
    if (!session_.Log().empty()) link.Deliver(online::Keys{session_.Log()});
    link.Deliver(session_.CurrentFrontier());
    link.Deliver(session_.CurrentRoster());
  }

  void Take(MemoryLink& link, const online::PeerMessage& message) {
    const online::PeerId peer = *link.peer_;
    const std::optional<std::string> refusal = std::visit(
        [&](const auto& m) -> std::optional<std::string> {
          if constexpr (std::is_same_v<std::decay_t<decltype(m)>, online::Hello>) {
            return "a second hello";
          } else {
            return session_.Take(peer, m);
          }
        },
        message);
    if (refusal) {
      refusals_.push_back(*refusal);
      link.Deliver(online::End{*refusal});
      link.lost_ = true;
      session_.Expel(peer);
    }
    if (session_.OutOfStep()) {
      for (const auto& other : links_) {
        if (!other->away_) other->Deliver(online::End{*session_.OutOfStep()});
        other->lost_ = true;
      }
      return;
    }
    Flush();
  }

  // What the relay broadcasts after a change, to every welcomed link that is up.
  void Flush() {
    const online::Broadcast broadcast = session_.Advance();
    const online::Roster roster = session_.CurrentRoster();
    const bool roster_changed = roster != sent_roster_;
    sent_roster_ = roster;
    for (const auto& link : links_) {
      if (!link->welcome_ || link->away_ || link->lost_) continue;
      if (!broadcast.keys.empty()) link->Deliver(online::Keys{broadcast.keys});
      if (broadcast.frontier) link->Deliver(*broadcast.frontier);
      if (roster_changed) link->Deliver(roster);
    }
  }

  online::Session session_;
  std::vector<std::unique_ptr<MemoryLink>> links_;
  online::Roster sent_roster_;
  std::vector<std::string> refusals_;
};

inline void MemoryLink::Send(const online::PeerMessage& message) {
  if (away_ || lost_) return;
  const online::Bytes bytes = online::Encode(message);
  const std::optional<online::PeerMessage> decoded = online::DecodePeerMessage(bytes.data(), bytes.size());
  sent_.push_back(*decoded);
  relay_.Take(*this, *decoded);
}

inline std::optional<online::RelayMessage> MemoryLink::Next(std::chrono::milliseconds wait) {
  if (inbox_.empty() && wait.count() > 0 && relay_.between) relay_.between();
  if (inbox_.empty()) return std::nullopt;
  const online::Bytes bytes = std::move(inbox_.front());
  inbox_.pop_front();
  return online::DecodeRelayMessage(bytes.data(), bytes.size());
}

inline void MemoryLink::Drop() {
  away_ = true;
  inbox_.clear();
  relay_.session_.Leave(*peer_);
  relay_.Flush();
}

inline void MemoryLink::Return() {
  away_ = false;
  const std::uint64_t rejoin = welcome_ ? welcome_->rejoin : 0;
  welcome_.reset();
  relay_.Hello(*this, rejoin);
}

}  // namespace vingurkas::testing
