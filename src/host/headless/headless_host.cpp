#include "host/headless/headless_host.h"

#include <algorithm>

#include "host/headless/wav_writer.h"
#include "host/stop_signals.h"
#include "services/keyboard.h"
#include "services/machine.h"

namespace vingurkas {
namespace {

// How long one wait at the limit lasts before the host looks for a signal.
constexpr std::int64_t kLimitWaitNanoseconds = 100'000'000;

}  // namespace

HeadlessHost::HeadlessHost(const HostOptions& options, const HeadlessOptions& headless, const KeyScript& script)
    : options_(headless), keys_(script.keys), shots_(options.shots) {}

std::unique_ptr<Host> MakeHeadlessHost(const HostOptions& options, const HeadlessOptions& headless,
                                       const KeyScript& script) {
  return std::make_unique<HeadlessHost>(options, headless, script);
}

void HeadlessHost::Begin(Machine& machine) {
  // All at once: each key waits in the keyboard until the first poll at its stamp.
  for (const StampedKey& key : keys_) DeliverKey(machine, key.at, key.key);
  ScheduleNextSync(machine);
}

void HeadlessHost::ScheduleNextSync(Machine& machine) const {
  // The regular mark keeps the tone events from piling up; a shot or the limit may come sooner.
  VirtualTime mark = std::min(machine.Now() + kDefaultSyncInterval, options_.until);
  if (const std::optional<VirtualTime> shot = shots_.NextDue()) mark = std::min(mark, *shot);
  if (limit_ != nullptr) mark = std::min(mark, std::max(limit_->Limit(), machine.Now() + 1));
  machine.SetSyncMark(mark);
}

void HeadlessHost::Sync(Machine& machine, SyncReason reason) {
  tones_.Take(machine.TakeToneEvents());
  if (reason == SyncReason::ProgramEnd) {
    shots_.TakeAtEnd(machine.display, machine.Now());
    return;
  }
  shots_.TakeDue(machine.display, machine.Now());
  if (machine.Now() >= options_.until || StopSignalled()) StopHere(machine);
  if (limit_ != nullptr) WaitAtLimit(machine);
  ScheduleNextSync(machine);
}

void HeadlessHost::WaitAtLimit(Machine& machine) {
  while (limit_->Limit() <= machine.Now()) {
    if (!limit_->Look(machine)) machine.Stop();
    if (limit_->Limit() > machine.Now()) return;
    // A signal stops a run that waits as one that runs.
    if (StopSignalled()) StopHere(machine);
    if (!limit_->WaitForMore(machine, kLimitWaitNanoseconds)) machine.Stop();
  }
}

void HeadlessHost::StopHere(Machine& machine) {
  stopped_ = true;
  machine.Stop();
}

RunReport HeadlessHost::Finish(const ProgramResult& result) {
  RunReport report{stopped_, shots_.Problems()};
  if (!options_.tones_path.empty()) {
    // A failure is only noted, so a bad tone log path does not cost the WAV.
    if (std::optional<std::string> error = WriteToneLog(options_.tones_path, tones_.Tones())) {
      report.problems.push_back(*error);
    }
  }
  if (!options_.wav_path.empty()) {
    if (std::optional<std::string> error = WriteWav(options_.wav_path, tones_.Tones(), result.at)) {
      report.problems.push_back(*error);
    }
  }
  return report;
}

}  // namespace vingurkas
