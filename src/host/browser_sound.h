#pragma once
// The tone schedule as the page's sound: the window's ToneRenderer makes the samples,
// and the page plays each run of them at the sound device frame it is meant for.
//
// The page can only render what the game has settled: virtual time runs a little ahead
// of wall time between yields, never far. So every sample sounds a fixed delay after the
// wall time its virtual time stands for, long enough to cover the gaps between yields.
#include <cstdint>
#include <vector>

#include "host/browser_page.h"
#include "host/window_pacer.h"
#include "host/window_sound.h"

namespace vingurkas {

class BrowserSound {
 public:
  static constexpr double kDelayMilliseconds = 50;
  // Never render further ahead of the device than this.
  static constexpr double kMostAheadSeconds = 0.25;
  // A frame is only rendered this far ahead of the one the device takes next.
  static constexpr double kMarginSeconds = 0.005;

  explicit BrowserSound(int sample_rate) : renderer_(sample_rate) {}

  void Take(const std::vector<ToneEvent>& events);

  // Renders what has become due: every frame up to the one where virtual time `settled`
  // sounds. `pacer` maps virtual time to the page's clock in nanoseconds.
  void Render(VirtualTime settled, const Pacer& pacer, const page::AudioClock& clock);

  // Frames rendered and sent, of which not silent.
  std::int64_t FramesRendered() const { return frames_rendered_; }
  std::int64_t FramesSounding() const { return frames_sounding_; }

 private:
  ToneRenderer renderer_;
  std::vector<float> samples_;
  double next_frame_ = 0;  // the first frame not yet rendered
  std::int64_t frames_rendered_ = 0;
  std::int64_t frames_sounding_ = 0;
};

}  // namespace vingurkas
