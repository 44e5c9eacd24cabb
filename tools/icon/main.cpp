// Draws the game's icon from one of its own screen shots:
//   vingurkas_icon SHOT.png X,Y,SIDE SIZE=OUT.png...
// cuts the SIDE x SIDE square whose top-left pixel is (X, Y) out of the shot and writes
// it scaled to SIZE x SIZE for every SIZE=OUT.png given.
#include <charconv>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "picture.h"
#include "png_file.h"

namespace vingurkas::tools {
namespace {

int WholeNumber(std::string_view text, std::string_view what) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) {
    throw std::invalid_argument(std::string(what) + ": '" + std::string(text) + "' is not a whole number");
  }
  return value;
}

Rect SquareArgument(std::string_view text) {
  std::vector<int> numbers;
  while (true) {
    const std::size_t comma = text.find(',');
    numbers.push_back(WholeNumber(text.substr(0, comma), "the square X,Y,SIDE"));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (numbers.size() != 3) throw std::invalid_argument("the square is X,Y,SIDE");
  return {numbers[0], numbers[1], numbers[2], numbers[2]};
}

int Run(const std::vector<std::string>& arguments) {
  if (arguments.size() < 3) throw std::invalid_argument("usage: vingurkas_icon SHOT.png X,Y,SIDE SIZE=OUT.png...");
  const Picture square = Crop(ReadPng(arguments[0]), SquareArgument(arguments[1]));
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    const std::string_view output = arguments[i];
    const std::size_t equals = output.find('=');
    if (equals == std::string_view::npos || equals + 1 == output.size()) {
      throw std::invalid_argument("'" + arguments[i] + "' is not SIZE=OUT.png");
    }
    const int size = WholeNumber(output.substr(0, equals), "the icon size");
    WritePng(std::string(output.substr(equals + 1)), Resize(square, size, size));
  }
  return 0;
}

}  // namespace
}  // namespace vingurkas::tools

int main(int argc, char** argv) {
  try {
    return vingurkas::tools::Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vingurkas_icon: %s\n", error.what());
    return 1;
  }
}
