#pragma once
// The two framed boxes the runners aim at.
#include "playfield/game.h"

namespace vingurkas {

class Machine;

// The small target, then the large one, so the large covers the small where they overlap.
void DrawTargets(Machine& machine, const PlayField& field);

// Paints the target's whole outer box in the background color.
void WipeTarget(Machine& machine, const PlayField& field, const Target& target);

// Whether the pixel at (x, y) lies in the box the target's interior is filled in, and the
// large target, drawn later, does not paint over it (a gap in its frame leaves the small
// interior showing). The outline drawn last may still cover the
// edge of that box; callers that need the fill itself also look at the color there.
bool InInterior(const PlayField& field, TargetId id, float x, float y);

}  // namespace vingurkas
