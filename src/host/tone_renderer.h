#pragma once
// The tone schedule as sound: each tone a square wave of its pitch, made of only the
// harmonics the sample rate can carry (a plain square wave at 6000 Hz whines with its
// aliases), at a moderate level. Where sound starts or stops it fades in or out over a
// couple of milliseconds, so tone edges do not click; one tone straight after another
// keeps its level and its phase, so queued tones have no gap between them.
#include <cstddef>
#include <deque>

#include "services/tone.h"

namespace vingurkas {

class ToneRenderer {
 public:
  // Peak level of a sounding tone, of full scale 1.
  static constexpr float kLevel = 0.2f;
  static constexpr double kRampSeconds = 0.002;
  // Further than this from where wall time says the sound should be, the renderer
  // jumps there instead of drifting back.
  static constexpr double kResyncSeconds = 0.05;

  explicit ToneRenderer(int sample_rate);

  // Takes one event of the machine's schedule; events must come in the order made.
  void Take(const ToneEvent& event);

  // Renders `count` samples from the current position. Each sample moves the position
  // on by one sample's worth of virtual time, but never past `limit`, the furthest
  // virtual time whose events have all been taken: there the sound holds until the
  // game catches up. `target` is the virtual time wall time stands for.
  void Render(float* out, std::size_t count, double target, double limit);

  // The virtual time the next sample stands for.
  double Position() const { return position_; }
  // How far the sound so far differs from the tones' own lengths, in samples of tone:
  // what a jump forward to wall time skipped, and what sounded longer, held where the
  // game had not yet arrived or played again after a jump back.
  double SkippedToneSamples() const { return skipped_tone_ / units_per_sample_; }
  double HeldToneSamples() const { return held_tone_ / units_per_sample_; }
  int SampleRate() const { return sample_rate_; }

 private:
  struct Segment {
    double start = 0;
    double end = 0;
    double pitch_hz = 0;
  };

  int sample_rate_;
  double units_per_sample_;
  double cutoff_hz_;
  float gain_step_;
  std::deque<Segment> segments_;
  // Virtual time of tones in [from, to) still to sound.
  double ToneTimeBetween(double from, double to) const;

  double position_ = 0;
  double skipped_tone_ = 0;  // in virtual time
  double held_tone_ = 0;
  double phase_ = 0;  // in cycles, 0 to 1
  double pitch_hz_ = 0;
  const float* table_ = nullptr;
  float gain_ = 0;
};

}  // namespace vingurkas
