/*
 * Replays start and cut events into a list of tones and prints that list as the tone log. Take
 * changes only the back of the list, which relies on events coming in time order.
 */
#include "host/heard_tones.h"

#include "host/host.h"
#include "host/output_file.h"

namespace vingurkas {

void ToneTimeline::Take(const std::vector<ToneEvent>& events) {
  for (const ToneEvent& event : events) {
    if (event.kind == ToneEvent::Kind::Start) {
      const VirtualTime end = event.at + VirtualTime{event.length_periods} * kTonePeriodUnits;
      tones_.push_back({event.at, end, event.frequency, event.length_periods});
      continue;
    }
    // A tone queued to start at or after the cut never sounds; the one sounding stops.
    while (!tones_.empty() && tones_.back().start >= event.at) tones_.pop_back();
    // With tones at 100-200 and 200-300, a cut at 150 drops the second above and ends the first at
    // 150; a tone already over keeps its end.
    if (!tones_.empty() && tones_.back().end > event.at) tones_.back().end = event.at;
  }
}

std::string FormatToneLog(const std::vector<HeardTone>& tones) {
  std::string log;
  for (const HeardTone& tone : tones) {
    log += FormatReportSeconds(tone.start) + ' ' + std::to_string(tone.frequency) + ' ' +
           std::to_string(tone.length_periods) + '\n';
  }
  return log;
}

std::optional<std::string> WriteToneLog(const std::string& path, const std::vector<HeardTone>& tones) {
  return WriteOutputFile(path, "tone log", FormatToneLog(tones));
}

}  // namespace vingurkas
