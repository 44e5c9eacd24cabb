#pragma once
// The device state of one program run, and its virtual time.
#include <utility>
#include <vector>

#include "services/display.h"
#include "services/host_link.h"
#include "services/keyboard.h"
#include "services/random.h"
#include "services/tone.h"
#include "services/virtual_time.h"

namespace vingurkas {

// Hosts are called at least this often in virtual time unless they move the mark.
inline constexpr VirtualTime kDefaultSyncInterval = kBaseRateHz / 1000;

class Machine {
 public:
  explicit Machine(TimeOfDay start = {}, HostLink* host = nullptr);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Display display;
  Keyboard keyboard;
  ToneGenerator tones;
  RandomGenerator random;

  // Virtual time since program start.
  VirtualTime Now() const { return now_; }
  // Units since midnight at program start.
  VirtualTime StartUnitsSinceMidnight() const { return start_units_; }
  // Units since midnight now; falls back to 0 at midnight.
  VirtualTime UnitsSinceMidnightNow() const { return (start_units_ + now_) % kDayUnits; }

  // Every service charges its cost here once its effect is done.
  void Charge(VirtualTime cost) {
    now_ += cost;
    if (now_ >= sync_mark_) ReachSyncMark();
  }
  // Moves virtual time on to `at` (a wait); does nothing when `at` is not later.
  void AdvanceTo(VirtualTime at) {
    if (at > now_) Charge(at - now_);
  }

  // For hosts, during Sync: when the next sync point falls.
  void SetSyncMark(VirtualTime at) { sync_mark_ = at; }
  VirtualTime SyncMark() const { return sync_mark_; }
  // For hosts: the tone events made since they were last taken, in the order made.
  std::vector<ToneEvent> TakeToneEvents() { return std::exchange(tones.events, {}); }
  // For hosts: whether the picture or the palette changed since the picture was last taken.
  bool PictureChanged() const { return display.changed; }
  // For hosts, to show the picture: it counts as unchanged until it is drawn on again.
  const Display& TakePicture() {
    display.changed = false;
    return display;
  }

  // For hosts, during Sync: ends the run here.
  [[noreturn]] void Stop();
  // Called once by RunProgram when the program has ended.
  void SyncAtEnd();

 private:
  void ReachSyncMark();

  HostLink* host_;
  VirtualTime start_units_;
  VirtualTime now_ = 0;
  VirtualTime sync_mark_;
};

}  // namespace vingurkas
