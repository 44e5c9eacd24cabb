/*
 * Builds the exposition text by appending to one string. Family writes the HELP and TYPE lines and
 * remembers the name and kind; each Sample after it is checked against that kind and written by
 * Line under that name, so the order of calls decides which family a value belongs to. A Histogram
 * only counts as values arrive, and its buckets are summed up when it is sampled. Misuse throws.
 */
#include "server/prometheus_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace vingurkas::server {
namespace {

// Metric names may hold colons and label names may not, hence the flag.
bool IsNameStart(char c, bool colon) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (colon && c == ':');
}
bool IsNamePart(char c, bool colon) { return IsNameStart(c, colon) || (c >= '0' && c <= '9'); }

bool IsName(std::string_view name, bool colon) {
  return !name.empty() && IsNameStart(name[0], colon) &&
         std::all_of(name.begin() + 1, name.end(), [colon](char c) { return IsNamePart(c, colon); });
}

// Whole numbers as whole numbers (a count read back is the count), others exactly.
std::string FormatValue(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  char buffer[32];
  // Below 9.0e15, which is under 2^53, a whole double converts to an integer without loss. A
  // million is then written 1000000, where the shortest form of a double would be 1e+06.
  const auto written = std::abs(value) < 9.0e15 && value == std::floor(value)
                           ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value))
                           : std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

void AppendLabelValue(std::string& text, std::string_view value) {
  for (const char c : value) {
    if (c == '\\') {
      text += "\\\\";
    } else if (c == '"') {
      text += "\\\"";
    } else if (c == '\n') {
      text += "\\n";
    } else {
      text += c;
    }
  }
}

}  // namespace

// counts_ is sized from bounds_, not from the parameter, which has been moved from by then; this
// needs bounds_ to stay declared before counts_.
Histogram::Histogram(std::vector<double> bounds) : bounds_(std::move(bounds)), counts_(bounds_.size() + 1, 0) {
  // is_sorted lets equal neighbours pass, so adjacent_find looks for those. Empty bounds are
  // accepted and leave the +Inf bucket alone.
  if (!std::is_sorted(bounds_.begin(), bounds_.end()) ||
      std::adjacent_find(bounds_.begin(), bounds_.end()) != bounds_.end()) {
    throw std::invalid_argument("a histogram's bounds must rise");
  }
}

void Histogram::Observe(double value) {
  // Finds the first bound not below the value, so a value equal to a bound counts in that bound's
  // bucket. With bounds 1 and 5, the value 1 goes to bucket 0, 3 to bucket 1 and 7 to bucket 2,
  // the one without bound.
  const auto bucket = std::lower_bound(bounds_.begin(), bounds_.end(), value) - bounds_.begin();
  ++counts_[static_cast<std::size_t>(bucket)];
  sum_ += value;
  ++count_;
}

void PrometheusText::Family(std::string_view name, MetricKind kind, std::string_view help) {
  if (!IsName(name, true)) throw std::invalid_argument("not a metric name: " + std::string(name));
  // A newline would end the HELP line early and a backslash would start an escape; both are
  // refused rather than escaped.
  if (help.find('\n') != std::string_view::npos || help.find('\\') != std::string_view::npos) {
    throw std::invalid_argument("a metric's help is one line without backslashes");
  }
  family_ = name;
  kind_ = kind;
  const char* type = kind == MetricKind::counter ? "counter" : kind == MetricKind::gauge ? "gauge" : "histogram";
  text_ += "# HELP " + family_ + " " + std::string(help) + "\n# TYPE " + family_ + " " + type + "\n";
}

void PrometheusText::Line(std::string_view suffix, const MetricLabels& labels, double value) {
  text_ += family_;
  text_ += suffix;
  if (!labels.empty()) {
    text_ += '{';
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const auto& [label, label_value] = labels[i];
      // Prometheus keeps label names that begin with two underscores for itself.
      if (!IsName(label, false) || label.starts_with("__")) throw std::invalid_argument("not a label name: " + label);
      if (i > 0) text_ += ',';
      text_ += label + "=\"";
      AppendLabelValue(text_, label_value);
      text_ += '"';
    }
    text_ += '}';
  }
  text_ += ' ' + FormatValue(value) + '\n';
}

void PrometheusText::Sample(const MetricLabels& labels, double value) {
  if (family_.empty() || kind_ == MetricKind::histogram) throw std::logic_error("a plain sample needs its family first");
  Line("", labels, value);
}

void PrometheusText::Sample(const MetricLabels& labels, const Histogram& histogram) {
  if (family_.empty() || kind_ != MetricKind::histogram) throw std::logic_error("a histogram needs its family first");
  // Each bucket line adds its own le, and a second one would name the label twice.
  if (std::any_of(labels.begin(), labels.end(), [](const auto& label) { return label.first == "le"; })) {
    throw std::invalid_argument("a histogram's own label is le");
  }
  std::uint64_t cumulative = 0;
  for (std::size_t i = 0; i < histogram.Counts().size(); ++i) {
    // Counts of 2, 0 and 3 are written as 2, 2 and 5, so the +Inf bucket equals _count.
    cumulative += histogram.Counts()[i];
    MetricLabels with_bound = labels;
    const double bound = i < histogram.Bounds().size() ? histogram.Bounds()[i] : std::numeric_limits<double>::infinity();
    with_bound.emplace_back("le", FormatValue(bound));
    Line("_bucket", with_bound, static_cast<double>(cumulative));
  }
  Line("_sum", labels, histogram.Sum());
  Line("_count", labels, static_cast<double>(histogram.Count()));
}

}  // namespace vingurkas::server
