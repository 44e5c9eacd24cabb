/*
 * Joins a relay and runs a headless host at the pace of its session. JoinHeadless builds the
 * session from the relay's welcome; HeadlessPeer then passes the run's events to the inner host,
 * whose sync points the driver limits, working over the link this peer owns.
 */
#include "online/headless_peer.h"

#include <memory>

#include "online/peer_driver.h"

namespace vingurkas::online {
namespace {

class HeadlessPeer final : public Host {
 public:
  // The inner host gets an empty script, as the seat's keys are already in `session`.
  HeadlessPeer(const HostOptions& options, const HeadlessOptions& headless, std::unique_ptr<SeatKeepingLink> link,
               PeerSession session)
      : inner_(options, headless, KeyScript{}), link_(std::move(link)), driver_(*link_, std::move(session)) {
    inner_.LimitSyncPoints(&driver_);
  }

  void Begin(Machine& machine) override {
    driver_.Begin(machine);
    inner_.Begin(machine);
  }

  void Sync(Machine& machine, SyncReason reason) override { inner_.Sync(machine, reason); }

  RunReport Finish(const ProgramResult& result) override {
    // The driver finishes before its link is closed; a problem it reports marks the run stopped
    // and goes ahead of the inner host's.
    const std::optional<std::string> problem = driver_.Finish(result.at, result.kind != EndKind::Stopped);
    link_->Close();
    RunReport report = inner_.Finish(result);
    if (problem) {
      report.stopped = true;
      report.problems.insert(report.problems.begin(), *problem);
    }
    return report;
  }

 private:
  // driver_ is built from *link_, so link_ must be declared before it.
  HeadlessHost inner_;
  std::unique_ptr<SeatKeepingLink> link_;
  PeerDriver driver_;
};

}  // namespace

std::optional<JoinedSession> JoinHeadless(const HostOptions& options, const HeadlessOptions& headless,
                                          const KeyScript& script, const std::string& link, Role role,
                                          std::chrono::milliseconds rejoin_for, std::string& error) {
  std::optional<Welcomed> welcomed = JoinRelay(link, role, rejoin_for, error);
  if (!welcomed) return std::nullopt;
  PeerSession session(welcomed->welcome, script.keys, welcomed->held);
  return JoinedSession{std::make_unique<HeadlessPeer>(options, headless, std::move(welcomed->link), std::move(session)),
                       StartOf(welcomed->welcome)};
}

}  // namespace vingurkas::online
