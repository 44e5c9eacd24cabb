#include "host/browser_sound.h"

#include <algorithm>
#include <cmath>

namespace vingurkas {

namespace {
// Runs shorter than this wait for the next call, so that the page is not sent a message
// for every virtual millisecond.
constexpr double kShortestRunSeconds = 0.005;
constexpr double kNanosecondsPerMillisecond = 1e6;
}  // namespace

void BrowserSound::Take(const std::vector<ToneEvent>& events) {
  for (const ToneEvent& event : events) renderer_.Take(event);
}

void BrowserSound::Render(VirtualTime settled, const Pacer& pacer, const page::AudioClock& clock) {
  const double rate = clock.sample_rate;
  const auto frame_heard_at = [&](double milliseconds) {
    return clock.output_frame + (milliseconds - clock.output_milliseconds) * rate / 1000;
  };
  const auto heard_at = [&](double frame) {
    return clock.output_milliseconds + (frame - clock.output_frame) * 1000 / rate;
  };
  // Frames the device has taken, or is about to, are gone: the sound resumes after them.
  const double earliest = std::ceil(clock.render_frame + kMarginSeconds * rate);
  next_frame_ = std::max(next_frame_, earliest);
  const double settled_heard = static_cast<double>(pacer.WallAt(settled)) / kNanosecondsPerMillisecond + kDelayMilliseconds;
  const double end_frame = std::min(std::floor(frame_heard_at(settled_heard)), earliest + std::floor(kMostAheadSeconds * rate));
  if (end_frame - next_frame_ < kShortestRunSeconds * rate) return;

  const auto count = static_cast<std::size_t>(end_frame - next_frame_);
  samples_.resize(count);
  const double first_stands_for = (heard_at(next_frame_) - kDelayMilliseconds) * kNanosecondsPerMillisecond;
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
