#pragma once
// PNG files for the icon tool, through libpng.
#include <string>

#include "picture.h"

namespace vingurkas::tools {

// Any PNG (indexed, grey or true color, any depth) as 8-bit RGB; transparency is
// dropped, which the game's opaque shots never have. Throws std::runtime_error naming
// the file and what is wrong.
Picture ReadPng(const std::string& path);

// An 8-bit RGB PNG with no time stamp, so the same picture gives the same bytes.
// Throws std::runtime_error when the file cannot be written.
void WritePng(const std::string& path, const Picture& picture);

}  // namespace vingurkas::tools
