#pragma once
// The server's figures as Prometheus reads them (its text exposition format, version
// 0.0.4): families of counters, gauges and histograms, each with its help and type, then
// one line per set of labels. The server keeps plain numbers as it runs and writes them
// out here only when it is asked, so counting costs a message nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vingurkas::server {

enum class MetricKind { counter, gauge, histogram };

using MetricLabels = std::vector<std::pair<std::string, std::string>>;

// Observations counted into buckets by upper bound (in the unit the family's name says).
class Histogram {
 public:
  // `bounds` ascending; a last bucket without bound (+Inf) is always there.
  explicit Histogram(std::vector<double> bounds);
  void Observe(double value);
  const std::vector<double>& Bounds() const { return bounds_; }
  // Per bucket, not cumulative; one more than Bounds(), the last for +Inf.
  const std::vector<std::uint64_t>& Counts() const { return counts_; }
  double Sum() const { return sum_; }
  std::uint64_t Count() const { return count_; }

 private:
  std::vector<double> bounds_;
  std::vector<std::uint64_t> counts_;
  double sum_ = 0;
  std::uint64_t count_ = 0;
};

class PrometheusText {
 public:
  // Starts a family; its samples follow. A name or help that Prometheus cannot read is a
  // fault of the program: std::invalid_argument.
  void Family(std::string_view name, MetricKind kind, std::string_view help);
  // A counter's or gauge's value for `labels`, in the family begun last.
  void Sample(const MetricLabels& labels, double value);
  void Sample(double value) { Sample({}, value); }
  // A histogram's buckets (cumulative, as Prometheus counts them), sum and count.
  void Sample(const MetricLabels& labels, const Histogram& histogram);

  const std::string& Text() const { return text_; }

 private:
  void Line(std::string_view suffix, const MetricLabels& labels, double value);

  std::string text_;
  std::string family_;
  MetricKind kind_ = MetricKind::counter;
};

}  // namespace vingurkas::server
