// The game in a real window on a virtual X display: real X key events typed with
// xdotool, the recording replayed headless, and the pictures of the two runs compared.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "endtoend/virtual_display.h"
#include "host/key_script.h"

namespace vingurkas {
namespace {

using WindowSmoke = VirtualDisplay;

TEST_F(WindowSmoke, RealKeysPlayTheGameAndTheRecordingReplaysHeadlessToTheSamePictures) {
  const std::vector<std::string> shot_times = {"0.5", "4", "7", "end"};
  std::vector<std::string> window_run{VINGURKAS_BINARY, "--scale", "1", "--record", (dir_ / "recording.txt").string()};
  for (const std::string& time : shot_times) {
    window_run.push_back("--shot");
    window_run.push_back(time + "=" + (dir_ / ("window-" + time + ".png")).string());
  }
  Child game(window_run, GameEnvironment(), dir_ / "window.out");
  ASSERT_TRUE(game.Started());
  // Keys go to the window that has the focus, so it is found once the game draws in it:
  // a window of that name may be there before the one the game keeps.
  ASSERT_TRUE(AwaitFile(dir_ / "window-0.5.png", game)) << ReadWholeFile(dir_ / "window.out");
  const std::vector<std::string> window = AwaitWindows("^vingurkas$", 1);
  ASSERT_EQ(window.size(), 1u);
  Xdotool({"windowfocus", "--sync", window[0]});
  // The title; the speed; no sound; three players with names (the second and third
  // empty) and keys; the score to reach; short runners; no change. Then play, and Esc
  // with "t" to quit through the tile wipe.
  Xdotool({"key", "--delay", "300", "Return", "Return", "n", "O", "n", "a", "Return", "a", "z", "Return", "k",
           "m", "Return", "Up", "Down", "Return", "n", "n"});
  // Play runs until its shot at 7 s.
  ASSERT_TRUE(AwaitFile(dir_ / "window-7.png", game)) << ReadWholeFile(dir_ / "window.out");
  Xdotool({"key", "--delay", "300", "Escape", "t"});
  const std::optional<int> status = game.Wait();
  ASSERT_EQ(status, 0) << ReadWholeFile(dir_ / "window.out");

  // Each X key event became the key the game expects, once.
  const KeyScript recording = ReadKeyScript((dir_ / "recording.txt").string());
  ASSERT_TRUE(recording.start.has_value());
  std::vector<Key> typed;
  for (const StampedKey& key : recording.keys) typed.push_back(key.key);
  const Key enter = Key::Ordinary(13);
  const std::vector<Key> expected = {
      enter, enter, Key::Ordinary('n'), Key::Ordinary('O'), Key::Ordinary('n'), Key::Ordinary('a'), enter,
      Key::Ordinary('a'), Key::Ordinary('z'), enter, Key::Ordinary('k'), Key::Ordinary('m'), enter,
      Key::Extended(72), Key::Extended(80), enter, Key::Ordinary('n'), Key::Ordinary('n'), Key::Ordinary(27),
      Key::Ordinary('t')};
  EXPECT_EQ(typed, expected);

  std::vector<std::string> replay{VINGURKAS_BINARY, "--headless", "--keys", (dir_ / "recording.txt").string()};
  for (const std::string& time : shot_times) {
    replay.push_back("--shot");
    replay.push_back(time + "=" + (dir_ / ("headless-" + time + ".png")).string());
  }
  Child headless(replay, {}, dir_ / "headless.out");
  ASSERT_EQ(headless.Wait(), 0) << ReadWholeFile(dir_ / "headless.out");
  // Both runs end at the same virtual time, with the same pictures on the way.
  EXPECT_EQ(ReadWholeFile(dir_ / "headless.out"), ReadWholeFile(dir_ / "window.out"));
  for (const std::string& time : shot_times) {
    const std::string window_shot = ReadWholeFile(dir_ / ("window-" + time + ".png"));
    EXPECT_FALSE(window_shot.empty()) << time;
    EXPECT_TRUE(window_shot == ReadWholeFile(dir_ / ("headless-" + time + ".png"))) << "shot at " << time;
  }
}

TEST_F(WindowSmoke, ATerminationSignalCtrlCOrTheTerminalClosedEndsWithStatusZeroAndTheRecordingWritten) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    const fs::path recording = dir_ / "signal.keys";
    Child game({VINGURKAS_BINARY, "--scale", "1", "--record", recording.string()}, GameEnvironment(),
               dir_ / "signal.out");
    ASSERT_TRUE(game.Started());
    Xdotool({"search", "--sync", "--name", "^vingurkas$"});
    kill(game.Pid(), signal_number);
    EXPECT_EQ(game.Wait(), 0) << ReadWholeFile(dir_ / "signal.out");
    EXPECT_NE(ReadWholeFile(dir_ / "signal.out").find("stopped at "), std::string::npos) << ReadWholeFile(dir_ / "signal.out");
    EXPECT_TRUE(ReadKeyScript(recording.string()).start.has_value());
    fs::remove(recording);
  }
}

TEST_F(WindowSmoke, TheWindowDestroyedFromOutsideOrTheDisplayLostEndsWithStatusOneAndEveryOutputWritten) {
  // The X server's end comes last: the display goes with it.
  for (const bool server_ends : {false, true}) {
    SCOPED_TRACE(server_ends ? "the X server ended" : "the window destroyed by another program");
    const fs::path recording = dir_ / "lost.keys";
    const fs::path shot = dir_ / "lost.png";
    const fs::path first = dir_ / "first.png";
    Child game({VINGURKAS_BINARY, "--scale", "1", "--record", recording.string(), "--shot", "0.5=" + first.string(),
                "--shot", "end=" + shot.string()},
               GameEnvironment(), dir_ / "lost.out");
    ASSERT_TRUE(game.Started());
    // The title's picture is up once its colours cycle.
    ASSERT_TRUE(AwaitFile(first, game)) << ReadWholeFile(dir_ / "lost.out");
    fs::remove(first);
    const std::vector<std::string> window = AwaitWindows("^vingurkas$", 1);
    ASSERT_EQ(window.size(), 1u);
    if (server_ends) {
      server_->End();
    } else {
      Xdotool({"windowclose", window[0]});
    }
    const std::string said = [&] {
      const std::optional<int> status = game.Wait();
      EXPECT_EQ(status, 1);
      return ReadWholeFile(dir_ / "lost.out");
    }();
    EXPECT_NE(said.find("vingurkas: the window is gone: "), std::string::npos) << said;
    EXPECT_NE(said.find("stopped at "), std::string::npos) << said;
    EXPECT_TRUE(ReadKeyScript(recording.string()).start.has_value());
    EXPECT_FALSE(ReadWholeFile(shot).empty());
  }
}

TEST(Window, WithoutADisplayItSaysSoAndSuggestsHeadless) {
  const fs::path said_file = fs::temp_directory_path() / ("vingurkas-no-display-" + std::to_string(getpid()));
  Child game({VINGURKAS_BINARY}, {"DISPLAY=:9999", "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY="}, said_file);
  ASSERT_TRUE(game.Started());
  EXPECT_EQ(game.Wait(), 1);
  const std::string said = ReadWholeFile(said_file);
  fs::remove(said_file);
  EXPECT_NE(said.find("cannot open a window"), std::string::npos) << said;
  EXPECT_NE(said.find("--headless"), std::string::npos) << said;
}

}  // namespace
}  // namespace vingurkas
