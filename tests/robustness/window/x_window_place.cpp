/*
 * Looks a window up by title in the X server's own tree, over a connection opened just for the
 * question, and looks again while the answer differs from the expected place. Each look lists the
 * root's children afresh, so a window that appears or moves in between is found.
 */
#include "robustness/window/x_window_place.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace vingurkas::testing {

namespace {

XPlace PlaceNow(::Display* x, const std::string& title) {
  XPlace found{};
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) == 0) return found;
  for (unsigned i = 0; i < count; ++i) {
    char* name = nullptr;
    XWindowAttributes attributes{};
    // An untitled window makes XFetchName return 0 with a null name, so that test must come before
    // the comparison.
    if (XFetchName(x, children[i], &name) != 0 && title == name &&
        XGetWindowAttributes(x, children[i], &attributes) != 0 && attributes.map_state == IsViewable) {
      // The search goes on after a match, so the last viewable match in the list wins.
      found = {attributes.x, attributes.y, attributes.width, attributes.height};
    }
    if (name != nullptr) XFree(name);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

XPlace XPlaceOfWindow(const std::string& title, const XPlace& expected) {
  ::Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) return {};
  XPlace found = PlaceNow(x, title);
  for (int attempt = 0; attempt < 50 && !(found == expected); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    found = PlaceNow(x, title);
  }
  XCloseDisplay(x);
  return found;
}

}  // namespace vingurkas::testing
