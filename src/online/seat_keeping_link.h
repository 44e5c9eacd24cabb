#pragma once
// A native peer's link to its session: the relay link, and what a player expects of it
// besides. A seat's rejoin token is kept on disk (kept_seat_file.h) from the welcome that
// gives it until the session ends for this peer, so that the program started again with
// the same link has its seat back. A peer that asked for a seat and was made a watcher
// (every seat taken, or held for a player who dropped) takes the first seat that comes
// free: it opens its link again, whose hello asks for a seat, and says so.
#include <chrono>
#include <memory>
#include <optional>

#include "online/kept_seat_file.h"
#include "online/peer_driver.h"
#include "online/protocol.h"
#include "online/relay_link.h"

namespace vingurkas::online {

class SeatKeepingLink final : public PeerLink {
 public:
  // `kept`: where the seat is kept, null for a peer that watches by choice (`wanted`).
  // `say` hears the lines for the terminal.
  SeatKeepingLink(std::unique_ptr<RelayLink> link, std::unique_ptr<KeptSeatFile> kept, Role wanted,
                  KeptSeatFile::Say say);

  // The end this peer reports is the session's end for it: its seat is kept no more.
  void Send(const PeerMessage& message) override;
  // Welcomes keep their token, the relay's End forgets it, and a roster that shows a
  // free seat to a peer that wants one opens the link again.
  std::optional<RelayMessage> Next(std::chrono::milliseconds wait) override;
  bool Lost() const override { return link_->Lost(); }
  bool Away() const override { return link_->Away(); }
  void Close() { link_->Close(); }

 private:
  void Welcomed(const Welcome& welcome);
  void Saw(const Roster& roster);

  std::unique_ptr<RelayLink> link_;
  std::unique_ptr<KeptSeatFile> kept_;
  Role wanted_;
  KeptSeatFile::Say say_;
  std::optional<int> seat_;  // as the latest welcome gave it
  // The roster at which this peer last asked for a free seat: one that did not get it
  // (another took it first) waits for the next change before it asks again.
  std::optional<Roster> asked_at_;
};

}  // namespace vingurkas::online
