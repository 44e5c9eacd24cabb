/*
 * Runs one sync point as a fixed sequence: work due at the machine's current time, the waits, the
 * picture, then the next sync mark. Begin must come first, since it ties wall time to the
 * machine's time and sets the first mark. Any live key handed over on the way is gathered in one
 * flag that ShowIfDue receives, and its answer sets the gap PlanNextSync uses.
 */
#include "host/paced_host.h"

#include <algorithm>

namespace vingurkas {

void PacedHost::Begin(Machine& machine) {
  pacer_.Rebase(WallNanoseconds(), machine.Now());
  PlanNextSync(machine);
}

void PacedHost::Sync(Machine& machine, SyncReason reason) {
  if (reason == SyncReason::ProgramEnd) {
    AtProgramEnd(machine);
    return;
  }
  AtSyncPoint(machine);
  TakeDueShots(machine);
  keys_.DeliverThrough(machine, machine.Now());
  bool keys_arrived = TakeLiveKeys(machine, /*wait_ns=*/0);
  PassOnTones(machine);
  // The wait stands left of the || so that it runs even when keys have already arrived.
  keys_arrived = WaitForWallTime(machine) || keys_arrived;
  keys_arrived = WaitForLimit(machine) || keys_arrived;
  switch (ShowIfDue(machine, keys_arrived)) {
    case Activity::Busy:
      interval_ = kBusySyncInterval;
      break;
    case Activity::Quiet:
      // Five quiet sync points in a row take the gap from 1 to 32 times the default; one busy one
      // brings it straight back.
      interval_ = std::min(interval_ * 2, kIdleSyncInterval);
      break;
    case Activity::Steady:
      break;
  }
  PlanNextSync(machine);
}

bool PacedHost::WaitForWallTime(Machine& machine) {
  if (Hurries(machine)) {
    // Moving the anchor along keeps the time skipped while hurrying from becoming a long wait
    // afterwards.
    pacer_.Rebase(WallNanoseconds(), machine.Now());
    return CaughtUp(machine);
  }
  for (;;) {
    const std::int64_t wait_ns = pacer_.WaitNanoseconds(WallNanoseconds(), machine.Now());
    if (wait_ns <= 0) return CaughtUp(machine);
    if (TakeLiveKeys(machine, wait_ns)) {
      pacer_.Rebase(WallNanoseconds(), machine.Now());
      Rebased(machine);
      return true;
    }
  }
}

bool PacedHost::WaitForLimit(Machine& machine) {
  if (limit_ == nullptr || limit_->Limit() > machine.Now()) return false;
  bool keys_arrived = false;
  while (limit_->Limit() <= machine.Now()) {
    limit_->WaitForMore(machine, kLimitWaitNanoseconds);
    keys_arrived = TakeLiveKeys(machine, /*wait_ns=*/0) || keys_arrived;
  }
  // The game stood still meanwhile; from here on, wall time counts from now.
  pacer_.Rebase(WallNanoseconds(), machine.Now());
  return keys_arrived;
}

void PacedHost::PlanNextSync(Machine& machine) {
  VirtualTime next = machine.Now() + interval_;
  if (const std::optional<VirtualTime> shot = NextShotDue()) next = std::min(next, *shot);
  // The mark stays at least one unit ahead even when the limit is at or behind the machine's time.
  if (limit_ != nullptr) next = std::min(next, std::max(limit_->Limit(), machine.Now() + 1));
  machine.SetSyncMark(next);
  // Every script key the machine may poll for before that sync is on its way now.
  keys_.DeliverBefore(machine, next);
}

}  // namespace vingurkas
