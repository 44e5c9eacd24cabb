#include "host/paced_host.h"

#include <algorithm>
#include <deque>

namespace vingurkas {

void PacedHost::Begin(Machine& machine) {
  if (session_ != nullptr) session_->Begin(machine);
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
  keys_arrived = WaitForWallTime(machine) || keys_arrived;
  keys_arrived = WaitForSession(machine) || keys_arrived;
  // A key of the log that has fallen due makes the game busy as a live key does.
  keys_arrived = (awaited_key_ && *awaited_key_ <= machine.Now()) || keys_arrived;
  if (session_ != nullptr && session_->FrontierAt() > machine.Now()) SessionWaits(machine, std::nullopt);
  switch (ShowIfDue(machine, keys_arrived)) {
    case Activity::Busy:
      interval_ = kBusySyncInterval;
      break;
    case Activity::Quiet:
      interval_ = std::min(interval_ * 2, kIdleSyncInterval);
      break;
    case Activity::Steady:
      break;
  }
  PlanNextSync(machine);
}

void PacedHost::Typed(Machine& machine, Key key) {
  if (session_ != nullptr) {
    session_->Press(machine, PressedAt(machine), key);
  } else {
    keys_.DeliverLive(machine, key);
  }
}

VirtualTime PacedHost::PressedAt(const Machine& machine) const {
  const double paced = pacer_.VirtualAt(WallNanoseconds());
  return paced <= 0 ? 0 : std::min(machine.Now(), static_cast<VirtualTime>(paced));
}

std::optional<std::string> PacedHost::FinishSession(const ProgramResult& result, RunReport& report) {
  if (session_ == nullptr) return std::nullopt;
  std::optional<std::string> problem = session_->Finish(result.at, result.kind != EndKind::Stopped);
  if (problem) {
    report.stopped = true;
    report.problems.insert(report.problems.begin(), *problem);
  }
  return problem;
}

bool PacedHost::WaitForWallTime(Machine& machine) {
  if (session_ != nullptr) return KeepInStepWithSession(machine);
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

bool PacedHost::KeepInStepWithSession(Machine& machine) {
  // A key typed meanwhile goes to the session, stamped where the game stands; the wait
  // goes on, for the session's time is every peer's and no key moves it.
  bool keys_arrived = false;
  if (!session_started_) {
    if (session_->FrontierAt() <= machine.Now()) return CaughtUp(machine);
    session_started_ = true;
  }
  for (;;) {
    const std::int64_t wait_ns = pacer_.WaitInSession(WallNanoseconds(), machine.Now(), session_->SeatsReached());
    if (wait_ns <= 0 || Hurries(machine)) return CaughtUp(machine) || keys_arrived;
    keys_arrived = TakeLiveKeys(machine, wait_ns) || keys_arrived;
  }
}

bool PacedHost::WaitForSession(Machine& machine) {
  if (session_ == nullptr || session_->Limit() > machine.Now()) return false;
  bool keys_arrived = false;
  while (session_->Limit() <= machine.Now()) {
    if (!session_->Look(machine)) machine.Stop();
    if (session_->Limit() <= machine.Now()) {
      SessionWaits(machine, session_->WaitingFor());
      if (!session_->WaitForMore(machine, kLimitWaitNanoseconds)) machine.Stop();
    }
    keys_arrived = TakeLiveKeys(machine, /*wait_ns=*/0) || keys_arrived;
  }
  // The session's time starts where the frontier first lets the game run, on every
  // peer alike: a seat held at the start until the others join counts from there, not
  // from its own welcome. Later, the session's time ran on meanwhile, and the game
  // catches up from where it stands.
  if (!session_started_) pacer_.Rebase(WallNanoseconds(), machine.Now());
  return KeepInStepWithSession(machine) || keys_arrived;
}

void PacedHost::PlanNextSync(Machine& machine) {
  VirtualTime next = machine.Now() + interval_;
  if (const std::optional<VirtualTime> shot = NextShotDue()) next = std::min(next, *shot);
  if (session_ != nullptr) {
    next = std::min(next, std::max(session_->Limit(), machine.Now() + 1));
    // A key of the log shows as soon as the game has taken it, not at the next quiet
    // look: a look comes a moment after its stamp, and finds the game busy.
    const std::deque<StampedKey>& arriving = machine.keyboard.arriving;
    const auto to_come = std::upper_bound(arriving.begin(), arriving.end(), machine.Now(),
                                          [](VirtualTime now, const StampedKey& key) { return now < key.at; });
    awaited_key_.reset();
    if (to_come != arriving.end()) {
      awaited_key_ = to_come->at;
      next = std::min(next, *awaited_key_ + kBusySyncInterval);
    }
  }
  machine.SetSyncMark(next);
  // Every script key the machine may poll for before that sync is on its way now.
  keys_.DeliverBefore(machine, next);
}

}  // namespace vingurkas
