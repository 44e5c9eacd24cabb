#pragma once
// Writes a whole file or nothing: the text goes to a temporary file beside it, which
// then takes the file's place, so that a failure never leaves half a file behind.
#include <optional>
#include <string>
#include <string_view>

namespace vingurkas::online {

// What went wrong, or nothing when the file is written.
std::optional<std::string> WriteOutputFile(const std::string& path, std::string_view text);

}  // namespace vingurkas::online
