#pragma once
// The keys of a window run on their way to the machine: a script's at their stamps,
// live ones at the virtual time they arrive. The machine takes keys in stamp order, so
// a script key is handed over before virtual time reaches its stamp and never after a
// live key stamped later. For a recording, every key handed over is kept, in order; a
// run that is not recorded keeps none, so hours of play do not pile up its keys.
#include <cstddef>
#include <vector>

#include "services/keyboard.h"

namespace vingurkas {

class KeyFeed {
 public:
  explicit KeyFeed(std::vector<StampedKey> script = {}, bool keep_delivered = true)
      : script_(std::move(script)), keep_delivered_(keep_delivered) {}

  // Script keys stamped at or before `through`.
  void DeliverThrough(Machine& machine, VirtualTime through);
  // Script keys stamped before `before`: those the machine may poll for before its
  // next sync point, which falls at `before` or later.
  void DeliverBefore(Machine& machine, VirtualTime before);
  // A live key, stamped now; call DeliverThrough(now) first.
  void DeliverLive(Machine& machine, Key key);

  const std::vector<StampedKey>& Delivered() const { return delivered_; }

 private:
  void Deliver(Machine& machine, const StampedKey& key);

  std::vector<StampedKey> script_;
  bool keep_delivered_;
  std::size_t next_ = 0;
  std::vector<StampedKey> delivered_;
};

}  // namespace vingurkas
