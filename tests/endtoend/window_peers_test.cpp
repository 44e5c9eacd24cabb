// Online play in real windows on a virtual X display: two seats typed into with xdotool
// through one relay play one game, and each window's recording replays headless to the
// pictures that window showed.
#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

#include "endtoend/virtual_display.h"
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
  Child one(seat_run("one"), GameEnvironment(), dir_ / "one.out");
  ASSERT_TRUE(one.Started());
  // Alone, the first seat waits at the start for the second, and says so in its title bar.
  const std::string one_window = Xdotool({"search", "--sync", "--name", "^vingurkas: waiting for seat 2$"});
  ASSERT_FALSE(one_window.empty()) << ReadWholeFile(dir_ / "one.out");
  Child two(seat_run("two"), GameEnvironment(), dir_ / "two.out");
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

}  // namespace
}  // namespace vingurkas
