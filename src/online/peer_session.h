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
  // D before it falls due, as if a player pressed it then. `held`: the rejoin token the
  // peer's hello gave, when its program held the seat before (started again); if the
  // welcome gives that seat back, the keys of the script that the log already holds are
  // not asked for again. A peer welcomed as a watcher keeps its script for a seat it is
  // given later.
  PeerSession(const Welcome& welcome, std::vector<StampedKey> script, std::uint64_t held = 0);

  // The relay has welcomed this peer again on a link that came back, and resends the log
  // from its start. Back on its own seat, a seat goes on with its keys: once the resent
  // log is in (with the frontier that follows it), it asks again for every key, scripted
  // or pressed, that the log does not hold, from the first such key on; the relay dropped
  // those it had not made final when the link went, and those pressed while it was away
  // never reached it. On another seat, or watching, its keys are left; on another seat a
  // script goes on with its keys from the frontier on. What the peer
  // knew before still binds the relay: its frontier does not go back, and no key of the
  // log past those the peer already has may fall behind it.
  void Rejoin(const Welcome& welcome);
  bool IsSeat() const { return welcome_.seat != 0; }
  const Welcome& WelcomeMessage() const { return welcome_; }

  // What a seat tells the relay when its program has reached `now`. A seat about to
  // wait on the frontier says where its horizon stands, however little it has moved.
  // A key whose stamp the session has passed (asked again after an absence, or typed
  // while the program catches up) is asked for past the frontier instead, in its turn,
  // each such key its own stamp at the pace a seat may keep: the relay would otherwise
  // put them all at the frontier, more at one poll than the keyboard buffer holds.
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
  // A key of this seat in the log, as resent or as made final: the first key of the seat
  // that matches it counts as in the log.
  void NoteOwnKey(const LoggedKey& key);
  // The stamp the next key to ask for gets, when there is one.
  std::optional<VirtualTime> NextAskStamp() const;
  VirtualTime HorizonAt(VirtualTime now) const;
  // The log has been resent up to the frontier that follows it: the seat's keys that
  // the log holds are left, the rest are asked for from the first of them on.
  void ResumeAfterLog();

  Welcome welcome_;
  std::vector<StampedKey> script_;
  std::vector<StampedKey> keys_;  // the seat's keys in the order asked, each at the stamp asked
  std::size_t next_ask_ = 0;      // keys_ before it have been asked for on this link
  std::size_t in_log_ = 0;        // keys_ before it are in the log as it has been resent so far
  VirtualTime least_ask_ = 0;     // no key is asked for earlier: past the horizons told, past keys moved on
  VirtualTime told_ = 0;          // the horizon told last, over every link
  std::optional<VirtualTime> sent_horizon_;  // on this link
  VirtualTime frontier_ = 0;
  std::uint8_t waiting_for_ = 0;
  std::optional<LoggedKey> last_key_;  // of the log as this link has sent it
  std::size_t log_length_ = 0;         // keys of the log this peer has, over every link
  std::size_t resent_ = 0;             // keys of the log this link has sent
  bool resuming_ = false;              // the log this link resends is not all in yet
  bool own_log_ = false;               // the seat's keys in the resent log are this peer's
  std::vector<StampedKey> final_;
};

}  // namespace vingurkas::online
