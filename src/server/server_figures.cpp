/*
 * Turns the server's counts into one Prometheus text page. It builds the text family by family,
 * each family's name, kind and help written before its samples, and labels the samples with the
 * instance, if there is one, plus a reason or role where a count is split. It reads the figures
 * and changes none of them.
 */
#include "server/server_figures.h"

namespace vingurkas::server {

std::string MetricsText(const ServerFigures& figures, const std::string& instance) {
  const MetricLabels base = instance.empty() ? MetricLabels{} : MetricLabels{{"instance", instance}};
  // Works on a copy, so the base labels stay as they are for the next sample: instance "a" and
  // role "seat" give the instance first, then the role.
  const auto with = [&base](const std::string& label, const std::string& value) {
    MetricLabels labels = base;
    labels.emplace_back(label, value);
    return labels;
  };
  PrometheusText text;
  // A family of one sample, with the instance's label alone.
  const auto single = [&text, &base](std::string_view name, MetricKind kind, std::string_view help, const auto& value) {
    text.Family(name, kind, help);
    text.Sample(base, value);
  };
  // Counts go out as doubles, which hold whole numbers exactly up to 2^53; histograms are passed
  // as they are.
  single("vingurkas_sessions_open", MetricKind::gauge, "Sessions the server holds now.",
         static_cast<double>(figures.sessions_open));
  single("vingurkas_sessions_created_total", MetricKind::counter, "Sessions made by POST /new.",
         static_cast<double>(figures.sessions_created));
  text.Family("vingurkas_sessions_ended_total", MetricKind::counter, "Sessions ended, by why.");
  // A reason without a map entry has no sample, and an empty map still leaves the family's
  // heading.
  for (const auto& [reason, count] : figures.sessions_ended) text.Sample(with("reason", reason), static_cast<double>(count));
  text.Family("vingurkas_peers", MetricKind::gauge, "Peers connected now, by role.");
  text.Sample(with("role", "seat"), static_cast<double>(figures.seats));
  text.Sample(with("role", "watcher"), static_cast<double>(figures.watchers));
  single("vingurkas_messages_sent_total", MetricKind::counter, "Messages sent to peers.",
         static_cast<double>(figures.messages_sent));
  single("vingurkas_bytes_sent_total", MetricKind::counter, "Bytes of messages sent to peers.",
         static_cast<double>(figures.bytes_sent));
  text.Family("vingurkas_refusals_total", MetricKind::counter, "Requests and peers refused, by why.");
  for (const auto& [reason, count] : figures.refusals) text.Sample(with("reason", reason), static_cast<double>(count));
  single("vingurkas_catch_up_seconds", MetricKind::histogram,
         "From a late joiner's welcome until it has caught up with its session.", figures.catch_up_seconds);
  single("vingurkas_frontier_wait_seconds", MetricKind::histogram,
         "How long a session's frontier stood still while a seat held it back.", figures.frontier_wait_seconds);
  single("vingurkas_draining", MetricKind::gauge, "1 while the server drains (takes no new sessions).",
         figures.draining ? 1.0 : 0.0);
  return text.Text();
}

}  // namespace vingurkas::server
