#include "host/tone_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "services/machine.h"

namespace vingurkas {
namespace {

constexpr int kRate = 48000;
constexpr double kUnitsPerSample = static_cast<double>(kBaseRateHz) / kRate;
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// Renders `seconds` of the schedule from its start, as fast as it goes.
std::vector<float> RenderAll(const std::vector<ToneEvent>& events, double seconds) {
  ToneRenderer renderer(kRate);
  for (const ToneEvent& event : events) renderer.Take(event);
  std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
  // In buffers of the device's size, as the sound device pulls them.
  for (std::size_t at = 0; at < out.size(); at += 512) {
    renderer.Render(out.data() + at, std::min<std::size_t>(512, out.size() - at), renderer.Position(), kNoLimit);
  }
  return out;
}

std::size_t SampleAt(VirtualTime at) { return static_cast<std::size_t>(std::ceil(static_cast<double>(at) / kUnitsPerSample)); }

// The pitch from the rising zero crossings in samples [from, to), interpolated.
double PitchFromZeroCrossings(const std::vector<float>& samples, std::size_t from, std::size_t to) {
  double first = -1;
  double last = -1;
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      const double t = static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) / (last - first) * kRate;
}

// Magnitude of one frequency in samples [from, to), Hann-windowed.
double Magnitude(const std::vector<float>& samples, std::size_t from, std::size_t to, double hz) {
  double re = 0;
  double im = 0;
  const double n = static_cast<double>(to - from);
  for (std::size_t i = from; i < to; ++i) {
    const double k = static_cast<double>(i - from);
    const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * k / n);
    const double angle = 2 * std::numbers::pi * hz * k / kRate;
    re += samples[i] * window * std::cos(angle);
    im += samples[i] * window * std::sin(angle);
  }
  return std::hypot(re, im);
}

// The lowest of the peaks of all stretches of `width` samples in [from, to): near zero
// when the sound drops out anywhere.
float QuietestPeak(const std::vector<float>& samples, std::size_t from, std::size_t to, std::size_t width) {
  float quietest = std::numeric_limits<float>::max();
  for (std::size_t at = from; at + width <= to; at += width / 2) {
    float peak = 0;
    for (std::size_t i = at; i < at + width; ++i) peak = std::max(peak, std::abs(samples[i]));
    quietest = std::min(quietest, peak);
  }
  return quietest;
}

ToneEvent Start(VirtualTime at, int frequency, std::uint32_t periods) {
  return {ToneEvent::Kind::Start, at, frequency, periods};
}

TEST(ToneRenderer, PlaysEachToneAtThePitchTheGeneratorGives) {
  for (int frequency : {37, 440, 1000, 4000, 6000, 9000}) {
    // Half a second of tone: 291 periods of 2048 base periods.
    const std::vector<float> samples = RenderAll({Start(0, frequency, 291)}, 0.5);
    const double pitch = PitchFromZeroCrossings(samples, 480, 23000);
    EXPECT_NEAR(pitch, TonePitchHz(frequency), TonePitchHz(frequency) * 0.001) << frequency;
  }
}

TEST(ToneRenderer, AToneLastsItsLengthAtFullLevelWithSoftEdges) {
  Machine machine;
  PlayTone(machine, 1000, 2.0f);  // 66 periods, about 113 ms
  const ToneEvent tone = machine.tones.events.at(0);
  const std::vector<float> samples = RenderAll(machine.tones.events, 0.2);
  const std::size_t start = SampleAt(tone.at);
  const std::size_t end = SampleAt(tone.at + 66 * kTonePeriodUnits);
  const auto ramp = static_cast<std::size_t>(ToneRenderer::kRampSeconds * kRate);

  for (std::size_t i = 0; i < start; ++i) ASSERT_EQ(samples[i], 0.0f) << i;
  // Sound from the start on, through the whole length, fading out just after it.
  EXPECT_GT(QuietestPeak(samples, start + ramp, end, 48), 0.8f * ToneRenderer::kLevel);
  EXPECT_GT(std::abs(samples[end + ramp / 2]), 0.0f);
  for (std::size_t i = end + ramp + 1; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0.0f) << i;
  // No step where sound starts or stops: it fades in and out over the ramp.
  const auto peak = [&samples](std::size_t from, std::size_t to) {
    float loudest = 0;
    for (std::size_t i = from; i < to; ++i) loudest = std::max(loudest, std::abs(samples[i]));
    return loudest;
  };
  EXPECT_LT(peak(start, start + ramp / 4), 0.3f * ToneRenderer::kLevel);
  EXPECT_LT(peak(end + 3 * ramp / 4, end + ramp + 1), 0.3f * ToneRenderer::kLevel);
}

TEST(ToneRenderer, QueuedTonesFollowEachOtherWithoutAGap) {
  Machine machine;
  PlayTone(machine, 1000, 1.0f);
  PlayTone(machine, 2000, 1.0f);  // waits, then starts where the first ends
  ASSERT_EQ(machine.tones.events.size(), 2u);
  const std::vector<float> samples = RenderAll(machine.tones.events, 0.15);
  const std::size_t start = SampleAt(machine.tones.events[0].at);
  const std::size_t boundary = SampleAt(machine.tones.events[1].at);
  const std::size_t end = SampleAt(machine.tones.events[1].at + 33 * kTonePeriodUnits);
  const auto ramp = static_cast<std::size_t>(ToneRenderer::kRampSeconds * kRate);

  // Full level across the boundary: no dip, no silence between them.
  EXPECT_GT(QuietestPeak(samples, start + ramp, end, 48), 0.8f * ToneRenderer::kLevel);
  // Each at its own pitch, and the second does not start before the first has ended.
  EXPECT_NEAR(PitchFromZeroCrossings(samples, start, boundary), TonePitchHz(1000), 2.0);
  EXPECT_NEAR(PitchFromZeroCrossings(samples, boundary + 1, end), TonePitchHz(2000), 4.0);
}

