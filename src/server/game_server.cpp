/*
 * Runs the relay's sessions on one event loop, from opening the ports to the last session's end.
 * Listen has to succeed before Run turns the loop. MakeSession builds a bridge and files it in the
 * registry under its access key, by which the other calls find it. A session ends in two steps:
 * the bridge reports that it is finished, OnFinished books it and moves the room to the retired
 * list, and Sweep later frees it. Drain refuses new sessions and lets the loop run out of work
 * once the registry is empty.
 */
#include "server/game_server.h"

#include <fstream>
#include <iterator>
#include <ostream>

#include "host/key_script.h"
#include "host/shown_text.h"
#include "online/join_link.h"
#include "server/client_address.h"
#include "server/log_line.h"
#include "server/metrics_endpoint.h"
#include "server/server_http_session.h"

namespace vingurkas::server {
namespace {

// Often enough that an overdue session goes within a minute of its time.
constexpr auto kSweepInterval = std::chrono::seconds(15);

// What the bridges print for a relay's terminal (the link, "session ended at"): the
// server's log says it in its own lines.
std::ostream& Discarded() {
  // A stream without a buffer starts in a failed state, so whatever is written to it is dropped.
  static std::ostream discarded(nullptr);
  return discarded;
}

std::string UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[40];
  const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  // Adding 1000 and cutting the first digit pads the milliseconds to three places: 7 becomes
  // "1007", then "007".
  return std::string(stamp, length) + "." + std::to_string(1000 + millis).substr(1) + "Z";
}

}  // namespace

// Held by shared_ptr, so a room can outlast its registry entry while it waits in the retired list.
struct GameServer::Room {
  std::unique_ptr<SessionBridge> bridge;
  std::filesystem::path record;  // empty for none
  // Why the server ended it, when the server did.
  std::string end_word = "done";
};

// The limiter and keyless_ read options_, not the parameter, which has been moved from by then;
// options_ must therefore stay declared ahead of them. The limiter throws on a rate or burst that
// would allow nothing.
GameServer::GameServer(ServerOptions options, std::ostream& out, std::ostream& log)
    : options_(std::move(options)),
      out_(out),
      log_(log),
      listener_(io_, [this](tcp::socket socket) { std::make_shared<ServerHttpSession>(*this, std::move(socket))->Start(); }),
      new_sessions_limit_(options_.new_sessions_per_minute, options_.new_sessions_burst),
      refusals_(io_, [this](const std::string& line, std::uint64_t count) {
        Log(line + " count=" + std::to_string(count));
      }),
      keyless_(options_.keyless),
      sweep_timer_(io_),
      drain_timer_(io_) {}

GameServer::~GameServer() = default;

void GameServer::Log(const std::string& line) { log_ << "time=" << UtcNow() << ' ' << line << std::endl; }

std::uint16_t GameServer::MetricsPort() const { return metrics_ ? metrics_->Port() : 0; }

