#include "screens/sound_check.h"

#include <array>

#include "services/tone.h"

namespace vingurkas {

void PlaySoundCheck(Machine& machine) {
  // The last step jumps to 6000 Hz, not 5000.
  constexpr std::array<int, 5> kFrequenciesHz{1000, 2000, 3000, 4000, 6000};
  constexpr float kToneTicks = 1;
  for (int frequency : kFrequenciesHz) PlayTone(machine, frequency, kToneTicks);
}

}  // namespace vingurkas
