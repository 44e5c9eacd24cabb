#include "host/headless/wav_writer.h"

#include <algorithm>
#include <cstdio>

#include "host/output_file.h"
#include "host/shown_text.h"

namespace vingurkas {

namespace {

constexpr VirtualTime kRate = kWavSampleRateHz;
// A RIFF file counts its bytes in 32 bits, the header's 36 among them.
constexpr std::uint64_t kMostDataBytes = 0xFFFFFFFFu - 36;

// The first sample at or after virtual time `at`; whole seconds and the rest apart, so
// that no product can overflow.
std::uint64_t SampleAt(VirtualTime at) {
  return at / kBaseRateHz * kRate + ((at % kBaseRateHz) * kRate + kBaseRateHz - 1) / kBaseRateHz;
}

// Appends `value` as `bytes` little-endian bytes.
void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string WavHeader(std::uint32_t data_bytes) {
  constexpr std::uint32_t kBytesPerSample = 2;
  std::string header = "RIFF";
  PutLittleEndian(header, 36 + data_bytes, 4);
  header += "WAVEfmt ";
  PutLittleEndian(header, 16, 4);  // the size of the format chunk
  PutLittleEndian(header, 1, 2);   // PCM
  PutLittleEndian(header, 1, 2);   // mono
  PutLittleEndian(header, kWavSampleRateHz, 4);
  PutLittleEndian(header, kWavSampleRateHz * kBytesPerSample, 4);
  PutLittleEndian(header, kBytesPerSample, 2);
  PutLittleEndian(header, 16, 2);  // bits per sample
  header += "data";
  PutLittleEndian(header, data_bytes, 4);
  return header;
}

}  // namespace

std::uint64_t WavSampleCount(VirtualTime end) { return SampleAt(end); }

void RenderSquareWaves(const std::vector<HeardTone>& tones, std::uint64_t first_sample,
                       std::span<std::int16_t> samples) {
  std::fill(samples.begin(), samples.end(), std::int16_t{0});
  const std::uint64_t last_sample = first_sample + samples.size();
  auto tone = std::partition_point(tones.begin(), tones.end(),
                                   [&](const HeardTone& t) { return SampleAt(t.end) <= first_sample; });
  for (; tone != tones.end(); ++tone) {
    const std::uint64_t tone_first = SampleAt(tone->start);
    if (tone_first >= last_sample) break;
    if (tone->frequency <= 0) continue;
    // The generator's period is a whole number of base units, so the wave's phase is
    // counted exactly, in units x samples per second.
    const VirtualTime period_units = kBaseRateHz / static_cast<VirtualTime>(tone->frequency);
    const VirtualTime period = period_units * kRate;
    const VirtualTime start_rest = (tone->start % kBaseRateHz) * kRate;
    const VirtualTime lead = (start_rest + kBaseRateHz - 1) / kBaseRateHz * kBaseRateHz - start_rest;
    const std::uint64_t from = std::max(tone_first, first_sample);
    const std::uint64_t to = std::min(SampleAt(tone->end), last_sample);
    for (std::uint64_t n = from; n < to; ++n) {
      const VirtualTime phase = ((n - tone_first) * kBaseRateHz + lead) % period;
      samples[n - first_sample] = 2 * phase < period ? kWavLevel : static_cast<std::int16_t>(-kWavLevel);
    }
  }
}

bool WavHolds(VirtualTime end) { return WavSampleCount(end) * 2 <= kMostDataBytes; }

std::optional<std::string> WriteWav(const std::string& path, const std::vector<HeardTone>& tones, VirtualTime end) {
  if (!WavHolds(end)) {
    return "cannot write WAV " + Escaped(path) + ": the run is too long for a WAV file (at most about 13.5 hours)";
  }
  const std::uint64_t count = WavSampleCount(end);
  return WriteOutputFile(path, "WAV", [&](std::FILE* file) -> std::optional<std::string> {
    const std::string header = WavHeader(static_cast<std::uint32_t>(count * 2));
    std::fwrite(header.data(), 1, header.size(), file);
    std::vector<std::int16_t> block(std::size_t{1} << 16);
    std::string bytes;
    for (std::uint64_t first = 0; std::ferror(file) == 0 && first < count; first += block.size()) {
      const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), count - first));
      RenderSquareWaves(tones, first, std::span(block.data(), size));
      bytes.clear();
      for (std::size_t i = 0; i < size; ++i) PutLittleEndian(bytes, static_cast<std::uint16_t>(block[i]), 2);
      std::fwrite(bytes.data(), 1, bytes.size(), file);
    }
    return std::nullopt;  // a failed write leaves the stream's error, which the caller reports
  });
}

}  // namespace vingurkas
