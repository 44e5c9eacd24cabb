#pragma once
// `vingurkas --new URL`: asks the game server at URL for a new session (POST /new), over
// http:// or https:// (the certificate checked as for wss:// links), for its links.
#include <optional>
#include <string>

#include "server/new_session.h"

namespace vingurkas {

// None, with `error` set to one line saying why, when the server gives no session.
std::optional<server::NewSessionLinks> AskForNewGame(const std::string& url, const server::NewSessionRequest& request,
                                                     std::string& error);

}  // namespace vingurkas
