#pragma once
// The window host: the game in a window at its intended pace, played from the
// keyboard and game controllers, heard through the sound device. Virtual time follows wall time, the picture
// is shown when it changes, keys are stamped with the virtual time they arrive at, and
// the run can be recorded as a key script that replays it exactly.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/paced_host.h"
#include "host/window/window_picture.h"
#include "host/window/window_status.h"

namespace vingurkas {

class SessionKeys;

struct WindowHostOptions {
  WindowOptions window;
  std::string record_path;  // the key script to write; empty for none
  // Jumping only in tests that are not about wall time.
  WallClock::Kind clock = WallClock::Kind::Steady;
};

class WindowHost : public PacedHost {
 public:
  // The pictures the window has presented so far; one drawn again the same is not.
  virtual std::int64_t PicturesPresented() const = 0;
  // The lines beside the picture presented last.
  virtual const std::vector<StatusLine>& LinesPresented() const = 0;

 protected:
  using PacedHost::PacedHost;
};

// The command line's start time, else the script's start line (a recording replays
// from the time it was made at), else the time of day now.
TimeOfDay WindowStartTime(const HostOptions& options, const KeyScript& script);

// Opens the window (and the sound device, when there is one). The script's keys are
// typed at their stamps beside the live ones; the options' shots are taken as in a
// headless run. Null, with the reason in `error`, when no window can be opened.
// Online, `session` (it must outlive the run) gives the keys, takes the typed ones, and
// holds the game at its frontier; the recording is the session's log.
std::unique_ptr<WindowHost> MakeWindowHost(const HostOptions& options, const WindowHostOptions& window,
                                           const KeyScript& script, std::string& error,
                                           SessionKeys* session = nullptr);

}  // namespace vingurkas
