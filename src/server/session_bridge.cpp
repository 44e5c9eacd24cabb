/*
 * Runs one game session for its links: messages from peers go into the session, and what the
 * session settles goes out to them. A link is attached, becomes a peer by its hello in OnMessage,
 * and is welcomed once the session has started. Flush then posts one turn of the loop that
 * advances the session, records the new keys and sends keys, frontier and roster; two timers call
 * it again for stalled seats and held messages. EndSession may run more than once, but ended_
 * keeps its closing work to the first time.
 */
#include "server/session_bridge.h"

#include <algorithm>
#include <chrono>
#include <ostream>

#include "host/host.h"
#include "host/shown_text.h"
#include "online/join_link.h"
#include "server/websocket_session.h"

namespace vingurkas::server {
namespace {

using online::Bytes;
using online::LoggedKey;
using online::PeerMessage;
using online::RelayMessage;

// Often enough for the players' panel to look live, seldom enough that a crowd of
// watchers coming and going costs the others nothing.
constexpr auto kRosterInterval = std::chrono::milliseconds(250);
// A seat shows at most one picture a refresh: a frontier more often than that only wakes it.
constexpr auto kSeatFrontierInterval = std::chrono::microseconds(1'000'000 / 60);
// Watchers run behind by choice, by more than this.
constexpr auto kWatcherFrontierInterval = std::chrono::milliseconds(250);
// The peers get their last message; a peer that does not take it is not waited for.
constexpr auto kLastCall = std::chrono::milliseconds(500);

std::string ProgramVersion() { return VINGURKAS_VERSION; }

// The keys from `at` on, as many as one message holds.
Bytes KeysMessage(const std::vector<LoggedKey>& keys, std::size_t at) {
  const std::size_t end = std::min(keys.size(), at + online::kMaxKeysPerMessage);
  return Encode(RelayMessage{online::Keys{{keys.begin() + static_cast<std::ptrdiff_t>(at),
                                           keys.begin() + static_cast<std::ptrdiff_t>(end)}}});
}

std::vector<Bytes> KeysMessages(const std::vector<LoggedKey>& keys) {
  std::vector<Bytes> messages;
  for (std::size_t at = 0; at < keys.size(); at += online::kMaxKeysPerMessage) messages.push_back(KeysMessage(keys, at));
  return messages;
}

}  // namespace

SessionBridge::SessionBridge(asio::io_context& io, BridgeOptions options, std::ostream& out, std::ostream& log,
                             std::function<void()> stop_accepting)
    : io_(io),
      options_(std::move(options)),
      out_(out),
      log_(log),
      stop_accepting_(std::move(stop_accepting)),
      session_(options_.session),
      roster_pacer_(kRosterInterval),
      seat_frontier_(kSeatFrontierInterval),
      watcher_frontier_(kWatcherFrontierInterval),
      pace_timer_(io),
      stall_timer_(io),
      key_(online::MakeAccessKey()) {
  if (!options_.record_path.empty()) RecordTo(options_.record_path);
}

// Flush hands the record only newly settled keys, so set the path before the first of them. The
// callback looks up record_trouble_ when trouble comes, so OnRecordTrouble may be called later.
void SessionBridge::RecordTo(std::string path) {
  options_.record_path = std::move(path);
  record_.emplace(io_, options_.record_path, [this](const RecordTrouble& trouble) {
    if (record_trouble_) return record_trouble_(trouble);
    Log(RecordTroubleText(trouble));
  });
}

void SessionBridge::Log(const std::string& line) {
  if (log_to_) return log_to_(line);
  log_ << "relay: " << line << std::endl;
}

int SessionBridge::Seats() const {
  // Knows is asked before SeatOf, since a link can stay open for a while after its peer has been
  // expelled.
  return static_cast<int>(std::count_if(links_.begin(), links_.end(), [this](const auto& link) {
    return link.second->peer && session_.Knows(*link.second->peer) && session_.SeatOf(*link.second->peer) > 0;
  }));
}

int SessionBridge::Watchers() const {
  return static_cast<int>(std::count_if(links_.begin(), links_.end(), [this](const auto& link) {
    return link.second->peer && session_.Knows(*link.second->peer) && session_.SeatOf(*link.second->peer) == 0;
  }));
}

void SessionBridge::Attach(const std::shared_ptr<WebSocketSession>& session) {
  session->link_id = next_link_++;
  links_[session->link_id] = session;
}

// Drops the link with the most waiting until the bytes fit. With a limit of 16 MiB, 15 waiting and
// 2 more asked for, dropping a link that held 6 leaves 9, and 11 fits. DropAsTooSlow must release
// the bytes or mark the link as closing, or the same link would be picked again.
bool SessionBridge::MakeRoom(std::size_t bytes) {
  while (waiting_bytes_ + bytes > options_.max_waiting_bytes) {
    WebSocketSession* slowest = nullptr;
    for (const auto& [id, link] : links_) {
      if (!link->Closing() && (!slowest || link->WaitingBytes() > slowest->WaitingBytes())) slowest = link.get();
    }
    if (!slowest || slowest->WaitingBytes() == 0) return false;
    slowest->DropAsTooSlow();
  }
  return true;
}

std::string SessionBridge::Who(const WebSocketSession& session) const {
  const int seat = session.peer ? session_.SeatOf(*session.peer) : 0;
  return (seat > 0 ? "seat " + std::to_string(seat) : std::string("a watcher")) + " (" + session.Address() + ")";
}

// The first message on a link has to be a hello: it sets session.peer, which the other kinds use
// without asking.
void SessionBridge::OnMessage(WebSocketSession& session, const PeerMessage& message) {
  if (ended_) return;
  if (const auto* hello = std::get_if<online::Hello>(&message)) {
    if (hello->protocol != online::kProtocolVersion || hello->program != ProgramVersion()) {
      return session.Refuse("this relay runs vingurkas " + ProgramVersion() + " (protocol " +
                            std::to_string(online::kProtocolVersion) + "); the peer runs vingurkas " + hello->program +
                            " (protocol " + std::to_string(hello->protocol) + ")");
    }
    // Read before Join, because this very hello may start the session.
    const bool had_started = session_.Started();
    session.peer = session_.Join(hello->role, LocalTimeOfDay(), hello->rejoin);
    ever_joined_ = true;
    const bool back = hello->rejoin != 0 && session_.WelcomeFor(*session.peer).rejoin == hello->rejoin;
    Log(Who(session) + (back ? " rejoined" : " joined"));
    // A seat back on a new link: the link it left behind, if the relay still has it, goes.
    for (auto& [id, other] : links_) {
      if (other->peer && !session_.Knows(*other->peer)) {
        // With its peer cleared, OnRefused and OnGone do nothing to the session for the old link.
        other->peer.reset();
        other->Refuse("its seat came back on another link");
      }
    }
    // The hello that starts the session brings the welcome to everyone who waited; a later one
    // welcomes just its own link, and before the start nobody is welcomed.
    if (!had_started && session_.Started()) {
      for (auto& [id, other] : links_) {
        if (other->peer && !other->welcomed) Welcome(*other);
      }
    } else if (session_.Started()) {
      Welcome(session);
    }
    return Flush();
  }
  const online::PeerId peer = *session.peer;
  const std::optional<std::string> refusal = std::visit(
      [&](const auto& m) -> std::optional<std::string> {
        if constexpr (std::is_same_v<std::decay_t<decltype(m)>, online::Hello>) {
          return std::nullopt;
        } else {
          return session_.Take(peer, m);
        }
      },
      message);
  if (refusal) return session.Refuse(*refusal);
  if (const auto* done = std::get_if<online::Done>(&message)) {
    Log(Who(session) + (done->ended ? " saw the program end at " : " stopped at ") + FormatReportSeconds(done->at));
  }
  if (SendOffOutOfStep()) return;
  Flush();
}

// There are two outcomes: single peers are refused and play goes on, or the session itself is out
// of step and ends with status 1. Callers stop on true, since nothing is left to flush.
bool SessionBridge::SendOffOutOfStep() {
  for (const online::OutOfStepPeer& out : session_.TakeOutOfStep()) {
    for (auto& [id, link] : links_) {
      if (link->peer != out.peer) continue;
      Log(Who(*link) + " went out of step at second " + std::to_string(out.second) + "; the others play on");
      link->Refuse(out.reason);
    }
  }
  if (!session_.OutOfStep()) return false;
  Log(*session_.OutOfStep());
  for (auto& [id, other] : links_) other->Refuse(*session_.OutOfStep());
  EndSession(1);
  return true;
}

void SessionBridge::Welcome(WebSocketSession& session) {
  session.welcomed = true;
  session.Send(Encode(RelayMessage{session_.WelcomeFor(*session.peer)}));
  session.CatchUp();
}

// `next` is the caller's place in the log. With 250 keys and, say, 100 to a message, it goes to
// 100, 200 and 250, and the call after that gives none. The log is read afresh each time, so keys
// added during the catch-up are included.
std::optional<Bytes> SessionBridge::LogPiece(std::size_t& next) const {
  const std::vector<LoggedKey>& log = session_.Log();
  if (next >= log.size()) return std::nullopt;
  Bytes piece = KeysMessage(log, next);
  next = std::min(log.size(), next + online::kMaxKeysPerMessage);
  return piece;
}

// Taken from the session itself and not from the pacers, which only deal with broadcasts; Flush
// gives a link that is catching up no frontier.
std::vector<Bytes> SessionBridge::CaughtUp() const {
  return {Encode(RelayMessage{session_.CurrentFrontier()}), Encode(RelayMessage{session_.CurrentRoster()})};
}

// Coalesces the changes of everything read in one turn of the loop into one broadcast.
void SessionBridge::Flush() {
  if (flush_posted_) return;
  flush_posted_ = true;
  asio::post(io_, [this] {
    // Cleared before the work, so a change made during it posts another turn.
    flush_posted_ = false;
    if (ended_) return;
    online::Broadcast broadcast = session_.Advance();
    // Done before the record and the messages are made, so keys freed by a released seat go into
    // both.
    ReleaseStalledSeats(broadcast);
    if (record_) record_->Add(session_.Start(), broadcast.keys);
    // The seats are done: the watchers have every key (the frontier has no limit) and are told the end.
    const bool over = session_.Over();
    const auto now = PaceClock::now();
    CountFrontierWait(now);
    const std::vector<Bytes> keys = KeysMessages(broadcast.keys);
    const online::Frontier frontier = session_.CurrentFrontier();
    // Keys never wait, and a seat can play them only once the frontier has passed them.
    const std::optional<online::Frontier> to_seats = seat_frontier_.Due(frontier, now, over || !keys.empty());
    const std::optional<online::Frontier> to_watchers = watcher_frontier_.Due(frontier, now, over);
    std::optional<Bytes> roster;
    if (const std::optional<online::Roster> due = roster_pacer_.Due(session_.CurrentRoster(), now)) {
      roster = Encode(RelayMessage{*due});
    }
    const auto in_step_for = [&](const std::optional<online::Frontier>& to) {
      std::vector<Bytes> messages = keys;
      if (to) messages.push_back(Encode(RelayMessage{*to}));
      return messages;
    };
    const std::vector<Bytes> to_seat = in_step_for(to_seats);
    const std::vector<Bytes> to_watcher = in_step_for(to_watchers);
    LookAgainWhenHeld();
    // A copy: a peer too slow to follow is dropped while the loop walks the map.
    const auto links = links_;
    for (const auto& [id, link] : links) {
      if (!link->welcomed) continue;
      // A link still catching up gets these keys from the log through LogPiece; sending them here
      // too would repeat them.
      if (!link->CatchingUp()) {
        const bool seat = link->peer && session_.SeatOf(*link->peer) > 0;
        for (const Bytes& bytes : seat ? to_seat : to_watcher) link->Send(bytes);
      }
      if (roster) link->Send(*roster);
    }
    // Comes last, so the final keys and frontier are sent before the links are refused.
    if (over) EndSession(status_);
  });
}

// A stopwatch kept across flushes: one that finds a seat waiting at 10.0 s and a later one that
// finds none at 10.4 s count a single wait of 0.4 s.
void SessionBridge::CountFrontierWait(std::chrono::steady_clock::time_point now) {
  const bool waits = session_.ASeatWaits();
  if (waits && !wait_began_) wait_began_ = now;
  if (waits || !wait_began_) return;
  if (frontier_wait_seconds_) frontier_wait_seconds_->Observe(std::chrono::duration<double>(now - *wait_began_).count());
  wait_began_.reset();
}

void SessionBridge::CaughtUpIn(std::chrono::steady_clock::duration took) {
  if (catch_up_seconds_) catch_up_seconds_->Observe(std::chrono::duration<double>(took).count());
}

// A seat that has held a waiting seat back for its grace of wall time is away: the
// frontier moves on without it, and the check is due again when the next one would be.
void SessionBridge::ReleaseStalledSeats(online::Broadcast& broadcast) {
  const auto grace = std::chrono::milliseconds(options_.grace_ms);
  online::Session::StallCheck check = session_.CheckStalls(online::WallClock::now(), grace);
  // Once a seat is released the frontier may stop at another that is also overdue, so the check
  // repeats until none is released.
  while (check.released) {
    online::Broadcast more = session_.Advance();
    broadcast.keys.insert(broadcast.keys.end(), more.keys.begin(), more.keys.end());
    if (more.frontier) broadcast.frontier = more.frontier;
    check = session_.CheckStalls(online::WallClock::now(), grace);
  }
  // An earlier or equal check already set will flush and look again. Setting the timer anew
  // cancels the old wait, whose handler returns before it can clear stall_check_at_.
  if (!check.next || (stall_check_at_ && *stall_check_at_ <= *check.next)) return;
  stall_check_at_ = check.next;
  stall_timer_.expires_at(*check.next);
  stall_timer_.async_wait([this](beast::error_code error) {
    if (error) return;
    stall_check_at_.reset();
    Flush();
  });
}

void SessionBridge::LookAgainWhenHeld() {
  // Three pacers share a timer, so it is set for the earliest: with the seats' frontier due in 10
  // ms and the roster in 200, it rings at 10, and that flush sets it for the roster.
  std::optional<PaceClock::time_point> next;
  for (const std::optional<PaceClock::time_point> held :
       {roster_pacer_.HeldUntil(), seat_frontier_.HeldUntil(), watcher_frontier_.HeldUntil()}) {
    if (held && (!next || *held < *next)) next = held;
  }
  if (!next || (pace_timer_at_ && *pace_timer_at_ <= *next)) return;
  // Setting it again cancels a later wait, whose handler then does nothing.
  pace_timer_at_ = next;
  pace_timer_.expires_at(*next);
  pace_timer_.async_wait([this](beast::error_code error) {
    if (error) return;
    pace_timer_at_.reset();
    Flush();
  });
}

void SessionBridge::OnRefused(WebSocketSession& session) {
  if (session.peer && !ended_) session_.Expel(*session.peer);
}

void SessionBridge::OnGone(WebSocketSession& session) {
  const auto kept = links_.find(session.link_id);
  // A second call for the same link finds nothing and so does not lower the open count again.
  if (kept == links_.end()) return;
  // Keeps the link alive after the erase, which may drop the last other reference to it.
  const std::shared_ptr<WebSocketSession> gone = kept->second;
  links_.erase(kept);
  Closed();
  if (!gone->peer) return;
  if (!ended_) {
    Log(Who(*gone) + " left");
    const int seat = session_.SeatOf(*gone->peer);
    const std::uint64_t generation = session_.Leave(*gone->peer);
    if (seat > 0) {
      // The handler owns the timer and graces_ only watches it, so it goes once it has run.
      // Nothing cancels it when the seat returns; the generation ties it to this departure.
      auto grace = std::make_shared<asio::steady_timer>(io_, std::chrono::milliseconds(options_.grace_ms));
      std::erase_if(graces_, [](const auto& running) { return running.expired(); });
      graces_.push_back(grace);
      grace->async_wait([this, grace, seat, generation](beast::error_code error) {
        if (error || ended_) return;
        session_.SeatExpired(seat, generation);
        Flush();
      });
    }
    // Without it, a second may be decided now.
    if (SendOffOutOfStep()) return;
    Flush();
  }
  const bool anyone_left =
      std::any_of(links_.begin(), links_.end(), [](const auto& link) { return link.second->peer.has_value(); });
  if (!anyone_left && ended_) EndSession(status_);
}

void SessionBridge::Stop(const std::string& reason) {
  if (ended_) return;
  end_reason_ = reason;
  EndSession(0);
}

std::string SessionBridge::RecordText() const { return RecordLines(session_.Start(), session_.Log()); }

void SessionBridge::EndSession(int status) {
  if (!ended_) {
    // Set before the links are refused, so that OnRefused does not expel peers from a session that
    // is over.
    ended_ = true;
    status_ = status;
    out_ << "session ended at " << FormatReportSeconds(session_.EndAt()) << std::endl;
    if (record_ && !record_->Finish()) status_ = 1;
    pace_timer_.cancel();
    stall_timer_.cancel();
    // An ended session waits for no seat: a server that drains is not held up by their graces.
    for (const auto& running : graces_) {
      if (const auto grace = running.lock()) grace->cancel();
    }
    stop_accepting_();
    for (auto& [id, link] : links_) link->Refuse(end_reason_);
  }
  auto last_call = std::make_shared<asio::steady_timer>(io_, kLastCall);
  // The handler holds its own timer. It uses the bridge when it fires, even if Finish has already
  // run, so the owner must keep the bridge until then.
  last_call->async_wait([this, last_call](beast::error_code) { Finish(); });
  if (links_.empty()) Finish();
}

// A relay on its own stops the loop; a server's callback runs once, though several last calls may
// reach here.
void SessionBridge::Finish() {
  if (!finished_) return io_.stop();
  if (finished_called_) return;
  finished_called_ = true;
  finished_();
}

}  // namespace vingurkas::server
