/*
 * Checks what one PlayTick does when Esc is waiting, for each way of answering its two questions,
 * quit and then reconfigure. The answers are queued before the tick, so the dialog finds them at
 * once and the tests can count the keys left over.
 */
#include <gtest/gtest.h>

#include "support/play_test_support.h"
#include "playfield/esc.h"
#include "playfield/score_line.h"
#include "playfield/targets.h"
#include "playfield/tick.h"

namespace vingurkas {
namespace {

using testing::PlayFixture;
using testing::TypeText;

constexpr Key kEsc = Key::Ordinary(27);

// Each test begins with the targets drawn, a score worth keeping and Esc as the first key in line.
struct EscFixture : PlayFixture {
  EscFixture() {
    DrawTargets(machine, field);
    red().score = 4;
    DeliverKey(machine, 0, kEsc);
  }
  // A key may still be arriving or already be in the buffer, so both are counted.
  std::size_t KeysLeft() const { return machine.keyboard.arriving.size() + machine.keyboard.buffer.size(); }
};

TEST(HandleEsc, YesToQuitWipesTheScreenAndEndsTheProgram) {
  for (char yes : {'t', 'T'}) {
    EscFixture f;
    FillBox(f.machine, 0, 0, 639, 479, 9);
    DeliverKey(f.machine, 0, Key::Ordinary(static_cast<std::uint8_t>(yes)));
    // The program ends inside the tick, so PlayTick does not return here and RunProgram catches
    // the end.
    const ProgramResult result = RunProgram(f.machine, [&](Machine& m) { PlayTick(m, f.game); });
    EXPECT_EQ(result.kind, EndKind::Ended) << yes;
    EXPECT_EQ(result.exit_status, 0);
    // The tiles sweep all but the nine columns on the right.
    EXPECT_EQ(f.At(100, 100), 0);
    EXPECT_EQ(f.At(325, 240), 0) << "the quit box is gone too";
    EXPECT_EQ(f.At(635, 240), 9);
  }
}

TEST(HandleEsc, NoThenYesAsksToReconfigureOnAClearedScreen) {
  EscFixture f;
  TypeText(f.machine, 0, "nT");
  EXPECT_EQ(PlayTick(f.machine, f.game), PlayOutcome::Reconfigure);
  // An all-zero picture also means that this tick printed no score line.
  EXPECT_EQ(f.Picture(), std::vector<std::uint8_t>(640 * 480, 0));
  EXPECT_EQ(f.red().score, 4.0f);
  EXPECT_EQ(f.KeysLeft(), 0u);
}

TEST(HandleEsc, NoTwiceGoesOnWithTheScoreLineAloneOnTheScreen) {
  // A second Esc at the quit question is an ordinary no.
  for (const char* answers : {"nn", "\x1bN"}) {
    EscFixture f;
    TypeText(f.machine, 0, std::string(answers) + "w");
    EXPECT_EQ(PlayTick(f.machine, f.game), std::nullopt) << answers;
    PlayFixture reference;
    PrintScoreLine(reference.machine, f.field);
    EXPECT_EQ(f.Picture(), reference.Picture()) << answers;
    // The index moved from 1 to 2, so the tick ran to its end after the dialog.
    EXPECT_EQ(f.field.trail_index, 2);
    EXPECT_EQ(f.KeysLeft(), 1u) << "the key after the answers waits for the next tick";
  }
}

// Esc is used twice, for steering and for the dialog, but is taken from the queue once.
TEST(HandleEsc, EscAsASteeringKeyFlipsItsRunnerAndStillAsks) {
  EscFixture f;
  f.red().sideways_key = keys::kEsc;
  TypeText(f.machine, 0, "nn");
  PlayTick(f.machine, f.game);
  EXPECT_EQ(f.red().vx, -1.0f);
  EXPECT_EQ(f.KeysLeft(), 0u);
}

}  // namespace
}  // namespace vingurkas
