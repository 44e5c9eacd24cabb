#include "host/tone_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "services/virtual_time.h"

namespace vingurkas {

namespace {

constexpr std::size_t kTableSize = 4096;
// Tables with 1, 2, 4, ... 256 odd harmonics; the lowest tone the generator plays
// (37 Hz) has 270 of them below 20 kHz.
constexpr int kTableCount = 9;

using WaveTable = std::array<float, kTableSize + 1>;  // one more, for interpolation at the end

// One cycle of a square wave from its first `harmonics` odd harmonics, peak 1.
WaveTable MakeSquare(int harmonics, const std::vector<double>& sine) {
  std::vector<double> sum(kTableSize, 0.0);
  for (int n = 0; n < harmonics; ++n) {
    const std::size_t k = 2 * static_cast<std::size_t>(n) + 1;
    for (std::size_t i = 0; i < kTableSize; ++i) sum[i] += sine[(k * i) % kTableSize] / static_cast<double>(k);
  }
  double peak = 0;
  for (double v : sum) peak = std::max(peak, std::abs(v));
  WaveTable table{};
  for (std::size_t i = 0; i < kTableSize; ++i) table[i] = static_cast<float>(sum[i] / peak);
  table[kTableSize] = table[0];
  return table;
}

const std::array<WaveTable, kTableCount>& SquareTables() {
  static const std::array<WaveTable, kTableCount> tables = [] {
    std::vector<double> sine(kTableSize);
    for (std::size_t i = 0; i < kTableSize; ++i) {
      sine[i] = std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(kTableSize));
    }
    std::array<WaveTable, kTableCount> made{};
    for (int j = 0; j < kTableCount; ++j) made[static_cast<std::size_t>(j)] = MakeSquare(1 << j, sine);
    return made;
  }();
  return tables;
}

// The richest table whose harmonics all lie below the cutoff; none when even the
// fundamental does not.
const float* TableFor(double pitch_hz, double cutoff_hz) {
  if (pitch_hz <= 0 || pitch_hz >= cutoff_hz) return nullptr;
  // Odd harmonics 1, 3, ... (2h - 1) below the cutoff.
  const auto harmonics = static_cast<int>((cutoff_hz / pitch_hz + 1.0) / 2.0);
  int j = 0;
  while (j + 1 < kTableCount && (1 << (j + 1)) <= harmonics) ++j;
  return SquareTables()[static_cast<std::size_t>(j)].data();
}

float Lookup(const float* table, double phase) {
  const double at = phase * static_cast<double>(kTableSize);
  const auto i = static_cast<std::size_t>(at);
  const auto fraction = static_cast<float>(at - static_cast<double>(i));
  return table[i] + (table[i + 1] - table[i]) * fraction;
}

}  // namespace

ToneRenderer::ToneRenderer(int sample_rate)
    : sample_rate_(sample_rate),
      units_per_sample_(static_cast<double>(kBaseRateHz) / sample_rate),
      cutoff_hz_(std::min(20000.0, 0.45 * sample_rate)),
      gain_step_(static_cast<float>(1.0 / (kRampSeconds * sample_rate))) {
  SquareTables();
}

void ToneRenderer::Take(const ToneEvent& event) {
  const auto at = static_cast<double>(event.at);
  if (event.kind == ToneEvent::Kind::Cut) {
    // Whatever was to sound from `at` on never does; what sounds stops there.
    while (!segments_.empty() && segments_.back().start >= at) segments_.pop_back();
    if (!segments_.empty() && segments_.back().end > at) segments_.back().end = at;
    return;
  }
  const double length = static_cast<double>(event.length_periods) * static_cast<double>(kTonePeriodUnits);
  segments_.push_back({at, at + length, TonePitchHz(event.frequency)});
}

double ToneRenderer::ToneTimeBetween(double from, double to) const {
  double time = 0;
  for (const Segment& segment : segments_) time += std::max(0.0, std::min(to, segment.end) - std::max(from, segment.start));
  return time;
}

void ToneRenderer::Render(float* out, std::size_t count, double target, double limit) {
  const double settled = std::min(target, limit);
  if (std::abs(position_ - settled) > kResyncSeconds * static_cast<double>(kBaseRateHz)) {
    if (settled > position_) {
      skipped_tone_ += ToneTimeBetween(position_, settled);
    } else {
      held_tone_ += ToneTimeBetween(settled, position_);
    }
    position_ = settled;
  }
  // Silence with nothing to come within the buffer: no need to go sample by sample.
  const double buffer_end = std::min(position_ + count * units_per_sample_, std::max(limit, position_));
  if (gain_ == 0.0f && (segments_.empty() || segments_.front().start >= buffer_end)) {
    std::fill(out, out + count, 0.0f);
    phase_ = 0;
    position_ = buffer_end;
    return;
  }
  for (std::size_t s = 0; s < count; ++s) {
    while (!segments_.empty() && segments_.front().end <= position_) segments_.pop_front();
    float wanted = 0.0f;
    if (!segments_.empty() && segments_.front().start <= position_) {
      const Segment& segment = segments_.front();
      // An inaudible tone leaves the last table and pitch to the fade.
      if (segment.pitch_hz != pitch_hz_) {
        if (const float* table = TableFor(segment.pitch_hz, cutoff_hz_)) {
          table_ = table;
          pitch_hz_ = segment.pitch_hz;
        }
      }
      if (segment.pitch_hz == pitch_hz_ && table_ != nullptr) wanted = 1.0f;
    }
    // A fading tone keeps its last pitch until it is silent.
    gain_ = wanted > gain_ ? std::min(wanted, gain_ + gain_step_) : std::max(wanted, gain_ - gain_step_);
    if (gain_ > 0.0f && table_ != nullptr) {
      out[s] = kLevel * gain_ * Lookup(table_, phase_);
      phase_ += pitch_hz_ / sample_rate_;
      phase_ -= std::floor(phase_);
    } else {
      out[s] = 0.0f;
      phase_ = 0;
    }
    const double next = std::min(position_ + units_per_sample_, std::max(limit, position_));
    if (wanted > 0.0f) held_tone_ += units_per_sample_ - (next - position_);
    position_ = next;
  }
}

}  // namespace vingurkas
