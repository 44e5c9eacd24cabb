/*
 * Cuts text at each '\n' by shrinking a view, copying no characters.
 */
#include "services/text_lines.h"

namespace vingurkas {

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    // For "a\n" the rest is empty, so no second line follows.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

}  // namespace vingurkas
