#pragma once
// The peers of online play: a host whose keys come from the session's one log. It runs
// virtual time only up to the frontier and waits there; a seat's keys go to the relay,
// not to its own keyboard, and come back from the log like everyone else's.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "host/headless/headless_host.h"
#include "host/host.h"
#include "host/key_script.h"
#include "host/window/window_host.h"
#include "online/protocol.h"

namespace vingurkas::online {

// A peer that has joined a session and been welcomed: the host to run the program on
// and the start the relay fixed.
struct JoinedSession {
  std::unique_ptr<Host> host;
  TimeOfDay start;
};

// A headless peer: a seat typing `script` (its keys at their stamps), or a watcher.
// Shots, tones and the time limit as in a lone headless run. None, with `error` set,
// when the relay cannot be reached or refuses. A link that drops is opened again for up
// to `rejoin_for`, and the peer goes on from where it stands.
std::optional<JoinedSession> JoinHeadless(const HostOptions& options, const HeadlessOptions& headless,
                                          const KeyScript& script, const std::string& link, Role role,
                                          std::chrono::milliseconds rejoin_for,
                                          std::string& error);

// A peer in a window: a seat played from the keyboard and game controllers, or a
// watcher. It runs fast up to where the session stood when it joined, then keeps the
// pace; held at the frontier, its title bar says for whom. None, with `error` set, when
// the relay cannot be reached or refuses, or no window opens. A link that drops comes
// back as a headless peer's does.
std::optional<JoinedSession> JoinInWindow(const HostOptions& options, const WindowHostOptions& window,
                                          const std::string& link, Role role, std::chrono::milliseconds rejoin_for,
                                          std::string& error);

}  // namespace vingurkas::online
