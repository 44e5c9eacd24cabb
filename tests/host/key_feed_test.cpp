#include "host/key_feed.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/key_script.h"
#include "services/machine.h"

namespace vingurkas {
namespace {

constexpr VirtualTime kMs = kBaseRateHz / 1000;

struct KeyRead {
  VirtualTime at;
  Key key;
  friend bool operator==(const KeyRead&, const KeyRead&) = default;
};

// A game that polls the keyboard between stretches of work of uneven length, as the
// play loop and the dialogues do, and notes when it got each key.
std::vector<KeyRead> PlayFor(Machine& machine, VirtualTime until) {
  std::vector<KeyRead> reads;
  std::uint32_t work = 12345;
  while (machine.Now() < until) {
    if (std::optional<Key> key = PollKey(machine)) reads.push_back({machine.Now(), *key});
    work = work * 1103515245 + 12345;
    machine.Charge(1 + (work >> 16) % 3000);  // up to 2.5 ms at a time
  }
  return reads;
}

// Syncs like the window: every 1 or 8 ms, live keys now and then, script keys fed ahead.
class LiveHost final : public HostLink {
 public:
  explicit LiveHost(std::vector<StampedKey> script) : feed(std::move(script)) {}
  void Sync(Machine& machine, SyncReason) override {
    ++syncs_;
    feed.DeliverThrough(machine, machine.Now());
    if (syncs_ % 37 == 0) feed.DeliverLive(machine, Key::Ordinary(static_cast<std::uint8_t>('a' + syncs_ % 26)));
    if (syncs_ % 101 == 0) feed.DeliverLive(machine, Key::Extended(72));
    const VirtualTime next = machine.Now() + (syncs_ % 5 == 0 ? 8 * kMs : kMs);
    machine.SetSyncMark(next);
    feed.DeliverBefore(machine, next);
  }
  KeyFeed feed;

 private:
  int syncs_ = 0;
};

TEST(KeyFeed, ARecordedRunReplaysWithEveryKeyReadAtTheSamePoll) {
  const std::vector<StampedKey> script = {
      {10 * kMs, Key::Ordinary('x')},       {10 * kMs, Key::Ordinary('y')},  // two at one stamp
      {10 * kMs + 1, Key::Extended(80)},    {250 * kMs + 7, Key::Ordinary(13)},
      {251 * kMs, Key::Ordinary(27)},       {1200 * kMs, Key::Ordinary('z')},
  };
  const TimeOfDay start{9, 30, 15, 42};
  LiveHost live(script);
  Machine recorded_machine(start, &live);
  const std::vector<KeyRead> recorded = PlayFor(recorded_machine, 2 * kBaseRateHz);
  // Every key arrived: the script's six and the live ones, none twice.
  EXPECT_EQ(live.feed.Delivered().size(), recorded.size());
  EXPECT_GT(recorded.size(), script.size() + 10);

  // The recording, written out and read back, replayed on a machine that is handed
  // every key before it starts, as a headless run is.
  const KeyScript replay_script =
      ParseKeyScript(FormatKeyScript({start, live.feed.Delivered()}), "recording");
  ASSERT_TRUE(replay_script.start.has_value());
  Machine replay_machine(*replay_script.start);
  for (const StampedKey& key : replay_script.keys) DeliverKey(replay_machine, key.at, key.key);
  EXPECT_EQ(PlayFor(replay_machine, 2 * kBaseRateHz), recorded);
  EXPECT_EQ(replay_machine.StartUnitsSinceMidnight(), recorded_machine.StartUnitsSinceMidnight());
}

TEST(KeyFeed, HandsScriptKeysOverInStampOrderAroundLiveOnes) {
  Machine machine;
  KeyFeed feed({{5, Key::Ordinary('a')}, {20, Key::Ordinary('b')}, {30, Key::Ordinary('c')}});
  feed.DeliverBefore(machine, 20);  // 'a' only: 'b' is due at the next sync, not before
  machine.Charge(25);
  feed.DeliverThrough(machine, machine.Now());  // 'b', stamped before the live key
  feed.DeliverLive(machine, Key::Ordinary('L'));
  feed.DeliverBefore(machine, 40);  // 'c'
  const std::vector<StampedKey> expected = {
      {5, Key::Ordinary('a')}, {20, Key::Ordinary('b')}, {25, Key::Ordinary('L')}, {30, Key::Ordinary('c')}};
  ASSERT_EQ(feed.Delivered().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(feed.Delivered()[i].at, expected[i].at) << i;
    EXPECT_EQ(feed.Delivered()[i].key, expected[i].key) << i;
    EXPECT_EQ(machine.keyboard.arriving[i].at, expected[i].at) << i;
  }
}

}  // namespace
}  // namespace vingurkas
