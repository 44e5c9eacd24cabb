/*
 * Runs small programs against the host without a window and checks what it leaves behind:
 * pictures, tone log, sound file and report. The tests go through one helper that joins host,
 * machine and key script, runs the program to its end or its time limit, and hands back the
 * results; output files are then read from a scratch directory. Expected moments are counted in
 * machine time units from the costs of the service calls, so a changed cost moves them. The last
 * tests run one varied program several times to show that equal input gives equal output.
 */
#include "host/headless/headless_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/wav_writer.h"
#include "host/png_shot.h"
#include "services/cost_table.h"
#include "services/services.h"
#include "support/decoded_png_test_support.h"
#include "support/scratch_dir_test_support.h"

namespace vingurkas {
namespace {

using testing::DecodePng;
using testing::IsIndexedShot;
using testing::ReadWholeFile;
using testing::ScratchDir;

// One second of virtual time, 1193180 units, so R / 4 is 298295 units, a quarter of a second.
constexpr VirtualTime R = kBaseRateHz;

// Holds what outlives the host: the tone log is kept as text because the host that recorded the
// tones is destroyed when the helper returns.
struct HeadlessRun {
  ProgramResult result;
  RunReport report;
  std::string tone_log;
};

// Begin comes before the program's first service call and Finish after its last one, since the end
// shot, the length of the sound and the problems depend on how and when the run ended. The tests
// read the output files as soon as this returns. The host is declared before the machine that
// points to it, so it is destroyed after it.
HeadlessRun RunHeadless(const HostOptions& options, const HeadlessOptions& headless, const KeyScript& script,
                        const std::function<void(Machine&)>& program) {
  HeadlessHost host(options, headless, script);
  const auto machine = std::make_unique<Machine>(StartTimeOf(options, script), &host);
  host.Begin(*machine);
  const ProgramResult result = RunProgram(*machine, program);
  const RunReport report = host.Finish(result);
  return {result, report, FormatToneLog(host.Tones().Tones())};
}

// Picture A is complete at 14330 and stays until picture B starts at 74270.
void TwoPictures(Machine& m) {
  // The moments add up from the costs: 14318 + 12 = 14330 for picture A, then 999 x 60 = 59940
  // more gives 74270, and 12 more gives 74282.
  SetScreenMode(m, 12);    // until 14318
  SetPixel(m, 10, 10, 4);  // until 14330: picture A
  CountedPause(m, 999);    // 999 steps of 60, until 74270
  SetPixel(m, 10, 10, 2);  // until 74282: picture B
  CountedPause(m, 999);
  EndProgram(m);
}

TEST(HeadlessShots, AShotBetweenTwoPicturesShowsTheEarlierOne) {
  static_assert(cost::kModeSwitch == 14318 && cost::kPlotPoint == 12 && cost::kPauseStep == 60,
                "the times below follow from these costs");
  struct Case {
    VirtualTime at;
    int index_at_10_10;
  };
  // A call that starts at time T shows in shots stamped later than T, not in one stamped T itself.
  // The first pixel call starts at 14318, so the shot at 14318 still has index 0 and the one at
  // 14319 has index 4.
  const Case cases[] = {
      {14318, 0},   // the mode is set, the pixel not yet
      {14319, 4},   // within the call that sets it
      {40000, 4},   // during the pause
      {74270, 4},   // the very unit picture B starts: still A
      {74271, 2},   // within the call that draws B
      {100000, 2},
  };
  ScratchDir dir;
  HostOptions options;
  for (const Case& c : cases) options.shots.push_back({c.at, dir / (std::to_string(c.at) + ".png")});
  const HeadlessRun run = RunHeadless(options, {}, {}, TwoPictures);
  EXPECT_TRUE(run.report.problems.empty());
  for (const Case& c : cases) {
    const auto png = DecodePng(dir / (std::to_string(c.at) + ".png"));
    ASSERT_TRUE(png) << c.at;
    EXPECT_EQ(png->At(10, 10), c.index_at_10_10) << c.at;
    // Each picture holds a single colored pixel at most. Counting the whole image also catches a
    // stray or leftover pixel that the look at (10, 10) would miss.
    std::size_t others = 0;
    for (png_byte index : png->indices) others += index != 0;
    EXPECT_EQ(others, c.index_at_10_10 != 0 ? 1u : 0u) << c.at;
  }
}

TEST(HeadlessShots, AShotIsIndexedWithTheModesSizeAndPalette) {
  ScratchDir dir;
  HostOptions options;
  options.shots = {{R / 10, dir / "mode12.png"}, {std::nullopt, dir / "end.png"}};
  const HeadlessRun run = RunHeadless(options, {}, {}, [](Machine& m) {
    SetScreenMode(m, 12);
    SetPixel(m, 639, 479, 15);
    // The packed color holds blue in the high part, then green, then red, each from 0 to 63. The
    // pixel with index 3 is drawn only afterwards, but the shot stores indices and palette apart,
    // so both are checked separately.
    SetPaletteEntry(m, 3, 65536 * 1 + 256 * 32 + 63);  // blue 1, green 32, red 63
    SetPixel(m, 0, 0, 3);
    // Keeps the mode 12 picture up for 300000 units, so that the shot at R / 10 = 119318 falls
    // before the switch to mode 13.
    CountedPause(m, 5000);
    SetScreenMode(m, 13);
    SetPixel(m, 319, 199, 200);
    SetPaletteEntry(m, 200, 65536 * 62 + 256 * 0 + 17);
    EndProgram(m);
  });
  EXPECT_EQ(run.result.kind, EndKind::Ended);
  EXPECT_TRUE(run.report.problems.empty());

  const auto mode12 = DecodePng(dir / "mode12.png");
  ASSERT_TRUE(mode12);
  ASSERT_TRUE(IsIndexedShot(*mode12, 640, 480, 16));
  EXPECT_EQ(mode12->At(639, 479), 15);
  EXPECT_EQ(mode12->At(0, 0), 3);
  EXPECT_EQ(mode12->At(1, 0), 0);
  // round(v x 255 / 63): 63 -> 255, 32 -> 129.52 -> 130, 1 -> 4.05 -> 4
  EXPECT_EQ(mode12->palette[3].red, 255);
  EXPECT_EQ(mode12->palette[3].green, 130);
  EXPECT_EQ(mode12->palette[3].blue, 4);
  // Setting entry 3 must leave the other fifteen at their defaults.
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 3) continue;
    const PaletteEntry& entry = DefaultPalette()[i];
    EXPECT_EQ(mode12->palette[i].red, EightBitComponent(entry.red)) << i;
    EXPECT_EQ(mode12->palette[i].green, EightBitComponent(entry.green)) << i;
    EXPECT_EQ(mode12->palette[i].blue, EightBitComponent(entry.blue)) << i;
  }

