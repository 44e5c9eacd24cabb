#pragma once
// The picture a host showed last. Some screens draw the same picture again and again
// while they wait (the score entry prints its value on every poll); a host that shows
// only what differs from the last picture keeps those screens nearly free.
#include <cstdint>
#include <vector>

#include "services/display.h"

namespace vingurkas {

class ShownPicture {
 public:
  // Whether `display` would look exactly like the picture remembered: the same mode and
  // size, the same pixels and the same palette. False before anything is remembered.
  bool Matches(const Display& display) const;
  void Remember(const Display& display);

 private:
  bool remembered_ = false;
  ScreenMode mode_ = ScreenMode::Text;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
  Palette palette_{};
};

}  // namespace vingurkas
