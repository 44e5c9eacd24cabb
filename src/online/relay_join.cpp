/*
 * Joins a session in one blocking call: it parses the link, reads the seat token kept from an
 * earlier run, connects with that token, and waits for the welcome through the wrapper that keeps
 * seats.
 */
#include "online/relay_join.h"

#include <cstdio>
#include <variant>

#include "host/stop_signals.h"
#include "online/join_link.h"

namespace vingurkas::online {

std::optional<Welcomed> JoinRelay(const std::string& link_text, Role role, std::chrono::milliseconds rejoin_for,
                                  std::string& error) {
  const std::optional<JoinLink> link = ParseJoinLink(link_text, error);
  if (!link) return std::nullopt;
  const KeptSeatFile::Say say = [](const std::string& line) { std::fprintf(stderr, "vingurkas: %s\n", line.c_str()); };
  std::unique_ptr<KeptSeatFile> kept;
  if (role == Role::Seat) kept = std::make_unique<KeptSeatFile>(StateFolderOfThisUser(), *link, say);
  // Read before the store moves into the session link, where a welcome hands it a new token; 0 for
  // a watcher, which has no store.
  const std::uint64_t held = kept ? kept->Token() : 0;
  std::unique_ptr<RelayLink> relay = RelayLink::Connect(*link, role, error, rejoin_for, held);
  if (!relay) return std::nullopt;
  auto session_link = std::make_unique<SeatKeepingLink>(std::move(relay), std::move(kept), role, say);
  std::variant<Welcome, std::string> welcome = AwaitWelcome(*session_link, StopSignalled, "program");
  if (const auto* why = std::get_if<std::string>(&welcome)) {
    error = *why;
    return std::nullopt;
  }
  const Welcome& welcomed = std::get<Welcome>(welcome);
  // Not a failure: the caller gets this remark together with a Welcomed, so success is told by the
  // optional, not by an empty `error`.
  if (role == Role::Seat && welcomed.seat == 0) error = "every seat is taken: watching until one comes free";
  return Welcomed{std::move(session_link), welcomed, held};
}

}  // namespace vingurkas::online
