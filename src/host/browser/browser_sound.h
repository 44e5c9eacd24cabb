#pragma once
// The tone schedule as the page's sound: the window's ToneRenderer makes the samples,
// and the page plays each run of them at the sound device frame it is meant for.
//
// The page can only render what the game has settled: virtual time runs a little ahead
// of wall time between yields, never far. So every sample goes to the device a fixed
// delay after the wall time its virtual time stands for, long enough to cover the gaps
// between yields and the device's own buffer; the device's output latency comes on top.
#include <cstdint>
#include <vector>

#include "host/browser/browser_page.h"
#include "host/pacer.h"
#include "host/tone_renderer.h"

namespace vingurkas {

class BrowserSound {
 public:
  static constexpr double kDelayMilliseconds = 40;
  // Never render further ahead of the device than this.
  static constexpr double kMostAheadSeconds = 0.25;
  // The device takes whole buffers (11.6 ms in Chromium), so frames closer than this to
  // where its clock stands may be gone already.
  static constexpr double kMarginSeconds = 0.015;

  explicit BrowserSound(int sample_rate) : renderer_(sample_rate) {}

  void Take(const std::vector<ToneEvent>& events);

  // Renders what has become due: every frame up to the one where virtual time `settled`
  // sounds. `pacer` maps virtual time to the page's clock in nanoseconds.
  void Render(VirtualTime settled, const Pacer& pacer, const page::AudioClock& clock);

  // Frames rendered and sent, of which not silent.
  std::int64_t FramesRendered() const { return frames_rendered_; }
  std::int64_t FramesSounding() const { return frames_sounding_; }
  // Frames of tone the sound left out or held longer while the page lagged (the renderer
  // says how), so that what the device played can be set against the tones' lengths.
  double ToneFramesSkipped() const { return renderer_.SkippedToneSamples(); }
  double ToneFramesHeld() const { return renderer_.HeldToneSamples(); }

 private:
  // The device's clock as the page reads it stands still between the device's buffers,
  // so a reading may be up to a buffer behind: the readings furthest ahead are right.
  // Their lead may shrink only as slowly as two clocks drift apart; after a break in the
  // readings (the device slept) it starts again.
  double FrameOffset(const page::AudioClock& clock);

  ToneRenderer renderer_;
  std::vector<float> samples_;
  double offset_ = 0;  // the device's frame at the page's time 0
  double last_reading_ms_ = -1;
  double next_frame_ = 0;  // the first frame not yet rendered
  std::int64_t frames_rendered_ = 0;
  std::int64_t frames_sounding_ = 0;
};

}  // namespace vingurkas
