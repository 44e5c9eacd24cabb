#pragma once
// The PC character set the game's texts and keys are written in.
#include <array>
#include <cstdint>
#include <optional>

namespace vingurkas {

// Which Unicode character each of the 256 codes shows. Codes 1 to 31 and 127 are the
// symbols the PC draws for them, not control characters; 0 shows as a blank and 255 as a
// no-break space.
extern const std::array<char32_t, 256> kCodePage437;

// The code a typed character has in the PC character set, if it has one (printable
// characters only: 32 to 126 and 128 to 255).
std::optional<std::uint8_t> UnicodeToCodePage437(char32_t character);

}  // namespace vingurkas
