#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "services/text.h"

namespace vingurkas {
namespace {

struct Case {
  float value;
  const char* printed;
};

void ExpectFormats(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(FormatNumber(c->value), c->printed) << "value " << std::hexfloat << c->value;
  }
}

TEST(FormatNumber, TheGamesOwnExamples) {
  const Case cases[] = {
      {12.0f, " 12 "},
      {0.6f, " .6 "},  // the single is 0.60000002384..., seven digits drop the tail
      {0.0f, " 0 "},
      {-3.0f, "-3 "},
      {2.5f, " 2.5 "},
      {1234567.0f, " 1234567 "},
      {12345678.0f, " 1.234568E+07 "},
      {10000000.0f, " 1E+07 "},
      {0.001f, " .001 "},
      {0.0000001f, " .0000001 "},
      {0.00000015f, " 1.5E-07 "},
      {1.0f / 3.0f, " .3333333 "},  // 0.33333334326..., the eighth digit 4 rounds down
  };
  ExpectFormats(std::begin(cases), std::end(cases));
}

TEST(FormatNumber, SignsAndSmallWholeNumbers) {
  const Case cases[] = {
      {-0.0f, " 0 "},  // negative zero has no sign
      {1.0f, " 1 "},
      {-1.0f, "-1 "},
      {100.0f, " 100 "},
      {-0.5f, "-.5 "},  // no leading zero before the point, negative or not
      {0.1f, " .1 "},
      {-12345678.0f, "-1.234568E+07 "},
      {123.456f, " 123.456 "},
      {12345.67f, " 12345.67 "},  // 12345.669921875 rounds up in the 7th digit
  };
  ExpectFormats(std::begin(cases), std::end(cases));
}

TEST(FormatNumber, FixedNotationEndsAtSevenDigitsAndSevenPlaces) {
  const Case cases[] = {
      {9999999.0f, " 9999999 "},
      {1000000.0f, " 1000000 "},     // e = 6, n = 1: seven digits before the point
      {12000000.0f, " 1.2E+07 "},    // e = 6, n = 2: eight would be needed
      {16777216.0f, " 1.677722E+07 "},
      {0.0000075f, " .0000075 "},    // e = -7 is still fixed
      {0.00000123f, " 1.23E-06 "},   // e = -8 is not, though the point is only 6 places in
      {0.00000001f, " 1E-08 "},
      {1e20f, " 1E+20 "},
      {std::numeric_limits<float>::max(), " 3.402823E+38 "},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},  // 1.40129846...e-45
  };
  ExpectFormats(std::begin(cases), std::end(cases));
}

TEST(FormatNumber, RoundsHalfUpOnTheExactDecimalAndCarries) {
  const Case cases[] = {
      {1234567.5f, " 1234568 "},
      {1234568.5f, " 1234569 "},   // half up, not half to even
      {1234568.25f, " 1234568 "},
      {9999999.5f, " 1E+07 "},     // no such single: the literal is already 10000000
      {0.000001f, " .000001 "},    // 9.99999997e-07: the carry runs through all seven nines
      {0.00001f, " .00001 "},      // 9.99999975e-06
      {1e-20f, " 1E-20 "},         // 9.99999968e-21
      {0.99999994f, " .9999999 "}, // the largest single below 1; eighth digit 4
      {0.0000012f, " .0000012 "},  // 1.19999996e-06 carries into a shorter number
  };
  ExpectFormats(std::begin(cases), std::end(cases));
}

TEST(FormatNumber, ValuesTheGameNeverMakesStillPrintSafely) {
  EXPECT_EQ(FormatNumber(std::numeric_limits<float>::infinity()), " inf ");
  EXPECT_EQ(FormatNumber(-std::numeric_limits<float>::infinity()), "-inf ");
  EXPECT_EQ(FormatNumber(std::nanf("")), " nan ");
}

}  // namespace
}  // namespace vingurkas
