#pragma once
// What the machine needs of a host: to be called at sync points. A host (headless,
// window, browser) implements this; the machine never knows which one it has.

namespace vingurkas {

class Machine;

enum class SyncReason {
  TimeMark,    // virtual time has reached the machine's sync mark
  ProgramEnd,  // the program has ended; the picture and the tones are final
};

class HostLink {
 public:
  virtual ~HostLink() = default;
  // At a sync point the host may hand over keys (DeliverKey), show the picture, take
  // the tone events, wait, move the sync mark, or stop the program (Machine::Stop).
  virtual void Sync(Machine& machine, SyncReason reason) = 0;
};

}  // namespace vingurkas
