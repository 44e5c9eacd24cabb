/*
 * Works out which hosts the printed links should name. LinkHosts decides from the lists it is
 * handed and asks the system nothing, while NetworkAddresses and ResolvedAddresses do the asking
 * and return an empty list on failure. A failed query therefore costs links but not the start:
 * LinkHosts falls back to loopback when no host is left.
 */
#include "server/relay_links.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace vingurkas::server {
namespace {

bool Reachable(const asio::ip::address& address, bool ipv6_too) {
  if (address.is_loopback() || address.is_unspecified()) return false;
  // IPv4 has to be settled before to_v6, which throws for an IPv4 address.
  if (address.is_v4()) return true;
  const asio::ip::address_v6 v6 = address.to_v6();
  if (v6.is_v4_mapped()) return false;
  return ipv6_too && !v6.is_link_local();
}

}  // namespace

std::vector<std::string> LinkHosts(const std::string& listen_host, const asio::ip::address& listened,
                                   const std::vector<asio::ip::address>& networks, const std::string& name,
                                   const std::vector<asio::ip::address>& name_resolves_to) {
  if (!listened.is_unspecified()) return {listen_host};
  // A socket on :: takes IPv4 connections too.
  const bool ipv6_too = listened.is_v6();
  std::vector<asio::ip::address> reachable;
  for (const asio::ip::address& address : networks) {
    // The search drops repeats while keeping the system's order, which a sorted set would lose.
    if (Reachable(address, ipv6_too) && std::find(reachable.begin(), reachable.end(), address) == reachable.end()) {
      reachable.push_back(address);
    }
  }
  std::vector<std::string> hosts;
  for (const asio::ip::address& address : reachable) hosts.push_back(address.to_string());
  // Compared with the addresses kept above, not with all networks: a name that resolves only to
  // loopback is left out.
  const bool name_leads_here = std::any_of(name_resolves_to.begin(), name_resolves_to.end(), [&](const auto& to) {
    return std::find(reachable.begin(), reachable.end(), to) != reachable.end();
  });
  if (!name.empty() && name_leads_here) hosts.push_back(name);
  if (hosts.empty()) hosts.push_back(ipv6_too ? "::1" : "127.0.0.1");
  return hosts;
}

std::vector<asio::ip::address> NetworkAddresses() {
  std::vector<asio::ip::address> addresses;
  ifaddrs* list = nullptr;
  // On failure there is no list to free; after success every path reaches freeifaddrs.
  if (getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface without an address is listed with a null pointer, so that is checked before the
    // family is read.
    if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0) continue;
    if (entry->ifa_addr->sa_family == AF_INET) {
      sockaddr_in in{};
      // Copied out rather than read through a cast pointer, which avoids alignment and aliasing
      // trouble. The bytes stay in network order, as address_v4 takes them.
      std::memcpy(&in, entry->ifa_addr, sizeof in);
      asio::ip::address_v4::bytes_type bytes{};
      std::memcpy(bytes.data(), &in.sin_addr, bytes.size());
      addresses.emplace_back(asio::ip::address_v4(bytes));
    } else if (entry->ifa_addr->sa_family == AF_INET6) {
      sockaddr_in6 in6{};
      std::memcpy(&in6, entry->ifa_addr, sizeof in6);
      asio::ip::address_v6::bytes_type bytes{};
      std::memcpy(bytes.data(), &in6.sin6_addr, bytes.size());
      // The scope id names the interface, without which a link-local address is ambiguous.
      addresses.emplace_back(asio::ip::address_v6(bytes, in6.sin6_scope_id));
    }
  }
  freeifaddrs(list);
  return addresses;
}

std::vector<asio::ip::address> ResolvedAddresses(const std::string& name) {
  std::vector<asio::ip::address> addresses;
  if (name.empty()) return addresses;
  // The loop is never run: it only gives the resolver a home, and resolve blocks until the answer
  // is there.
  asio::io_context io;
  tcp::resolver resolver(io);
  beast::error_code error;
  const auto results = resolver.resolve(name, "", error);
  if (error) return addresses;
  // The same address may come more than once, which does no harm as LinkHosts only searches this
  // list.
  for (const auto& result : results) addresses.push_back(result.endpoint().address());
  return addresses;
}

}  // namespace vingurkas::server
