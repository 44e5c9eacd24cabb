/*
 * Checks which hosts the relay's links name for a given listen address, and the two lookups that
 * list this computer's addresses and what a name resolves to. The table feeds LinkHosts fixed
 * addresses, so its results are the same on each machine, while the later tests ask the system
 * itself.
 */
#include "server/relay_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vingurkas::server {
namespace {

// Keeps order and duplicates, and an empty list stays empty. make_address throws on malformed
// text, so a typo in a case stops the test instead of shortening the list.
std::vector<asio::ip::address> Addresses(const std::vector<std::string>& texts) {
  std::vector<asio::ip::address> addresses;
  for (const std::string& text : texts) addresses.push_back(asio::ip::make_address(text));
  return addresses;
}

TEST(LinkHosts, OneForEachAddressAnotherComputerReachesAndTheNameOnlyWhereItLeadsToOne) {
  // A laptop on a Wi-Fi and a VPN, with the loopback and IPv6 addresses systems have.
  const std::vector<std::string> laptop = {"127.0.0.1", "192.168.1.20", "::1", "fe80::1c2:3ff:fe44:5566",
                                           "10.8.0.3", "2001:db8::20", "192.168.1.20"};
  struct Case {
    const char* name;
    std::string listen;
    std::vector<std::string> networks;
    std::vector<std::string> name_resolves_to;
    std::vector<std::string> hosts;
  };
  const Case cases[] = {
      {"one address given", "192.168.1.20", laptop, {"192.168.1.20"}, {"192.168.1.20"}},
      {"this computer only", "127.0.0.1", laptop, {"127.0.1.1"}, {"127.0.0.1"}},
      // Debian maps the computer's name to 127.0.1.1: no use to a phone.
      {"every IPv4 network, the name only local", "0.0.0.0", laptop, {"127.0.1.1"}, {"192.168.1.20", "10.8.0.3"}},
      {"every IPv4 network, the name on the LAN", "0.0.0.0", laptop, {"192.168.1.20"},
       {"192.168.1.20", "10.8.0.3", "pc-of-ona"}},
      {"a name that does not resolve", "0.0.0.0", laptop, {}, {"192.168.1.20", "10.8.0.3"}},
      // IPv6 link-local addresses need the interface named, which a link cannot carry.
      {"every network, IPv6 too", "::", laptop, {"2001:db8::20"},
       {"192.168.1.20", "10.8.0.3", "2001:db8::20", "pc-of-ona"}},
      {"no network at all", "0.0.0.0", {"127.0.0.1", "::1"}, {"127.0.1.1"}, {"127.0.0.1"}},
      {"no network at all, IPv6", "::", {"127.0.0.1", "::1"}, {}, {"::1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinkHosts(c.listen, asio::ip::make_address(c.listen), Addresses(c.networks), "pc-of-ona",
                        Addresses(c.name_resolves_to)),
              c.hosts)
        << c.name;
  }
}

// Other addresses differ from machine to machine, so only the loopback can be asserted.
TEST(NetworkAddresses, HoldTheLoopbackAddressOfEveryComputer) {
  const std::vector<asio::ip::address> addresses = NetworkAddresses();
  EXPECT_NE(std::find(addresses.begin(), addresses.end(), asio::ip::make_address("127.0.0.1")), addresses.end());
}

TEST(ResolvedAddresses, AnAddressIsItselfAndANameThatIsNoneResolvesToNothing) {
  EXPECT_EQ(ResolvedAddresses("127.0.0.1"), Addresses({"127.0.0.1"}));
  // The .invalid domain is reserved and never registered, so this name stays unresolvable.
  EXPECT_TRUE(ResolvedAddresses("no-such-host.invalid").empty());
  EXPECT_TRUE(ResolvedAddresses("").empty());
}

}  // namespace
}  // namespace vingurkas::server
