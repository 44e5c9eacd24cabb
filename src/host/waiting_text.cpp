/*
 * Builds the wording from a bit mask of seats; WaitingText relies on NamedSeats returning an empty
 * string when no bit is set.
 */
#include "host/waiting_text.h"

#include <vector>

namespace vingurkas {

std::string NamedSeats(std::uint8_t seats) {
  std::vector<int> named;
  // Ends past the highest set bit: for binary 101 it looks at seats 1 to 3 and names 1 and 3.
  for (int seat = 1; seats >> (seat - 1) != 0; ++seat) {
    if ((seats >> (seat - 1) & 1u) != 0) named.push_back(seat);
  }
  if (named.empty()) return {};
  std::string text = named.size() == 1 ? "seat " : "seats ";
  for (std::size_t i = 0; i < named.size(); ++i) {
    if (i > 0) text += i + 1 == named.size() ? " and " : ", ";
    text += std::to_string(named[i]);
  }
  return text;
}

std::string WaitingText(std::uint8_t seats) {
  const std::string named = NamedSeats(seats);
  return "waiting for " + (named.empty() ? std::string("the relay") : named);
}

std::string FreeSeatTakenText(int seat) { return "seat " + std::to_string(seat) + " came free: playing in it"; }

}  // namespace vingurkas
