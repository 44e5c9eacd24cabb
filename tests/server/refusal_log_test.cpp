// Refusals in the log: each kind once a second at most, the lines standing for the
// others with their count; a kind that has been quiet for a second is written at once.
#include "server/refusal_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vingurkas::server {
namespace {

struct Written {
  std::string line;
  std::uint64_t count;
  friend bool operator==(const Written&, const Written&) = default;
};

void PrintTo(const Written& written, std::ostream* out) { *out << written.line << " x" << written.count; }

class RefusalLogTest : public ::testing::Test {
 protected:
  asio::io_context io_;
  std::vector<Written> written_;
  RefusalLog log_{io_, [this](const std::string& line, std::uint64_t count) { written_.push_back({line, count}); }};
};

TEST_F(RefusalLogTest, WritesTheFirstOfEachKindAtOnceAndTheRestOfItsSecondAsOneLineWithTheirCount) {
  for (int i = 1; i <= 1000; ++i) {
    log_.Refused("key", "wrong key " + std::to_string(i));
    if (i % 100 == 0) log_.Refused("full", "full " + std::to_string(i));
  }
  EXPECT_EQ(written_, (std::vector<Written>{{"wrong key 1", 1}, {"full 100", 1}}));
  // The second runs out, and one more after it; then each kind, having had a quiet second, is done.
  io_.run();
  ASSERT_EQ(written_.size(), 4u);
  // Which kind's second ends first is the timer's affair.
  std::sort(written_.begin() + 2, written_.end(), [](const Written& a, const Written& b) { return a.line < b.line; });
  EXPECT_EQ(written_, (std::vector<Written>{{"wrong key 1", 1}, {"full 100", 1}, {"full 1000", 9}, {"wrong key 1000", 999}}));
  log_.Refused("key", "wrong key again");
  EXPECT_EQ(written_.back(), (Written{"wrong key again", 1}));
}

TEST_F(RefusalLogTest, ClosingWritesWhatWasCountedAndThenEachRefusalAsItComes) {
  log_.Refused("key", "one");
  log_.Refused("key", "two");
  log_.Refused("key", "three");
  log_.Close();
  log_.Refused("key", "after");
  io_.run();
  EXPECT_EQ(written_, (std::vector<Written>{{"one", 1}, {"three", 2}, {"after", 1}}));
}

}  // namespace
}  // namespace vingurkas::server
