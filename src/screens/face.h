#pragma once

namespace vingurkas {

class Machine;

// A small grinning face from circles, ellipses and arcs: head, two flat eyes, and a
// mouth of two arcs joined by five teeth. (x, y) is the reference point; the head
// spans x + 11..x + 31, y + 6..y + 26. The color is rounded for every drawing call.
void DrawFace(Machine& machine, float x, float y, float color);

}  // namespace vingurkas
