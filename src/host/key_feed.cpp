/*
 * Hands script keys to the machine from one cursor that only moves forward, so none goes out
 * twice; live keys pass through the same Deliver, which also keeps the recording.
 */
#include "host/key_feed.h"

#include "services/machine.h"

namespace vingurkas {

void KeyFeed::Deliver(Machine& machine, const StampedKey& key) {
  DeliverKey(machine, key.at, key.key);
  if (keep_delivered_) delivered_.push_back(key);
}

void KeyFeed::DeliverThrough(Machine& machine, VirtualTime through) {
  while (next_ < script_.size() && script_[next_].at <= through) Deliver(machine, script_[next_++]);
}

void KeyFeed::DeliverBefore(Machine& machine, VirtualTime before) {
  while (next_ < script_.size() && script_[next_].at < before) Deliver(machine, script_[next_++]);
}

void KeyFeed::DeliverLive(Machine& machine, Key key) { Deliver(machine, {machine.Now(), key}); }

}  // namespace vingurkas