  // The end shot is the last picture, although the program has gone back to text mode.
  const auto end = DecodePng(dir / "end.png");
  ASSERT_TRUE(end);
  ASSERT_TRUE(IsIndexedShot(*end, 320, 200, 256));
  EXPECT_EQ(end->At(319, 199), 200);
  EXPECT_EQ(end->At(318, 199), 0);
  // 17 -> 68.81 -> 69, 62 -> 250.95 -> 251
  EXPECT_EQ(end->palette[200].red, 69);
  EXPECT_EQ(end->palette[200].green, 0);
  EXPECT_EQ(end->palette[200].blue, 251);
  EXPECT_EQ(end->palette[255].red, EightBitComponent(DefaultPalette()[255].red));
}

// The program never ends by itself, so only the limit can stop it. Each round costs 12 + 6000
// units after the mode switch; the 48th pixel is done at 14318 + 47 x 6012 + 12 = 296894, and the
// limit at 298295 falls in the pause after it.
TEST(HeadlessRuns, TheLimitStopsTheRunAndTheEndShotShowsWhereItStopped) {
  ScratchDir dir;
  HostOptions options;
  options.shots = {{std::nullopt, dir / "end.png"}};
  HeadlessOptions headless;
  headless.until = R / 4;
  int frames = 0;
  const HeadlessRun run = RunHeadless(options, headless, {}, [&](Machine& m) {
    SetScreenMode(m, 12);
    for (;;) {
      SetPixel(m, static_cast<float>(frames % 640), 0, 9);
      // Counted only after the pixel call has returned, and captured by reference so that the
      // count survives the stop.
      ++frames;
      CountedPause(m, 100);
    }
  });
  EXPECT_EQ(run.result.kind, EndKind::Stopped);
  EXPECT_TRUE(run.report.stopped);
  // Stopped within one service call of the limit: a pause step here.
  EXPECT_GE(run.result.at, R / 4);
  EXPECT_LT(run.result.at, R / 4 + cost::kPauseStep);
  const auto end = DecodePng(dir / "end.png");
  ASSERT_TRUE(end);
  std::size_t drawn = 0;
  for (png_uint_32 x = 0; x < 640; ++x) drawn += end->At(x, 0) == 9;
  // Each round colors a new column of row 0 until the row is full, hence the cap at 640.
  EXPECT_EQ(drawn, static_cast<std::size_t>(std::min(frames, 640)));
}

