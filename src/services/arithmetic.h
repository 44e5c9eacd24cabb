#pragma once
// The game's rounding, parsing and trigonometry.
#include <cstdint>
#include <string_view>

namespace vingurkas {

// Nearest, halves to even, as a 16-bit value; outside -32768..32767 it is an Overflow.
int RoundToInt(double x);
// Nearest, halves to even, as a 32-bit value; outside that range it is an Overflow.
std::int32_t RoundToLong(double x);
float Floor(float x);
double Floor(double x);
// The number at the start of the text, 0 when there is none.
double ParseNumber(std::string_view text);
double Sine(double x);
double Cosine(double x);

}  // namespace vingurkas
