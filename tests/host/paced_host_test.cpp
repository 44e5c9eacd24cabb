#include "host/paced_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "services/program.h"

namespace vingurkas {
namespace {

constexpr std::int64_t kMillisecondNs = 1'000'000;
// The game's steady work between two looks at the clock: a tenth of a virtual millisecond.
constexpr VirtualTime kStep = kDefaultSyncInterval / 10;

double WallNsOf(VirtualTime units) { return static_cast<double>(units) * 1e9 / static_cast<double>(kBaseRateHz); }

// A paced host on a clock of its own that moves only while the host waits, with live
// keys pressed at given wall times. It notes the virtual time of every sync point.
class ClockedHost final : public PacedHost {
 public:
  explicit ClockedHost(std::vector<std::int64_t> presses = {}) : PacedHost({}, true), presses_(std::move(presses)) {}

  RunReport Finish(const ProgramResult&) override { return {}; }

  std::int64_t wall_ns = 0;
  Activity activity = Activity::Quiet;  // how each sync point finds the game, keys aside
  std::vector<VirtualTime> syncs;
  std::vector<VirtualTime> key_stamps;
  const SyncLimit* limit = nullptr;  // noted at each sync point as it stood on arrival
  std::vector<VirtualTime> limits;

 private:
  std::int64_t WallNanoseconds() const override { return wall_ns; }

  bool TakeLiveKeys(Machine& machine, std::int64_t wait_ns) override {
    const std::int64_t until = wall_ns + std::max<std::int64_t>(wait_ns, 0);
    if (next_ == presses_.size() || presses_[next_] > until) {
      wall_ns = until;
      return false;
    }
    wall_ns = std::max(wall_ns, presses_[next_++]);
    DeliverLive(machine, Key::Ordinary('k'));
    key_stamps.push_back(machine.Now());
    return true;
  }

  void PassOnTones(Machine& machine) override { machine.TakeToneEvents(); }
  void TakeDueShots(Machine&) override {
    if (limit != nullptr) limits.push_back(limit->Limit());
  }
  std::optional<VirtualTime> NextShotDue() const override { return std::nullopt; }

  Activity ShowIfDue(Machine& machine, bool keys_arrived) override {
    syncs.push_back(machine.Now());
    return keys_arrived ? Activity::Busy : activity;
  }

  std::vector<std::int64_t> presses_;
  std::size_t next_ = 0;
};

// Works in steady steps until virtual time reaches `until`.
void RunFor(Machine& machine, PacedHost& host, VirtualTime until) {
  host.Begin(machine);
  RunProgram(machine, [until](Machine& m) {
    while (m.Now() < until) m.Charge(kStep);
  });
}

std::vector<VirtualTime> Gaps(const std::vector<VirtualTime>& syncs) {
  std::vector<VirtualTime> gaps;
  for (std::size_t i = 1; i < syncs.size(); ++i) gaps.push_back(syncs[i] - syncs[i - 1]);
  return gaps;
}

TEST(PacedHost, WaitsAtEachSyncPointUntilWallTimeHasCaughtUpWithTheGame) {
  ClockedHost host;
  Machine machine({}, &host);
  RunFor(machine, host, kBaseRateHz / 2);
  ASSERT_FALSE(host.syncs.empty());
  // The clock moved only while the host waited: exactly as far as the game had run.
  EXPECT_NEAR(static_cast<double>(host.wall_ns), WallNsOf(host.syncs.back()), 1.0);
}

TEST(PacedHost, GapsBetweenSyncPointsGrowWhileQuietAndStayWhileSteady) {
  struct Case {
    PacedHost::Activity activity;
    std::vector<VirtualTime> gaps;  // in virtual milliseconds, the first few
  };
  using A = PacedHost::Activity;
  const Case cases[] = {
      {A::Quiet, {2, 4, 8, 16, 32, 32, 32}},
      {A::Busy, {1, 1, 1, 1, 1, 1, 1}},
      {A::Steady, {1, 1, 1, 1, 1, 1, 1}},  // it stays where it started
  };
  for (const Case& c : cases) {
    ClockedHost host;
    host.activity = c.activity;
    Machine machine({}, &host);
    RunFor(machine, host, kBaseRateHz / 2);
    const std::vector<VirtualTime> gaps = Gaps(host.syncs);
    ASSERT_GE(gaps.size(), c.gaps.size());
    for (std::size_t i = 0; i < c.gaps.size(); ++i) {
      // A sync point comes at the first step that reaches its mark.
      EXPECT_GE(gaps[i], c.gaps[i] * kDefaultSyncInterval) << i;
      EXPECT_LT(gaps[i], c.gaps[i] * kDefaultSyncInterval + kStep) << i;
    }
  }
}

TEST(PacedHost, ALiveKeyCutsTheWaitShortAndFromThenOnItsArrivalSetsThePace) {
  // Quiet, so the host waits long gaps; the key comes in the middle of one.
  const std::int64_t press_ns = 100 * kMillisecondNs + 123;
  ClockedHost host({press_ns});
  Machine machine({}, &host);
  RunFor(machine, host, kBaseRateHz / 2);
  ASSERT_EQ(host.key_stamps.size(), 1u);
  const VirtualTime stamp = host.key_stamps[0];
  // Stamped at the sync point whose wait it ended: the game had run ahead of the press.
  EXPECT_GT(WallNsOf(stamp), static_cast<double>(press_ns));
  const auto after = std::upper_bound(host.syncs.begin(), host.syncs.end(), stamp);
  ASSERT_NE(after, host.syncs.end());
  EXPECT_LT(*after - stamp, kDefaultSyncInterval + kStep);  // busy: the next look is soon
  // Wall time now counts from the press, where the stamp's virtual time stands.
  EXPECT_NEAR(static_cast<double>(host.wall_ns), static_cast<double>(press_ns) + WallNsOf(host.syncs.back() - stamp),
              1.0);
}

// A limit that moves on by 5 virtual milliseconds every third wait, 2 ms of wall time each.
class SteppedLimit final : public SyncLimit {
 public:
  explicit SteppedLimit(ClockedHost& host) : host_(host) {}
  VirtualTime Limit() const override { return limit_; }
  void WaitForMore(Machine&, std::int64_t wait_ns) override {
    EXPECT_GT(wait_ns, 0);
    host_.wall_ns += 2 * kMillisecondNs;
    if (++waits_ % 3 == 0) limit_ += 5 * kDefaultSyncInterval;
  }
  int Waits() const { return waits_; }

 private:
  ClockedHost& host_;
  VirtualTime limit_ = 5 * kDefaultSyncInterval;
  int waits_ = 0;
};

TEST(PacedHost, SyncPointsKeepToALimitSetElsewhereAndWaitThereForItToMoveOn) {
  ClockedHost host;
  SteppedLimit limit(host);
  host.LimitSyncPoints(&limit);
  host.limit = &limit;
  Machine machine({}, &host);
  RunFor(machine, host, 100 * kDefaultSyncInterval);
  // The game never ran more than the step that reaches it past the limit of the moment.
  ASSERT_EQ(host.limits.size(), host.syncs.size());
  for (std::size_t i = 0; i < host.syncs.size(); ++i) EXPECT_LT(host.syncs[i], host.limits[i] + kStep) << i;
  // And it waited at every limit, 5, 10, ..., 100 ms, until the limit moved on.
  EXPECT_EQ(limit.Waits(), 3 * 20);
  EXPECT_GE(host.syncs.back(), 100 * kDefaultSyncInterval);
}

}  // namespace
}  // namespace vingurkas
