// Draws the game's icon with the game's own drawing services:
//   vingurkas_icon SIZE=OUT.png...
// writes the icon drawn at SIZE x SIZE pixels to OUT.png for every SIZE=OUT.png given.
#include <charconv>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "icon_drawing.h"
#include "services/display.h"
#include "services/machine.h"

namespace vingurkas {
namespace {

// from_chars stops at the first character that is no digit, so the test of end refuses "32px"; an
// empty text sets error.
int Size(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 16 || value > 256) {
    throw std::invalid_argument("the icon size '" + std::string(text) + "' is not a whole number from 16 to 256");
  }
  return value;
}

// Works through the arguments in turn, so icons written before a bad argument stay on disk.
void Run(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw std::invalid_argument("usage: vingurkas_icon SIZE=OUT.png...");
  for (const std::string& argument : arguments) {
    // Split at the first '=', so the path may hold more of them; an empty size, as in "=a.png",
    // passes here and is refused by Size.
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos || equals + 1 == argument.size()) {
      throw std::invalid_argument("'" + argument + "' is not SIZE=OUT.png");
    }
    const int size = Size(std::string_view(argument).substr(0, equals));
    // A fresh machine for each size: DrawIcon clears nothing, so a smaller icon would otherwise
    // keep pixels of a larger one drawn before it.
    Machine machine;
    SetScreenMode(machine, 12);
    DrawIcon(machine, size);
    if (const auto problem = WritePngShot(argument.substr(equals + 1), IconImage(machine.display, size))) {
      throw std::runtime_error(*problem);
    }
  }
}

}  // namespace
}  // namespace vingurkas

int main(int argc, char** argv) {
  try {
    vingurkas::Run(std::vector<std::string>(argv + 1, argv + argc));
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vingurkas_icon: %s\n", error.what());
    return 1;
  }
}
