// The number format of PrintNumber: seven significant digits, rounded half up on the
// exact decimal value of the single, in fixed notation while it stays within seven
// digits and seven places, otherwise with an exponent.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "services/text.h"

namespace vingurkas {

namespace {

constexpr int kSignificantDigits = 7;
constexpr std::int64_t kTenToThe7 = 10000000;
// Enough places to write any single exactly (the smallest has 105 significant digits),
// so the standard library's own rounding never reaches the digits we look at.
constexpr int kExactPlaces = 120;

// |value| as N x 10^exponent: N has 1 to 7 digits and no trailing zeros.
struct Decimal {
  std::int64_t digits = 0;
  int exponent = 0;
};

Decimal RoundToSevenDigits(double magnitude) {
  char text[kExactPlaces + 16];
  // d.ddd...e±x, exact.
  const auto written = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, kExactPlaces);
  std::int64_t leading = text[0] - '0';
  for (int i = 1; i < kSignificantDigits; ++i) leading = leading * 10 + (text[i + 1] - '0');
  const bool round_up = text[kSignificantDigits + 1] >= '5';
  const char* exponent_mark = text + kExactPlaces + 2;
  int exponent = 0;
  std::from_chars(exponent_mark + 2, written.ptr, exponent);
  if (exponent_mark[1] == '-') exponent = -exponent;
  Decimal decimal{leading, exponent - (kSignificantDigits - 1)};
  if (round_up && ++decimal.digits == kTenToThe7) {
    decimal.digits /= 10;
    ++decimal.exponent;
  }
  while (decimal.digits % 10 == 0) {
    decimal.digits /= 10;
    ++decimal.exponent;
  }
  return decimal;
}

void AppendMagnitude(std::string& text, double magnitude) {
  const Decimal decimal = RoundToSevenDigits(magnitude);
  const std::string digits = std::to_string(decimal.digits);
  const int count = static_cast<int>(digits.size());
  const int before_point = decimal.exponent + count;
  if (std::abs(decimal.exponent) <= kSignificantDigits && before_point <= kSignificantDigits) {
    if (before_point <= 0) {
      text += '.';
      text.append(static_cast<std::size_t>(-before_point), '0');
      text += digits;
    } else if (before_point < count) {
      text.append(digits, 0, static_cast<std::size_t>(before_point));
      text += '.';
      text.append(digits, static_cast<std::size_t>(before_point));
    } else {
      text += digits;
      text.append(static_cast<std::size_t>(decimal.exponent), '0');
    }
    return;
  }
  text += digits[0];
  if (count > 1) {
    text += '.';
    text.append(digits, 1);
  }
  const int shown_exponent = before_point - 1;
  text += shown_exponent < 0 ? "E-" : "E+";
  if (std::abs(shown_exponent) < 10) text += '0';
  text += std::to_string(std::abs(shown_exponent));
}

}  // namespace

std::string FormatNumber(float value) {
  std::string text(1, value < 0.0f ? '-' : ' ');
  const double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude == 0.0) {
    text += '0';
  } else if (!std::isfinite(magnitude)) {
    // The game's arithmetic never makes these; they print as the standard library names them.
    text += std::isnan(magnitude) ? "nan" : "inf";
  } else {
    AppendMagnitude(text, magnitude);
  }
  text += ' ';
  return text;
}

}  // namespace vingurkas