// Returns nothing on success, otherwise the program's exit code: 2 for an option that cannot be
// used, 1 for a port that cannot be opened. The site, the records folder and the public URL are
// checked before the main port opens.
std::optional<int> GameServer::Listen() {
  beast::error_code error;
  const asio::ip::address address = asio::ip::make_address(options_.host, error);
  if (error) {
    log_ << "vingurkas: --listen: '" << Escaped(options_.host) << "' is not an IP address\n";
    return 2;
  }
  if (!options_.site.empty()) {
    std::error_code site_error;
    site_ = std::filesystem::canonical(options_.site, site_error);
    if (site_error || !std::filesystem::is_directory(site_, site_error)) {
      log_ << "vingurkas: --site: '" << Escaped(options_.site) << "' is not a folder\n";
      return 2;
    }
  }
  if (!options_.records.empty()) {
    std::error_code records_error;
    // Unlike canonical above, absolute does not need the path to exist, so the folder test is what
    // catches a missing one. Making it absolute keeps record paths valid if the working directory
    // changes.
    records_ = std::filesystem::absolute(options_.records, records_error);
    if (records_error || !std::filesystem::is_directory(records_, records_error)) {
      log_ << "vingurkas: --records: '" << Escaped(options_.records) << "' is not a folder\n";
      return 2;
    }
  }
  if (!options_.public_url.empty()) {
    std::string url_error;
    const std::optional<PublicAddress> given = ParsePublicUrl(options_.public_url, url_error);
    if (!given) {
      log_ << "vingurkas: --public-url: " << url_error << '\n';
      return 2;
    }
    public_address_ = *given;
  }
  if (const std::optional<std::string> refused = listener_.Open(tcp::endpoint(address, options_.port))) {
    log_ << "vingurkas: cannot listen on " << options_.host << ":" << options_.port << ": " << *refused << '\n';
    return 1;
  }
  if (!options_.metrics_host.empty()) {
    const asio::ip::address metrics_address = asio::ip::make_address(options_.metrics_host, error);
    if (error) {
      log_ << "vingurkas: --metrics-listen: '" << Escaped(options_.metrics_host) << "' is not an IP address\n";
      return 2;
    }
    // The figures are gathered anew each time the endpoint asks for its text.
    metrics_ = std::make_unique<MetricsEndpoint>(io_, [this] { return MetricsText(Figures(), options_.instance); });
    if (const std::optional<std::string> refused = metrics_->Open(tcp::endpoint(metrics_address, options_.metrics_port))) {
      log_ << "vingurkas: cannot listen on " << options_.metrics_host << ":" << options_.metrics_port << ": " << *refused
           << '\n';
      return 1;
    }
  }
  if (options_.public_url.empty()) {
    public_address_.host = address.is_unspecified() ? asio::ip::host_name() : options_.host;
    public_address_.port = Port();
  }
  const std::string base = (public_address_.secure ? "https://" : "http://") +
                           online::JoinLink{public_address_.host, public_address_.port, "", false, "/"}.Authority() +
                           public_address_.path;
  out_ << "listening " << online::JoinLink{options_.host, Port(), "", false, "/"}.Authority() << std::endl;
  out_ << "serving " << base << (options_.instance.empty() ? "" : options_.instance + "/") << std::endl;
  if (metrics_) out_ << "metrics http://" << options_.metrics_host << ":" << MetricsPort() << "/metrics" << std::endl;
  Log(LogLine("started").With("port", static_cast<std::int64_t>(Port())).With("instance", options_.instance).Text());
  // Every step that can refuse the start lies above. The first Sweep runs right here and arms the
  // timer for the next ones.
  listener_.Accept();
  Sweep();
  return std::nullopt;
}

int GameServer::Run() {
  io_.run();
  return 0;
}

// The work is posted to the loop, so the state it changes is touched only from there; a second
// call finds draining_ set and does nothing. Open sessions may go on for drain_for_seconds before
// they are ended.
void GameServer::Drain() {
  asio::post(io_, [this] {
    if (draining_) return;
    draining_ = true;
    Log(LogLine("draining")
            .With("sessions", registry_.Size())
            .With("drain_for", static_cast<std::int64_t>(options_.drain_for_seconds))
            .Text());
    drain_timer_.expires_after(std::chrono::seconds(options_.drain_for_seconds));
    drain_timer_.async_wait([this](beast::error_code error) {
      if (error) return;
      std::vector<std::string> keys;
      // Keys are collected first, so the walk over the registry is finished before any room is
      // stopped; EndRoom looks each one up again and skips a key that has gone.
      registry_.ForEach([&](auto& entry) { keys.push_back(entry.room->bridge->AccessKey()); });
      for (const std::string& key : keys) EndRoom(key, "shutdown", "the server is shutting down");
    });
    // With no session open there is nothing to wait for, and the server stops now.
    FinishIfDrained();
  });
}

// Called when draining starts and after each session's end, whichever finds the registry empty
// first. stopped_ makes the closing happen once and keeps Sweep from arming its timer again.
// Closing the listeners and cancelling the timers takes away the work that keeps Run from
// returning.
void GameServer::FinishIfDrained() {
  if (!draining_ || registry_.Size() != 0 || stopped_) return;
  stopped_ = true;
  Log(LogLine("stopped").Text());
  listener_.Close();
  keyless_.GiveUpAll();
  refusals_.Close();
  if (metrics_) metrics_->Close();
  sweep_timer_.cancel();
  drain_timer_.cancel();
}

