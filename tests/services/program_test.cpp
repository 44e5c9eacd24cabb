#include "services/program.h"

#include <gtest/gtest.h>

#include <vector>

#include "services/cost_table.h"
#include "services/services.h"
#include "support/host_test_support.h"

namespace vingurkas {
namespace {

using testing::Seconds;
using testing::TestMachine;

TEST(RunProgram, EndProgramUnwindsWithStatusZeroAndTheTextModeBack) {
  TestMachine t;
  bool after_end = false;
  const ProgramResult result = RunProgram(t.machine, [&](Machine& m) {
    SetScreenMode(m, 13);
    PlayTone(m, 1000, 100.0f);
    EndProgram(m);
    after_end = true;
  });
  EXPECT_FALSE(after_end);
  EXPECT_EQ(result.kind, EndKind::Ended);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(t.machine.display.mode, ScreenMode::Text);
  EXPECT_EQ(t.machine.display.width, 320);  // the last picture is kept for the host
  ASSERT_EQ(t.machine.tones.events.size(), 2u);
  EXPECT_EQ(t.machine.tones.events[1].kind, ToneEvent::Kind::Cut);
}

TEST(RunProgram, AnArgumentErrorIsReportedAndWaitsForOneKeyThenFails) {
  TestMachine t;
  DeliverKey(t.machine, Seconds(2), Key::Ordinary('x'));
  const ProgramResult result = RunProgram(t.machine, [](Machine& m) {
    SetScreenMode(m, 12);
    SetTextColor(m, 16);  // mode 12 has colors 0..15 only
  });
  EXPECT_EQ(result.kind, EndKind::ArgumentError);
  EXPECT_EQ(result.error, "Illegal function call");
  EXPECT_NE(result.exit_status, 0);
  EXPECT_GE(result.at, Seconds(2));  // it waited for the key
  // The report stands in the first two rows: something was printed there.
  int lit = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 640; ++x) lit += t.machine.display.At(x, y) != 0;
  EXPECT_GT(lit, 100);
}

TEST(RunProgram, TheHostCanStopTheRunAtASyncPoint) {
  TestMachine t({}, /*limit_seconds=*/1.0);
  const ProgramResult result = RunProgram(t.machine, [](Machine& m) {
    for (;;) CountedPause(m, 1000.0f);
  });
  EXPECT_EQ(result.kind, EndKind::Stopped);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_GE(result.at, Seconds(1.0));
  EXPECT_LT(result.at, Seconds(1.0) + kDefaultSyncInterval + cost::kPauseStep);
}

class RecordingHost final : public HostLink {
 public:
  void Sync(Machine& machine, SyncReason reason) override {
    syncs.push_back({machine.Now(), reason});
    if (reason == SyncReason::TimeMark && machine.Now() > 5 * kDefaultSyncInterval) machine.Stop();
  }
  std::vector<std::pair<VirtualTime, SyncReason>> syncs;
};

TEST(Machine, CallsItsHostAtEverySyncMarkAndOnceAtTheEnd) {
  RecordingHost host;
  Machine machine({}, &host);
  RunProgram(machine, [](Machine& m) {
    for (;;) m.Charge(100);
  });
  ASSERT_GE(host.syncs.size(), 3u);
  for (std::size_t i = 0; i + 1 < host.syncs.size(); ++i) {
    EXPECT_EQ(host.syncs[i].second, SyncReason::TimeMark);
    // Each sync point comes within one charge of its mark, a millisecond apart.
    EXPECT_GE(host.syncs[i].first, (i + 1) * kDefaultSyncInterval);
    EXPECT_LT(host.syncs[i].first, (i + 1) * kDefaultSyncInterval + 100 + i * 100);
  }
  EXPECT_EQ(host.syncs.back().second, SyncReason::ProgramEnd);
}

// What a host takes at a sync point it has then, and only once: the tone events made
// since it last took them, and a changed picture.
TEST(Machine, HandsItsHostNewToneEventsAndAChangedPictureOnce) {
  TestMachine test;
  Machine& machine = test.machine;
  PlayTone(machine, 440, 2);
  PlayTone(machine, 880, 2);
  std::vector<ToneEvent> events = machine.TakeToneEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].frequency, 440);
  EXPECT_EQ(events[1].frequency, 880);
  EXPECT_TRUE(machine.TakeToneEvents().empty());
  PlayTone(machine, 660, 2);
  events = machine.TakeToneEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].frequency, 660);

  SetScreenMode(machine, 12);
  EXPECT_TRUE(machine.PictureChanged());
  EXPECT_EQ(&machine.TakePicture(), &machine.display);
  EXPECT_FALSE(machine.PictureChanged());
  SetPixel(machine, 3, 4, 15);
  EXPECT_TRUE(machine.PictureChanged());
}

}  // namespace
}  // namespace vingurkas
