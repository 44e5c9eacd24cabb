#pragma once

namespace vingurkas {

class Machine;

// The rising jingle that confirms sound is on: five tones of one clock tick each.
void PlaySoundCheck(Machine& machine);

}  // namespace vingurkas
