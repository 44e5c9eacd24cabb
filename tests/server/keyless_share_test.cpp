// Which connection without the key is given up for a newcomer: a table of comings and
// goings in a share of four with two for each address.
#include "server/keyless_share.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace vingurkas::server {
namespace {

using Why = KeylessShare::Why;

// Each step: "A" a connection from A comes, "*P" one from the trusted proxy P comes (no
// one's yet), "2>X" the third connection to come says it is X's, "-2" the third leaves.
// The given up, numbered by the order they came, in the order they were given up.
struct Story {
  const char* name;
  std::vector<std::string> steps;
  std::string given_up;
};

std::string Tell(const std::vector<std::string>& steps) {
  KeylessShare share({4, 2});
  std::vector<KeylessShare::Place> places;
  std::ostringstream given_up;
  for (const std::string& step : steps) {
    const std::size_t to = step.find('>');
    if (step[0] == '-') {
      share.Leave(places.at(std::stoul(step.substr(1))));
    } else if (to != std::string::npos) {
      share.Attribute(places.at(std::stoul(step.substr(0, to))), step.substr(to + 1));
    } else {
      const int number = static_cast<int>(places.size());
      const bool no_ones = step[0] == '*';
      places.push_back(share.Enter(no_ones ? step.substr(1) : step, no_ones, [&given_up, number](Why why) {
        given_up << number << (why == Why::room ? "" : "!") << ' ';
      }));
    }
  }
  share.GiveUpAll();
  EXPECT_EQ(share.Size(), 0u);
  return given_up.str();
}

TEST(KeylessShare, GivesUpTheOldestOfTheAddressThatHoldsTooManyAndNeverTheNewcomer) {
  // A "!" marks those given up at the end, as the listener closes.
  const Story stories[] = {
      {"within the limits nothing is given up", {"A", "A", "B", "C"}, "0! 1! 2! 3! "},
      {"an address past its part gives up its oldest", {"A", "B", "A", "A"}, "0 1! 2! 3! "},
      {"one that left makes room", {"A", "A", "-0", "A"}, "1! 2! "},
      {"past the share, the address that holds the most gives up its oldest", {"A", "B", "B", "C", "D"},
       "1 0! 2! 3! 4! "},
      {"among addresses that hold as many, the one whose oldest came first", {"B", "A", "C", "D", "E"},
       "0 1! 2! 3! 4! "},
      {"a lone newcomer stays when all hold one", {"A", "B", "C", "D", "E", "F"}, "0 1 2! 3! 4! 5! "},
      {"the proxy's connections have no part until they name their client", {"*P", "*P", "*P", "*P"},
       "0! 1! 2! 3! "},
      {"named, they count for their client", {"*P", "*P", "*P", "0>X", "1>X", "2>X"}, "0 1! 2! "},
      {"a client named by the proxy shares its part with its own connections", {"X", "*P", "1>X", "X"}, "0 1! 2! "},
      {"no one's connections count as one address in the share", {"*P", "*P", "A", "B", "*P"}, "0 1! 2! 3! 4! "},
      {"a connection given up is gone: its leave changes nothing", {"A", "A", "A", "-0", "B", "B"}, "0 1! 2! 3! 4! "},
  };
  for (const Story& story : stories) EXPECT_EQ(Tell(story.steps), story.given_up) << story.name;
}

TEST(KeylessShare, RefusesLimitsThatLetNoConnectionIn) {
  EXPECT_THROW(KeylessShare({0, 1}), std::invalid_argument);
  EXPECT_THROW(KeylessShare({4, 0}), std::invalid_argument);
}

}  // namespace
}  // namespace vingurkas::server
