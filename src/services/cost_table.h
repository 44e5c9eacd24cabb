#pragma once
// What each service costs in virtual time.
//
// The game has no timer: its pace is the work it does. These numbers model one slow,
// steady computer on which that work gives the game its intended pace. Every figure is
// in base periods (1/1193180 s, about 0.838 us); the microsecond value is beside it.
// The pace targets these were calibrated to are asserted in the tests (pace_test.cpp
// of each layer) and printed by bench/play_bench.cpp; change a number here only with
// those figures in view.
#include "services/virtual_time.h"

namespace vingurkas::cost {

// Plotting one point of a line, box outline or circle, or one SetPixel/ReadPixel:
// about 10 us, a point-by-point plot through the video adapter's bit-mask logic.
// Circle points are charged as generated, clipped or not: the arithmetic is done
// either way. This is what makes the title's plaid and the winner's fireworks be seen
// growing, and it is most of a play tick (six radius-1 circles of 16 points).
inline constexpr VirtualTime kPlotPoint = 12;

// One pixel of a FillBox: about 1.7 us, written a whole span at a time. The tile wipe
// (6548 fills of 11 x 11) takes about 1.5 s of it, so its band is seen sweeping.
inline constexpr VirtualTime kFillPixel = 2;

// Setting up any drawing call (line, box, fill): about 20 us; a circle, which also
// works out its octant length and aspect: about 30 us.
inline constexpr VirtualTime kDrawCall = 24;
inline constexpr VirtualTime kCircleCall = 36;

// Clearing the whole screen, and switching mode or text grid (which clears and loads
// the palette): a block clear of all video planes, about 8 and 12 ms. Kept small so
// that a round starts within 0.1 s of the last answer of the dialogue.
inline constexpr VirtualTime kClearScreen = 9546;
inline constexpr VirtualTime kModeSwitch = 14318;

// One palette write: about 0.3 ms (the title's color cycle sweeps its 46 entries in
// about 15 ms; each firework of the winner screen makes 202 of them).
inline constexpr VirtualTime kPaletteWrite = 358;

// Drawing one glyph into its cell, background included: about 18 us. The score line
// of play (58 glyphs with the default names) is then about a third of a tick.
inline constexpr VirtualTime kGlyph = 22;
// Cursor placement, color change, and the set-up of one print call: about 10 us.
inline constexpr VirtualTime kTextCall = 12;
// Scrolling the text window by one row: a block move of the window, about 8 ms.
inline constexpr VirtualTime kScroll = 9546;

// One poll of the keyboard buffer, one reading of the clock: about 17 us each. Waiting
// loops are made of these, so a waiting screen advances virtual time at an even pace.
inline constexpr VirtualTime kKeyPoll = 20;
inline constexpr VirtualTime kClockRead = 20;

// One pseudo-random draw: about 150 us, single-precision arithmetic in software. The
// fireworks (about 1800 draws each) and the tile wipe (3024) owe part of their pace to it.
inline constexpr VirtualTime kRandomDraw = 180;
inline constexpr VirtualTime kSeedRandom = 180;

// Starting a tone (the call itself; waiting for the previous tone is time of its own).
inline constexpr VirtualTime kToneCall = 60;

// One step of the game's counted pause: about 50 us. Play pauses 2 x speed steps once
// per cycle of ticks and the speed selector after every dot, so the speed value means
// the same in both. With the default names and the short trail this gives about 120
// ticks per second at speed 500, about 300 at speed 3 and about 42 at speed 2000.
inline constexpr VirtualTime kPauseStep = 60;

// The pause after each full frame of a hit's spray: about 15 ms. The frames follow one
// another with no wait of their own, and the 519 sparks alone pass in about a tenth of a
// second, too quick to be seen; with this pause after each of its 17 full frames a burst
// is seen for about a third of a second.
inline constexpr VirtualTime kBurstFramePause = 17898;

}  // namespace vingurkas::cost
