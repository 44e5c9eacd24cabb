#include "services/arithmetic.h"

#include <gtest/gtest.h>

#include "services/program.h"

namespace vingurkas {
namespace {

TEST(RoundToInt, RoundsHalvesToEven) {
  const std::pair<double, int> cases[] = {
      {2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {13.5, 14}, {9.4999, 9}, {-0.5, 0},
      {1.5, 2}, {-1.5, -2}, {32767.4, 32767}, {-32768.0, -32768}, {0.0f, 0},
  };
  for (const auto& [x, expected] : cases) EXPECT_EQ(RoundToInt(x), expected) << x;
}

TEST(RoundToInt, OutsideSixteenBitsIsAnOverflow) {
  for (double x : {32767.5, 40000.0, -32768.6, 1e30}) {
    try {
      RoundToInt(x);
      ADD_FAILURE() << x;
    } catch (const ArgumentError& error) {
      EXPECT_STREQ(error.name, "Overflow");
    }
  }
}

TEST(RoundToLong, CoversThirtyTwoBits) {
  EXPECT_EQ(RoundToLong(4128831.0), 4128831);
  EXPECT_EQ(RoundToLong(2147483647.0), 2147483647);
  EXPECT_EQ(RoundToLong(-2.5), -2);
  EXPECT_THROW(RoundToLong(2147483647.5), ArgumentError);
}

TEST(Floor, RoundsTowardsMinusInfinity) {
  EXPECT_EQ(Floor(-0.5f), -1.0f);
  EXPECT_EQ(Floor(3.9999f), 3.0f);
  EXPECT_EQ(Floor(-2.0), -2.0);
  EXPECT_EQ(Floor(0.99999994f), 0.0f);
}

TEST(ParseNumber, ReadsTheNumberAtTheStartOfTheText) {
  const std::pair<const char*, double> cases[] = {
      {"123", 123}, {"", 0}, {"12ab", 12}, {"007", 7}, {"5", 5}, {"0", 0},
      {"a1", 0}, {"-", 0}, {".", 0}, {"  \t\n42", 42}, {"-3.5", -3.5}, {"+.25", 0.25},
      {"1E3", 1000}, {"2.5e-1", 0.25}, {"1e", 1}, {"1e+", 1}, {"\x1b", 0}, {"\r", 0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseNumber(text), expected) << text;
  EXPECT_EQ(ParseNumber(std::string_view("\0M", 2)), 0.0);
}

}  // namespace
}  // namespace vingurkas
