/*
 * Plays the tone schedule through an SDL callback: the game's thread queues events with Take, and
 * SDL's audio thread calls Pull, which renders them at the virtual time the pacer gives for the
 * wall clock. Both sides meet in Impl under its mutex. Open puts the renderer in place before it
 * unpauses the device, because Pull uses it unchecked.
 */
#include "host/window/sound_device.h"

#include <SDL2/SDL.h>

#include <mutex>
#include <optional>

#include "host/window/window_quiet.h"
#include "host/tone_renderer.h"

namespace vingurkas {

namespace {
constexpr int kSampleRate = 48000;
// About 10.7 ms a buffer, so a tone is heard within some 25 ms of its virtual start.
constexpr int kBufferSamples = 512;
}  // namespace

struct SoundDevice::Impl {
  explicit Impl(const WallClock& wall_clock) : clock(wall_clock) {}

  const WallClock& clock;
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec obtained{};
  std::mutex mutex;  // guards the rest, shared with the device's thread
  std::optional<ToneRenderer> renderer;
  Pacer pacer{0, 0};
  double settled = 0;

  ~Impl() {
    // Closing the device ends the callbacks, so Pull cannot run on members being destroyed. The
    // quit below also balances the init when opening the device failed.
    if (device != 0) SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  static void Pull(void* user, Uint8* stream, int bytes) {
    auto* impl = static_cast<Impl*>(user);
    auto* out = reinterpret_cast<float*>(stream);
    const auto count = static_cast<std::size_t>(bytes) / sizeof(float);
    const std::int64_t now = impl->clock.Nanoseconds();
    std::lock_guard lock(impl->mutex);
    impl->renderer->Render(out, count, impl->pacer.VirtualAt(now), impl->settled);
  }
};

SoundDevice::SoundDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SoundDevice::~SoundDevice() = default;

std::unique_ptr<SoundDevice> SoundDevice::Open(const WallClock& clock, std::string& error) {
  const QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  auto impl = std::make_unique<Impl>(clock);
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = kBufferSamples;
  wanted.callback = &Impl::Pull;
  wanted.userdata = impl.get();
  // Only the rate may differ from what was asked, so Pull can count on mono floats, while the
  // renderer takes the obtained rate.
  impl->device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &impl->obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (impl->device == 0) {
    error = SDL_GetError();
    return nullptr;
  }
  impl->renderer.emplace(impl->obtained.freq);
  SDL_PauseAudioDevice(impl->device, 0);
  return std::unique_ptr<SoundDevice>(new SoundDevice(std::move(impl)));
}

void SoundDevice::Take(const std::vector<ToneEvent>& events, VirtualTime settled, const Pacer& pacer) {
  // Events, limit and pacer change under one lock, so no buffer is rendered up to a limit whose
  // events are still missing.
  std::lock_guard lock(impl_->mutex);
  for (const ToneEvent& event : events) impl_->renderer->Take(event);
  impl_->settled = static_cast<double>(settled);
  impl_->pacer = pacer;
}

int SoundDevice::SampleRate() const { return impl_->obtained.freq; }
int SoundDevice::BufferSamples() const { return impl_->obtained.samples; }

}  // namespace vingurkas
