/*
 * Joins a relay session, then opens a window that plays it. The window host gets a driver working
 * over the relay link, and the returned peer passes the machine's calls on to that window host.
 */
#include "online/window_peer.h"

#include <memory>

#include "online/peer_driver.h"

namespace vingurkas::online {
namespace {

class WindowPeer final : public Host {
 public:
  WindowPeer(std::unique_ptr<SeatKeepingLink> link, PeerSession session)
      : link_(std::move(link)), driver_(*link_, std::move(session)) {}

  // Must succeed before Begin, Sync or Finish, which use window_ unchecked.
  bool Open(const HostOptions& options, const WindowHostOptions& window, std::string& error) {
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
  // The order matters: driver_ is built on *link_ and window_ is given driver_'s address, so
  // destruction, in reverse, takes the window first and the link last.
  std::unique_ptr<SeatKeepingLink> link_;
  PeerDriver driver_;
  std::unique_ptr<WindowHost> window_;
};

}  // namespace

std::optional<JoinedSession> JoinInWindow(const HostOptions& options, const WindowHostOptions& window,
                                          const std::string& link, Role role, std::chrono::milliseconds rejoin_for,
                                          std::string& error) {
  std::optional<Welcomed> welcomed = JoinRelay(link, role, rejoin_for, error);
  if (!welcomed) return std::nullopt;
  // Whatever a successful JoinRelay left in `error` outlives Open, which shares the string; a
  // failed Open returns before it is put back.
  const std::string remark = error;
  auto peer = std::make_unique<WindowPeer>(std::move(welcomed->link), PeerSession(welcomed->welcome, {}, welcomed->held));
  if (!peer->Open(options, window, error)) return std::nullopt;
  error = remark;
  return JoinedSession{std::move(peer), StartOf(welcomed->welcome)};
}

}  // namespace vingurkas::online
