#pragma once
// The tone generator: square-wave tones that sound while the game goes on, one after
// the other, and the schedule the hosts turn into sound.
#include <cstdint>
#include <vector>

#include "services/virtual_time.h"

namespace vingurkas {

class Machine;

// One change to the sound: a tone starts, or whatever sounds is cut off at once.
struct ToneEvent {
  enum class Kind : std::uint8_t { Start, Cut };
  Kind kind = Kind::Start;
  VirtualTime at = 0;
  int frequency = 0;                  // Hz as asked; 0 is silent
  std::uint32_t length_periods = 0;   // periods of kTonePeriodUnits
};

struct ToneGenerator {
  VirtualTime sounding_until = 0;  // end of the last tone started
  std::vector<ToneEvent> events;   // not yet taken by the host
};

// The pitch the generator really plays for a frequency: 1193180 / floor(1193180 / f).
double TonePitchHz(int frequency);

void PlayTone(Machine& machine, int frequency, float duration_ticks);

// Cuts off whatever sounds and empties the queue; never waits.
void CutTone(Machine& machine);

// A short beep through the tone generator that never waits (line editor, bell byte 7).
void SoundBeep(Machine& machine);

}  // namespace vingurkas
