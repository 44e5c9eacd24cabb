/*
 * Hands control to the host, if there is one, at time marks and at the end of a run.
 */
#include "services/machine.h"

#include "services/program.h"

namespace vingurkas {

Machine::Machine(TimeOfDay start, HostLink* host)
    : host_(host), start_units_(UnitsSinceMidnight(start)), sync_mark_(kDefaultSyncInterval) {}

void Machine::ReachSyncMark() {
  // Moved on before the call, so that a mark the host sets during Sync stands.
  sync_mark_ = now_ + kDefaultSyncInterval;
  if (host_ != nullptr) host_->Sync(*this, SyncReason::TimeMark);
}

void Machine::Stop() { throw ProgramEnd{EndKind::Stopped}; }

void Machine::SyncAtEnd() {
  if (host_ != nullptr) host_->Sync(*this, SyncReason::ProgramEnd);
}

}  // namespace vingurkas
