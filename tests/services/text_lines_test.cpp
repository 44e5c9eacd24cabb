#include "services/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vingurkas {
namespace {

// The line numbers in a key script's refusals and in the manual page's complaints come
// from this count: an extra empty line at the end, or a lost last line, shifts them.
TEST(TextLines, ALineEndClosesALineAndALastLineWithoutOneStillCounts) {
  struct Case {
    std::string text;
    std::vector<std::string_view> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\n", {"one"}},
      {"one\ntwo", {"one", "two"}},
      {"\n\n", {"", ""}},
      {"one\n\nthree\n", {"one", "", "three"}},
      // A carriage return is the reader's to drop: the split keeps every other byte.
      {"one\r\ntwo\r", {"one\r", "two\r"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinesOf(c.text), c.lines) << "text \"" << c.text << "\"";
  }
}

}  // namespace
}  // namespace vingurkas
