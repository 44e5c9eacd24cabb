#pragma once
// The game's icon, drawn with the game's own drawing services at each size it is
// wanted at, so that it stays crisp and reads at 16 x 16 pixels: a red runner's trail
// of circles heading for a framed target, on black.
#include "host/png_shot.h"

namespace vingurkas {

class Machine;

// Draws the icon into the size x size square at the top left of the screen, which must
// be in the 640 x 480 mode; sizes from 16 to 256.
void DrawIcon(Machine& machine, int size);

// The icon's square as an indexed picture with the screen's palette.
ShotImage IconImage(const Display& display, int size);

}  // namespace vingurkas
