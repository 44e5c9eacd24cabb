#pragma once
// The core of every host that plays at the intended pace: the window, the browser, and
// a network peer that shows its game. At each sync point it takes the shots due, hands
// over the script's keys and the live ones, passes on the tones, waits until wall time
// has caught up with the game, shows the picture when one is due, and plans the next
// sync point: a virtual millisecond away while the game is busy, gaps growing to 32 ms
// while it waits, which keeps a waiting screen nearly free. A key that arrives during a
// wait is handed over at once, and from then on its arrival is where wall time and the
// game meet. What is a host's own (its clock, its events, its sound, its picture and
// its shots) it says through the calls below.
#include <cstdint>
#include <optional>
#include <vector>

#include "host/host.h"
#include "host/key_feed.h"
#include "host/pacer.h"
#include "services/machine.h"

namespace vingurkas {

// A limit that another object sets on how far the game may run: a paced host plans no
// sync point beyond it and, once the game has reached it, waits there until it moves
// on. For a network peer, the frontier of the session's key log.
class SyncLimit {
 public:
  virtual ~SyncLimit() = default;
  // The virtual time the game may run up to now.
  virtual VirtualTime Limit() const = 0;
  // Waits up to `wait_ns` for the limit to move on, handing over any keys that came
  // with it.
  virtual void WaitForMore(Machine& machine, std::int64_t wait_ns) = 0;
};

class PacedHost : public Host {
 public:
  // How busy a sync point found the game: busy, the next one comes a virtual millisecond
  // later; quiet, the gap doubles up to kIdleSyncInterval; steady, it stays as it is.
  enum class Activity { Busy, Steady, Quiet };

  static constexpr VirtualTime kBusySyncInterval = kDefaultSyncInterval;
  static constexpr VirtualTime kIdleSyncInterval = 32 * kDefaultSyncInterval;
  // How long one wait for a sync limit lasts before the host looks at its own events.
  static constexpr std::int64_t kLimitWaitNanoseconds = 10'000'000;

  // Rebases the pacer and plans the first sync point; a host that overrides it calls it.
  void Begin(Machine& machine) override;
  void Sync(Machine& machine, SyncReason reason) final;

  // From now on the sync points also keep to `limit` (none: no limit); it must outlive
  // the run.
  void LimitSyncPoints(SyncLimit* limit) { limit_ = limit; }

 protected:
  // The script's keys, handed over at their stamps; `keep_delivered` as for KeyFeed.
  PacedHost(std::vector<StampedKey> script, bool keep_delivered) : keys_(std::move(script), keep_delivered) {}

  // Now on the host's steady clock, in nanoseconds from any fixed point.
  virtual std::int64_t WallNanoseconds() const = 0;
  // Hands the live keys that have come to the machine (DeliverLive), first waiting up
  // to `wait_ns` for one when that is more than 0; true when it handed any over.
  virtual bool TakeLiveKeys(Machine& machine, std::int64_t wait_ns) = 0;
  // Takes the machine's new tone events.
  virtual void PassOnTones(Machine& machine) = 0;
  // Shots whose time has come, and when the next one is due.
  virtual void TakeDueShots(Machine& machine) = 0;
  virtual std::optional<VirtualTime> NextShotDue() const = 0;
  // Shows the picture if one is due, and says how busy the game is; `keys_arrived`
  // tells whether this sync point handed over live keys.
  virtual Activity ShowIfDue(Machine& machine, bool keys_arrived) = 0;

  // First thing at each sync point before the program's end (the window looks for a
  // signal there).
  virtual void AtSyncPoint(Machine&) {}
  // After a live key cut a wait short and the pacer moved on.
  virtual void Rebased(Machine&) {}
  // Once wall time has caught up; true when it handed over live keys.
  virtual bool CaughtUp(Machine&) { return false; }
  // Whether the game has fallen so far behind (an online peer behind its session's
  // frontier) that it runs as fast as it can, not waiting for wall time.
  virtual bool Hurries(const Machine&) const { return false; }
  // At the program's end: the tones are final.
  virtual void AtProgramEnd(Machine& machine) { PassOnTones(machine); }

  void DeliverLive(Machine& machine, Key key) { keys_.DeliverLive(machine, key); }
  const KeyFeed& Keys() const { return keys_; }
  const Pacer& WallPacer() const { return pacer_; }

 private:
  bool WaitForWallTime(Machine& machine);
  bool WaitForLimit(Machine& machine);
  void PlanNextSync(Machine& machine);

  KeyFeed keys_;
  Pacer pacer_{0, 0};
  VirtualTime interval_ = kBusySyncInterval;
  SyncLimit* limit_ = nullptr;
};

}  // namespace vingurkas
