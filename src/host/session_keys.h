#pragma once
// What a host asks of an online session (online/peer_driver.h keeps its rules): the
// keys come from the session's one log, a seat's own keys go to it, and the sync points
// keep to it as to any SyncLimit. The host layer knows only this much of online play.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/sync_limit.h"
#include "services/keyboard.h"
#include "services/machine.h"
#include "services/virtual_time.h"

namespace vingurkas {

// Online, a paced host this far behind the frontier (joined late, or back after a
// dropped link) runs as fast as it can until it has caught up, as a headless replay does.
inline constexpr VirtualTime kCatchUpBehind = kBaseRateHz / 2;

// How a seat's player stands, as the relay last said.
enum class SeatPresence : std::uint8_t {
  Open,      // nobody has taken the seat yet
  Playing,   // its peer is connected
  Away,      // its peer's link has gone; the seat still holds the others through the grace
  Gone,      // its peer has gone and the game goes on without it
  Finished,  // its peer has seen the program end
};

// Who is in the session: each seat, seat s at s - 1 (none before the relay has said),
// and how many watch.
struct SessionRoster {
  std::vector<SeatPresence> seats;
  int watchers = 0;
  friend bool operator==(const SessionRoster&, const SessionRoster&) = default;
};

class SessionKeys : public SyncLimit {
 public:
  virtual void Begin(Machine& machine) = 0;
  // A key the seat's player pressed at virtual time `at`, not past the machine's time.
  virtual void Press(const Machine& machine, VirtualTime at, Key key) = 0;
  // Says how the run ended; why the session stopped the program, if it did.
  virtual std::optional<std::string> Finish(VirtualTime at, bool ended) = 0;

  // How far the session's log is known.
  virtual VirtualTime FrontierAt() const = 0;
  // How far every seat's game has surely come, as the frontier shows; none once the
  // session has no frontier to show it (every key final).
  virtual std::optional<VirtualTime> SeatsReached() const = 0;
  // Whether the host is so far behind the frontier that it hurries (see kCatchUpBehind).
  bool FarAheadOf(const Machine& machine) const { return FrontierAt() > machine.Now() + kCatchUpBehind; }
  // Whom the frontier waits for, bit s-1 for seat s; none while the relay itself is
  // away.
  virtual std::uint8_t WaitingFor() const = 0;
  // Whether the link to the relay has dropped and is being opened again.
  virtual bool RelayAway() const = 0;
  // Who is in the session, as the relay last said.
  virtual const SessionRoster& Presence() const = 0;
  // This peer's seat (0 watching) and the session's number of seats.
  virtual int Seat() const = 0;
  virtual int Seats() const = 0;
  // Every key of the log handed to the machine so far, in order.
  virtual const std::vector<StampedKey>& LogKeys() const = 0;
};

}  // namespace vingurkas
