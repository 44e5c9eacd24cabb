#include "host/paced_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/display.h"
#include "services/keyboard.h"
#include "services/program.h"

namespace vingurkas {
namespace {

constexpr std::int64_t kMillisecondNs = 1'000'000;
// The game's steady work between two looks at the clock: a tenth of a virtual millisecond.
constexpr VirtualTime kStep = kDefaultSyncInterval / 10;
constexpr VirtualTime kNever = ~VirtualTime{0};

double WallNsOf(VirtualTime units) { return static_cast<double>(units) * 1e9 / static_cast<double>(kBaseRateHz); }

// A paced host on a clock of its own that moves only while the host waits, with live
// keys pressed at given wall times. It notes the virtual time of every sync point.
class ClockedHost final : public PacedHost {
 public:
  explicit ClockedHost(std::vector<std::int64_t> presses = {}, SessionKeys* session = nullptr)
      : PacedHost({}, true, session), presses_(std::move(presses)) {}

  RunReport Finish(const ProgramResult&) override { return {}; }
  std::optional<std::string> FinishFor(const ProgramResult& result, RunReport& report) {
    return FinishSession(result, report);
  }

  std::int64_t wall_ns = 0;
  Activity activity = Activity::Quiet;  // how each sync point finds the game, keys aside
  // The computer stalls once for `stall_ns` at the first sync point at or past `stall_at`,
  // and the game stands that far behind wall time then.
  VirtualTime stall_at = kNever;
  std::int64_t stall_ns = 0;
  double behind_at_stall_ns = 0;
  std::vector<VirtualTime> syncs;
  std::vector<std::int64_t> sync_walls;  // the wall time each sync point went on at
  std::vector<VirtualTime> pictures;      // the sync points that found a new picture
  std::vector<VirtualTime> key_stamps;
  const SyncLimit* limit = nullptr;  // noted at each sync point as it stood on arrival
  std::vector<VirtualTime> limits;
  std::vector<std::optional<std::uint8_t>> waits;  // what the host heard of the session's waits, each change once

 private:
  std::int64_t WallNanoseconds() const override { return wall_ns; }

  bool TakeLiveKeys(Machine& machine, std::int64_t wait_ns) override {
    const std::int64_t until = wall_ns + std::max<std::int64_t>(wait_ns, 0);
    if (next_ == presses_.size() || presses_[next_] > until) {
      wall_ns = until;
      return false;
    }
    wall_ns = std::max(wall_ns, presses_[next_++]);
    Typed(machine, Key::Ordinary('k'));
    key_stamps.push_back(machine.Now());
    return true;
  }

  void AtSyncPoint(Machine& machine) override {
    if (machine.Now() < stall_at) return;
    wall_ns += stall_ns;
    behind_at_stall_ns = static_cast<double>(wall_ns) - WallNsOf(machine.Now());
    stall_at = kNever;
  }

  void SessionWaits(Machine&, std::optional<std::uint8_t> seats) override {
    if (waits.empty() || waits.back() != seats) waits.push_back(seats);
  }

  void PassOnTones(Machine& machine) override { machine.TakeToneEvents(); }
  void TakeDueShots(Machine&) override {
    if (limit != nullptr) limits.push_back(limit->Limit());
  }
  std::optional<VirtualTime> NextShotDue() const override { return std::nullopt; }

