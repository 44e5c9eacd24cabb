// Online play in real windows on a virtual X display: two seats typed into with xdotool
// through one relay play one game, and each window's recording replays headless to the
// pictures that window showed.
#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

#include "endtoend/virtual_display.h"
#include "host/key_script.h"
#include "support/processes_test_support.h"

namespace vingurkas {
namespace {

using WindowPeers = VirtualDisplay;

TEST_F(WindowPeers, TwoWindowSeatsPlayOneGameAndEachRecordingReplaysToItsOwnPictures) {
  testing::ScratchDir scratch;
  testing::RelayProgram relay(scratch, {"--seats", "2", "--wait", "--start", "10:00:00.00"});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  const std::vector<std::string> shot_times = {"8", "12"};
  const auto seat_run = [&](const std::string& name) {
    std::vector<std::string> run{VINGURKAS_BINARY, "--join", relay.Link(), "--scale", "1", "--rejoin-for", "3",
                                 "--record", (dir_ / (name + ".keys")).string()};
    for (const std::string& time : shot_times) {
      run.push_back("--shot");
      run.push_back(time + "=" + (dir_ / (name + "-" + time + ".png")).string());
    }
    return run;
  };
  // Each window is a computer of its own, with its own kept seat.
  Child one(seat_run("one"), GameEnvironment("one-state"), dir_ / "one.out");
  ASSERT_TRUE(one.Started());
  // Alone, the first seat waits at the start for the second, and says so in its title bar.
  const std::string one_window = Xdotool({"search", "--sync", "--name", "^vingurkas: waiting for seat 2$"});
  ASSERT_FALSE(one_window.empty()) << ReadWholeFile(dir_ / "one.out");
  Child two(seat_run("two"), GameEnvironment("two-state"), dir_ / "two.out");
  ASSERT_TRUE(two.Started());
  // Once both play, the title is the program's name alone again.
  const std::vector<std::string> ids = AwaitWindows("^vingurkas$", 2);
  ASSERT_EQ(ids.size(), 2u);
  // The dialogue of a lone window run, its first half typed into one window and the rest
  // into the other: the keys of both seats make one game.
  const std::vector<std::vector<std::string>> halves = {
      {"Return", "Return", "n", "O", "n", "a", "Return", "a", "z"},
      {"Return", "k", "m", "Return", "Up", "Down", "Return", "n", "n"}};
  for (std::size_t i = 0; i < 2; ++i) {
    Xdotool({"windowfocus", "--sync", ids[i]});
    std::vector<std::string> typing{"key", "--delay", "200"};
    typing.insert(typing.end(), halves[i].begin(), halves[i].end());
    Xdotool(typing);
  }
  for (const std::string name : {"one", "two"}) {
    for (const std::string& time : shot_times) {
      ASSERT_TRUE(AwaitFile(dir_ / (name + "-" + time + ".png"), name == "one" ? one : two))
          << ReadWholeFile(dir_ / (name + ".out"));
    }
  }

  // The relay goes: each window waits for it to come back, saying so, then says when it
  // lost it, writes what it has, and fails.
  relay.Signal(SIGKILL);
  EXPECT_FALSE(Xdotool({"search", "--sync", "--name", "^vingurkas: waiting for the relay$"}).empty());
  for (Child* seat : {&one, &two}) EXPECT_EQ(seat->Wait(), 1);
  for (const std::string name : {"one", "two"}) {
    EXPECT_NE(ReadWholeFile(dir_ / (name + ".out")).find("vingurkas: lost the relay at "), std::string::npos) << name;
  }
  const std::string recording = ReadWholeFile(dir_ / "one.keys");
  // Every key of the dialogue, once: keys that reach the relay late land together at the
  // frontier and share a line, so the keys are counted, not the lines.
  std::size_t keys = 0;
  std::istringstream lines(recording);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("start ", 0) == 0) continue;
    std::istringstream words(line);
    for (std::string word; words >> word;) ++keys;
    --keys;  // the stamp
  }
  EXPECT_EQ(keys, halves[0].size() + halves[1].size()) << recording;
  EXPECT_EQ(recording, ReadWholeFile(dir_ / "two.keys"));

