#include "services/arithmetic.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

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


// The sine and cosine of every argument the game asks for: the burst's directions (the
// whole radians 1 to 30) and the face's mouth and teeth (4 + 0.3k and 4.1 + 0.3k, as
// singles). The values are those the native C library gave when the picture still took
// them from there, so every picture stays as it was.
struct TrigCase {
  double x;
  double sine;
  double cosine;
};

constexpr TrigCase kGameArguments[] = {
    {0x1p+0, 0x1.aed548f090ceep-1, 0x1.14a280fb5068cp-1},
    {0x1p+1, 0x1.d18f6ead1b446p-1, -0x1.aa22657537205p-2},
    {0x1.8p+1, 0x1.210386db6d55bp-3, -0x1.fae04be85e5d2p-1},
    {0x1p+2, -0x1.837b9dddc1eaep-1, -0x1.4eaa606db24c1p-1},
    {0x1.4p+2, -0x1.eaf81f5e09933p-1, 0x1.22785706b4ad9p-2},
    {0x1.8p+2, -0x1.1e1f18ab0a2cp-2, 0x1.eb9b7097822f5p-1},
    {0x1.cp+2, 0x1.50608c26d0a08p-1, 0x1.81ff79ed92017p-1},
    {0x1p+3, 0x1.fa8d2a028cf7bp-1, -0x1.29fbebf632f94p-3},
    {0x1.2p+3, 0x1.a6026360c2f91p-2, -0x1.d27faa6a6196bp-1},
    {0x1.4p+3, -0x1.1689ef5f34f52p-1, -0x1.ad9ac890c6b1fp-1},
    {0x1.6p+3, -0x1.fffeb762e93ebp-1, 0x1.220ae41ee2fdfp-8},
    {0x1.8p+3, -0x1.12b9af7d765a5p-1, 0x1.b00da046b65e3p-1},
    {0x1.ap+3, 0x1.ae4044881c506p-2, 0x1.d09cdd5260cb7p-1},
    {0x1.cp+3, 0x1.fb30e327c5e45p-1, 0x1.1809aec2ca0edp-3},
    {0x1.ep+3, 0x1.4cf2871cec2e8p-1, -0x1.84f5d069ca4f3p-1},
    {0x1p+4, -0x1.26d02085f20f8p-2, -0x1.ea5257e962f74p-1},
    {0x1.1p+4, -0x1.ec3c4ac42882bp-1, -0x1.19c46b07f58e7p-2},
    {0x1.2p+4, -0x1.8081668131e26p-1, 0x1.52150815d247p-1},
    {0x1.3p+4, 0x1.32f2d28f584cfp-3, 0x1.fa377de108258p-1},
    {0x1.4p+4, 0x1.d36d8f55d3cep-1, 0x1.a1e043964a83fp-2},
    {0x1.5p+4, 0x1.ac5e20bb0d7edp-1, -0x1.186ff83773759p-1},
    {0x1.6p+4, -0x1.220a29f6eb9f4p-7, -0x1.fffadd8d4acdap-1},
    {0x1.7p+4, -0x1.b143cd0247d02p-1, -0x1.10cf7d591f272p-1},
    {0x1.8p+4, -0x1.cfa7f7919140fp-1, 0x1.b25bfb50a609ap-2},
    {0x1.9p+4, -0x1.0f0e6f31e809dp-3, 0x1.fb7eef59504ffp-1},
    {0x1.ap+4, 0x1.866e0fac32583p-1, 0x1.4b3902691a9edp-1},
    {0x1.bp+4, 0x1.e9aa1b0e5ba3p-1, -0x1.2b266f959ded5p-2},
    {0x1.cp+4, 0x1.156853b4514d6p-2, -0x1.ecdaad15825p-1},
    {0x1.dp+4, -0x1.53c7d20a6c9e7p-1, -0x1.7f01658314e47p-1},
    {0x1.ep+4, -0x1.f9df47f1c903dp-1, 0x1.3be82f2505a52p-3},
    {0x1.59999ap+2, -0x1.8ba7c76b2f96dp-1, 0x1.44f6796b677c7p-1},
    {0x1.066666p+2, -0x1.a2f535d74737ep-1, -0x1.264f55a4f7faep-1},
    {0x1.133334p+2, -0x1.d513b630c3f46p-1, -0x1.9a6b0d674bfcp-2},
    {0x1.19999ap+2, -0x1.e738641016ec5p-1, -0x1.3ab571af1152cp-2},
    {0x1.266666p+2, -0x1.fcc510d9feb22p-1, -0x1.cb608c25d9b51p-4},
    {0x1.2cccccp+2, -0x1.fff5f0df328c5p-1, -0x1.95f53dc694312p-7},
    {0x1.39999ap+2, -0x1.f70406c9643d3p-1, 0x1.7dfa3f0b0e5f9p-3},
    {0x1.4cccccp+2, -0x1.c4542e2b4067p-1, 0x1.dfc2ca448f2a7p-2},
    {0x1.533334p+2, -0x1.aa1ef1bf77a8p-1, 0x1.1bd6f94ad96bep-1},
};

