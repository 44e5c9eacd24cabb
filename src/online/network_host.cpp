/*
 * Joins a relay's session and wraps the outcome as a host to run the program on. JoinRelay polls
 * the link until the welcome comes; the welcome makes a PeerSession, which a PeerDriver applies
 * over the same link. The headless peer calls its driver itself at each sync point, after the
 * inner host, while the window host is handed the driver when it is opened. Both peers own the
 * link and their driver only borrows it.
 */
#include "online/network_host.h"

#include "host/headless/headless_host.h"
#include "host/stop_signals.h"
#include "online/peer_driver.h"
#include "online/relay_link.h"
#include "services/machine.h"

namespace vingurkas::online {
namespace {

// The longest one poll blocks before the join loop looks again for a stop signal or a lost link.
constexpr std::chrono::milliseconds kWaitStep{100};

// The inner host gets an empty key script, since a seat's keys must pass through the log first.
// The driver borrows the link, so link_ must stay declared above driver_.
class NetworkHost final : public Host {
 public:
  NetworkHost(const HostOptions& options, const HeadlessOptions& headless, std::unique_ptr<RelayLink> link,
              PeerSession session)
      : inner_(options, headless, KeyScript{}), link_(std::move(link)), driver_(*link_, std::move(session)) {}

  void Begin(Machine& machine) override {
    inner_.Begin(machine);
    driver_.Begin(machine);
  }

  void Sync(Machine& machine, SyncReason reason) override {
    inner_.Sync(machine, reason);
    // The program has ended, so it is neither held at the frontier nor given another mark.
    if (reason == SyncReason::ProgramEnd) return;
    // A signal stops a peer that waits as the time limit would.
    driver_.Sync(machine, [&] {
      // The driver calls this before each wait; without it a peer held at the frontier would not
      // reach the inner host until the frontier moved.
      if (StopSignalled()) inner_.Sync(machine, reason);
    });
    // Comes last: the mark that stands after both looks is the wanted one, which the driver may
    // bring nearer.
    driver_.ScheduleNextSync(machine, machine.SyncMark());
  }

  RunReport Finish(const ProgramResult& result) override {
    // The driver sends its last message here, so the link is closed only afterwards.
    const std::optional<std::string> problem = driver_.Finish(result.at, result.kind != EndKind::Stopped);
    link_->Close();
    RunReport report = inner_.Finish(result);
    // The session's problem goes before whatever the inner host reports and marks the run as
    // stopped.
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

// A window peer: the window host, driven by the session's rules over the relay link.
class WindowPeer final : public Host {
 public:
  WindowPeer(std::unique_ptr<RelayLink> link, PeerSession session)
      : link_(std::move(link)), driver_(*link_, std::move(session)) {}

  bool Open(const HostOptions& options, const WindowHostOptions& window, std::string& error) {
    // The window host is given the address of driver_, so this object must not move afterwards.
    // Begin, Sync and Finish use window_ unchecked and need this to have succeeded.
    window_ = MakeWindowHost(options, window, KeyScript{}, error, &driver_);
    return window_ != nullptr;
  }

  void Begin(Machine& machine) override { window_->Begin(machine); }
  void Sync(Machine& machine, SyncReason reason) override { window_->Sync(machine, reason); }
  RunReport Finish(const ProgramResult& result) override {
    RunReport report = window_->Finish(result);
    link_->Close();
    return report;
  }

 private:
  std::unique_ptr<RelayLink> link_;
  PeerDriver driver_;
  // Declared last and so destroyed first, while the driver it was given still exists.
  std::unique_ptr<WindowHost> window_;
};

// A peer the relay has welcomed: its link and the welcome.
struct Welcomed {
  std::unique_ptr<RelayLink> link;
  Welcome welcome;
};

// Joins the relay's session and waits for its welcome; none, with `error` set, when it
// cannot be reached, refuses, or the run is stopped first.
std::optional<Welcomed> JoinRelay(const std::string& link_text, Role role, std::chrono::milliseconds rejoin_for,
                                  std::string& error) {
  const std::optional<JoinLink> link = ParseJoinLink(link_text, error);
  if (!link) return std::nullopt;
  std::unique_ptr<RelayLink> relay = RelayLink::Connect(*link, role, error, rejoin_for);
  if (!relay) return std::nullopt;
  // The session starts when its first seat joins; until then there is nothing to run.
  for (;;) {
    const std::optional<RelayMessage> message = relay->Next(kWaitStep);
    // A stop counts only when no message came, so a welcome that has already arrived wins over it.
    if (!message && StopSignalled()) {
      error = "stopped before the session started";
      return std::nullopt;
    }
    if (!message) {
      // No message means only that this wait ran out, unless the link is gone for good.
      if (!relay->Lost()) continue;
      error = "lost the relay before the session started";
      return std::nullopt;
    }
    if (const auto* end = std::get_if<End>(&*message)) {
      error = "the relay refused: " + end->reason;
      return std::nullopt;
    }
    const auto* welcome = std::get_if<Welcome>(&*message);
    // Anything but a welcome in our protocol version ends the join, before its other fields are
    // used.
    if (welcome == nullptr || welcome->protocol != kProtocolVersion) {
      error = "the relay does not speak this program's protocol";
      return std::nullopt;
    }
    // A remark, not a failure: the peer goes on as a watcher. Callers must test the result, not
    // whether `error` is empty.
    if (role == Role::Seat && welcome->seat == 0) error = "every seat is taken: watching";
    return Welcomed{std::move(relay), *welcome};
  }
}

}  // namespace

std::optional<JoinedSession> JoinHeadless(const HostOptions& options, const HeadlessOptions& headless,
                                          const KeyScript& script, const std::string& link, Role role,
                                          std::chrono::milliseconds rejoin_for, std::string& error) {
  std::optional<Welcomed> welcomed = JoinRelay(link, role, rejoin_for, error);
  if (!welcomed) return std::nullopt;
  PeerSession session(welcomed->welcome, script.keys);
  return JoinedSession{std::make_unique<NetworkHost>(options, headless, std::move(welcomed->link), std::move(session)),
                       StartOf(welcomed->welcome)};
}

std::optional<JoinedSession> JoinInWindow(const HostOptions& options, const WindowHostOptions& window,
                                          const std::string& link, Role role, std::chrono::milliseconds rejoin_for,
                                          std::string& error) {
  std::optional<Welcomed> welcomed = JoinRelay(link, role, rejoin_for, error);
  if (!welcomed) return std::nullopt;
  // Keeps JoinRelay's remark, because opening the window shares the same `error`; it is put back
  // once the window is open.
  const std::string remark = error;
  auto peer = std::make_unique<WindowPeer>(std::move(welcomed->link), PeerSession(welcomed->welcome, {}));
  if (!peer->Open(options, window, error)) return std::nullopt;
  error = remark;
  return JoinedSession{std::move(peer), StartOf(welcomed->welcome)};
}

}  // namespace vingurkas::online
