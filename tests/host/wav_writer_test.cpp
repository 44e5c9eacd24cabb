#include "host/headless/wav_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/scratch_dir_test_support.h"

namespace vingurkas {
namespace {

using testing::ReadWholeFile;
using testing::ScratchDir;

constexpr VirtualTime R = kBaseRateHz;

std::uint32_t Little32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}
std::uint16_t Little16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::vector<std::int16_t> SamplesOf(const std::string& wav) {
  std::vector<std::int16_t> samples((wav.size() - 44) / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(Little16(wav, 44 + 2 * i));
  return samples;
}

TEST(Wav, TheHeaderSaysMonoSixteenBitPcmAt44100Hz) {
  ScratchDir dir;
  const VirtualTime end = 2 * R;
  ASSERT_FALSE(WriteWav(dir / "a.wav", {}, end));
  const std::string wav = ReadWholeFile(dir / "a.wav");
  ASSERT_EQ(wav.size(), 44u + 2 * 88200);  // two seconds of 44100 samples of 2 bytes
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(Little32(wav, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Little32(wav, 16), 16u);
  EXPECT_EQ(Little16(wav, 20), 1);       // PCM
  EXPECT_EQ(Little16(wav, 22), 1);       // mono
  EXPECT_EQ(Little32(wav, 24), 44100u);  // samples per second
  EXPECT_EQ(Little32(wav, 28), 88200u);  // bytes per second
  EXPECT_EQ(Little16(wav, 32), 2);       // bytes per sample
  EXPECT_EQ(Little16(wav, 34), 16);      // bits per sample
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(Little32(wav, 40), 2u * 88200);
  for (std::int16_t sample : SamplesOf(wav)) ASSERT_EQ(sample, 0);
}

TEST(Wav, ASquareWaveOfThePitchTheGeneratorPlays) {
  struct Case {
    int frequency;
    double pitch_hz;  // 1193180 / floor(1193180 / f)
  };
  const Case cases[] = {{1000, 1193180.0 / 1193}, {4000, 1193180.0 / 298}, {37, 1193180.0 / 32248}};
  for (const Case& c : cases) {
    // From 0.1 s for 0.5 s, in a run of 1 s.
    const HeardTone tone{R / 10, R / 10 + R / 2, c.frequency, 0};
    ScratchDir dir;
    ASSERT_FALSE(WriteWav(dir / "tone.wav", {tone}, R));
    const std::vector<std::int16_t> samples = SamplesOf(ReadWholeFile(dir / "tone.wav"));
    ASSERT_EQ(samples.size(), 44100u);
    const std::size_t first = 4410;  // 0.1 s
    const std::size_t last = 26460;  // 0.6 s, the first silent sample
    for (std::size_t n = 0; n < first; ++n) ASSERT_EQ(samples[n], 0) << n;
    for (std::size_t n = last; n < samples.size(); ++n) ASSERT_EQ(samples[n], 0) << n;
    for (std::size_t n = first; n < last; ++n) ASSERT_EQ(std::abs(samples[n]), kWavLevel) << n;
    EXPECT_EQ(samples[first], kWavLevel);  // a tone starts high

    std::vector<std::size_t> rises;
    for (std::size_t n = first + 1; n < last; ++n) {
      if (samples[n - 1] < 0 && samples[n] > 0) rises.push_back(n);
    }
    ASSERT_GE(rises.size(), 2u) << c.frequency;
    // Each rise lies within a sample of where a wave of that pitch rises.
    const double period_samples = 44100.0 / c.pitch_hz;
    for (std::size_t k = 0; k < rises.size(); ++k) {
      const double expected = static_cast<double>(first) + static_cast<double>(k + 1) * period_samples;
      EXPECT_NEAR(static_cast<double>(rises[k]), expected, 1.0) << c.frequency << " rise " << k;
    }
    // High and low halves alike, over the whole tone.
    long balance = 0;
    for (std::size_t n = first; n < last; ++n) balance += samples[n] > 0 ? 1 : -1;
    EXPECT_LE(std::abs(balance), static_cast<long>(period_samples) + 1) << c.frequency;
  }
}

TEST(Wav, ACutToneStopsAndASilentToneMakesNoSound) {
  const std::vector<HeardTone> tones = {{0, R / 100, 2000, 0}, {R / 50, R / 25, 0, 10}};
  std::vector<std::int16_t> samples(2000, 7);
  RenderSquareWaves(tones, 0, samples);
  // The first tone is sample 0 up to 441; the silent one and the gap give nothing.
  for (std::size_t n = 0; n < 441; ++n) ASSERT_NE(samples[n], 0) << n;
  for (std::size_t n = 441; n < samples.size(); ++n) ASSERT_EQ(samples[n], 0) << n;
}

TEST(Wav, RenderingInBlocksGivesTheSameSamples) {
  const std::vector<HeardTone> tones = {{1234, 40000, 3000, 0}, {40000, 90001, 440, 0}, {100000, 150000, 6000, 0}};
  std::vector<std::int16_t> whole(6000);
  RenderSquareWaves(tones, 0, whole);
  std::vector<std::int16_t> pieces(whole.size());
  for (std::size_t first = 0; first < pieces.size(); first += 777) {
    const std::size_t size = std::min<std::size_t>(777, pieces.size() - first);
    RenderSquareWaves(tones, first, std::span(pieces.data() + first, size));
  }
  EXPECT_EQ(pieces, whole);
}

TEST(Wav, ARunTooLongForTheFormatIsRefused) {
  ScratchDir dir;
  // 14 hours of 88200 bytes a second pass the 4 GiB a RIFF file can hold.
  const std::optional<std::string> error = WriteWav(dir / "long.wav", {}, 14 * 3600 * R);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("too long"), std::string::npos) << *error;
  EXPECT_FALSE(std::filesystem::exists(dir / "long.wav"));
}

}  // namespace
}  // namespace vingurkas