TEST(HeadlessRuns, KeysEnterAtTheFirstPollAtOrAfterTheirStamps) {
  const KeyScript script = ParseKeyScript("0.5 a b\n1.25 Esc\n", "keys.txt");
  struct Read {
    char key;
    VirtualTime polled_at;
  };
  std::vector<Read> reads;
  const HeadlessRun run = RunHeadless({}, {}, script, [&](Machine& m) {
    for (;;) {
      // Taken before the poll, because the poll itself moves the clock on by its cost.
      const VirtualTime before = m.Now();
      const KeyCode key = ReadKeyNoWait(m);
      // An empty code means that no key was waiting; it must be skipped before key[0] is read.
      if (key.empty()) continue;
      reads.push_back({key[0], before});
      if (key == keys::kEsc) EndProgram(m);
    }
  });
  EXPECT_EQ(run.result.kind, EndKind::Ended);
  EXPECT_FALSE(run.report.stopped);
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[0].key, 'a');
  EXPECT_GE(reads[0].polled_at, R / 2);
  // The loop spends time on nothing but polls, so the first poll at or after the stamp starts less
  // than one poll's cost later.
  EXPECT_LT(reads[0].polled_at, R / 2 + cost::kKeyPoll);
  EXPECT_EQ(reads[1].key, 'b');
  // Both keys carry the stamp 0.5, but a poll gives one key, so the second comes with the very
  // next poll.
  EXPECT_EQ(reads[1].polled_at, reads[0].polled_at + cost::kKeyPoll);
  EXPECT_EQ(reads[2].key, '\x1b');
  EXPECT_GE(reads[2].polled_at, R + R / 4);
  EXPECT_LT(reads[2].polled_at, R + R / 4 + cost::kKeyPoll);
}

TEST(HeadlessRuns, TheToneLogHasALinePerToneThatSounds) {
  static_assert(cost::kToneCall == 60, "the start times below follow from it");
  ScratchDir dir;
  HeadlessOptions headless;
  headless.tones_path = dir / "tones.txt";
  // A period here is 2048 units whatever the frequency, and a length of 1 gives 33 of them; 0.6 x
  // 33 = 19.8 is cut to 19. The third tone ends at 135228 + 19 x 2048 = 174140, well inside the
  // long pause.
  const HeadlessRun run = RunHeadless({}, headless, {}, [](Machine& m) {
    PlayTone(m, 1000, 1.0f);   // starts at 60, 33 periods
    PlayTone(m, 2000, 1.0f);   // waits; starts as the first ends, at 60 + 33 x 2048 = 67644
    PlayTone(m, 4000, 0.6f);   // 19 periods from 67644 + 67584 = 135228
    CountedPause(m, 3000);     // all three sound out before the end
    PlayTone(m, 37, 100.0f);   // 3300 periods, cut off by the end
    CountedPause(m, 10);
    EndProgram(m);
  });
  // Each line has the start in seconds, the frequency and the periods. The last tone keeps its
  // full 3300 although the program ends soon after it starts.
  const std::string expected =
      "0.000050 1000 33\n"  // 60 / 1193180 = 0.0000503
      "0.056692 2000 33\n"  // 67644 / 1193180 = 0.0566922
      "0.113334 4000 19\n"  // 135228 / 1193180 = 0.1133341
      "0.260810 37 3300\n"; // after the pause: (131133 + 3000 x 60 + 60) / 1193180 = 0.2608098
  EXPECT_EQ(run.tone_log, expected);
  EXPECT_EQ(ReadWholeFile(dir / "tones.txt"), expected);
  EXPECT_TRUE(run.report.problems.empty());
}

// The tone lasts 66 x 2048 = 135168 units, about 0.11 s, while the run takes just over a second,
// so a file that stopped with the sound would be far too short.
TEST(HeadlessRuns, TheWavCoversTheWholeRun) {
  ScratchDir dir;
  HeadlessOptions headless;
  headless.wav_path = dir / "sound.wav";
  const HeadlessRun run = RunHeadless({}, headless, {}, [](Machine& m) {
    PlayTone(m, 1000, 2.0f);
    CountedPause(m, 20000);
    EndProgram(m);
  });
  const std::string wav = ReadWholeFile(dir / "sound.wav");
  // Must stop the test here, since the unsigned subtraction below would wrap around for a file
  // shorter than the 44-byte header.
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.size() - 44, 2 * WavSampleCount(run.result.at));
  // 60 + 20000 x 60 units is 1.0057661 s: 44354.29 samples, so 44355 cover it.
  EXPECT_EQ(WavSampleCount(run.result.at), 44355u);
}

