// What the window says beside the picture: the lines, and a whole window run online on
// SDL's dummy display with a session that the test plays.
#include "host/window/window_status.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/window/window_host.h"
#include "services/display.h"
#include "services/machine.h"
#include "services/program.h"

namespace vingurkas {
namespace {

constexpr std::int64_t kSecondNs = 1'000'000'000;
using P = SeatPresence;

// A session the test sets as it likes: where the frontier stands, who the peer is, the
// link and the roster. A wait at the frontier lasts as long as it is asked to, in wall
// time, and then `waited` says whether the run goes on.
class PlayedSession final : public SessionKeys {
 public:
  VirtualTime Limit() const override { return frontier; }
  bool Look(Machine&) override { return true; }
  bool WaitForMore(Machine&, std::int64_t wait_ns) override {
    std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
    return waited ? waited() : true;
  }
  void Begin(Machine&) override {}
  void Press(const Machine&, VirtualTime, Key) override {}
  std::optional<std::string> Finish(VirtualTime, bool) override { return std::nullopt; }
  VirtualTime FrontierAt() const override { return frontier; }
  std::optional<VirtualTime> SeatsReached() const override { return std::nullopt; }
  std::uint8_t WaitingFor() const override { return relay_away ? 0 : waiting_for; }
  bool RelayAway() const override { return relay_away; }
  const SessionRoster& Presence() const override { return roster; }
  int Seat() const override { return seat; }
  int Seats() const override { return seats; }
  const std::vector<StampedKey>& LogKeys() const override { return log_; }

  VirtualTime frontier = 0;
  std::uint8_t waiting_for = 0;
  bool relay_away = false;
  SessionRoster roster;
  int seat = 1;
  int seats = 3;
  std::function<bool()> waited;

 private:
  std::vector<StampedKey> log_;
};

std::vector<std::string> Texts(const std::vector<StatusLine>& lines) {
  std::vector<std::string> texts;
  for (const StatusLine& line : lines) texts.push_back(line.text);
  return texts;
}

TEST(SeatLine, NamesTheSeatAndItsRunnerInTheRunnersColour) {
  EXPECT_EQ(SeatLine(1, 3), (StatusLine{"Seat 1 of 3: red runner", 12}));
  EXPECT_EQ(SeatLine(2, 3), (StatusLine{"Seat 2 of 3: green runner", 10}));
  EXPECT_EQ(SeatLine(3, 3), (StatusLine{"Seat 3 of 3: cyan runner", 11}));
  // The game has three runners; a fourth seat types for whichever its players agree on.
  EXPECT_EQ(SeatLine(5, 5), (StatusLine{"Seat 5 of 5", 15}));
  EXPECT_EQ(SeatLine(0, 3), (StatusLine{"Watching", 15}));
}

TEST(RosterLine, GroupsTheSeatsByHowTheyStandAndCountsTheWatchers) {
  struct Case {
    SessionRoster roster;
    std::string line;
  };
  const Case cases[] = {
      {{{P::Playing, P::Playing, P::Playing}, 0}, "seats 1, 2 and 3 playing"},
      {{{P::Playing, P::Away, P::Open}, 1}, "seat 1 playing; seat 2 away; seat 3 open; 1 watcher"},
      {{{P::Gone, P::Playing, P::Finished}, 2}, "seat 2 playing; seat 1 gone; seat 3 finished; 2 watchers"},
  };
  for (const Case& c : cases) EXPECT_EQ(RosterLine(c.roster), c.line);
  // A seat's own link is no news to it: only the others are said to be away.
  EXPECT_EQ(AwayLine({{P::Away, P::Away, P::Playing}, 0}, 1), "seat 2 away: coming back?");
  EXPECT_EQ(AwayLine({{P::Playing, P::Away, P::Away}, 0}, 0), "seats 2 and 3 away: coming back?");
  EXPECT_EQ(AwayLine({{P::Away, P::Playing}, 0}, 1), std::nullopt);
}

TEST(WindowStatus, SaysTheSeatThenWhatGoesOnAndEachChangeOfTheRosterForAMoment) {
  PlayedSession session;
  session.seat = 2;
  session.roster = {{P::Playing, P::Playing, P::Open}, 0};
  WindowStatus status;
  EXPECT_TRUE(status.Update(&session, std::nullopt, "", 0));
  EXPECT_EQ(Texts(status.Lines()),
            (std::vector<std::string>{"Seat 2 of 3: green runner", "seats 1 and 2 playing; seat 3 open"}));
  EXPECT_FALSE(status.Update(&session, std::nullopt, "", kSecondNs)) << "nothing changed";
  // The roster's news goes after its moment; what stands stays.
  EXPECT_TRUE(status.Update(&session, std::nullopt, "", 3 * kSecondNs));
  EXPECT_EQ(Texts(status.Lines()), (std::vector<std::string>{"Seat 2 of 3: green runner"}));

  // Seat 3 comes, seat 1's link drops and the frontier holds the game back for it.
  session.roster = {{P::Away, P::Playing, P::Playing}, 0};
  EXPECT_TRUE(status.Update(&session, std::uint8_t{0b001}, "Pultelis 1", 4 * kSecondNs));
  EXPECT_EQ(Texts(status.Lines()),
            (std::vector<std::string>{"Seat 2 of 3: green runner", "waiting for seat 1", "Pultelis 1",
                                      "seats 2 and 3 playing; seat 1 away", "seat 1 away: coming back?"}));
  // This peer's own link drops: that is what it is waiting for now, whoever else is.
  session.relay_away = true;
  status.Update(&session, std::uint8_t{0}, "", 5 * kSecondNs);
  EXPECT_EQ(Texts(status.Lines()).at(1), "the link dropped: coming back...");
  // Alone, only the controllers' notice.
  WindowStatus alone;
  alone.Update(nullptr, std::nullopt, "Pultelis 2 atjungtas", 0);
  EXPECT_EQ(Texts(alone.Lines()), (std::vector<std::string>{"Pultelis 2 atjungtas"}));
}

// A watcher that asked for a seat is given one that came free: it says so for a moment
// under its new seat line. A seat back on another seat after a dropped link is not news
// of that kind.
TEST(WindowStatus, SaysForAMomentThatAWatcherTookASeatThatCameFree) {
  PlayedSession session;
  session.seat = 0;
  WindowStatus status;
  status.Update(&session, std::nullopt, "", 0);
  EXPECT_EQ(Texts(status.Lines()), (std::vector<std::string>{"Watching"}));
  session.seat = 2;
  EXPECT_TRUE(status.Update(&session, std::nullopt, "", kSecondNs));
  EXPECT_EQ(Texts(status.Lines()),
            (std::vector<std::string>{"Seat 2 of 3: green runner", "seat 2 came free: playing in it"}));
  status.Update(&session, std::nullopt, "", kSecondNs + WindowStatus::kRosterShownNanoseconds);
  EXPECT_EQ(Texts(status.Lines()), (std::vector<std::string>{"Seat 2 of 3: green runner"}));

  session.seat = 3;
  status.Update(&session, std::nullopt, "", 10 * kSecondNs);
  EXPECT_EQ(Texts(status.Lines()), (std::vector<std::string>{"Seat 3 of 3: cyan runner"}));
  // A window that joins on a seat has taken none that came free.
  WindowStatus seated;
  seated.Update(&session, std::nullopt, "", 0);
  EXPECT_EQ(Texts(seated.Lines()), (std::vector<std::string>{"Seat 3 of 3: cyan runner"}));
}

class WindowOnline : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void TearDown() override {
    SDL_Quit();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
  }

