#pragma once
// Where the X server has a window, asked of X itself: SDL reports what it asked for,
// which without a window manager need not be what the server did.
#include <ostream>
#include <string>

namespace vingurkas::testing {

struct XPlace {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const XPlace&, const XPlace&) = default;
  friend void PrintTo(const XPlace& place, std::ostream* out) {
    *out << place.width << " x " << place.height << " at " << place.x << "," << place.y;
  }
};

// The place of the shown top-level window titled `title` on $DISPLAY; asked again until
// it is `expected` or a second has passed, since a client's requests reach the server on
// their own time. All zero when there is no such window.
XPlace XPlaceOfWindow(const std::string& title, const XPlace& expected);

}  // namespace vingurkas::testing
