// The metrics page as Prometheus parses it: each family's help and type before its
// samples, labels quoted and escaped, histograms cumulative up to +Inf with sum and count.
#include "server/prometheus_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vingurkas::server {
namespace {

TEST(PrometheusText, FamiliesCarryHelpTypeAndEscapedLabels) {
  PrometheusText text;
  text.Family("vingurkas_sessions_open", MetricKind::gauge, "Sessions the server holds now.");
  // A sample names no family: it belongs to the one opened last, so the order of the calls decides
  // the name on each line.
  text.Sample(3);
  text.Family("vingurkas_sessions_ended_total", MetricKind::counter, "Sessions ended, by why.");
  text.Sample({{"reason", "seats done"}}, 12);
  // A newline in a label's value is written as backslash and n, which keeps the sample on one
  // line. Labels come out in the order given, here reason before instance.
  text.Sample({{"reason", "a \"quote\", a \\ and a\nline"}, {"instance", "a"}}, 0.25);
  text.Family("vingurkas_bytes_sent_total", MetricKind::counter, "Bytes sent to peers.");
  text.Sample(1e18);
  EXPECT_EQ(text.Text(),
            "# HELP vingurkas_sessions_open Sessions the server holds now.\n"
            "# TYPE vingurkas_sessions_open gauge\n"
            "vingurkas_sessions_open 3\n"
            "# HELP vingurkas_sessions_ended_total Sessions ended, by why.\n"
            "# TYPE vingurkas_sessions_ended_total counter\n"
            "vingurkas_sessions_ended_total{reason=\"seats done\"} 12\n"
            "vingurkas_sessions_ended_total{reason=\"a \\\"quote\\\", a \\\\ and a\\nline\",instance=\"a\"} 0.25\n"
            "# HELP vingurkas_bytes_sent_total Bytes sent to peers.\n"
            "# TYPE vingurkas_bytes_sent_total counter\n"
            "vingurkas_bytes_sent_total 1e+18\n");
}

TEST(PrometheusText, HistogramBucketsAreCumulativeWithSumAndCount) {
  // Worked through: 0.0005 and 0.001 fall under the first bound, giving 2. Nothing lies between
  // 0.001 and 0.01, so the second bucket repeats 2. The two 0.05 bring the third to 4, and 2.0
  // shows only in +Inf, which equals the count of 5. The sum is 0.0015 + 0.1 + 2.0 = 2.1015.
  Histogram waits({0.001, 0.01, 0.1});
  // On a bound counts in that bucket (le: less or equal); past the last, only in +Inf.
  for (const double seconds : {0.0005, 0.001, 0.05, 0.05, 2.0}) waits.Observe(seconds);
  PrometheusText text;
  text.Family("vingurkas_frontier_wait_seconds", MetricKind::histogram, "How long seats waited.");
  text.Sample({{"instance", "a"}}, waits);
  EXPECT_EQ(text.Text(),
            "# HELP vingurkas_frontier_wait_seconds How long seats waited.\n"
            "# TYPE vingurkas_frontier_wait_seconds histogram\n"
            "vingurkas_frontier_wait_seconds_bucket{instance=\"a\",le=\"0.001\"} 2\n"
            "vingurkas_frontier_wait_seconds_bucket{instance=\"a\",le=\"0.01\"} 2\n"
            "vingurkas_frontier_wait_seconds_bucket{instance=\"a\",le=\"0.1\"} 4\n"
            "vingurkas_frontier_wait_seconds_bucket{instance=\"a\",le=\"+Inf\"} 5\n"
            "vingurkas_frontier_wait_seconds_sum{instance=\"a\"} 2.1015\n"
            "vingurkas_frontier_wait_seconds_count{instance=\"a\"} 5\n");
}

// What Prometheus would reject, or read as another series, is a fault of the program.
TEST(PrometheusText, RefusesWhatPrometheusCannotRead) {
  PrometheusText text;
  // Calls that do not fit the open family throw logic_error; bad names, labels and bounds throw
  // invalid_argument. The second derives from the first, so a check for logic_error would accept
  // either.
  EXPECT_THROW(text.Sample(1), std::logic_error) << "a sample before its family";
  EXPECT_THROW(text.Family("2fast", MetricKind::gauge, "x"), std::invalid_argument);
  EXPECT_THROW(text.Family("a-b", MetricKind::gauge, "x"), std::invalid_argument);
  EXPECT_THROW(text.Family("a", MetricKind::gauge, "two\nlines"), std::invalid_argument);
  // A colon, an underscore and a digit after the start are legal in a family's name. This family
  // must be open for the label checks below, or they would meet the error for a sample without a
  // family instead.
  text.Family("ok:name_1", MetricKind::gauge, "x");
  EXPECT_THROW(text.Sample({{"bad label", "v"}}, 1), std::invalid_argument);
  EXPECT_THROW(text.Sample({{"__reserved", "v"}}, 1), std::invalid_argument);
  EXPECT_THROW(text.Sample({}, Histogram({1})), std::logic_error) << "a histogram in a gauge's family";
  text.Family("h", MetricKind::histogram, "x");
  // The histogram writes le itself on each bucket line, so a caller's own le would stand there
  // twice.
  EXPECT_THROW(text.Sample({{"le", "1"}}, Histogram({1})), std::invalid_argument);
  // Bounds must rise strictly: an equal pair is refused as well as a falling one.
  EXPECT_THROW(Histogram({1, 1}), std::invalid_argument);
  EXPECT_THROW(Histogram({2, 1}), std::invalid_argument);
}

}  // namespace
}  // namespace vingurkas::server
