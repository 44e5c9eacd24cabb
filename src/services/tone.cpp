#include "services/tone.h"

#include <algorithm>
#include <cmath>

#include "services/cost_table.h"
#include "services/machine.h"
#include "services/program.h"

namespace vingurkas {

double TonePitchHz(int frequency) {
  if (frequency <= 0) return 0.0;
  const double base = static_cast<double>(kBaseRateHz);
  return base / std::floor(base / frequency);
}

void CutTone(Machine& machine) {
  ToneGenerator& tones = machine.tones;
  if (tones.sounding_until > machine.Now()) {
    tones.sounding_until = machine.Now();
    tones.events.push_back({ToneEvent::Kind::Cut, machine.Now(), 0, 0});
  }
}

namespace {

// Starts a tone of `length_periods` once whatever sounds has finished: no gap, no overlap.
void QueueTone(Machine& machine, int frequency, std::uint32_t length_periods) {
  ToneGenerator& tones = machine.tones;
  const VirtualTime start = std::max(machine.Now(), tones.sounding_until);
  tones.events.push_back({ToneEvent::Kind::Start, start, frequency, length_periods});
  tones.sounding_until = start + VirtualTime{length_periods} * kTonePeriodUnits;
}

}  // namespace

void PlayTone(Machine& machine, int frequency, float duration_ticks) {
  if (duration_ticks < 0.0f || duration_ticks >= 65535.5f) throw ArgumentError{};
  if (frequency < 0 || (frequency >= 1 && frequency <= 36) || frequency > 32767) throw ArgumentError{};
  machine.Charge(cost::kToneCall);
  if (duration_ticks == 0.0f) {
    CutTone(machine);
    return;
  }
  const double u_exact = std::nearbyint(22.0 * static_cast<double>(duration_ticks));
  const auto u = static_cast<std::uint32_t>(std::min(u_exact, 65535.0));
  if (u == 0) return;
  // The call returns once the previous tone has fewer than 2 periods left.
  const VirtualTime two_periods = 2 * kTonePeriodUnits;
  if (machine.tones.sounding_until > two_periods) {
    machine.AdvanceTo(machine.tones.sounding_until - two_periods + 1);
  }
  QueueTone(machine, frequency, std::min<std::uint32_t>(u + u / 2, 65535));
}

void SoundBeep(Machine& machine) {
  // About an eighth of a second at 800 Hz, like the machine's bell.
  constexpr std::uint32_t kBeepPeriods = 73;
  QueueTone(machine, 800, kBeepPeriods);
}

}  // namespace vingurkas
