#pragma once
// The tones of a run as they were heard: the machine's tone events (starts and cuts)
// turned into one entry per tone that started sounding, with the moment it stopped.
// The tone log and the WAV are both made from it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/tone.h"

namespace vingurkas {

struct HeardTone {
  VirtualTime start = 0;
  VirtualTime end = 0;                // earlier than its full length when it was cut off
  int frequency = 0;                  // Hz as asked
  std::uint32_t length_periods = 0;  // as asked, in periods of kTonePeriodUnits
};

class ToneTimeline {
 public:
  // Takes events in the order the machine made them.
  void Take(const std::vector<ToneEvent>& events);
  // In start order; tones never overlap.
  const std::vector<HeardTone>& Tones() const { return tones_; }

 private:
  std::vector<HeardTone> tones_;
};

// One line per tone: "<start, virtual seconds, 6 decimals> <frequency Hz> <length in periods>".
std::string FormatToneLog(const std::vector<HeardTone>& tones);
// The reason when the file cannot be written.
std::optional<std::string> WriteToneLog(const std::string& path, const std::vector<HeardTone>& tones);

}  // namespace vingurkas
