#include "host/waiting_text.h"

#include <gtest/gtest.h>

namespace vingurkas {
namespace {

TEST(WaitingText, NamesEverySeatTheFrontierWaitsFor) {
  struct Case {
    std::uint8_t seats;
    const char* text;
  };
  const Case cases[] = {
      {0b0000'0000, "waiting for the relay"},
      {0b0000'0010, "waiting for seat 2"},
      {0b0000'0101, "waiting for seats 1 and 3"},
      {0b0000'0111, "waiting for seats 1, 2 and 3"},
      // The last seat a session can have is named as any other.
      {0b1000'0000, "waiting for seat 8"},
      {0b1100'0001, "waiting for seats 1, 7 and 8"},
  };
  for (const Case& c : cases) EXPECT_EQ(WaitingText(c.seats), c.text) << int{c.seats};
}

}  // namespace
}  // namespace vingurkas
