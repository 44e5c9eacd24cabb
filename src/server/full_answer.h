#pragma once
// The answer to a connection the relay has no room for, given without reading its
// request: a peer learns that the relay is full rather than that its link ended.
#include "server/beast.h"

namespace vingurkas::server {

// `in_flight` counts the answers being given; past a few the socket is only closed.
void AnswerFull(tcp::socket socket, int& in_flight);

}  // namespace vingurkas::server
