/*
 * Settles a client's address by looking the connection up in the proxy list and, on a match,
 * parsing the header that came with it.
 */
#include "server/client_address.h"

#include <algorithm>

namespace vingurkas::server {

bool FromTrustedProxy(const asio::ip::address& connection, const std::vector<asio::ip::address>& trusted_proxies) {
  return std::find(trusted_proxies.begin(), trusted_proxies.end(), connection) != trusted_proxies.end();
}

std::string ClientAddress(const asio::ip::address& connection, std::string_view real_ip_header,
                          const std::vector<asio::ip::address>& trusted_proxies) {
  if (FromTrustedProxy(connection, trusted_proxies) && !real_ip_header.empty()) {
    beast::error_code error;
    // Parsing and printing again gives one spelling per address; text that does not parse falls
    // back to the connection's own.
    const asio::ip::address client = asio::ip::make_address(std::string(real_ip_header), error);
    if (!error) return client.to_string();
  }
  return connection.to_string();
}

}  // namespace vingurkas::server
