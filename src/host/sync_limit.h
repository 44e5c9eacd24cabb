#pragma once
// A limit that another object sets on how far the game may run: a host plans no sync
// point beyond it and, once the game has reached it, waits there until it moves on. For
// a network peer, the frontier of the session's key log.
#include <cstdint>

#include "services/virtual_time.h"

namespace vingurkas {

class Machine;

class SyncLimit {
 public:
  virtual ~SyncLimit() = default;
  // The virtual time the game may run up to now.
  virtual VirtualTime Limit() const = 0;
  // Once the game has reached the limit: takes what has come. False when the limit's
  // owner has ended the run (it says why when the run is finished); the host then stops
  // the program.
  [[nodiscard]] virtual bool Look(Machine& machine) = 0;
  // The game still stands at the limit after a look: waits up to `wait_ns` for it to
  // move on, handing over any keys that came with it. False as for Look.
  [[nodiscard]] virtual bool WaitForMore(Machine& machine, std::int64_t wait_ns) = 0;
};

}  // namespace vingurkas