  for (const std::string name : {"one", "two"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> replay{VINGURKAS_BINARY, "--headless", "--keys", (dir_ / (name + ".keys")).string(),
                                    "--until", "13"};
    for (const std::string& time : shot_times) {
      replay.push_back("--shot");
      replay.push_back(time + "=" + (dir_ / ("replay-" + name + "-" + time + ".png")).string());
    }
    Child headless(replay, {}, dir_ / "replay.out");
    ASSERT_EQ(headless.Wait(), 0) << ReadWholeFile(dir_ / "replay.out");
    for (const std::string& time : shot_times) {
      EXPECT_TRUE(ReadWholeFile(dir_ / (name + "-" + time + ".png")) ==
                  ReadWholeFile(dir_ / ("replay-" + name + "-" + time + ".png")))
          << "shot at " << time;
    }
  }
}

TEST_F(WindowPeers, ASignalStopsASeatThatWaitsOnTheFrontierAsItStopsALoneWindow) {
  testing::ScratchDir scratch;
  testing::RelayProgram relay(scratch, {"--seats", "2", "--wait"});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  Child seat({VINGURKAS_BINARY, "--join", relay.Link(), "--scale", "1", "--record", (dir_ / "seat.keys").string()},
             GameEnvironment(), dir_ / "seat.out");
  ASSERT_TRUE(seat.Started());
  ASSERT_FALSE(Xdotool({"search", "--sync", "--name", "^vingurkas: waiting for seat 2$"}).empty());
  // Held at the start: the game has stood within its first tenth of a second.
  kill(seat.Pid(), SIGTERM);
  EXPECT_EQ(seat.Wait(), 0) << ReadWholeFile(dir_ / "seat.out");
  EXPECT_NE(ReadWholeFile(dir_ / "seat.out").find("stopped at 0.0"), std::string::npos) << ReadWholeFile(dir_ / "seat.out");
  EXPECT_TRUE(ReadWholeFile(dir_ / "seat.keys").starts_with("start ")) << ReadWholeFile(dir_ / "seat.keys");
}

// A window seat killed and started again with the same link on the same computer has
// its seat back from the token it kept, steers the game again, and each picture is the
// relay's recording's. The session's end takes the kept seat away.
TEST_F(WindowPeers, AWindowSeatKilledAndStartedAgainHasItsSeatBack) {
  testing::ScratchDir scratch;
  const fs::path record = dir_ / "session.keys";
  testing::RelayProgram relay(scratch, {"--seats", "1", "--start", "10:00:00.00", "--record", record.string()});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  const auto seat_run = [&](const std::string& name) {
    return std::vector<std::string>{VINGURKAS_BINARY, "--join", relay.Link(), "--scale", "1",
                                    "--shot", "12=" + (dir_ / (name + "-12.png")).string()};
  };
  Child first(seat_run("first"), GameEnvironment("seat-state"), dir_ / "first.out");
  ASSERT_EQ(AwaitWindows("^vingurkas$", 1).size(), 1u) << ReadWholeFile(dir_ / "first.out");
  kill(first.Pid(), SIGKILL);
  first.Wait();
  // The X server may give the next window the killed one's id: it is gone first.
  ASSERT_TRUE(AwaitNoWindow("^vingurkas"));
  Child again(seat_run("again"), GameEnvironment("seat-state"), dir_ / "again.out");
  const std::vector<std::string> windows = AwaitWindows("^vingurkas$", 1);
  ASSERT_EQ(windows.size(), 1u) << ReadWholeFile(dir_ / "again.out");
  const std::string& window = windows[0];
  const std::vector<std::string> typed = {"Return", "Return", "n", "O"};
  Xdotool({"windowfocus", "--sync", window});
  std::vector<std::string> typing{"key", "--delay", "200"};
  typing.insert(typing.end(), typed.begin(), typed.end());
  Xdotool(typing);
  ASSERT_TRUE(AwaitFile(dir_ / "again-12.png", again)) << ReadWholeFile(dir_ / "again.out");
  kill(again.Pid(), SIGTERM);
  EXPECT_EQ(again.Wait(), 0) << ReadWholeFile(dir_ / "again.out");
  ASSERT_EQ(relay.Wait(), 0) << relay.Err();
  EXPECT_NE(relay.Err().find("seat 1 ("), std::string::npos) << relay.Err();
  EXPECT_NE(relay.Err().find(") rejoined"), std::string::npos) << relay.Err();
  EXPECT_EQ(ReadWholeFile(dir_ / "again.out").find("watching"), std::string::npos) << ReadWholeFile(dir_ / "again.out");
  // The keys typed into the window started again are the seat's: the only keys of the session.
  EXPECT_EQ(ReadKeyScript(record.string()).keys.size(), typed.size()) << ReadWholeFile(record);
  EXPECT_TRUE(fs::is_empty(dir_ / "seat-state" / "vingurkas")) << "the session is over: no seat is kept";

  Child replay({VINGURKAS_BINARY, "--headless", "--keys", record.string(), "--until", "13", "--shot",
                "12=" + (dir_ / "replay-12.png").string()},
               {}, dir_ / "replay.out");
  ASSERT_EQ(replay.Wait(), 0) << ReadWholeFile(dir_ / "replay.out");
  EXPECT_TRUE(ReadWholeFile(dir_ / "again-12.png") == ReadWholeFile(dir_ / "replay-12.png"));
}

// An arrow held down, repeated 30 times a second as a keyboard repeats it, for longer than
// anyone types in one go: the seat is a player holding a key, not a flood. It keeps its
// seat and steers on after it (a repeat may be dropped where the game lags behind the wall
// clock, as a full keyboard buffer drops one), and the window shows what the relay's
// recording replays to.
TEST_F(WindowPeers, AnArrowHeldDownKeepsItsSeatAndEveryRepeatPlays) {
  testing::ScratchDir scratch;
  const fs::path record = dir_ / "session.keys";
  testing::RelayProgram relay(scratch, {"--seats", "1", "--start", "10:00:00.00", "--record", record.string()});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  Child seat({VINGURKAS_BINARY, "--join", relay.Link(), "--scale", "1", "--shot",
              "20=" + (dir_ / "seat-20.png").string()},
             GameEnvironment(), dir_ / "seat.out");
  const std::vector<std::string> windows = AwaitWindows("^vingurkas$", 1);
  ASSERT_EQ(windows.size(), 1u) << ReadWholeFile(dir_ / "seat.out");
  Xdotool({"windowfocus", "--sync", windows[0]});
  // 13 s of repeats: a seat once lost its seat after 10.5 s of them.
  constexpr std::size_t kRepeats = 390;
  std::vector<std::string> holding{"key", "--delay", "33"};
  holding.insert(holding.end(), kRepeats, "Left");
  Xdotool(holding);
  Xdotool({"key", "Return"});
  ASSERT_TRUE(AwaitFile(dir_ / "seat-20.png", seat)) << ReadWholeFile(dir_ / "seat.out");
  kill(seat.Pid(), SIGTERM);
  EXPECT_EQ(seat.Wait(), 0) << ReadWholeFile(dir_ / "seat.out");
  ASSERT_EQ(relay.Wait(), 0) << relay.Err();
  std::istringstream relay_log(relay.Err());
  for (std::string line; std::getline(relay_log, line);) {
    if (line.find("disconnected") == std::string::npos) continue;
    EXPECT_NE(line.find("the session has ended"), std::string::npos) << line;
  }
  // The key after the hold is the session's last: the seat was never sent away.
  const KeyScript keys = ReadKeyScript(record.string());
  ASSERT_GT(keys.keys.size(), kRepeats / 2) << ReadWholeFile(record);
  EXPECT_LE(keys.keys.size(), kRepeats + 1);
  EXPECT_EQ(keys.keys.back().key, ParseKeyScript("0 Enter\n", "the Enter key").keys.at(0).key) << ReadWholeFile(record);

  Child replay({VINGURKAS_BINARY, "--headless", "--keys", record.string(), "--until", "21", "--shot",
                "20=" + (dir_ / "replay-20.png").string()},
               {}, dir_ / "replay.out");
  ASSERT_EQ(replay.Wait(), 0) << ReadWholeFile(dir_ / "replay.out");
  EXPECT_TRUE(ReadWholeFile(dir_ / "seat-20.png") == ReadWholeFile(dir_ / "replay-20.png"));
}

}  // namespace
}  // namespace vingurkas
