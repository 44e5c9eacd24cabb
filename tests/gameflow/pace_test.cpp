#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameflow/configure_game.h"
#include "services/services.h"
#include "support/host_test_support.h"

namespace vingurkas {
namespace {

using testing::Seconds;

// Remembers, for each second of virtual time, the last moment the picture changed.
class ChangeWatcher final : public HostLink {
 public:
  void Sync(Machine& machine, SyncReason) override {
    machine.SetSyncMark(machine.Now() + 1);  // look after every service call
    if (machine.display.changed) {
      machine.display.changed = false;
      const std::size_t second = machine.Now() / kBaseRateHz;
      if (last_change.size() <= second) last_change.resize(second + 1, 0);
      last_change[second] = machine.Now();
    }
    if (machine.Now() > Seconds(60)) machine.Stop();
  }
  std::vector<VirtualTime> last_change;
};

TEST(Pace, EveryQuestionOfTheDialogueIsWaitingWithinATenthOfASecond) {
  ChangeWatcher watcher;
  Machine machine({}, &watcher);
  // One answer at each whole second; the picture settles after each before the next.
  std::vector<std::string> answers = {"\r", "n", "Jonas\r", "a", "b", "\r", "c", "d", "\r", "e", "f", "\r", "n", "n"};
  for (std::size_t i = 0; i < answers.size(); ++i)
    for (char c : answers[i]) DeliverKey(machine, Seconds(i + 1), Key::Ordinary(static_cast<std::uint8_t>(c)));
  GameSettings settings;
  const ProgramResult result = RunProgram(machine, [&](Machine& m) { ConfigureGame(m, settings); });
  ASSERT_EQ(result.kind, EndKind::Ended);
  // The speed selector's preview moves and the score entry shows its value in every
  // pass, so their seconds never settle; after every other answer the next question
  // is drawn and then nothing more.
  const std::size_t kScoreEntrySecond = 11;
  for (std::size_t second = 1; second < answers.size(); ++second) {
    if (second == kScoreEntrySecond) continue;
    ASSERT_LT(second, watcher.last_change.size());
    const double settled_after = ToSeconds(watcher.last_change[second] - Seconds(second));
    EXPECT_LE(settled_after, 0.1) << "after answer " << second << " (" << answers[second - 1] << ")";
  }
}

}  // namespace
}  // namespace vingurkas
