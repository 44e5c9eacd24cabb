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

namespace {

// Sine and cosine come from our own arithmetic, not the platform's library, whose last
// bit differs between platforms: two computers playing one game must draw the same
// picture. Only IEEE additions, multiplications and divisions are used, each rounded
// as written (the build keeps them from fusing), so every platform gets the same bits.
// The sums are carried in double-double precision (about 106 bits), and the result is
// that sum rounded once, which is the correctly rounded value but for arguments whose
// exact value lies within 2^-106 of a halfway point.

struct DoubleDouble {
  double hi = 0;
  double lo = 0;
};

DoubleDouble TwoSum(double a, double b) {
  const double sum = a + b;
  const double b_part = sum - a;
  const double a_part = sum - b_part;
  return {sum, (a - a_part) + (b - b_part)};
}

DoubleDouble QuickTwoSum(double a, double b) {
  const double sum = a + b;
  return {sum, b - (sum - a)};
}

// Dekker's split and product: exact without a fused multiply-add.
DoubleDouble Split(double a) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double t = kSplitter * a;
  const double hi = t - (t - a);
  return {hi, a - hi};
}

DoubleDouble TwoProduct(double a, double b) {
  const double product = a * b;
  const DoubleDouble x = Split(a);
  const DoubleDouble y = Split(b);
  const double error = ((x.hi * y.hi - product) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo;
  return {product, error};
}

DoubleDouble Add(DoubleDouble a, DoubleDouble b) {
  DoubleDouble s = TwoSum(a.hi, b.hi);
  const DoubleDouble t = TwoSum(a.lo, b.lo);
  s.lo += t.hi;
  s = QuickTwoSum(s.hi, s.lo);
  s.lo += t.lo;
  return QuickTwoSum(s.hi, s.lo);
}

DoubleDouble Negate(DoubleDouble a) { return {-a.hi, -a.lo}; }

DoubleDouble Multiply(DoubleDouble a, DoubleDouble b) {
  DoubleDouble p = TwoProduct(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return QuickTwoSum(p.hi, p.lo);
}

DoubleDouble Divide(DoubleDouble a, double b) {
  const double q1 = a.hi / b;
  const DoubleDouble p = TwoProduct(q1, b);
  const DoubleDouble rest = TwoSum(a.hi, -p.hi);
  const double q2 = (rest.hi + (rest.lo - p.lo + a.lo)) / b;
  return QuickTwoSum(q1, q2);
}

// pi / 2 as three doubles, about 160 bits; and 2 / pi to pick the quarter turn.
constexpr double kHalfPi1 = 0x1.921fb54442d18p+0;
constexpr double kHalfPi2 = 0x1.1a62633145c07p-54;
constexpr double kHalfPi3 = -0x1.f1976b7ed8fbcp-110;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// Enough Taylor terms that the first one left out is below 2^-106 of the sum for
// |r| <= pi / 4 and a little more.
constexpr int kSeriesTerms = 16;

// r - r^3/3! + r^5/5! - ... when `odd`, else 1 - r^2/2! + r^4/4! - ...
DoubleDouble Series(DoubleDouble r, bool odd) {
  const DoubleDouble r2 = Multiply(r, r);
  DoubleDouble term = odd ? r : DoubleDouble{1.0, 0.0};
  DoubleDouble sum = term;
  int n = odd ? 1 : 0;
  for (int k = 1; k < kSeriesTerms; ++k) {
    term = Divide(Divide(Multiply(term, r2), n + 1), n + 2);
    n += 2;
    sum = Add(sum, k % 2 == 1 ? Negate(term) : term);
  }
  return sum;
}

// sin x (`cosine` false) or cos x: x less the nearest whole number n of quarter turns,
// then the series of the quarter n leaves it in. Exact to the last bit while the
// reduction is, for |x| up to about 2^26; beyond that still the same on every platform.
double SineOrCosine(double x, bool cosine) {
  if (!std::isfinite(x)) return x - x;
  if (!cosine && x == 0) return x;  // keeps the sign of zero
  const double n = std::nearbyint(x * kTwoOverPi);
  DoubleDouble r{x, 0.0};
  r = Add(r, Negate(TwoProduct(n, kHalfPi1)));
  r = Add(r, Negate(TwoProduct(n, kHalfPi2)));
  r = Add(r, DoubleDouble{-n * kHalfPi3, 0.0});
  const auto quarter = static_cast<int>(std::fmod(n, 4.0) + (n < 0 ? 4 : 0)) % 4;
  const int turn = cosine ? (quarter + 1) % 4 : quarter;  // cos x = sin(x + pi/2)
  const DoubleDouble value = Series(r, /*odd=*/turn % 2 == 0);
  return turn >= 2 ? -value.hi : value.hi;
}

}  // namespace

double Sine(double x) { return SineOrCosine(x, /*cosine=*/false); }
double Cosine(double x) { return SineOrCosine(x, /*cosine=*/true); }

}  // namespace vingurkas
