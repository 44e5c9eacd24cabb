#pragma once
// A native peer's way into a session: the link to the relay opened and the welcome
// taken, and what a joined peer hands to main().
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/host.h"
#include "online/protocol.h"
#include "online/seat_keeping_link.h"

namespace vingurkas::online {

// A peer the relay has welcomed: its link, the welcome, and the token of the seat its
// program held before it was started again (0 for none), which the hello gave.
struct Welcomed {
  std::unique_ptr<SeatKeepingLink> link;
  Welcome welcome;
  std::uint64_t held = 0;
};

// Opens the link (ws:// or wss://) and waits for the relay's welcome; none, with `error`
// set, when it cannot be reached, refuses, or the run is stopped first. A seat asked
// for and not given leaves a remark in `error` ("watching") beside the welcome. A link
// that drops later is opened again for up to `rejoin_for`. A seat asked for is kept in
// this user's state folder for a restart of the program (kept_seat_file.h); what the
// store has to say goes to the terminal.
std::optional<Welcomed> JoinRelay(const std::string& link_text, Role role, std::chrono::milliseconds rejoin_for,
                                  std::string& error);

// A peer that has joined a session and been welcomed: the host to run the program on
// and the start the relay fixed.
struct JoinedSession {
  std::unique_ptr<Host> host;
  TimeOfDay start;
};

}  // namespace vingurkas::online
