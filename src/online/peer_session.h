#pragma once
// A peer's side of the session, without any network: which keys the relay has made
// final, how far the frontier lets the program run, and what a seat tells the relay
// (its keys, asked for D after they are pressed, and its horizon).
#include <cstddef>
#include <deque>
#include <vector>

#include "online/protocol.h"
#include "services/keyboard.h"

namespace vingurkas::online {

// A seat reports its horizon when it has moved on this far (or when a key of its script
// fixes it); the frontier follows in such steps, well within the input delay.
inline constexpr VirtualTime kHorizonStep = kBaseRateHz / 100;

// What a seat has to tell the relay: keys to ask for, and its horizon if it has moved.
struct SeatReport {
  std::vector<AskKey> asks;
  std::optional<Horizon> horizon;
};

class PeerSession {
 public:
  // `script`: a scripted seat's keys in stamp order; each is asked for at its own stamp,
  // D before it falls due, as if a player pressed it then.
  PeerSession(const Welcome& welcome, std::vector<StampedKey> script);

  // The relay has welcomed this peer again on a link that came back, and resends the log
  // from its start. Back on its own seat, a seat goes on with its keys: once the resent
  // log is in (with the frontier that follows it), it asks again for every key, scripted
  // or pressed, that the log does not hold, from the first such key on; the relay dropped
  // those it had not made final when the link went, and those pressed while it was away
  // never reached it. On another seat, or watching, its keys are left.
  void Rejoin(const Welcome& welcome);

  bool IsSeat() const { return welcome_.seat != 0; }
  const Welcome& WelcomeMessage() const { return welcome_; }

  // What a seat tells the relay when its program has reached `now`. A seat about to
  // wait on the frontier says where its horizon stands, however little it has moved.
  SeatReport Report(VirtualTime now, bool waiting = false);
  // A key a live seat's player pressed at `now`: asked for at now + D by the next Report.
  // Kept until the log holds it, so that a link that drops and comes back loses none;
  // while the log lags behind by a keyboard buffer's worth (a link away for long), a
  // further key is dropped, as a full keyboard buffer drops it.
  void Press(VirtualTime now, Key key);

  // None when the relay broke the rules (keys out of order or behind the frontier).
  bool Take(const Keys& keys);
  bool Take(const Frontier& frontier);

  // Keys made final since the last call, in log order.
  std::vector<StampedKey> TakeFinalKeys();
  VirtualTime FrontierAt() const { return frontier_; }
  std::uint8_t WaitingFor() const { return waiting_for_; }
  // The next virtual time at which Report has something new to say.
  VirtualTime NextReportAt(VirtualTime now) const;

 private:
  VirtualTime HorizonAt(VirtualTime now) const;

  Welcome welcome_;
  std::vector<StampedKey> keys_;  // the seat's keys in stamp order: its script's, then pressed
  std::size_t next_ask_ = 0;
  std::optional<VirtualTime> sent_horizon_;
  VirtualTime frontier_ = 0;
  std::uint8_t waiting_for_ = 0;
  std::optional<LoggedKey> last_key_;
  std::size_t own_keys_ = 0;  // keys of this seat in the log
  bool resuming_ = false;     // back on its seat, the resent log not all in yet
  std::vector<StampedKey> final_;
};

}  // namespace vingurkas::online
