#pragma once
// The server speaks Boost.Beast under the same names as online's links do.
#include "online/beast.h"

namespace vingurkas::server {
namespace asio = online::asio;
namespace beast = online::beast;
namespace http = online::http;
namespace websocket = online::websocket;
using online::tcp;
}  // namespace vingurkas::server
