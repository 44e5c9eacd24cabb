#include "online/network_host.h"

#include "host/headless/headless_host.h"
#include "host/stop_signals.h"
#include "online/peer_driver.h"
#include "online/relay_link.h"
#include "services/machine.h"

namespace vingurkas::online {
namespace {

constexpr std::chrono::milliseconds kWaitStep{100};

class NetworkHost final : public Host {
 public:
  NetworkHost(const HostOptions& options, std::unique_ptr<RelayLink> link, PeerSession session)
      : inner_(options, KeyScript{}), link_(std::move(link)), driver_(*link_, std::move(session)) {}

  void Begin(Machine& machine) override {
    inner_.Begin(machine);
    driver_.Begin(machine);
  }

  void Sync(Machine& machine, SyncReason reason) override {
    inner_.Sync(machine, reason);
    if (reason == SyncReason::ProgramEnd) return;
    // A signal stops a peer that waits as the time limit would.
    driver_.Sync(machine, [&] {
      if (StopSignalled()) inner_.Sync(machine, reason);
    });
    driver_.ScheduleNextSync(machine, machine.SyncMark());
  }

  RunReport Finish(const ProgramResult& result) override {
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
  HeadlessHost inner_;
  std::unique_ptr<RelayLink> link_;
  PeerDriver driver_;
};

}  // namespace

std::optional<JoinedSession> JoinHeadless(const HostOptions& options, const KeyScript& script,
                                          const std::string& link_text, Role role, std::string& error) {
  const std::optional<JoinLink> link = ParseJoinLink(link_text, error);
  if (!link) return std::nullopt;
  std::unique_ptr<RelayLink> relay = RelayLink::Connect(*link, role, error);
  if (!relay) return std::nullopt;
  // The session starts when its first seat joins; until then there is nothing to run.
  for (;;) {
    const std::optional<RelayMessage> message = relay->Next(kWaitStep);
    if (!message && StopSignalled()) {
      error = "stopped before the session started";
      return std::nullopt;
    }
    if (!message) {
      if (!relay->Lost()) continue;
      error = "lost the relay before the session started";
      return std::nullopt;
    }
    if (const auto* end = std::get_if<End>(&*message)) {
      error = "the relay refused: " + end->reason;
      return std::nullopt;
    }
    const auto* welcome = std::get_if<Welcome>(&*message);
    if (welcome == nullptr || welcome->protocol != kProtocolVersion) {
      error = "the relay does not speak this program's protocol";
      return std::nullopt;
    }
    if (role == Role::Seat && welcome->seat == 0) error = "every seat is taken: watching";
    PeerSession session(*welcome, script.keys);
    return JoinedSession{std::make_unique<NetworkHost>(options, std::move(relay), std::move(session)),
                         StartOf(*welcome)};
  }
}

}  // namespace vingurkas::online
