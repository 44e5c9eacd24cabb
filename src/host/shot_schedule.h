#pragma once
// The shots of a run, taken in time order as the run reaches them. A host calls
// TakeDue at every sync point (and sets its next sync mark no later than NextDue, so a
// shot shows the picture as it stood within one service call of its time), and
// TakeAtEnd once the program has ended or been stopped.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "services/display.h"

namespace vingurkas {

class ShotSchedule {
 public:
  explicit ShotSchedule(const std::vector<ShotRequest>& requests);

  // When the next timed shot falls due; none when every timed shot has been taken.
  std::optional<VirtualTime> NextDue() const;
  // Saves every timed shot whose time has come, as the display is now.
  void TakeDue(const Display& display, VirtualTime now);
  // Saves the end shots; timed shots that the run never reached are problems.
  void TakeAtEnd(const Display& display, VirtualTime end);

  // What went wrong so far, for the run's report.
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  void Save(const Display& display, const ShotRequest& request, const std::string& when);

  std::vector<ShotRequest> timed_;  // in time order
  std::size_t next_ = 0;
  std::vector<ShotRequest> at_end_;
  std::vector<std::string> problems_;
};

}  // namespace vingurkas
