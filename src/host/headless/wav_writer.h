#pragma once
// The sound of a run as a WAV file: mono, 16-bit PCM, 44100 Hz, from program start to
// the end of the run. Each tone is a plain square wave of the pitch the generator really
// plays, from its start until it ended or was cut off; silence between tones.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/heard_tones.h"

namespace vingurkas {

inline constexpr std::uint32_t kWavSampleRateHz = 44100;
// A quarter of full scale: loud enough to hear, far from clipping.
inline constexpr std::int16_t kWavLevel = 8192;

// The samples from `first_sample` on (sample n stands for n / 44100 s of virtual time).
void RenderSquareWaves(const std::vector<HeardTone>& tones, std::uint64_t first_sample,
                       std::span<std::int16_t> samples);

// The number of samples that cover virtual time 0 up to `end`.
std::uint64_t WavSampleCount(VirtualTime end);

// Whether a WAV file can hold a run that lasts until `end` (about 13.5 hours).
bool WavHolds(VirtualTime end);

// The reason when the file cannot be written.
std::optional<std::string> WriteWav(const std::string& path, const std::vector<HeardTone>& tones, VirtualTime end);

}  // namespace vingurkas
