// The address the limits count: X-Real-IP only from a proxy the operator trusts.
#include "server/client_address.h"

#include <gtest/gtest.h>

namespace vingurkas::server {
namespace {

TEST(ClientAddress, TheProxysWordCountsOnlyWhenTheProxyIsTheOneTalking) {
  const std::vector<asio::ip::address> trusted = {asio::ip::make_address("127.0.0.1"), asio::ip::make_address("::1")};
  const struct {
    const char* connection;
    const char* header;
    const char* counted;
  } rows[] = {
      {"127.0.0.1", "203.0.113.5", "203.0.113.5"},
      {"::1", "2001:db8::7", "2001:db8::7"},
      {"127.0.0.1", "", "127.0.0.1"},
      {"127.0.0.1", "203.0.113.5, 10.0.0.1", "127.0.0.1"},
      {"127.0.0.1", "not an address", "127.0.0.1"},
      {"198.51.100.9", "203.0.113.5", "198.51.100.9"},
      {"198.51.100.9", "127.0.0.1", "198.51.100.9"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ClientAddress(asio::ip::make_address(row.connection), row.header, trusted), row.counted)
        << row.connection << " saying " << row.header;
  }
  EXPECT_EQ(ClientAddress(asio::ip::make_address("127.0.0.1"), "203.0.113.5", {}), "127.0.0.1")
      << "no proxy trusted: nobody's word counts";
}

}  // namespace
}  // namespace vingurkas::server
