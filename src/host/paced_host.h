#pragma once
// The core of every host that plays at the intended pace: the window, the browser, and
// a network peer that shows its game. At each sync point it takes the shots due, hands
// over the script's keys and the live ones, passes on the tones, waits until wall time
// has caught up with the game, shows the picture when one is due, and plans the next
// sync point: a virtual millisecond away while the game is busy, gaps growing to 32 ms
// while it waits, which keeps a waiting screen nearly free. Alone, a key that arrives
// during a wait is handed over at once, and from then on its arrival is where wall time
// and the game meet. What is a host's own (its clock, its events, its sound, its picture and
// its shots) it says through the calls below.
//
// Online, the host is given the session: its sync points keep to the session's
// frontier and wait there, a key typed here goes to the session and comes back with the
// log, and a host far behind the frontier runs as fast as it can until it has caught up.
// Its pace is the session's time, the same on every peer: it starts with the session
// (the welcome), runs on while the game waits on the frontier or takes a key, and
// never stands behind where the frontier shows every seat has come; a game behind it
// runs a little fast until it is back, so that the peers stay in step with each other.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/key_feed.h"
#include "host/pacer.h"
#include "host/session_keys.h"
#include "services/machine.h"

namespace vingurkas {

class PacedHost : public Host {
 public:
  // How busy a sync point found the game: busy, the next one comes a virtual millisecond
  // later; quiet, the gap doubles up to kIdleSyncInterval; steady, it stays as it is.
  enum class Activity { Busy, Steady, Quiet };

  static constexpr VirtualTime kBusySyncInterval = kDefaultSyncInterval;
  static constexpr VirtualTime kIdleSyncInterval = 32 * kDefaultSyncInterval;
  // How long one wait on the session's frontier lasts before the host looks at its own events.
  static constexpr std::int64_t kLimitWaitNanoseconds = 10'000'000;

  // Begins the session, rebases the pacer and plans the first sync point; a host that
  // overrides it calls it.
  void Begin(Machine& machine) override;
  void Sync(Machine& machine, SyncReason reason) final;

 protected:
  // The script's keys, handed over at their stamps; `keep_delivered` as for KeyFeed.
  // Online, `session` (it must outlive the run) gives the keys; else null.
  PacedHost(std::vector<StampedKey> script, bool keep_delivered, SessionKeys* session = nullptr)
      : keys_(std::move(script), keep_delivered), session_(session) {}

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
  // At the program's end: the tones are final.
  virtual void AtProgramEnd(Machine& machine) { PassOnTones(machine); }
  // Online: before each wait on the session's frontier, whom it waits for (bit s-1 for
  // seat s; 0 the relay itself); none at a sync point that the frontier does not hold
  // back. A host that stops the run while it waits (a signal, its window closed) stops
  // the machine here.
  virtual void SessionWaits(Machine&, std::optional<std::uint8_t> /*seats*/) {}

  // A key typed here now: online it goes to the session, else to the machine
  // (DeliverLive), at the machine's time.
  void Typed(Machine& machine, Key key);
  // Online, the virtual time a key typed now is pressed at: where the game's pace stands
  // in wall time, which is what the player sees while the game waits for wall time at a
  // sync point it has run ahead to, and never past the machine's time.
  VirtualTime PressedAt(const Machine& machine) const;
  void DeliverLive(Machine& machine, Key key) { keys_.DeliverLive(machine, key); }
  // Every key the run has been given, in order, as a recording holds them: online the
  // session's log, else those handed over (kept when the host was asked to keep them).
  const std::vector<StampedKey>& KeysOfRun() const { return session_ ? session_->LogKeys() : keys_.Delivered(); }
  // Online, tells the session how the run ended; why the session stopped it, if it did,
  // goes first among the report's problems and is returned.
  std::optional<std::string> FinishSession(const ProgramResult& result, RunReport& report);
  const SessionKeys* Online() const { return session_; }
  const Pacer& WallPacer() const { return pacer_; }

 private:
  // Whether the game has fallen so far behind its session's frontier that it runs as
  // fast as it can, not waiting for wall time.
  bool Hurries(const Machine& machine) const { return session_ != nullptr && session_->FarAheadOf(machine); }
  bool WaitForWallTime(Machine& machine);
  // Online: waits until the session's time has come to the game's, or the game has
  // caught up at its faster pace as far as it may yet.
  bool KeepInStepWithSession(Machine& machine);
  bool WaitForSession(Machine& machine);
  void PlanNextSync(Machine& machine);

  KeyFeed keys_;
  SessionKeys* session_;
  Pacer pacer_{0, 0};
  VirtualTime interval_ = kBusySyncInterval;
  // Online, whether the frontier has let the game run yet.
  bool session_started_ = false;
  // Online, the stamp of the next key of the log the game had still to take at the last
  // sync point.
  std::optional<VirtualTime> awaited_key_;
};

}  // namespace vingurkas
