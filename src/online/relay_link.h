#pragma once
// A peer's link to the relay: a WebSocket on a thread of its own, so that the game's
// thread only ever takes messages that have arrived and hands over messages to send.
// A link that drops is opened again, as the page's is, and the relay gives the peer its
// seat back.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "online/join_link.h"
#include "online/peer_driver.h"
#include "online/protocol.h"

namespace vingurkas::online {

// How long a peer whose link has dropped tries to open it again before it gives up:
// long enough for a phone's hotspot or a Wi-Fi that comes back, short enough that a
// relay that has gone for good is known to be gone within a minute.
inline constexpr std::chrono::seconds kDefaultRejoinFor{60};
// The first try comes soon, for a link that blinked; each wait is twice the last, up to
// the longest, so that a relay that is away for a while is not hammered.
inline constexpr std::chrono::milliseconds kFirstRetry{250};
inline constexpr std::chrono::milliseconds kLongestRetry{2000};

// What a peer makes of an HTTP answer that is no WebSocket: what to say, and whether to
// try again (the relay, or the web server before it, is there but cannot take the peer
// now) or give up (the relay said no). A web server's error page (502, 503, 504 in HTML)
// means the relay behind it is not answering; the relay's own plain-text answer says why
// in words of its own, shown with its control bytes escaped.
struct Declined {
  std::string why;
  bool try_again = false;
};
Declined ReadDeclined(unsigned status, std::string_view content_type, std::string_view body, const JoinLink& link);

class RelayLink final : public PeerLink {
 public:
  // Connects and says hello; none, with `error` set, when the relay cannot be reached
  // or refuses before the WebSocket is up. A link that drops later is opened again for
  // up to `rejoin_for` (first after kFirstRetry, then waiting twice as long each time, up
  // to kLongestRetry); zero gives up at once. An answer to try again (ReadDeclined) is
  // tried again so from the first opening on. `rejoin`: the token of a seat this peer
  // held before (its program started again), for the first hello; each welcome's token
  // takes its place.
  static std::unique_ptr<RelayLink> Connect(const JoinLink& link, Role role, std::string& error,
                                            std::chrono::milliseconds rejoin_for = kDefaultRejoinFor,
                                            std::uint64_t rejoin = 0);
  ~RelayLink() override;
  RelayLink(const RelayLink&) = delete;
  RelayLink& operator=(const RelayLink&) = delete;

  // Goes out on the link whose welcome was taken last: what is sent while the link is
  // away, or before the welcome of the link that came back is taken, belongs to the link
  // before and is dropped (the relay would read it as a new peer's).
  void Send(const PeerMessage& message) override;
  // The next message that has arrived, waiting at most `wait` for one.
  std::optional<RelayMessage> Next(std::chrono::milliseconds wait) override;
  // Set once the link has gone for good (the relay closed it and stayed away, or
  // refused it, or sent a malformed message); the messages that came before it are
  // still taken first.
  bool Lost() const override;
  bool Away() const override;
  // Drops the open link and opens it again at once, saying the same hello: a peer that
  // asked for a seat and watches asks again once a seat has come free.
  void OpenAgain();
  // Sends what is queued, closes the link and waits a moment for the relay to see it.
  void Close();

 private:
  class Worker;
  explicit RelayLink(std::unique_ptr<Worker> worker);
  std::unique_ptr<Worker> worker_;
  // The opening whose welcome the game has taken last; the first one's messages go out
  // at once.
  int taken_ = 1;
};

}  // namespace vingurkas::online
