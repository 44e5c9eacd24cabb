#include "online/seat_keeping_link.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "host/waiting_text.h"

namespace vingurkas::online {

SeatKeepingLink::SeatKeepingLink(std::unique_ptr<RelayLink> link, std::unique_ptr<KeptSeatFile> kept, Role wanted,
                                 KeptSeatFile::Say say)
    : link_(std::move(link)), kept_(std::move(kept)), wanted_(wanted), say_(std::move(say)) {}

void SeatKeepingLink::Send(const PeerMessage& message) {
  link_->Send(message);
  if (kept_ && std::holds_alternative<Done>(message)) kept_->Forget();
}

std::optional<RelayMessage> SeatKeepingLink::Next(std::chrono::milliseconds wait) {
  std::optional<RelayMessage> message = link_->Next(wait);
  if (!message) return message;
  if (const auto* welcome = std::get_if<Welcome>(&*message)) Welcomed(*welcome);
  // Refused, sent off, or the session is over: a restart would find no seat to take back.
  if (kept_ && std::holds_alternative<End>(*message)) kept_->Forget();
  if (const auto* roster = std::get_if<Roster>(&*message)) Saw(*roster);
  return message;
}

void SeatKeepingLink::Welcomed(const Welcome& welcome) {
  if (kept_) kept_->Keep(welcome.rejoin);
  if (seat_ == 0 && welcome.seat != 0) say_(FreeSeatTakenText(welcome.seat));
  seat_ = welcome.seat;
}

void SeatKeepingLink::Saw(const Roster& roster) {
  if (wanted_ != Role::Seat || seat_ != 0 || roster == asked_at_) return;
  // The seats a newcomer is given: one nobody has had, or one whose player is gone past
  // the grace.
  const bool free = std::any_of(roster.seats.begin(), roster.seats.end(),
                                [](SeatState state) { return state == SeatState::Open || state == SeatState::Gone; });
  if (!free) return;
  asked_at_ = roster;
  link_->OpenAgain();
}

}  // namespace vingurkas::online