TEST(HeadlessRuns, ShotsThatCannotBeTakenAreReported) {
  ScratchDir dir;
  HostOptions options;
  // Three different failures: no picture exists yet at time 0, the run is over after about 15000
  // units and so long before R, and the last path cannot be written although there is a picture.
  // The problems are expected in the order of the shots.
  options.shots = {{0, dir / "too-early.png"},
                   {R, dir / "too-late.png"},
                   {std::nullopt, "/nonexistent/dir/end.png"}};
  const HeadlessRun run = RunHeadless(options, {}, {}, [](Machine& m) {
    CountedPause(m, 10);  // still in text mode: no picture yet
    SetScreenMode(m, 12);
    EndProgram(m);
  });
  ASSERT_EQ(run.report.problems.size(), 3u);
  EXPECT_NE(run.report.problems[0].find("too-early.png"), std::string::npos) << run.report.problems[0];
  EXPECT_NE(run.report.problems[1].find("too-late.png"), std::string::npos) << run.report.problems[1];
  EXPECT_NE(run.report.problems[2].find("/nonexistent/dir/end.png"), std::string::npos) << run.report.problems[2];
  EXPECT_FALSE(std::filesystem::exists(dir / "too-early.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "too-late.png"));
}

// A little program with everything a run can vary in: the clock seeds the random
// colors, keys steer the drawing, tones follow the keys.
void Doodle(Machine& m) {
  // The seed is set before the first random draw, so every circle depends on the start time.
  SetScreenMode(m, 12);
  SeedRandom(m, SecondsSinceMidnight(m));
  float x = 320.0f;
  for (;;) {
    const KeyCode key = ReadKeyNoWait(m);
    // Ends the run before the tone and the circle, so Esc leaves neither.
    if (key == keys::kEsc) EndProgram(m);
    if (key == keys::kLeft) x -= 7.0f;
    if (key == keys::kRight) x += 7.0f;
    // The last byte of the code picks the tone, which also works for two-byte keys: 'x' is 120,
    // 120 % 16 = 8, giving 1000. The check for an empty code protects back().
    if (!key.empty()) PlayTone(m, 200 + 100 * static_cast<int>(key.back() % 16), 0.5f);
    DrawCircle(m, x, 240.0f, 10.0f + 200.0f * RandomUnit(m), RoundToInt(RandomUnit(m) * 14.0f + 1.0f));
    CountedPause(m, 300);
  }
}

// Holds the contents of the files, not their paths, so comparing two runs compares them byte for
// byte.
struct DoodleFiles {
  std::string early;
  std::string late;
  std::string end;
  std::string tones;
};

// The name goes in front of every output file, so several runs can share one directory without
// overwriting each other.
DoodleFiles RunDoodle(const ScratchDir& dir, const std::string& name, const std::string& script_text) {
  HostOptions options;
  // With the script below, the early shot at 0.33 s follows the keys stamped 0.2, and the late one
  // at about 1.14 s falls between those stamped 0.9 and the final Esc at 1.6.
  options.shots = {{R / 3, dir / (name + "-early.png")},
                   {R + R / 7, dir / (name + "-late.png")},
                   {std::nullopt, dir / (name + "-end.png")}};
  HeadlessOptions headless;
  headless.tones_path = dir / (name + "-tones.txt");
  const HeadlessRun run = RunHeadless(options, headless, ParseKeyScript(script_text, "doodle"), Doodle);
  EXPECT_EQ(run.result.kind, EndKind::Ended);
  EXPECT_TRUE(run.report.problems.empty());
  return {ReadWholeFile(dir / (name + "-early.png")), ReadWholeFile(dir / (name + "-late.png")),
          ReadWholeFile(dir / (name + "-end.png")), ReadWholeFile(dir / (name + "-tones.txt"))};
}

TEST(HeadlessRuns, TheSameScriptAndStartGiveTheSameShotsAndTones) {
  const std::string script =
      "start 10:00:00.00\n"
      "0.2 Left Left x\n"
      "0.9 Right \"abc\"\n"
      "1.6 Esc\n";
  ScratchDir dir;
  const DoodleFiles first = RunDoodle(dir, "first", script);
  const DoodleFiles second = RunDoodle(dir, "second", script);
  // Two empty strings would compare equal too, so there must be a picture before the comparisons
  // mean anything.
  ASSERT_FALSE(first.end.empty());
  EXPECT_EQ(first.early, second.early);
  EXPECT_EQ(first.late, second.late);
  EXPECT_EQ(first.end, second.end);
  EXPECT_EQ(first.tones, second.tones);
  // Left, Left and x make three, Right and the three letters of "abc" four more.
  EXPECT_EQ(std::count(first.tones.begin(), first.tones.end(), '\n'), 7);  // a tone per key but Esc

  // Another start time seeds other colors: the comparison above can tell runs apart.
  const DoodleFiles other = RunDoodle(dir, "other", "start 10:00:01.00\n" + script.substr(script.find('\n') + 1));
  EXPECT_NE(first.end, other.end);
}

}  // namespace
}  // namespace vingurkas
