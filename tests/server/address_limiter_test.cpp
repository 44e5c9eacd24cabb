// New sessions per address, on a clock the test moves.
#include "server/address_limiter.h"

#include <gtest/gtest.h>

namespace vingurkas::server {
namespace {

using std::chrono::seconds;

TEST(AddressLimiter, ABurstThenTheRateForEachAddressAlone) {
  AddressLimiter limiter(6, 3);  // one every 10 s, three at once
  const AddressLimiter::Clock::time_point start;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Allow("198.51.100.1", start)) << i;
  EXPECT_FALSE(limiter.Allow("198.51.100.1", start));
  EXPECT_TRUE(limiter.Allow("198.51.100.2", start)) << "another address has its own bucket";
  EXPECT_FALSE(limiter.Allow("198.51.100.1", start + seconds(9)));
  EXPECT_TRUE(limiter.Allow("198.51.100.1", start + seconds(10)));
  EXPECT_FALSE(limiter.Allow("198.51.100.1", start + seconds(10)));
  // A refusal takes nothing: the next request is allowed on time all the same.
  EXPECT_TRUE(limiter.Allow("198.51.100.1", start + seconds(20)));
  // However long it waited, an address has its burst again and no more.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Allow("198.51.100.1", start + seconds(3600))) << i;
  EXPECT_FALSE(limiter.Allow("198.51.100.1", start + seconds(3600)));
}

TEST(AddressLimiter, ACrowdOfAddressesCannotGrowTheTable) {
  AddressLimiter limiter(60, 1, 4);
  const AddressLimiter::Clock::time_point start;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(limiter.Allow("a" + std::to_string(i), start));
  EXPECT_FALSE(limiter.Allow("newcomer", start)) << "the table is full of addresses that asked just now";
  EXPECT_EQ(limiter.Tracked(), 4u);
  // A second on, their buckets are full again: they are forgotten and the newcomer is let in.
  EXPECT_TRUE(limiter.Allow("newcomer", start + seconds(1)));
  EXPECT_EQ(limiter.Tracked(), 1u);
}

}  // namespace
}  // namespace vingurkas::server