std::string GameServer::ClientOf(const asio::ip::address& connection, std::string_view real_ip_header) const {
  return ClientAddress(connection, real_ip_header, options_.trusted_proxies);
}

bool GameServer::Trusts(const asio::ip::address& connection) const {
  return FromTrustedProxy(connection, options_.trusted_proxies);
}

// The figure goes up on each refusal, while the log line is handed to refusals_, which writes it
// through the constructor's callback together with a count.
void GameServer::Refused(const std::string& reason, const std::string& client, const std::string& detail) {
  ++figures_.refusals[reason];
  refusals_.Refused(reason, LogLine("refused").With("reason", reason).With("from", client).With("detail", detail).Text());
}

// The limiter is asked last, so a request turned away for draining, a full server or bad
// parameters takes nothing from its address's bucket. Nothing is built until all the checks have
// passed.
GameServer::Made GameServer::MakeSession(const std::string& client, std::string_view query, std::string_view body,
                                         bool json) {
  const auto refuse = [&](http::status status, const std::string& word, const std::string& reason) {
    Refused(word, client, reason);
    return Made{status, reason + "\n"};
  };
  if (draining_) return refuse(http::status::service_unavailable, "draining", "the server is shutting down: no new sessions");
  if (static_cast<int>(registry_.Size()) >= options_.max_sessions) {
    return refuse(http::status::service_unavailable, "full",
                  "the server holds as many sessions as it may (" + std::to_string(options_.max_sessions) +
                      "); try again later");
  }
  const auto parsed = ParseNewSessionRequest(query, body);
  if (const auto* wrong = std::get_if<std::string>(&parsed)) return refuse(http::status::bad_request, "parameters", *wrong);
  if (!new_sessions_limit_.Allow(client, Clock::now())) {
    return refuse(http::status::too_many_requests, "rate", "too many new sessions from this address; try again in a minute");
  }
  const NewSessionRequest& request = std::get<NewSessionRequest>(parsed);
  auto room = std::make_shared<Room>();
  BridgeOptions bridge;
  bridge.session.seats = request.seats;
  bridge.session.wait = request.wait;
  bridge.session.delay = options_.delay;
  bridge.max_links = options_.max_links_per_session;
  bridge.grace_ms = options_.grace_ms;
  room->bridge = std::make_unique<SessionBridge>(io_, bridge, Discarded(), Discarded(), [] {});
  room->bridge->CountInto(&figures_.catch_up_seconds, &figures_.frontier_wait_seconds);
  const std::string key = room->bridge->AccessKey();
  auto& entry = registry_.Add(key, room, Clock::now());
  if (!records_.empty()) {
    room->record = records_ / RecordFileName(std::chrono::system_clock::now(), entry.id);
    room->bridge->RecordTo(room->record.string());
  }
  // The callbacks below take a copy of the id, because the bridge can outlive the registry entry
  // it came from.
  const std::string id = entry.id;
  room->bridge->LogTo([this, id](const std::string& line) {
    Log(LogLine("peer").With("session", id).With("detail", line).Text());
  });
  room->bridge->OnRecordTrouble([this, id](const RecordTrouble& trouble) {
    LogLine line(trouble.at_end ? "record_incomplete" : "record_failed");
    line.With("session", id).With("reason", trouble.reason);
    if (!trouble.kept.empty()) line.With("kept", trouble.kept).With("through", trouble.through ? FormatSeconds(*trouble.through) : "none");
    Log(line.Text());
  });
  // Posted rather than called, so the bridge gets out of its own call before the room leaves the
  // registry, and so a loop over registry entries that stops rooms does not lose them underneath
  // it.
  room->bridge->OnFinished([this, key] { asio::post(io_, [this, key] { OnFinished(key); }); });
  ++figures_.sessions_created;
  Log(LogLine("session_made")
          .With("session", id)
          .With("seats", request.seats)
          .With("wait", request.wait ? "1" : "0")
          .With("from", client)
          .Text());
  const NewSessionLinks links = LinksFor(public_address_, options_.instance, key);
  return Made{http::status::ok, json ? NewSessionJson(links, request) : NewSessionText(links), json};
}