  // A window on `session` running a program that only draws its first picture and
  // works on; the lines it showed last, once the session ends the run.
  std::vector<StatusLine> Run(PlayedSession& session) {
    WindowHostOptions window;
    window.window.scale = 1;
    std::string error;
    std::unique_ptr<WindowHost> host = MakeWindowHost(HostOptions{}, window, KeyScript{}, error, &session);
    EXPECT_NE(host, nullptr) << error;
    if (!host) return {};
    session.waited = [&] { return !stop_when || !stop_when(*host); };
    Machine machine({}, host.get());
    host->Begin(machine);
    const ProgramResult result = RunProgram(machine, [](Machine& m) {
      SetScreenMode(m, 12);
      FillBox(m, 0, 0, 639, 479, 1);
      for (;;) m.Charge(kDefaultSyncInterval / 10);
    });
    EXPECT_EQ(result.kind, EndKind::Stopped);
    host->Finish(result);
    return host->LinesPresented();
  }

  // Once the window has shown a line with this text, the session ends the run.
  void StopOnceShown(const std::string& text) {
    stop_when = [text](const WindowHost& host) {
      for (const StatusLine& line : host.LinesPresented()) {
        if (line.text == text) return true;
      }
      return false;
    };
  }

  std::function<bool(const WindowHost&)> stop_when;
};

TEST_F(WindowOnline, ASeatHeldAtTheFrontierSaysBesideThePictureWhomItWaitsFor) {
  PlayedSession session;
  session.seat = 1;
  session.seats = 2;
  session.frontier = kBaseRateHz / 5;
  session.waiting_for = 0b10;
  session.roster = {{P::Playing, P::Away}, 0};
  // Said once the frontier has held the game for more than a moment, however long that
  // takes here.
  StopOnceShown("waiting for seat 2");
  const std::vector<StatusLine> lines = Run(session);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), (StatusLine{"Seat 1 of 2: red runner", 12}));
  const std::vector<std::string> texts = Texts(lines);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "waiting for seat 2"), texts.end());
  EXPECT_EQ(texts.back(), "seat 2 away: coming back?");
}

TEST_F(WindowOnline, AWatcherWhoseLinkDroppedSaysSo) {
  PlayedSession session;
  session.seat = 0;
  session.frontier = kBaseRateHz / 5;
  session.relay_away = true;
  session.roster = {{P::Playing, P::Playing, P::Playing}, 1};
  StopOnceShown("the link dropped: coming back...");
  const std::vector<std::string> texts = Texts(Run(session));
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Watching");
  EXPECT_EQ(texts[1], "the link dropped: coming back...");
}

}  // namespace
}  // namespace vingurkas
