/*
 * Splits the requests into timed shots and end shots, then walks the timed ones once with next_,
 * which only moves forward. A shot that cannot be taken or written adds a line to problems_ and
 * the run goes on.
 */
#include "host/shot_schedule.h"

#include <algorithm>

#include "host/png_shot.h"

namespace vingurkas {

ShotSchedule::ShotSchedule(const std::vector<ShotRequest>& requests) {
  for (const ShotRequest& request : requests) (request.at ? timed_ : at_end_).push_back(request);
  // Stable, so shots asked for at the same time are taken in the order requested.
  std::stable_sort(timed_.begin(), timed_.end(),
                   [](const ShotRequest& a, const ShotRequest& b) { return *a.at < *b.at; });
}

std::optional<VirtualTime> ShotSchedule::NextDue() const {
  if (next_ == timed_.size()) return std::nullopt;
  return timed_[next_].at;
}

void ShotSchedule::TakeDue(const Display& display, VirtualTime now) {
  while (next_ < timed_.size() && *timed_[next_].at <= now) {
    Save(display, timed_[next_], "at " + FormatSeconds(*timed_[next_].at) + " s");
    // Moves on even when the save failed, so a shot is tried once and NextDue cannot stay stuck on
    // it.
    ++next_;
  }
}

void ShotSchedule::TakeAtEnd(const Display& display, VirtualTime end) {
  // Shots due exactly at the end are still taken here; what is left lies beyond it.
  TakeDue(display, end);
  for (; next_ < timed_.size(); ++next_) {
    problems_.push_back("shot " + timed_[next_].path + " at " + FormatSeconds(*timed_[next_].at) +
                        " s not taken: the run was over at " + FormatReportSeconds(end) + " s");
  }
  for (const ShotRequest& request : at_end_) Save(display, request, "at the end");
  // With this list empty and next_ at its end, a second call saves and reports nothing more.
  at_end_.clear();
}

void ShotSchedule::Save(const Display& display, const ShotRequest& request, const std::string& when) {
  const std::optional<ShotImage> image = CaptureShot(display);
  if (!image) {
    problems_.push_back("shot " + request.path + " " + when + " not taken: no graphics mode had been set");
    return;
  }
  if (std::optional<std::string> error = WritePngShot(request.path, *image)) problems_.push_back(*error);
}

}  // namespace vingurkas
