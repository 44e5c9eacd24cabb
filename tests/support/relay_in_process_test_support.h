#pragma once
// A relay in the test's own process, its loop on a thread of its own from Listen to the
// end of Run; what it printed is read once the loop has ended.
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "server/relay.h"
#include "support/raw_peer_test_support.h"

namespace vingurkas::testing {

class RelayInProcess {
 public:
  explicit RelayInProcess(const server::RelayOptions& options) : relay_(options, out_, log_) {
    listen_failed_ = relay_.Listen();
    if (!listen_failed_) loop_ = std::thread([this] { status_ = relay_.Run(); });
  }
  ~RelayInProcess() { Finish(); }

  bool Listening() const { return !listen_failed_; }
  std::string Port() const { return std::to_string(relay_.Port()); }
  std::string Target() const { return "/" + relay_.AccessKey(); }
  void Stop() { relay_.Stop(); }
  // Stops the relay and waits for its loop to end; then its output may be read.
  int Finish() {
    if (loop_.joinable()) {
      relay_.Stop();
      loop_.join();
    }
    return status_;
  }
  std::string Out() const { return out_.str(); }
  std::string Log() const { return log_.str(); }

 private:
  std::ostringstream out_;
  std::ostringstream log_;
  server::Relay relay_;
  std::optional<int> listen_failed_;
  std::thread loop_;
  int status_ = -1;
};

// The first message of `kind` the peer gets, skipping the others.
template <class Kind>
std::optional<Kind> NextOf(RawPeer& peer) {
  while (const std::optional<online::RelayMessage> message = peer.Next()) {
    if (const auto* wanted = std::get_if<Kind>(&*message)) return *wanted;
  }
  return std::nullopt;
}

}  // namespace vingurkas::testing
