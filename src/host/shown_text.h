#pragma once
// Text from outside the program (file names, a script's tokens) as its messages show
// it: every byte outside printable ASCII escaped, so that no message can send a control
// sequence to the terminal or be cut short by a NUL, and long tokens shortened.
#include <string>
#include <string_view>

namespace vingurkas {

// NUL as \0, every other byte outside 32..126 as \xNN.
std::string Escaped(std::string_view text);

// A token in single quotes, escaped; past 40 bytes only its start, and its length.
std::string QuotedToken(std::string_view token);

}  // namespace vingurkas