TEST(ToneRenderer, ADurationZeroCallSilencesTheToneAndWhatWasQueued) {
  Machine machine;
  PlayTone(machine, 1000, 10.0f);  // about 0.57 s
  SoundBeep(machine);              // queued after it
  machine.AdvanceTo(machine.Now() + kBaseRateHz / 10);
  const VirtualTime cut_at = machine.Now();
  PlayTone(machine, 1000, 0.0f);
  ASSERT_EQ(machine.tones.events.back().kind, ToneEvent::Kind::Cut);

  const std::vector<float> samples = RenderAll(machine.tones.events, 1.0);
  const auto ramp = static_cast<std::size_t>(ToneRenderer::kRampSeconds * kRate);
  const std::size_t cut = SampleAt(cut_at);
  EXPECT_GT(QuietestPeak(samples, cut - 960, cut, 48), 0.8f * ToneRenderer::kLevel);
  for (std::size_t i = cut + ramp + 1; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0.0f) << i;
}

TEST(ToneRenderer, HasNoAliasesOfTheHarmonicsAboveHalfTheSampleRate) {
  // 6026.2 Hz: a plain square wave's 5th, 7th and 9th harmonics fold back to 17869,
  // 5817 and 6235 Hz, a whine beside the tone. Here they are absent.
  const double pitch = TonePitchHz(6000);
  const std::vector<float> samples = RenderAll({Start(0, 6000, 291)}, 0.5);
  const std::size_t from = 480;
  const std::size_t to = 23000;
  const double fundamental = Magnitude(samples, from, to, pitch);
  const double third = Magnitude(samples, from, to, 3 * pitch);
  EXPECT_NEAR(third / fundamental, 1.0 / 3.0, 0.01);  // a square wave's own harmonic is there
  for (int harmonic : {5, 7, 9, 11}) {
    double alias = std::fmod(harmonic * pitch, kRate);
    if (alias > kRate / 2.0) alias = kRate - alias;
    EXPECT_LT(Magnitude(samples, from, to, alias) / fundamental, 1e-3) << harmonic << " at " << alias << " Hz";
  }
}

TEST(ToneRenderer, AnInaudiblePitchIsSilentAndFrequencyZeroToo) {
  for (int frequency : {0, 32767}) {
    const std::vector<float> samples = RenderAll({Start(0, frequency, 100)}, 0.15);
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](float v) { return v == 0.0f; })) << frequency;
  }
}

// Each hold and jump is counted as tone held or skipped, so that what was heard can be
// set against the tones' lengths.
TEST(ToneRenderer, HoldsWhereTheGameHasNotYetArrivedAndJumpsWhenFarBehindWallTime) {
  ToneRenderer renderer(kRate);
  const std::uint32_t periods = 100;  // about 0.17 s
  renderer.Take(Start(0, 1000, periods));
  const double tone_samples = periods * kTonePeriodUnits / kUnitsPerSample;
  std::vector<float> out(4800);
  // The game has only got 10 ms in: the sound holds there, still sounding.
  const double limit = kBaseRateHz / 100.0;
  for (int i = 0; i < 10; ++i) renderer.Render(out.data(), out.size(), 0.0, limit);
  EXPECT_EQ(renderer.Position(), limit);
  EXPECT_GT(QuietestPeak(out, 0, out.size(), 48), 0.8f * ToneRenderer::kLevel);
  EXPECT_NEAR(renderer.HeldToneSamples(), 10 * 4800 - limit / kUnitsPerSample, 1.0);
  EXPECT_EQ(renderer.SkippedToneSamples(), 0.0);
  // Wall time is a second further on and the game with it: the sound jumps there,
  // past the tone's end, and is silent once the fade is over.
  renderer.Render(out.data(), out.size(), kBaseRateHz, kNoLimit);
  EXPECT_NEAR(renderer.Position(), kBaseRateHz + out.size() * kUnitsPerSample, 1.0);
  EXPECT_EQ(out.back(), 0.0f);
  EXPECT_NEAR(renderer.SkippedToneSamples(), tone_samples - limit / kUnitsPerSample, 1.0);
}

TEST(ToneRenderer, AJumpBackCountsTheToneThatSoundsAgain) {
  ToneRenderer renderer(kRate);
  renderer.Take(Start(0, 1000, 100));  // about 0.17 s
  std::vector<float> out(4800);        // 0.1 s
  renderer.Render(out.data(), out.size(), 0.0, kNoLimit);
  // Wall time now says the sound should stand at the tone's start again: it does, and
  // the tenth of a second already heard sounds once more.
  renderer.Render(out.data(), out.size(), 0.0, kNoLimit);
  EXPECT_NEAR(renderer.HeldToneSamples(), 4800, 1.0);
  EXPECT_GT(QuietestPeak(out, 96, out.size(), 48), 0.8f * ToneRenderer::kLevel);
  EXPECT_EQ(renderer.SkippedToneSamples(), 0.0);
}

}  // namespace
}  // namespace vingurkas
