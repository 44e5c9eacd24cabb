#pragma once

namespace vingurkas {

class Machine;

// The opening screen: a random plaid, the framed title washed with a gradient, and a
// color cycle that shimmers until any key is pressed. The key is consumed. The display
// is left in the 320 x 200 mode with the cycled palette.
void ShowTitleScreen(Machine& machine);

}  // namespace vingurkas
