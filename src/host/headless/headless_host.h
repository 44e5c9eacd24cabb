#pragma once
// The headless host: runs the program on a key script as fast as the computer allows.
// It never waits. The script's keys go to the keyboard before the run, each with its
// stamp; shots are taken at their virtual times; the tone events become the tone log and
// the WAV; the run is stopped when virtual time reaches the limit.
#include <vector>

#include "host/host.h"
#include "host/shot_schedule.h"
#include "host/heard_tones.h"

namespace vingurkas {

class HeadlessHost final : public Host {
 public:
  HeadlessHost(const HostOptions& options, const KeyScript& script);

  void Begin(Machine& machine) override;
  void Sync(Machine& machine, SyncReason reason) override;
  RunReport Finish(const ProgramResult& result) override;

  const ToneTimeline& Tones() const { return tones_; }

 private:
  void ScheduleNextSync(Machine& machine) const;

  HostOptions options_;
  std::vector<StampedKey> keys_;
  ShotSchedule shots_;
  ToneTimeline tones_;
  bool stopped_ = false;
};

}  // namespace vingurkas
