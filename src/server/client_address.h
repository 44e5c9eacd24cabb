#pragma once
// Whose request it is, for the limits per address: the connection's own address, unless
// that is a proxy the operator trusts (--trust-proxy), which says the client's address in
// X-Real-IP. A header from anyone else is what a client says of itself, and is ignored.
#include <string>
#include <string_view>
#include <vector>

#include "server/beast.h"

namespace vingurkas::server {

// Whether `connection` is one of the proxies the operator trusts.
bool FromTrustedProxy(const asio::ip::address& connection, const std::vector<asio::ip::address>& trusted_proxies);

std::string ClientAddress(const asio::ip::address& connection, std::string_view real_ip_header,
                          const std::vector<asio::ip::address>& trusted_proxies);

}  // namespace vingurkas::server
