#pragma once
// What the relay's links share: the one session, the peers that have joined it and the
// count of open links. The bridge feeds the session what the peers send and
// sends every peer what the session has made final; it ends the session and writes its
// record.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/session.h"
#include "server/beast.h"
#include "server/change_pacer.h"
#include "server/prometheus_text.h"
#include "server/session_record.h"

namespace vingurkas::server {

class WebSocketSession;

struct BridgeOptions {
  online::SessionOptions session;
  std::string record_path;  // empty for none
  int max_links = 100;
  int grace_ms = 3000;
  std::size_t max_waiting_bytes = std::size_t{16} << 20;
};

class SessionBridge {
 public:
  // `stop_accepting` is called once, as the session ends.
  SessionBridge(asio::io_context& io, BridgeOptions options, std::ostream& out, std::ostream& log,
                std::function<void()> stop_accepting);
  SessionBridge(const SessionBridge&) = delete;
  SessionBridge& operator=(const SessionBridge&) = delete;

  const std::string& AccessKey() const { return key_; }
  // The page's folder, canonical; empty when the relay serves no page.
  const std::filesystem::path& Site() const { return site_; }
  void ServeSite(std::filesystem::path site) { site_ = std::move(site); }
  void Log(const std::string& line);
  asio::io_context& Io() { return io_; }

  // Every link counts from its upgrade until it has gone.
  bool HasRoomForAnother() const { return open_links_ < options_.max_links; }
  int MaxLinks() const { return options_.max_links; }
  // How long a seat may hold the others back, gone or silent.
  std::chrono::milliseconds Grace() const { return std::chrono::milliseconds(options_.grace_ms); }
  void Opened() { ++open_links_; }
  void Closed() { --open_links_; }

  // Messages waiting for peers that read slowly, counted for all peers together. Room
  // for `bytes` more, made by dropping the peers with the most waiting first; false
  // when there is none.
  bool MakeRoom(std::size_t bytes);
  void Hold(std::size_t bytes) { waiting_bytes_ += bytes; }
  void Release(std::size_t bytes) { waiting_bytes_ -= bytes; }

  // A connection that has become a WebSocket link; it stays counted as open.
  void Attach(const std::shared_ptr<WebSocketSession>& session);
  void OnMessage(WebSocketSession& session, const online::PeerMessage& message);
  void OnRefused(WebSocketSession& session);
  void OnGone(WebSocketSession& session);

  // A joiner's catch-up: the log's keys from `next` on as one message, `next` moved past
  // them; none once it has them all. Then what it needs to go on live.
  std::optional<online::Bytes> LogPiece(std::size_t& next) const;
  std::vector<online::Bytes> CaughtUp() const;

  // Ends the session as a signal does, unless it has ended already; the peers are told
  // `reason`.
  void Stop(const std::string& reason = "the session has ended");
  int Status() const { return status_; }

  // For a server of many sessions: its log lines go to `log` in place of the relay's
  // stream, `finished` is called once the last peer has had its last message (in place
  // of stopping the loop), and the record goes to `path`.
  void LogTo(std::function<void(const std::string&)> log) { log_to_ = std::move(log); }
  void OnFinished(std::function<void()> finished) { finished_ = std::move(finished); }
  void RecordTo(std::string path);
  // Where a record's failures are told, in place of the log's words.
  void OnRecordTrouble(std::function<void(const RecordTrouble&)> told) { record_trouble_ = std::move(told); }
  // The session so far as a key script, as its record is written.
  std::string RecordText() const;
  // Whether any peer has said hello, and who is connected now, by role.
  bool EverJoined() const { return ever_joined_; }
  int Seats() const;
  int Watchers() const;
  // Links still open, those of a session that has ended included.
  std::size_t Links() const { return links_.size(); }
  // What every link of the session was sent, counted as it is queued.
  void Sent(std::size_t bytes) {
    ++messages_sent_;
    bytes_sent_ += bytes;
  }
  std::uint64_t MessagesSent() const { return messages_sent_; }
  std::uint64_t BytesSent() const { return bytes_sent_; }
  // Where a server counts how long late joiners took to catch up (from the welcome to the
  // last of the log sent) and how long the frontier stood still while a seat waited at it.
  void CountInto(Histogram* catch_up_seconds, Histogram* frontier_wait_seconds) {
    catch_up_seconds_ = catch_up_seconds;
    frontier_wait_seconds_ = frontier_wait_seconds;
  }
  void CaughtUpIn(std::chrono::steady_clock::duration took);

 private:
  void Welcome(WebSocketSession& session);
  void Flush();
  void ReleaseStalledSeats(online::Broadcast& broadcast);
  void CountFrontierWait(std::chrono::steady_clock::time_point now);
  // Flushes again when the first message a pacer holds back may go.
  void LookAgainWhenHeld();
  void EndSession(int status);
  // Sends off the peers out of step; true when the seats could not agree and the session has ended.
  bool SendOffOutOfStep();
  void Finish();
  std::string Who(const WebSocketSession& session) const;

  asio::io_context& io_;
  BridgeOptions options_;
  std::ostream& out_;
  std::ostream& log_;
  std::function<void()> stop_accepting_;
  online::Session session_;
  using PaceClock = ChangePacer<online::Roster>::Clock;
  ChangePacer<online::Roster> roster_pacer_;
  ChangePacer<online::Frontier> seat_frontier_;
  ChangePacer<online::Frontier> watcher_frontier_;
  asio::steady_timer pace_timer_;
  std::optional<PaceClock::time_point> pace_timer_at_;
  asio::steady_timer stall_timer_;
  // The graces of the seats that have gone, while they run.
  std::vector<std::weak_ptr<asio::steady_timer>> graces_;
  std::optional<online::WallClock::time_point> stall_check_at_;
  std::string key_;
  std::filesystem::path site_;
  std::map<int, std::shared_ptr<WebSocketSession>> links_;  // by the order they came in
  int next_link_ = 1;
  int open_links_ = 0;
  std::size_t waiting_bytes_ = 0;
  bool flush_posted_ = false;
  bool ended_ = false;
  int status_ = 0;
  std::string end_reason_ = "the session has ended";
  Histogram* catch_up_seconds_ = nullptr;
  Histogram* frontier_wait_seconds_ = nullptr;
  std::optional<std::chrono::steady_clock::time_point> wait_began_;
  std::function<void(const std::string&)> log_to_;
  std::function<void()> finished_;
  std::optional<SessionRecord> record_;
  std::function<void(const RecordTrouble&)> record_trouble_;
  bool finished_called_ = false;
  bool ever_joined_ = false;
  std::uint64_t messages_sent_ = 0;
  std::uint64_t bytes_sent_ = 0;
};

}  // namespace vingurkas::server
