#pragma once
// A peer's run of the program against the session: at each sync point it takes what the
// relay has sent, hands the final keys to the machine, tells the relay what a seat must
// tell it, fingerprints every whole virtual second, and holds the program at the
// frontier. No network here: any host drives it over any link, so that a headless
// peer, a window and the web page keep one set of rules.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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
};

// The start of the session's program, as the relay fixed it.
TimeOfDay StartOf(const Welcome& welcome);

class PeerDriver final : public SessionKeys {
 public:
  PeerDriver(PeerLink& link, PeerSession session) : link_(&link), session_(std::move(session)) {}

  void Begin(Machine& machine) override;
  // A headless peer's look at each sync point: takes what the relay has sent and holds
  // the program at the frontier, calling `before_wait` before each wait; true when it
  // waited.
  bool Sync(Machine& machine, const std::function<void()>& before_wait);
  // The next sync mark: `wanted` or earlier, when the session needs a look sooner.
  void ScheduleNextSync(Machine& machine, VirtualTime wanted);

  // A paced host's look: the sync points keep to the frontier and to the moments the
  // session needs a look (a fingerprint's second, a horizon to report).
  VirtualTime Limit() const override;
  void WaitForMore(Machine& machine, std::int64_t wait_ns) override;

  // A seat's key goes to the relay and comes back from the log like everyone else's.
  void Press(const Machine& machine, Key key) override;
  // Tells the relay how the run ended, unless the session ended it.
  std::optional<std::string> Finish(VirtualTime at, bool ended) override;
  void OnWaiting(std::function<void(std::uint8_t)> waiting) override { waiting_ = std::move(waiting); }
  // Called with who is connected each time the relay says it has changed.
  void OnRoster(std::function<void(const Roster&)> roster) { roster_ = std::move(roster); }

  VirtualTime FrontierAt() const override { return session_.FrontierAt(); }
  int Seat() const override { return session_.WelcomeMessage().seat; }
  int Seats() const override { return session_.WelcomeMessage().seats; }
  const std::vector<StampedKey>& LogKeys() const override { return had_; }

 private:
  // A link that came back: the relay has welcomed the peer again and resends the log
  // from its start. The keys this peer already has are checked and skipped; the run
  // goes on from where it stands, running fast to the frontier if it has fallen behind.
  void Rejoin(const Welcome& welcome, Machine& machine);
  void DeliverFinalKeys(Machine& machine);
  void Take(Machine& machine, std::chrono::milliseconds wait);
  // A seat's keys and horizon, as far as the program has come.
  void SendSeatReport(VirtualTime now, bool waiting);
  void Report(Machine& machine, bool waiting = false);
  [[noreturn]] void StopWith(Machine& machine, const std::string& problem);

  PeerLink* link_;
  PeerSession session_;
  std::uint32_t next_second_ = 1;
  std::size_t skip_ = 0;       // keys of a resent log still to be checked and skipped
  std::vector<StampedKey> had_;  // every key of the log so far, for a rejoin to check
  std::vector<std::uint64_t> fingerprints_;  // second s at s - 1, for a rejoin to resend
  std::optional<std::string> problem_;
  std::function<void(std::uint8_t)> waiting_;
  std::function<void(const Roster&)> roster_;
};

}  // namespace vingurkas::online
