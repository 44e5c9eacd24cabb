#include "host/browser/browser_sound.h"

#include <algorithm>
#include <cmath>

namespace vingurkas {

namespace {
// Runs shorter than this wait for the next call, so that the page is not sent a message
// for every virtual millisecond.
constexpr double kShortestRunSeconds = 0.005;
constexpr double kNanosecondsPerMillisecond = 1e6;
// Clocks drift apart by well under this (Chromium's sound clock and the page's: 0.2 ms/s).
constexpr double kMostDriftPerMillisecond = 0.001;
// Readings further apart than this come from before and after a sleep of the device.
constexpr double kReadingsBreakMilliseconds = 100;
}  // namespace

double BrowserSound::FrameOffset(const page::AudioClock& clock) {
  const double per_millisecond = clock.sample_rate / 1000;
  const double observed = clock.render_frame - clock.milliseconds * per_millisecond;
  const double since = clock.milliseconds - last_reading_ms_;
  if (last_reading_ms_ < 0 || since < 0 || since > kReadingsBreakMilliseconds) {
    offset_ = observed;
  } else {
    offset_ = std::max(observed, offset_ - since * kMostDriftPerMillisecond * per_millisecond);
  }
  last_reading_ms_ = clock.milliseconds;
  return offset_;
}

void BrowserSound::Take(const std::vector<ToneEvent>& events) {
  for (const ToneEvent& event : events) renderer_.Take(event);
}

void BrowserSound::Render(VirtualTime settled, const Pacer& pacer, const page::AudioClock& clock) {
  const double rate = clock.sample_rate;
  const double offset = FrameOffset(clock);
  // Where the device's frames fall on the page's clock, and back.
  const auto frame_at = [&](double milliseconds) { return offset + milliseconds * rate / 1000; };
  const auto milliseconds_at = [&](double frame) { return (frame - offset) * 1000 / rate; };
  // Frames the device has taken, or is about to, are gone: the sound resumes after them.
  const double earliest = std::ceil(frame_at(clock.milliseconds) + kMarginSeconds * rate);
  next_frame_ = std::max(next_frame_, earliest);
  const double settled_ms = static_cast<double>(pacer.WallAt(settled)) / kNanosecondsPerMillisecond;
  const double end_frame =
      std::min(std::floor(frame_at(settled_ms + kDelayMilliseconds)), earliest + std::floor(kMostAheadSeconds * rate));
  if (end_frame - next_frame_ < kShortestRunSeconds * rate) return;

  const auto count = static_cast<std::size_t>(end_frame - next_frame_);
  samples_.resize(count);
  const double first_stands_for = (milliseconds_at(next_frame_) - kDelayMilliseconds) * kNanosecondsPerMillisecond;
  renderer_.Render(samples_.data(), count, pacer.VirtualAt(static_cast<std::int64_t>(first_stands_for)),
                   static_cast<double>(settled));
  const auto sounding = std::count_if(samples_.begin(), samples_.end(), [](float s) { return s != 0.0f; });
  // The device plays silence wherever nothing was sent.
  if (sounding > 0) page::PlaySamples(samples_.data(), static_cast<int>(count), next_frame_);
  frames_rendered_ += static_cast<std::int64_t>(count);
  frames_sounding_ += sounding;
  next_frame_ = end_frame;
}

}  // namespace vingurkas
