#include "server/client_address.h"

#include <algorithm>

namespace vingurkas::server {

std::string ClientAddress(const asio::ip::address& connection, std::string_view real_ip_header,
                          const std::vector<asio::ip::address>& trusted_proxies) {
  const bool from_proxy = std::find(trusted_proxies.begin(), trusted_proxies.end(), connection) != trusted_proxies.end();
  if (from_proxy && !real_ip_header.empty()) {
    beast::error_code error;
    const asio::ip::address client = asio::ip::make_address(std::string(real_ip_header), error);
    if (!error) return client.to_string();
  }
  return connection.to_string();
}

}  // namespace vingurkas::server
