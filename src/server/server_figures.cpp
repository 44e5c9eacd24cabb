#include "server/server_figures.h"

namespace vingurkas::server {

std::string MetricsText(const ServerFigures& figures, const std::string& instance) {
  const MetricLabels base = instance.empty() ? MetricLabels{} : MetricLabels{{"instance", instance}};
  const auto with = [&base](const std::string& label, const std::string& value) {
    MetricLabels labels = base;
    labels.emplace_back(label, value);
    return labels;
  };
  PrometheusText text;
  text.Family("vingurkas_sessions_open", MetricKind::gauge, "Sessions the server holds now.");
  text.Sample(base, static_cast<double>(figures.sessions_open));
  text.Family("vingurkas_sessions_created_total", MetricKind::counter, "Sessions made by POST /new.");
  text.Sample(base, static_cast<double>(figures.sessions_created));
  text.Family("vingurkas_sessions_ended_total", MetricKind::counter, "Sessions ended, by why.");
  for (const auto& [reason, count] : figures.sessions_ended) text.Sample(with("reason", reason), static_cast<double>(count));
  text.Family("vingurkas_peers", MetricKind::gauge, "Peers connected now, by role.");
  text.Sample(with("role", "seat"), static_cast<double>(figures.seats));
  text.Sample(with("role", "watcher"), static_cast<double>(figures.watchers));
  text.Family("vingurkas_messages_sent_total", MetricKind::counter, "Messages sent to peers.");
  text.Sample(base, static_cast<double>(figures.messages_sent));
  text.Family("vingurkas_bytes_sent_total", MetricKind::counter, "Bytes of messages sent to peers.");
  text.Sample(base, static_cast<double>(figures.bytes_sent));
  text.Family("vingurkas_refusals_total", MetricKind::counter, "Requests and peers refused, by why.");
  for (const auto& [reason, count] : figures.refusals) text.Sample(with("reason", reason), static_cast<double>(count));
  text.Family("vingurkas_catch_up_seconds", MetricKind::histogram,
              "From a late joiner's welcome until it has caught up with its session.");
  text.Sample(base, figures.catch_up_seconds);
  text.Family("vingurkas_frontier_wait_seconds", MetricKind::histogram,
              "How long a session's frontier stood still while a seat held it back.");
  text.Sample(base, figures.frontier_wait_seconds);
  text.Family("vingurkas_draining", MetricKind::gauge, "1 while the server drains (takes no new sessions).");
  text.Sample(base, figures.draining ? 1 : 0);
  return text.Text();
}

}  // namespace vingurkas::server
