#pragma once
// The host interface: what runs the program for a player or for a test, and everything
// the hosts have in common. The machine knows a host only as a HostLink and calls it at
// sync points; this adds what main() needs to start a run and to finish it. No SDL type
// appears here, and no game folder includes it. Each host has files of its own
// (in headless/, window/ and browser/).
#include <optional>
#include <string>
#include <vector>

#include "host/key_script.h"
#include "services/host_link.h"
#include "services/program.h"
#include "services/virtual_time.h"

namespace vingurkas {

class Machine;

// A picture to save as an indexed PNG: the one shown at virtual time `at`, or without a
// time the last picture before the program ended or was stopped.
struct ShotRequest {
  std::optional<VirtualTime> at;
  std::string path;
};

// What the command line tells every host; each host's own options stand beside its host.
struct HostOptions {
  std::optional<TimeOfDay> start;  // time of day at program start; else the script's
  std::vector<ShotRequest> shots;
  std::string keys_path;  // the key script
};

// The command line's start time, else the script's start line, else 12:00:00.00.
TimeOfDay StartTimeOf(const HostOptions& options, const KeyScript& script);

// The computer's local time of day now, to the hundredth (a leap second reads as 59).
TimeOfDay LocalTimeOfDay();

// How a run went, as far as the host is concerned.
struct RunReport {
  bool stopped = false;               // the host stopped the run (its time limit)
  std::vector<std::string> problems;  // shots not taken, files not written
};

class Host : public HostLink {
 public:
  // Once, before the program runs, on the machine made with this host.
  virtual void Begin(Machine& machine) = 0;
  // Once, after RunProgram has returned: writes what the run leaves behind.
  virtual RunReport Finish(const ProgramResult& result) = 0;
};

// Virtual seconds as the hosts report them (tone log, end of run): six decimals, rounded.
std::string FormatReportSeconds(VirtualTime at);

}  // namespace vingurkas
