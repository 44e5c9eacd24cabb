#pragma once
// The page as a peer of an online session. The page's JavaScript (web/site/online.js)
// owns the browser's WebSocket: it keeps the link open, opens it again when it drops,
// and queues what arrives; the program takes the messages at its sync points and runs
// the same session rules as a native peer (peer_driver.h). Built for the page only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "online/peer_driver.h"
#include "online/protocol.h"
#include "services/virtual_time.h"

namespace vingurkas::online {

class PageLink final : public PeerLink {
 public:
  // Asks the page to open the link; every time it opens, the page says hello for `role`.
  PageLink(const std::string& url, Role role);
  void Send(const PeerMessage& message) override;
  std::optional<RelayMessage> Next(std::chrono::milliseconds wait) override;
  bool Lost() const override;
  std::string Unreached() const override;
  // The page's panel says when its link is away; the program is not told.
  bool Away() const override { return false; }

 private:
  Role role_;
};

// A page that has joined: its link, the session's rules over it, and the start the
// relay fixed.
struct PageSession {
  PageSession(const std::string& url, Role role) : link(url, role) {}
  PageLink link;
  std::optional<PeerDriver> driver;
  TimeOfDay start;
};

// Opens the link and waits, yielding to the page, for the relay's welcome. None, after
// the page has been told why, when the relay cannot be reached or refuses.
std::unique_ptr<PageSession> JoinFromPage(const std::string& url, Role role);

}  // namespace vingurkas::online
