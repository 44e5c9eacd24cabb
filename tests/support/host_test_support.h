#pragma once
// A host for tests: no window, no waiting; keys are handed over before the run starts,
// and the run is stopped once virtual time passes a limit, so no test can hang.
#include <memory>
#include <optional>
#include <string>

#include "services/services.h"
#include "support/seconds_test_support.h"

namespace vingurkas::testing {

class TestHost final : public HostLink {
 public:
  explicit TestHost(double limit_seconds = 600.0)
      : limit_(static_cast<VirtualTime>(limit_seconds * static_cast<double>(kBaseRateHz))) {}
  void Sync(Machine& machine, SyncReason reason) override {
    if (snapshot_at_ && !snapshot_ && machine.Now() >= *snapshot_at_) {
      snapshot_ = std::make_unique<Display>(machine.display);
    }
    if (reason == SyncReason::TimeMark && machine.Now() >= limit_) machine.Stop();
  }

  // Keeps a copy of the display as it stands at the first sync point at or after `at`,
  // to look at a screen that the program has moved past by the time it ends.
  void SnapshotAt(VirtualTime at) { snapshot_at_ = at; }
  const Display* Snapshot() const { return snapshot_.get(); }

 private:
  VirtualTime limit_;
  std::optional<VirtualTime> snapshot_at_;
  std::unique_ptr<Display> snapshot_;
};

// A fresh machine with its test host, started at 12:00:00.00 unless told otherwise.
struct TestMachine {
  explicit TestMachine(TimeOfDay start = {}, double limit_seconds = 600.0)
      : host(limit_seconds), machine(start, &host) {}
  TestHost host;
  Machine machine;
};

// Types each character of `text` as an ordinary key at virtual time `at`.
inline void TypeText(Machine& machine, VirtualTime at, const std::string& text) {
  for (char c : text) DeliverKey(machine, at, Key::Ordinary(static_cast<std::uint8_t>(c)));
}

}  // namespace vingurkas::testing
