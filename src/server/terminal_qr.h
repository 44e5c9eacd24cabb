#pragma once
// A QR code drawn in a terminal, so that a phone's camera reads the page's address off
// the screen of the computer that hosts the game.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vingurkas::server {

// Light modules around the code. The standard asks for four; phones' cameras read a
// code on a screen with two, and the code then fits a terminal of 24 lines.
inline constexpr int kQuietModules = 2;

// The QR code of `text` as terminal lines, in UTF-8: each character stands for two
// modules, one above the other, as a half block; each line sets dark on light itself and
// sets the terminal's colours back at its end, so a dark terminal shows the code as a
// camera expects it. None when `text` is too long for any QR code.
std::optional<std::vector<std::string>> TerminalQrCode(std::string_view text);

}  // namespace vingurkas::server
