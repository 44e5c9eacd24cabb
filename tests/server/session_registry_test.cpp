// The registry's lifetimes on a clock the test moves, and the names it gives.
#include "server/session_registry.h"

#include <gtest/gtest.h>

#include <set>

#include "online/join_link.h"

namespace vingurkas::server {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// The least a session can hold: a number by which the test tells one room from another.
struct Room {
  int number;
};

TEST(SessionRegistry, UnjoinedSessionsGoAfterTenMinutesAndEveryOneAfterADay) {
  SessionRegistry<Room> registry;
  // A default time point; the test's times are offsets from it, so the run does not depend on the
  // real clock.
  const ServerClock::time_point start;
  const std::string lonely = online::MakeAccessKey();
  const std::string played = online::MakeAccessKey();
  registry.Add(lonely, std::make_shared<Room>(Room{1}), start);
  // Joining at minute nine falls inside the ten-minute limit, so at minute ten just the other
  // session is overdue.
  registry.Joined(registry.Add(played, std::make_shared<Room>(Room{2}), start), start + minutes(9));
  // One nanosecond short of the limit gives nothing, while exactly ten minutes does: the limit
  // itself counts as overdue.
  EXPECT_TRUE(registry.Overdue(start + minutes(10) - std::chrono::nanoseconds(1)).empty());
  auto over = registry.Overdue(start + minutes(10));
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0].first->room->number, 1);
  EXPECT_EQ(over[0].second, Overstay::unjoined);
  registry.Remove(lonely);
  EXPECT_EQ(registry.Find(lonely), nullptr);
  // A second join does not lengthen the day, which counts from the session's making.
  registry.Joined(*registry.Find(played), start + hours(20));
  EXPECT_TRUE(registry.Overdue(start + hours(24) - minutes(1)).empty());
  // Counting from the joins at 9 minutes or 20 hours would make the session due at 24:09 or 44:00,
  // so being due at 24:00 shows that they do not matter.
  over = registry.Overdue(start + hours(24));
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0].second, Overstay::day_over);
  EXPECT_EQ(registry.FindById(over[0].first->id), registry.Find(played));
}

TEST(SessionRegistry, IdsAreShortDistinctAndNoPartOfTheKey) {
  SessionRegistry<Room> registry;
  std::set<std::string> ids;
  for (int i = 0; i < 200; ++i) {
    const std::string key = online::MakeAccessKey();
    const std::string& id = registry.Add(key, std::make_shared<Room>(Room{i}), {}).id;
    EXPECT_EQ(id.size(), 8u);
    // Looking for the id's first four characters is stricter than looking for the whole id: a
    // shared beginning already fails.
    EXPECT_EQ(key.find(id.substr(0, 4)), std::string::npos) << "the id " << id << " repeats its key " << key;
    ids.insert(id);
  }
  // The set drops repeated ids, so a full count means that the 200 are distinct.
  EXPECT_EQ(ids.size(), 200u);
  EXPECT_EQ(registry.Size(), 200u);
}

TEST(SessionRegistry, RecordNamesSortByStartAndCarryTheId) {
  const auto start = std::chrono::system_clock::from_time_t(1798828532);  // 2027-01-01 18:35:32 UTC
  EXPECT_EQ(RecordFileName(start, "k3Zq9aPw"), "20270101-183532-k3Zq9aPw.keys");
  // The fraction is cut, not rounded: 32.999 seconds still gives 32.
  EXPECT_EQ(RecordFileName(start + std::chrono::milliseconds(999), "x"), "20270101-183532-x.keys");
}

}  // namespace
}  // namespace vingurkas::server
