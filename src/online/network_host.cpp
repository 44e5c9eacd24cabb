#include "online/network_host.h"

#include "host/headless/headless_host.h"
#include "host/stop_signals.h"
#include "online/fingerprint.h"
#include "online/peer_session.h"
#include "online/relay_link.h"
#include "services/machine.h"

namespace vingurkas::online {
namespace {

constexpr std::chrono::milliseconds kWaitStep{100};

class NetworkHost final : public Host {
 public:
  NetworkHost(const HostOptions& options, std::unique_ptr<RelayLink> link, PeerSession session)
      : inner_(options, KeyScript{}), link_(std::move(link)), session_(std::move(session)) {}

  void Begin(Machine& machine) override {
    inner_.Begin(machine);
    Report(machine);
    ScheduleNextSync(machine);
  }

  void Sync(Machine& machine, SyncReason reason) override {
    inner_.Sync(machine, reason);
    if (reason == SyncReason::ProgramEnd) return;
    Take(machine, std::chrono::milliseconds(0));
    Report(machine);
    while (session_.FrontierAt() <= machine.Now()) {
      // A signal stops a peer that waits as the time limit would.
      if (StopSignalled()) inner_.Sync(machine, reason);
      Report(machine, true);
      Take(machine, kWaitStep);
    }
    ScheduleNextSync(machine);
  }

  RunReport Finish(const ProgramResult& result) override {
    if (!problem_) link_->Send(Done{result.at, result.kind != EndKind::Stopped});
    link_->Close();
    RunReport report = inner_.Finish(result);
    if (problem_) {
      report.stopped = true;
      report.problems.insert(report.problems.begin(), *problem_);
    }
    return report;
  }

 private:
  // Takes what has come from the relay, waiting at most `wait` for the first message.
  void Take(Machine& machine, std::chrono::milliseconds wait) {
    for (std::optional<RelayMessage> message = link_->Next(wait); message; message = link_->Next({})) {
      bool sound = true;
      if (const auto* keys = std::get_if<Keys>(&*message)) sound = session_.Take(*keys);
      if (const auto* frontier = std::get_if<Frontier>(&*message)) sound = session_.Take(*frontier);
      if (const auto* end = std::get_if<End>(&*message)) StopWith(machine, end->reason);
      if (std::holds_alternative<Welcome>(*message)) sound = false;
      if (!sound) StopWith(machine, "the relay broke the session's rules at " + FormatReportSeconds(machine.Now()));
    }
    for (const StampedKey& key : session_.TakeFinalKeys()) DeliverKey(machine, key.at, key.key);
    if (link_->Lost()) StopWith(machine, "lost the relay at " + FormatReportSeconds(machine.Now()));
  }

  [[noreturn]] void StopWith(Machine& machine, const std::string& problem) {
    problem_ = problem;
    machine.Stop();
  }

  void Report(Machine& machine, bool waiting = false) {
    const SeatReport report = session_.Report(machine.Now(), waiting);
    for (const AskKey& ask : report.asks) link_->Send(ask);
    if (report.horizon) link_->Send(*report.horizon);
    while (machine.Now() >= VirtualTime{next_second_} * kBaseRateHz) {
      link_->Send(Fingerprint{next_second_, FingerprintOf(machine)});
      ++next_second_;
    }
  }

  void ScheduleNextSync(Machine& machine) {
    // The fingerprint of a second is taken right after the service call that passes it,
    // the same call on every peer, whatever else brings a sync point.
    VirtualTime mark = std::min(machine.SyncMark(), session_.FrontierAt());
    mark = std::min(mark, VirtualTime{next_second_} * kBaseRateHz);
    mark = std::min(mark, session_.NextReportAt(machine.Now()));
    machine.SetSyncMark(std::max(mark, machine.Now() + 1));
  }

  HeadlessHost inner_;
  std::unique_ptr<RelayLink> link_;
  PeerSession session_;
  std::uint32_t next_second_ = 1;
  std::optional<std::string> problem_;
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
                         TimeOfDayFromHundredths(welcome->start_hundredths)};
  }
}

}  // namespace vingurkas::online
