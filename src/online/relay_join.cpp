#include "online/relay_join.h"

#include <variant>

#include "host/stop_signals.h"
#include "online/join_link.h"

namespace vingurkas::online {

std::optional<Welcomed> JoinRelay(const std::string& link_text, Role role, std::chrono::milliseconds rejoin_for,
                                  std::string& error) {
  const std::optional<JoinLink> link = ParseJoinLink(link_text, error);
  if (!link) return std::nullopt;
  std::unique_ptr<RelayLink> relay = RelayLink::Connect(*link, role, error, rejoin_for);
  if (!relay) return std::nullopt;
  std::variant<Welcome, std::string> welcome = AwaitWelcome(*relay, StopSignalled, "program");
  if (const auto* why = std::get_if<std::string>(&welcome)) {
    error = *why;
    return std::nullopt;
  }
  const Welcome& welcomed = std::get<Welcome>(welcome);
  if (role == Role::Seat && welcomed.seat == 0) error = "every seat is taken: watching";
  return Welcomed{std::move(relay), welcomed};
}

}  // namespace vingurkas::online