SessionBridge* GameServer::Find(std::string_view key) {
  auto* entry = registry_.Find(key);
  return entry == nullptr ? nullptr : entry->room->bridge.get();
}

// An open session's record comes from its bridge, an ended one's from the file remembered by
// OnFinished. The answer is empty when the key is unknown, no record was kept or the file cannot
// be opened.
std::optional<std::string> GameServer::RecordOf(std::string_view key) {
  if (auto* entry = registry_.Find(key)) return entry->room->bridge->RecordText();
  const auto ended = ended_records_.find(std::string(key));
  if (ended == ended_records_.end()) return std::nullopt;
  std::ifstream file(ended->second, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void GameServer::EndRoom(const std::string& key, std::string_view reason_word, std::string_view reason) {
  auto* entry = registry_.Find(key);
  if (entry == nullptr) return;
  // Set before Stop, since OnFinished reads this word for the log and the figures.
  entry->room->end_word = reason_word;
  entry->room->bridge->Stop(std::string(reason));
}

void GameServer::OnFinished(const std::string& key) {
  auto* entry = registry_.Find(key);
  if (entry == nullptr) return;
  // This copy keeps the room alive past Remove, after which `entry` must not be used.
  const std::shared_ptr<Room> room = entry->room;
  // "failed" is only for a session that ended itself with a non-zero status; one the server ended
  // keeps its word, such as "shutdown", whatever the status.
  const std::string word = room->bridge->Status() != 0 && room->end_word == "done" ? "failed" : room->end_word;
  ++figures_.sessions_ended[word];
  Log(LogLine("session_ended").With("session", entry->id).With("reason", word).Text());
  if (!room->record.empty()) ended_records_[key] = room->record;
  // The bridge's totals move into the running sums because Figures no longer sees it once it
  // leaves the registry; without this the sent counts would drop.
  ended_messages_sent_ += room->bridge->MessagesSent();
  ended_bytes_sent_ += room->bridge->BytesSent();
  retired_.emplace_back(room, 0);
  registry_.Remove(key);
  FinishIfDrained();
}

void GameServer::Sweep() {
  const auto now = Clock::now();
  // Counts sweeps in a row without links; one link sets the count back to 0. The room goes at the
  // second, so with sweeps 15 seconds apart an idle one is freed some 15 to 30 seconds after it
  // retired.
  for (auto& [room, empty_sweeps] : retired_) empty_sweeps = room->bridge->Links() == 0 ? empty_sweeps + 1 : 0;
  std::erase_if(retired_, [](const auto& retired) { return retired.second >= 2; });
  registry_.ForEach([&](auto& entry) {
    // Joins are passed on before the overdue check, so that it knows of those made since the last
    // sweep.
    if (entry.room->bridge->EverJoined()) registry_.Joined(entry, now);
  });
  for (const auto& [entry, overstay] : registry_.Overdue(now)) {
    EndRoom(entry->room->bridge->AccessKey(), overstay == Overstay::unjoined ? "unjoined" : "day_over",
            OverstayReason(overstay));
  }
  sweep_timer_.expires_after(kSweepInterval);
  sweep_timer_.async_wait([this](beast::error_code error) {
    // A wait that had already run out when it was cancelled still arrives without an error, hence
    // the second test.
    if (!error && !stopped_) Sweep();
  });
}

// Seats, watchers and open sessions are summed afresh from zero, and the sent totals start from
// what ended sessions left. The reference is to the shared figures_, which the next call
// overwrites.
const ServerFigures& GameServer::Figures() {
  figures_.sessions_open = registry_.Size();
  figures_.draining = draining_;
  figures_.seats = 0;
  figures_.watchers = 0;
  figures_.messages_sent = ended_messages_sent_;
  figures_.bytes_sent = ended_bytes_sent_;
  registry_.ForEach([&](auto& entry) {
    const SessionBridge& bridge = *entry.room->bridge;
    figures_.seats += bridge.Seats();
    figures_.watchers += bridge.Watchers();
    figures_.messages_sent += bridge.MessagesSent();
    figures_.bytes_sent += bridge.BytesSent();
  });
  return figures_;
}

}  // namespace vingurkas::server
