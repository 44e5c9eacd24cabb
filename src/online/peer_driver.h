#pragma once
// A peer's run of the program against the session: a host drives it as its sync limit.
// At the limit it takes what the relay has sent, hands the final keys to the machine,
// tells the relay what a seat must tell it, fingerprints every whole virtual second,
// and holds the program at the frontier. No network here: any host drives it over any
// link, so that a headless peer, a window and the web page keep one set of rules.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/session_keys.h"
#include "online/peer_session.h"
#include "online/protocol.h"

namespace vingurkas {
class Machine;
}

namespace vingurkas::online {

// The peer's side of a link to the relay.
class PeerLink {
 public:
  virtual ~PeerLink() = default;
  virtual void Send(const PeerMessage& message) = 0;
  // The next message that has arrived, waiting at most `wait` for one.
  virtual std::optional<RelayMessage> Next(std::chrono::milliseconds wait) = 0;
  // Set once the link has gone for good; the messages that came before it are taken first.
  virtual bool Lost() const = 0;
  // Whether the link has dropped and is being opened again.
  virtual bool Away() const = 0;
  // Once the link has gone without ever reaching the relay: why, in the words the peer
  // shows (a link that did reach it says nothing here).
  virtual std::string Unreached() const { return {}; }
};

// The start of the session's program, as the relay fixed it.
TimeOfDay StartOf(const Welcome& welcome);

// Waits on a link just opened for the relay's welcome: the session starts when its
// first seat joins, and until then there is nothing to run. The welcome, or why there
// is none: the relay refused, speaks another protocol, or was lost, or `stopped` said
// so first (looked at between waits). `self` names the peer in the message for a
// protocol it does not speak ("program", "page").
std::variant<Welcome, std::string> AwaitWelcome(PeerLink& link, const std::function<bool()>& stopped,
                                                const std::string& self);

class PeerDriver final : public SessionKeys {
 public:
  PeerDriver(PeerLink& link, PeerSession session) : link_(&link), session_(std::move(session)) {}

  void Begin(Machine& machine) override;

  // The sync points keep to the frontier and to the moments the session needs a look
  // (a fingerprint's second, a horizon to report). The fingerprint of a second is taken
  // right after the service call that passes it, the same call on every peer, whatever
  // else brings a sync point.
  VirtualTime Limit() const override;
  bool Look(Machine& machine) override;
  bool WaitForMore(Machine& machine, std::int64_t wait_ns) override;

  // A seat's key goes to the relay and comes back from the log like everyone else's.
  void Press(const Machine& machine, VirtualTime at, Key key) override;
  // Tells the relay how the run ended, unless the session ended it.
  std::optional<std::string> Finish(VirtualTime at, bool ended) override;
  // Called with who is connected each time the relay says it has changed.
  void OnRoster(std::function<void(const online::Roster&)> roster) { on_roster_ = std::move(roster); }

  VirtualTime FrontierAt() const override { return session_.FrontierAt(); }
  std::optional<VirtualTime> SeatsReached() const override;
  // While the link is away nobody is waited for but the relay.
  std::uint8_t WaitingFor() const override { return link_->Away() ? 0 : session_.WaitingFor(); }
  bool RelayAway() const override { return link_->Away(); }
  const SessionRoster& Presence() const override { return roster_; }
  int Seat() const override { return session_.WelcomeMessage().seat; }
  int Seats() const override { return session_.WelcomeMessage().seats; }
  const std::vector<StampedKey>& LogKeys() const override { return had_; }

 private:
  // Each of these returns false once the session has ended the run (problem_ says why).
  //
  // A link that came back: the relay has welcomed the peer again and resends the log
  // from its start. The keys this peer already has are checked and skipped; the run
  // goes on from where it stands, running fast to the frontier if it has fallen behind.
  bool Rejoin(const Welcome& welcome, Machine& machine);
  bool DeliverFinalKeys(Machine& machine);
  bool Take(Machine& machine, std::chrono::milliseconds wait);
  bool StopWith(const std::string& problem);
  void TakeRoster(const online::Roster& roster);

  // A seat's keys and horizon, as far as the program has come.
  void SendSeatReport(VirtualTime now, bool waiting);
  void Report(const Machine& machine, bool waiting = false);
  bool HasEveryKey() const { return session_.FrontierAt() == kNoFrontier; }
  // The second whose fingerprint is taken next.
  std::uint32_t NextSecond() const { return static_cast<std::uint32_t>(fingerprints_.size()) + 1; }

  PeerLink* link_;
  PeerSession session_;
  std::size_t skip_ = 0;       // keys of a resent log still to be checked and skipped
  std::vector<StampedKey> had_;  // every key of the log so far, for a rejoin to check
  std::vector<std::uint64_t> fingerprints_;  // second s at s - 1, for a rejoin to resend
  std::optional<std::string> problem_;
  SessionRoster roster_;
  std::function<void(const online::Roster&)> on_roster_;
};

}  // namespace vingurkas::online
