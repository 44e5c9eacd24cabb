#pragma once
// The sound device, fed from the tone schedule. The device pulls samples on its own
// thread; the game's thread hands it the schedule's events at sync points.
#include <memory>
#include <string>
#include <vector>

#include "host/pacer.h"
#include "services/tone.h"

namespace vingurkas {

class SoundDevice {
 public:
  // Opens the default sound device, which plays at the wall time of `clock` (it must
  // outlive the device); null with the reason in `error` when there is none.
  static std::unique_ptr<SoundDevice> Open(const WallClock& clock, std::string& error);
  ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  // Hands over `events`; every event before virtual time `settled` has now been given.
  // `pacer` says which virtual time wall time stands for.
  void Take(const std::vector<ToneEvent>& events, VirtualTime settled, const Pacer& pacer);

  int SampleRate() const;
  int BufferSamples() const;

 private:
  struct Impl;
  explicit SoundDevice(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vingurkas
