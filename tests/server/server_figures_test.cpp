// The metrics page as a Prometheus server scrapes it: every family once, each sample line
// a name, labels and a number, the instance on every sample.
#include "server/server_figures.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

namespace vingurkas::server {
namespace {

TEST(ServerFigures, EveryFamilyOnceAndTheInstanceOnEverySample) {
  ServerFigures figures;
  figures.sessions_open = 2;
  figures.sessions_ended["done"] = 5;
  figures.sessions_ended["unjoined"] = 1;
  figures.refusals["rate"] = 7;
  figures.frontier_wait_seconds.Observe(0.02);
  const std::string text = MetricsText(figures, "b");
  std::istringstream lines(text);
  std::set<std::string> types;
  // regex_match must cover the whole line. In the first alternative `instance` has to be the first
  // label, and further labels may hold any text without a quote, so le="+Inf" fits there too.
  const std::regex sample(R"(([a-z_]+)\{instance="b"(,[a-z]+="[^"]*")*\} -?[0-9.e+]+|.*\+Inf)");
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("# TYPE ")) {
      // "# TYPE " is 7 characters, so the family's name runs from index 7 to the next blank;
      // insert reports false for a name already seen.
      EXPECT_TRUE(types.insert(line.substr(7, line.find(' ', 7) - 7)).second) << line;
    } else if (!line.starts_with("# HELP ")) {
      EXPECT_TRUE(std::regex_match(line, sample)) << line;
    }
  }
  // Adding or removing a metric family changes this count.
  EXPECT_EQ(types.size(), 10u) << text;
  // The observed 0.02 falls under the 0.025 bound, hence the bucket's 1. Each closing newline pins
  // the number: without it, 2 would also match 25.
  for (const char* shown : {"vingurkas_sessions_open{instance=\"b\"} 2\n",
                            "vingurkas_sessions_ended_total{instance=\"b\",reason=\"done\"} 5\n",
                            "vingurkas_refusals_total{instance=\"b\",reason=\"rate\"} 7\n",
                            "vingurkas_frontier_wait_seconds_bucket{instance=\"b\",le=\"0.025\"} 1\n",
                            "vingurkas_draining{instance=\"b\"} 0\n"}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace vingurkas::server
