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

class SessionKeys : public SyncLimit {
 public:
  virtual void Begin(Machine& machine) = 0;
  // A key the seat's player pressed at the machine's time.
  virtual void Press(const Machine& machine, Key key) = 0;
  // Says how the run ended; why the session stopped the program, if it did.
  virtual std::optional<std::string> Finish(VirtualTime at, bool ended) = 0;

  // How far the session's log is known.
  virtual VirtualTime FrontierAt() const = 0;
  // Whether the host is so far behind the frontier that it hurries (see kCatchUpBehind).
  bool FarAheadOf(const Machine& machine) const { return FrontierAt() > machine.Now() + kCatchUpBehind; }
  // Whom the frontier waits for, bit s-1 for seat s; none while the relay itself is
  // away.
  virtual std::uint8_t WaitingFor() const = 0;
  // This peer's seat (0 watching) and the session's number of seats.
  virtual int Seat() const = 0;
  virtual int Seats() const = 0;
  // Every key of the log handed to the machine so far, in order.
  virtual const std::vector<StampedKey>& LogKeys() const = 0;
};

}  // namespace vingurkas
