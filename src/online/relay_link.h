#pragma once
// A peer's link to the relay: a WebSocket on a thread of its own, so that the game's
// thread only ever takes messages that have arrived and hands over messages to send.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "online/join_link.h"
#include "online/peer_driver.h"
#include "online/protocol.h"

namespace vingurkas::online {

class RelayLink final : public PeerLink {
 public:
  // Connects and says hello; none, with `error` set, when the relay cannot be reached
  // or refuses before the WebSocket is up.
  static std::unique_ptr<RelayLink> Connect(const JoinLink& link, Role role, std::string& error);
  ~RelayLink() override;
  RelayLink(const RelayLink&) = delete;
  RelayLink& operator=(const RelayLink&) = delete;

  void Send(const PeerMessage& message) override;
  // The next message that has arrived, waiting at most `wait` for one.
  std::optional<RelayMessage> Next(std::chrono::milliseconds wait) override;
  // Set once the link has gone (the relay closed it, or it broke, or a message from it
  // was malformed); the messages that came before it are still taken first.
  bool Lost() const override;
  // Sends what is queued, closes the link and waits a moment for the relay to see it.
  void Close();

  struct Parts;

 private:
  explicit RelayLink(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace vingurkas::online
