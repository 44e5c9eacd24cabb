#include "services/arithmetic.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "services/program.h"

namespace vingurkas {

namespace {

// Nearest with halves to even is the default rounding mode, which the game never changes.
double RoundHalfEven(double x) { return std::nearbyint(x); }

}  // namespace

int RoundToInt(double x) {
  const double r = RoundHalfEven(x);
  if (!(r >= -32768.0 && r <= 32767.0)) throw ArgumentError{"Overflow"};
  return static_cast<int>(r);
}

std::int32_t RoundToLong(double x) {
  const double r = RoundHalfEven(x);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw ArgumentError{"Overflow"};
  return static_cast<std::int32_t>(r);
}

float Floor(float x) { return std::floor(x); }
double Floor(double x) { return std::floor(x); }

double ParseNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  const auto is_digit = [&](std::size_t k) {
    return k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])) != 0;
  };
  std::size_t digits = 0;
  while (is_digit(i)) number += text[i++], ++digits;
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (is_digit(i)) number += text[i++], ++digits;
  }
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t k = i + 1;
    std::string exponent = "e";
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) exponent += text[k++];
    if (is_digit(k)) {
      while (is_digit(k)) exponent += text[k++];
      number += exponent;
    }
  }
  return std::strtod(number.c_str(), nullptr);
}

double Sine(double x) { return std::sin(x); }
double Cosine(double x) { return std::cos(x); }

}  // namespace vingurkas