TEST(SineAndCosine, GiveTheSameBitsAsBeforeForEveryArgumentOfTheGame) {
  for (const TrigCase& c : kGameArguments) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(Sine(c.x)), std::bit_cast<std::uint64_t>(c.sine)) << std::hexfloat << c.x;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(Cosine(c.x)), std::bit_cast<std::uint64_t>(c.cosine)) << std::hexfloat << c.x;
  }
}

// Where a C library misses the nearest double by a hair, ours does not: these exact
// values lie just off halfway between two doubles, and the nearer one is the answer.
TEST(SineAndCosine, RoundToTheNearestDoubleWhereALibraryMayNot) {
  EXPECT_EQ(Cosine(-0x1.68b4d3d513b9fp+2), 0x1.987a100afda83p-1);  // 0.797806264249473706826...
  EXPECT_EQ(Sine(0x1.9e8feb116c2fcp+1), -0x1.8d66701bf095ep-4);    // -0.0970215205443642689270...
}

TEST(SineAndCosine, KeepTheirSymmetriesAndSpecialValues) {
  EXPECT_TRUE(std::signbit(Sine(-0.0)));
  EXPECT_EQ(Sine(0.0), 0.0);
  EXPECT_EQ(Cosine(0.0), 1.0);
  EXPECT_EQ(Cosine(-0.0), 1.0);
  EXPECT_TRUE(std::isnan(Sine(std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(Cosine(-std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(Sine(std::numeric_limits<double>::quiet_NaN())));
  // Odd and even across many quarter turns, where the reduction works from either side.
  for (double x = 0.001; x < 1000.0; x = x * 1.01 + 0.0007) {
    EXPECT_EQ(Sine(-x), -Sine(x)) << std::hexfloat << x;
    EXPECT_EQ(Cosine(-x), Cosine(x)) << std::hexfloat << x;
  }
}

// Against the platform's own functions, which are within a unit in the last place:
// ours never differ from them by more than that, from tiny arguments to large ones.
TEST(SineAndCosine, StayWithinAUnitInTheLastPlaceOfTheLibrarys) {
  const auto ulps_apart = [](double a, double b) {
    const auto ordered = [](double v) {
      const auto bits = std::bit_cast<std::int64_t>(v);
      return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
    };
    const std::int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
  };
  for (double x = 1e-12; x < 1e6; x *= 1.0137) {
    for (const double v : {x, -x}) {
      EXPECT_LE(ulps_apart(Sine(v), std::sin(v)), 1) << std::hexfloat << v;
      EXPECT_LE(ulps_apart(Cosine(v), std::cos(v)), 1) << std::hexfloat << v;
    }
  }
}

}  // namespace
}  // namespace vingurkas
