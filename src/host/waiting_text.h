#pragma once
// What a host online says while the frontier holds its game back, in the window's title
// bar or beside the page's picture, and when a peer that watched takes a seat that has
// come free: one wording for every place it shows.
#include <cstdint>
#include <string>

namespace vingurkas {

// "seat 2", "seats 1 and 3", "seats 1, 2 and 3": bit s-1 of `seats` stands for seat s;
// empty for none.
std::string NamedSeats(std::uint8_t seats);

// "waiting for seat 2", "... seats 1 and 3", "... seats 1, 2 and 3". With no seat named
// the relay itself holds the game back.
std::string WaitingText(std::uint8_t seats);

// "seat 2 came free: playing in it", for a peer that asked for a seat, watched, and has
// now been given `seat`.
std::string FreeSeatTakenText(int seat);

}  // namespace vingurkas
