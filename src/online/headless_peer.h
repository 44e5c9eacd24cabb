#pragma once
// A headless peer of online play: the headless host, its sync points held to the
// session's frontier. It runs virtual time only up to the frontier and waits there; a
// seat's script goes to the relay, not to its own keyboard, and comes back from the log
// like everyone else's keys.
#include <chrono>
#include <optional>
#include <string>

#include "host/headless/headless_host.h"
#include "host/key_script.h"
#include "online/relay_join.h"

namespace vingurkas::online {

// A seat typing `script` (its keys at their stamps), or a watcher. Shots, tones and the
// time limit as in a lone headless run. None, with `error` set, when the relay cannot
// be reached or refuses. A link that drops is opened again for up to `rejoin_for`, and
// the peer goes on from where it stands.
std::optional<JoinedSession> JoinHeadless(const HostOptions& options, const HeadlessOptions& headless,
                                          const KeyScript& script, const std::string& link, Role role,
                                          std::chrono::milliseconds rejoin_for, std::string& error);

}  // namespace vingurkas::online
