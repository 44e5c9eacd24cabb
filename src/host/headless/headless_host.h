#pragma once
// The headless host: runs the program on a key script as fast as the computer allows.
// It never waits. The script's keys go to the keyboard before the run, each with its
// stamp; shots are taken at their virtual times; the tone events become the tone log and
// the WAV; the run is stopped when virtual time reaches the limit. Given a sync limit
// (a network peer's session), it runs only up to the limit and waits there.
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/shot_schedule.h"
#include "host/heard_tones.h"
#include "host/sync_limit.h"

namespace vingurkas {

inline constexpr VirtualTime kDefaultRunLimit = VirtualTime{3600} * kBaseRateHz;

// What only the headless host takes: it stops the run itself, and its sound goes to files.
struct HeadlessOptions {
  VirtualTime until = kDefaultRunLimit;  // the run is stopped when virtual time reaches it
  std::string tones_path;                // the tone log; empty for none
  std::string wav_path;                  // the sound as a WAV; empty for none
};

class HeadlessHost final : public Host {
 public:
  HeadlessHost(const HostOptions& options, const HeadlessOptions& headless, const KeyScript& script);

  void Begin(Machine& machine) override;
  void Sync(Machine& machine, SyncReason reason) override;
  RunReport Finish(const ProgramResult& result) override;

  const ToneTimeline& Tones() const { return tones_; }

  // From now on the sync points also keep to `limit` (none: no limit); it must outlive
  // the run.
  void LimitSyncPoints(SyncLimit* limit) { limit_ = limit; }

 private:
  void ScheduleNextSync(Machine& machine) const;
  void WaitAtLimit(Machine& machine);
  [[noreturn]] void StopHere(Machine& machine);

  HeadlessOptions options_;
  std::vector<StampedKey> keys_;
  ShotSchedule shots_;
  ToneTimeline tones_;
  SyncLimit* limit_ = nullptr;
  bool stopped_ = false;
};

// Runs the program on a script's keys as fast as the computer allows; no window, no sound.
std::unique_ptr<Host> MakeHeadlessHost(const HostOptions& options, const HeadlessOptions& headless,
                                       const KeyScript& script);

}  // namespace vingurkas
