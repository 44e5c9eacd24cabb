#pragma once
// A text cut into its lines, the way a person counts them in an editor.
#include <string_view>
#include <vector>

namespace vingurkas {

// Every line without its '\n'; a last line without a line end counts too, and an empty
// text has no lines. The views point into `text`.
std::vector<std::string_view> LinesOf(std::string_view text);

}  // namespace vingurkas
