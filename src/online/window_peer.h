#pragma once
// A window peer of online play: the window host, driven by the session's rules over
// the relay link.
#include <chrono>
#include <optional>
#include <string>

#include "host/window/window_host.h"
#include "online/relay_join.h"

namespace vingurkas::online {

// A seat played from the keyboard and game controllers, or a watcher. It runs fast up
// to where the session stood when it joined, then keeps the pace; held at the frontier,
// its title bar says for whom. None, with `error` set, when the relay cannot be reached
// or refuses, or no window opens. A link that drops comes back as a headless peer's
// does.
std::optional<JoinedSession> JoinInWindow(const HostOptions& options, const WindowHostOptions& window,
                                          const std::string& link, Role role, std::chrono::milliseconds rejoin_for,
                                          std::string& error);

}  // namespace vingurkas::online