  Activity ShowIfDue(Machine& machine, bool keys_arrived) override {
    syncs.push_back(machine.Now());
    sync_walls.push_back(wall_ns);
    if (machine.PictureChanged()) {
      machine.TakePicture();
      pictures.push_back(machine.Now());
    }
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

// A session whose frontier moves on by 5 virtual milliseconds every third wait, 2 ms of
// wall time each, waiting for seat 2; keys pressed go into its log at once.
class SteppedSession final : public SessionKeys {
 public:
  VirtualTime Limit() const override { return limit_; }
  bool Look(Machine&) override { return true; }
  bool WaitForMore(Machine&, std::int64_t wait_ns) override {
    EXPECT_GT(wait_ns, 0);
    host->wall_ns += 2 * kMillisecondNs;
    if (++waits_ % 3 == 0) limit_ += 5 * kDefaultSyncInterval;
    return waits_ != stop_at_wait;
  }
  int Waits() const { return waits_; }

  void Begin(Machine&) override { ++begun; }
  void Press(const Machine&, VirtualTime at, Key key) override { log_.push_back({at + kDefaultSyncInterval, key}); }
  std::optional<std::string> Finish(VirtualTime, bool ended) override {
    finished_ended = ended;
    return problem;
  }
  VirtualTime FrontierAt() const override { return limit_; }
  std::optional<VirtualTime> SeatsReached() const override { return std::nullopt; }
  std::uint8_t WaitingFor() const override { return 0b10; }
  bool RelayAway() const override { return false; }
  const SessionRoster& Presence() const override { return roster_; }
  int Seat() const override { return 1; }
  int Seats() const override { return 2; }
  const std::vector<StampedKey>& LogKeys() const override { return log_; }

  ClockedHost* host = nullptr;  // whose clock the waits move
  int stop_at_wait = 0;        // the wait that ends the run; 0 for none
  std::optional<std::string> problem;
  int begun = 0;
  std::optional<bool> finished_ended;

 private:
  VirtualTime limit_ = 5 * kDefaultSyncInterval;
  int waits_ = 0;
  std::vector<StampedKey> log_;
  SessionRoster roster_;
};

TEST(PacedHost, OnlineSyncPointsKeepToTheSessionAndWaitThereForItToMoveOn) {
  SteppedSession session;
  ClockedHost online({}, &session);
  session.host = &online;
  online.limit = &session;
  Machine machine({}, &online);
  RunFor(machine, online, 100 * kDefaultSyncInterval);
  EXPECT_EQ(session.begun, 1);
  // The game never ran more than the step that reaches it past the limit of the moment.
  ASSERT_EQ(online.limits.size(), online.syncs.size());
  for (std::size_t i = 0; i < online.syncs.size(); ++i) EXPECT_LT(online.syncs[i], online.limits[i] + kStep) << i;
  // And it waited at every limit, 5, 10, ..., 100 ms, until the limit moved on; the
  // host heard whom for before each wait, and that the wait was over once it was.
  EXPECT_EQ(session.Waits(), 3 * 20);
  EXPECT_GE(online.syncs.back(), 100 * kDefaultSyncInterval);
  ASSERT_GE(online.waits.size(), 2u);
  EXPECT_EQ(online.waits[0], std::nullopt);
  EXPECT_EQ(online.waits[1], std::optional<std::uint8_t>(0b10));
  EXPECT_EQ(std::count(online.waits.begin(), online.waits.end(), std::optional<std::uint8_t>(0b10)), 20);
}

TEST(PacedHost, OnlineTheKeysGoToTheSessionAndTheRunsKeysAreItsLog) {
  const std::int64_t press_ns = 3 * kMillisecondNs;
  SteppedSession session;
  ClockedHost online({press_ns}, &session);
  session.host = &online;
  Machine machine({}, &online);
  RunFor(machine, online, 20 * kDefaultSyncInterval);
  ASSERT_EQ(online.key_stamps.size(), 1u);
  // Not handed to the machine: the session holds it, stamped as it stamps keys, and the
  // run's keys are its log. It was pressed where the game's pace stood at the press, not
  // at the sync point the game had run ahead to and waited at.
  const auto pressed = static_cast<VirtualTime>(press_ns * static_cast<std::int64_t>(kBaseRateHz) / 1'000'000'000);
  EXPECT_GT(online.key_stamps[0], pressed);
  ASSERT_EQ(session.LogKeys().size(), 1u);
  EXPECT_EQ(session.LogKeys()[0].at, pressed + kDefaultSyncInterval);
  EXPECT_TRUE(machine.keyboard.arriving.empty());
  EXPECT_TRUE(machine.keyboard.buffer.empty());
}

TEST(PacedHost, ASessionThatEndsTheRunStopsItAndSaysWhyFirst) {
  SteppedSession session;
  session.stop_at_wait = 4;
  session.problem = "lost the relay at 0.010000";
  ClockedHost online({}, &session);
  session.host = &online;
  Machine machine({}, &online);
  online.Begin(machine);
  const ProgramResult result = RunProgram(machine, [](Machine& m) {
    for (;;) m.Charge(kStep);
  });
  EXPECT_EQ(result.kind, EndKind::Stopped);
  // It stopped in the fourth wait, at the second limit, 10 ms.
  EXPECT_EQ(session.Waits(), 4);
  EXPECT_LT(result.at, 10 * kDefaultSyncInterval + kStep);
  RunReport report{false, {"a shot not taken"}};
  EXPECT_EQ(online.FinishFor(result, report), session.problem);
  EXPECT_EQ(session.finished_ended, false);
  EXPECT_TRUE(report.stopped);
  EXPECT_EQ(report.problems, (std::vector<std::string>{*session.problem, "a shot not taken"}));
}

// A session in which this peer is the seat the others wait for: the frontier stands an
// input delay past its game, or at `held_at` until wall time `held_until_ns` (another
// seat holds it there). When set, the frontier shows the seats have come as far as wall
// time says, less `seats_behind_wall_ms`.
class LeadSession final : public SessionKeys {
 public:
  static constexpr VirtualTime kDelay = kBaseRateHz * 60 / 1000;

  VirtualTime Limit() const override {
    if (host->wall_ns < held_until_ns) return std::min(held_at, machine->Now() + kDelay);
    return machine->Now() + kDelay;
  }
  bool Look(Machine&) override { return true; }
  bool WaitForMore(Machine&, std::int64_t) override {
    host->wall_ns += 2 * kMillisecondNs;
    return true;
  }
  void Begin(Machine& machine) override {
    for (const StampedKey& key : log_) DeliverKey(machine, key.at, key.key);
  }
  void Press(const Machine&, VirtualTime, Key) override {}
  std::optional<std::string> Finish(VirtualTime, bool) override { return std::nullopt; }
  VirtualTime FrontierAt() const override { return Limit(); }
  std::optional<VirtualTime> SeatsReached() const override {
    if (!seats_behind_wall_ms) return std::nullopt;
    const double ms = static_cast<double>(host->wall_ns) / 1e6 - static_cast<double>(*seats_behind_wall_ms);
    return static_cast<VirtualTime>(std::max(0.0, ms) * kBaseRateHz / 1000);
  }
  std::uint8_t WaitingFor() const override { return 0b10; }
  bool RelayAway() const override { return false; }
  const SessionRoster& Presence() const override { return roster_; }
  int Seat() const override { return 1; }
  int Seats() const override { return 2; }
  const std::vector<StampedKey>& LogKeys() const override { return log_; }

  ClockedHost* host = nullptr;
  const Machine* machine = nullptr;
  VirtualTime held_at = 0;
  std::int64_t held_until_ns = 0;
  std::optional<std::int64_t> seats_behind_wall_ms;
  // The keys of the log, handed over at the start.
  std::vector<StampedKey>& Log() { return log_; }

 private:
  SessionRoster roster_;
  std::vector<StampedKey> log_;
};

// How a run kept the session's time after `from` (virtual): the fastest it ran between
// two sync points against wall time, and the first sync point from which on it stood
// where wall time says, as the session's time does (started with the run at 0).
struct Keeping {
  double fastest = 0;
  std::optional<VirtualTime> on_time_from;
};
Keeping KeepingAfter(const ClockedHost& host, VirtualTime from) {
  Keeping keeping;
  for (std::size_t i = 1; i < host.syncs.size(); ++i) {
    if (host.syncs[i] <= from) continue;
    const double ran = WallNsOf(host.syncs[i] - host.syncs[i - 1]);
    const auto took = static_cast<double>(host.sync_walls[i] - host.sync_walls[i - 1]);
    keeping.fastest = std::max(keeping.fastest, took > 0 ? ran / took : INFINITY);
    const bool on_time = std::abs(static_cast<double>(host.sync_walls[i]) - WallNsOf(host.syncs[i])) < 10;
    if (!on_time) keeping.on_time_from.reset();
    if (on_time && !keeping.on_time_from) keeping.on_time_from = host.syncs[i];
  }
  return keeping;
}

constexpr double kCatchUpPace = 1.25;

TEST(PacedHost, OnlineAGameThatFellBehindCatchesUpALittleFastToTheSessionsTime) {
  const VirtualTime stall_at = kBaseRateHz;
  for (const std::int64_t lag_ms : {30, 100, 400}) {
    SCOPED_TRACE(lag_ms);
    LeadSession session;
    ClockedHost online({}, &session);
    session.host = &online;
    online.stall_at = stall_at;
    online.stall_ns = lag_ms * kMillisecondNs;
    online.activity = PacedHost::Activity::Busy;
    Machine machine({}, &online);
    session.machine = &machine;
    RunFor(machine, online, 4 * kBaseRateHz);
    ASSERT_GT(online.behind_at_stall_ns, 0.9 * static_cast<double>(online.stall_ns));
    const Keeping keeping = KeepingAfter(online, stall_at);
    // Never faster than the catch-up pace, so no picture jumps; at that pace, 4 lags of
    // wall time (5 of virtual time) make up the lag, and from then on the game keeps
    // the session's time.
    EXPECT_LE(keeping.fastest, kCatchUpPace + 1e-6);
    EXPECT_GT(keeping.fastest, kCatchUpPace - 1e-3);
    ASSERT_TRUE(keeping.on_time_from.has_value());
    const double made_up_in = WallNsOf(*keeping.on_time_from - stall_at);
    EXPECT_NEAR(made_up_in, 5.0 * online.behind_at_stall_ns, 2.0 * kMillisecondNs);
  }
}

TEST(PacedHost, OnlineAWaitOnTheFrontierIsMadeUpToTheSessionsTimeNotCountedFromItsEnd) {
  const VirtualTime held_at = kBaseRateHz;
  LeadSession session;
  ClockedHost online({}, &session);
  session.host = &online;
  session.held_at = held_at;
  session.held_until_ns = 1'200 * kMillisecondNs;  // the frontier holds the game 200 ms
  online.activity = PacedHost::Activity::Busy;
  Machine machine({}, &online);
  session.machine = &machine;
  RunFor(machine, online, 4 * kBaseRateHz);
  const auto released = static_cast<std::size_t>(
      std::lower_bound(online.syncs.begin(), online.syncs.end(), held_at) - online.syncs.begin());
  ASSERT_LT(released, online.syncs.size());
  const double behind = static_cast<double>(online.sync_walls[released]) - WallNsOf(online.syncs[released]);
  EXPECT_GT(behind, 190.0 * kMillisecondNs);
  const Keeping keeping = KeepingAfter(online, held_at);
  EXPECT_LE(keeping.fastest, kCatchUpPace + 1e-6);
  ASSERT_TRUE(keeping.on_time_from.has_value());
  EXPECT_NEAR(WallNsOf(*keeping.on_time_from - online.syncs[released]), 5.0 * behind, 2.0 * kMillisecondNs);
}

TEST(PacedHost, OnlineTheSessionsTimeStartsWhereTheFrontierFirstLetsTheGameRun) {
  // Held at the start while the other seats join: the others start then too, so there
  // is nothing to make up, and a game that made it up would run ahead of them all.
  LeadSession session;
  ClockedHost online({}, &session);
  session.host = &online;
  session.held_until_ns = 300 * kMillisecondNs;
  Machine machine({}, &online);
  session.machine = &machine;
  RunFor(machine, online, 2 * kBaseRateHz);
  EXPECT_LE(KeepingAfter(online, 0).fastest, 1.0 + 1e-6);
  EXPECT_NEAR(static_cast<double>(online.sync_walls.back()) - WallNsOf(online.syncs.back()), 300.0 * kMillisecondNs,
              2.0 * kMillisecondNs);
}

TEST(PacedHost, OnlineALongLagIsForgivenDownToWhereTheSeatsAre) {
  struct Case {
    const char* what;
    std::optional<std::int64_t> seats_ahead_ms;  // of this game, once the lid is open again
    double made_up_ms;                           // what the game makes up after it
  };
  const VirtualTime stall_at = kBaseRateHz;
  const std::int64_t lid_closed_ms = 300'000;  // five minutes
  const Case cases[] = {
      // The whole session stood still meanwhile: nothing to make up, and no racing.
      {"no seat ahead", std::nullopt, 0},
      // The others went on without this seat and are 300 ms ahead of it: made up.
      {"seats ahead", 300, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LeadSession session;
    ClockedHost online({}, &session);
    session.host = &online;
    online.stall_at = stall_at;
    online.stall_ns = lid_closed_ms * kMillisecondNs;
    if (c.seats_ahead_ms) session.seats_behind_wall_ms = lid_closed_ms - *c.seats_ahead_ms;
    online.activity = PacedHost::Activity::Busy;
    Machine machine({}, &online);
    session.machine = &machine;
    RunFor(machine, online, 4 * kBaseRateHz);
    const auto stalled = static_cast<std::size_t>(
        std::lower_bound(online.syncs.begin(), online.syncs.end(), stall_at) - online.syncs.begin());
    ASSERT_LT(stalled, online.syncs.size());
    const auto behind = [&](std::size_t i) {
      return static_cast<double>(online.sync_walls[i]) - WallNsOf(online.syncs[i]);
    };
    // Less the sync point's step the game had run ahead of wall time when it stalled.
    EXPECT_NEAR((behind(stalled) - behind(online.syncs.size() - 1)) / 1e6, c.made_up_ms, 1.2);
    EXPECT_LE(KeepingAfter(online, stall_at).fastest, kCatchUpPace + 1e-6);
  }
}

TEST(PacedHost, OnlineAKeyOfTheLogIsShownAMomentAfterItsStampNotAtTheNextQuietLook) {
  // A still screen that draws a dot for each key it takes; the keys fall at different
  // points of the quiet gaps between sync points.
  const VirtualTime first = kBaseRateHz / 2;
  const VirtualTime apart = kBaseRateHz / 4 + 12 * kDefaultSyncInterval;
  LeadSession session;
  for (VirtualTime i = 0; i < 6; ++i) session.Log().push_back({first + i * apart, Key::Ordinary('k')});
  ClockedHost online({}, &session);
  session.host = &online;
  Machine machine({}, &online);
  session.machine = &machine;
  online.Begin(machine);
  RunProgram(machine, [](Machine& m) {
    SetScreenMode(m, 13);
    for (int dots = 0; m.Now() < 3 * kBaseRateHz;) {
      if (PollKey(m)) SetPixel(m, static_cast<float>(dots++), 0, 15);
    }
  });
  for (const StampedKey& key : session.Log()) {
    const auto shown = std::upper_bound(online.pictures.begin(), online.pictures.end(), key.at);
    ASSERT_NE(shown, online.pictures.end());
    // The busy look a virtual millisecond past the stamp: the poll that takes the key
    // and the dot are done by then.
    EXPECT_LT(*shown - key.at, kDefaultSyncInterval + kDefaultSyncInterval / 4) << key.at;
  }
}

}  // namespace
}  // namespace vingurkas
