/*
 * Serves one game session over TCP: each link starts as an HTTP request and ends in a page file, a
 * redirect, an error answer or a WebSocket that carries a peer's messages. A link decodes what it
 * reads and hands it to the relay, which feeds the session and asks for a flush; the flush
 * advances the session and queues the same bytes on every welcomed link. All handlers run inside
 * the single call of io_.run(), so the shared maps, queues and flags need no locks. Links leave
 * the relay's map through one path, whether they fail, are refused or finish, and ending the
 * session stops the loop, which gives the exit status.
 */
#include "online/relay.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>

#include "host/host.h"
#include "host/key_script.h"
#include "host/output_file.h"
#include "host/shown_text.h"
#include "online/beast.h"
#include "online/join_link.h"
#include "online/site_files.h"

namespace vingurkas::online {
namespace {

// Used afresh for three waits in a row: the HTTP request, the WebSocket handshake and the hello. A
// client can thus hold a link for up to about 15 seconds before it has said who it is.
constexpr auto kHandshakeTime = std::chrono::seconds(5);
// A peer that cannot take what it is sent is too slow to follow the session.
constexpr std::size_t kMaxQueuedBytes = std::size_t{1} << 20;
// A longer header makes the read fail with header_limit, which OnRequest answers with a hint to
// put the key script after #, a part of the address that browsers do not send.
constexpr std::size_t kMaxRequestHeader = 4096;
// Long enough for the page's largest file on a slow link, short enough that a client
// that stops reading gives its connection back.
constexpr auto kFileTime = std::chrono::seconds(60);
// Often enough for the players' panel to look live, seldom enough that a crowd of
// watchers coming and going costs the others nothing.
constexpr auto kRosterInterval = std::chrono::milliseconds(250);

// Compared for equality with the program version of the hello, so that seats and watchers run the
// same version as the relay.
std::string ProgramVersion() { return VINGURKAS_VERSION; }

// Splits the keys, in order, into messages a peer will accept: 150 keys give messages of 64, 64
// and 22. No keys give no message, since a Keys message must hold at least one. A full message
// takes 2 + 64 x 11 = 706 bytes, under kMaxMessageBytes.
std::vector<Bytes> KeysMessages(const std::vector<LoggedKey>& keys) {
  std::vector<Bytes> messages;
  for (std::size_t at = 0; at < keys.size(); at += kMaxKeysPerMessage) {
    const std::size_t end = std::min(keys.size(), at + kMaxKeysPerMessage);
    messages.push_back(Encode(RelayMessage{Keys{{keys.begin() + static_cast<std::ptrdiff_t>(at),
                                                 keys.begin() + static_cast<std::ptrdiff_t>(end)}}}));
  }
  return messages;
}

class Relay;

// One peer's link, from its HTTP request to its last message.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Relay& relay, tcp::socket socket, int id);
  void Start();
  void Send(Bytes bytes);
  // Tells the peer why, then closes the link.
  void Refuse(const std::string& reason);
  int Id() const { return id_; }
  const std::string& Address() const { return address_; }
  // Empty until the hello is accepted, and emptied again when the seat comes back on another link,
  // so that the end of the old link does not count as the peer leaving.
  std::optional<PeerId> peer;
  // Set when the welcome and the log are queued. Flush passes over a link without it, so no
  // broadcast reaches a peer ahead of its welcome.
  bool welcomed = false;

 private:
  void OnRequest(beast::error_code error);
  void RefuseRequest(http::status status, const std::string& reason, bool only_get = false);
  void ServeFile(const http::request<http::empty_body>& request, std::string_view path);
  void AnswerPlainRequest(const http::request<http::empty_body>& request);
  template <class Response>
  void Answer(std::shared_ptr<Response> response);
  void Read();
  void OnRead(beast::error_code error);
  void WriteNext();
  void Gone(const std::string& why);

  Relay& relay_;
  int id_;
  std::string address_;
  // Plain HTTP is read and written on its next layer; the WebSocket layer comes into use only once
  // an upgrade is accepted.
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  http::request_parser<http::empty_body> parser_;
  asio::steady_timer hello_timer_;
  // The front message is the one being written. It stays here until its write completes, because
  // the write refers to its bytes; adding at the back of a deque does not move them.
  std::deque<Bytes> queue_;
  // Counts the message being written as well as those waiting.
  std::size_t queued_bytes_ = 0;
  // The stream allows one write at a time; while this is set, Send only queues and the write's own
  // completion goes on to the next message.
  bool writing_ = false;
  // Set by Refuse: nothing more is queued, and what the peer still sends is not decoded. The link
  // closes once the queue has drained.
  bool closing_ = false;
  // The read, the write and the close can each report the end of the link; this lets the first
  // report count alone.
  bool gone_ = false;
};

class Relay {
 public:
  Relay(const RelayOptions& options, std::ostream& out, std::ostream& log)
      : options_(options),
        out_(out),
        log_(log),
        session_(options.session),
        acceptor_(io_),
        signals_(io_),
        roster_timer_(io_) {}

  int Run();

  const std::string& AccessKey() const { return key_; }
  // The page's folder, canonical; empty when the relay serves no page.
  const std::filesystem::path& Site() const { return site_; }
  void Log(const std::string& line) { log_ << "relay: " << line << std::endl; }
  void OnMessage(Connection& connection, const PeerMessage& message);
  void OnGone(Connection& connection, const std::string& why);
  // Runs as soon as a peer is refused, before its link has closed, so the session need not wait
  // for a slow client to take its last message.
  void OnRefused(Connection& connection) {
    if (connection.peer && !ended_) session_.Expel(*connection.peer);
  }
  asio::io_context& Io() { return io_; }

 private:
  void Accept();
  void Welcome(Connection& connection);
  void Flush();
  void EndSession(int status);
  // Sends off the peers out of step; true when the seats could not agree and the session has ended.
  bool SendOffOutOfStep();
  std::string Who(const Connection& connection) const;

  RelayOptions options_;
  std::ostream& out_;
  std::ostream& log_;
  Session session_;
  // Declared before the acceptor, the signals, the timer and the links, which use it and are
  // therefore destroyed before it.
  asio::io_context io_;
  tcp::acceptor acceptor_;
  asio::signal_set signals_;
  RosterPacer roster_pacer_{kRosterInterval};
  asio::steady_timer roster_timer_;
  // Keeps a single wait pending: setting the timer's expiry again would cancel the wait under way.
  bool roster_timer_set_ = false;
  std::string key_ = MakeAccessKey();
  std::filesystem::path site_;
  // Holds the links by id. Ids count up and are not reused, so a late report cannot hit a newer
  // link.
  std::map<int, std::shared_ptr<Connection>> connections_;
  int next_id_ = 1;
  // Set while a flush waits its turn in the loop; further requests for one are covered by it.
  bool flush_posted_ = false;
  bool ended_ = false;
  int status_ = 0;
};

// The address is read now and kept as text, because the log still needs it after the socket has
// lost its peer. A client that has already gone leaves "an unknown address".
Connection::Connection(Relay& relay, tcp::socket socket, int id)
    : relay_(relay), id_(id), ws_(std::move(socket)), hello_timer_(relay.Io()) {
  beast::error_code error;
  const tcp::endpoint remote = beast::get_lowest_layer(ws_).socket().remote_endpoint(error);
  address_ = error ? "an unknown address" : remote.address().to_string() + ":" + std::to_string(remote.port());
}

// Separate from the constructor because shared_from_this works only once a shared_ptr owns the
// link. From here on the pending handlers keep the link alive.
void Connection::Start() {
  parser_.header_limit(kMaxRequestHeader);
  beast::get_lowest_layer(ws_).expires_after(kHandshakeTime);
  http::async_read(ws_.next_layer(), buffer_, parser_,
                   [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRequest(error); });
}

// For clients still speaking HTTP; a peer on an open WebSocket gets an End message through Refuse
// instead. The answer closes the connection.
void Connection::RefuseRequest(http::status status, const std::string& reason, bool only_get) {
  relay_.Log("refused " + address_ + ": " + reason);
  auto response = std::make_shared<http::response<http::string_body>>(status, 11);
  response->set(http::field::content_type, "text/plain; charset=utf-8");
  if (only_get) response->set(http::field::allow, "GET, HEAD");
  response->body() = reason + "\n";
  response->prepare_payload();
  Answer(std::move(response));
}

// One answer per connection: a page's few files do not need the link kept open.
template <class Response>
void Connection::Answer(std::shared_ptr<Response> response) {
  response->keep_alive(false);
  // The handler holds the response as well as the link, since the write reads from the response
  // until it completes.
  http::async_write(ws_.next_layer(), *response, [self = shared_from_this(), response](beast::error_code, std::size_t) {
    beast::error_code ignored;
    beast::get_lowest_layer(self->ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    // The empty reason keeps the log quiet: refusals have been logged already, and a served file
    // is no loss.
    self->Gone("");
  });
}

void Connection::ServeFile(const http::request<http::empty_body>& request, std::string_view path) {
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    return RefuseRequest(http::status::method_not_allowed, "only GET and HEAD", true);
  }
  SiteFile site = OpenSiteFile(relay_.Site(), path);
  if (site.status == http::status::bad_request) return RefuseRequest(site.status, "bad request");
  if (site.status == http::status::forbidden) return RefuseRequest(site.status, "forbidden");
  if (site.status != http::status::ok) return RefuseRequest(site.status, "not found");
  // Replaces the short deadline set in Start, which would cut off a large file on a slow link.
  beast::get_lowest_layer(ws_).expires_after(kFileTime);
  if (request.method() == http::verb::head) {
    auto response = std::make_shared<http::response<http::empty_body>>(http::status::ok, 11);
    response->set(http::field::content_type, std::string(site.type));
    response->set(http::field::cache_control, "no-cache");
    // The size a GET would bring, though no body follows: a HEAD answer describes the file without
    // sending it.
    response->content_length(site.size);
    return Answer(std::move(response));
  }
  // The body reads the file piece by piece as the socket takes it.
  auto response = std::make_shared<http::response<http::file_body>>(http::status::ok, 11);
  response->set(http::field::content_type, std::string(site.type));
  response->set(http::field::cache_control, "no-cache");
  beast::error_code error;
  // The body takes over the file already opened, so the path is not looked up a second time.
  response->body().reset(std::move(site.file), error);
  if (error) return RefuseRequest(http::status::not_found, "not found");
  response->content_length(site.size);
  Answer(std::move(response));
}

// A browser given the game's own address, /KEY, is sent on to the page at /KEY/.
void Connection::AnswerPlainRequest(const http::request<http::empty_body>& request) {
  const bool get = request.method() == http::verb::get || request.method() == http::verb::head;
  if (relay_.Site().empty() || !get) {
    return RefuseRequest(http::status::bad_request, relay_.Site().empty()
                                                        ? "not a WebSocket request (this relay serves no web page)"
                                                        : "not a WebSocket request");
  }
  auto response = std::make_shared<http::response<http::empty_body>>(http::status::moved_permanently, 11);
  // The slash at the end matters: relative addresses in the page then resolve below the key, where
  // without it they would resolve at the root and lack the key.
  response->set(http::field::location, "/" + relay_.AccessKey() + "/");
  response->content_length(0);
  Answer(std::move(response));
}

void Connection::OnRequest(beast::error_code error) {
  // A request that came whole but cannot be read is answered, as any web server does; a
  // client that went away or fell silent is not.
  if (error == http::error::header_limit) {
    return RefuseRequest(http::status::request_header_fields_too_large,
                         "vingurkas: the address is too long; give a long key script after #keys= instead of ?keys=");
  }
  // bad_target serves only to name the HTTP parser's error category. The two errors left out
  // belong to the same category but mean the client stopped before its request was whole.
  if (error && error.category() == beast::error_code(http::error::bad_target).category() && error != http::error::end_of_stream &&
      error != http::error::partial_message) {
    return RefuseRequest(http::status::bad_request, "bad request");
  }
  if (error) {
    relay_.Log("refused " + address_ + ": no complete HTTP request (" + error.message() + ")");
    return Gone("");
  }
  const auto& request = parser_.get();
  const std::string_view target(request.target().data(), request.target().size());
  // Only a path names anything here ("*" and whole addresses do not); it tells nothing of the key.
  if (!target.starts_with('/')) return RefuseRequest(http::status::bad_request, "bad request");
  // The key is checked before anything else is looked at, so that a wrong one learns nothing.
  const std::size_t key_end = relay_.AccessKey().size() + 1;
  // With a three-letter key ABC, key_end is 4. For /ABC/x.js the character at 4 is a slash, so
  // /ABC is checked as the key and /x.js is served as the path. A target such as /ABC?keys=1 has
  // no slash there and is checked whole, as is every target when there is no site. The size test
  // comes first because it guards the index.
  const bool below_key = !relay_.Site().empty() && target.size() > key_end && target[key_end] == '/';
  if (!TargetHasKey(below_key ? target.substr(0, key_end) : target, relay_.AccessKey())) {
    return RefuseRequest(http::status::forbidden, "wrong access key");
  }
  if (below_key) return ServeFile(request, target.substr(key_end));
  if (!websocket::is_upgrade(request)) return AnswerPlainRequest(request);
  // The WebSocket stream keeps its own timeouts; a deadline left on the TCP stream below would
  // still fire and cut the session off.
  beast::get_lowest_layer(ws_).expires_never();
  websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
  timeouts.handshake_timeout = kHandshakeTime;
  // With the pings, a quiet but living peer stays connected, while a link that has died without a
  // word is given up after about this long.
  timeouts.idle_timeout = std::chrono::seconds(20);
  timeouts.keep_alive_pings = true;
  ws_.set_option(timeouts);
  ws_.read_message_max(kMaxMessageBytes);
  // Governs what is sent; whether an incoming message is binary is checked in OnRead.
  ws_.binary(true);
  ws_.async_accept(request, [self = shared_from_this()](beast::error_code accept_error) {
    if (accept_error) {
      self->relay_.Log("refused " + self->address_ + ": " + accept_error.message());
      return self->Gone("");
    }
    self->hello_timer_.expires_after(kHandshakeTime);
    // The weak pointer lets a lost link be freed without waiting for the timer. A hello does not
    // cancel the timer, so its handler looks whether a peer has been set.
    self->hello_timer_.async_wait([weak = std::weak_ptr<Connection>(self)](beast::error_code timer_error) {
      const auto connection = weak.lock();
      if (!timer_error && connection && !connection->peer) connection->Refuse("no hello in time");
    });
    self->Read();
  });
}

// One read is under way at a time: OnRead starts the next after it has dealt with the message.
void Connection::Read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRead(error); });
}

void Connection::OnRead(beast::error_code error) {
  if (error == websocket::error::message_too_big) {
    return Gone("a frame over " + std::to_string(kMaxMessageBytes) + " bytes");
  }
  if (error) return Gone(error == websocket::error::closed ? "" : error.message());
  if (closing_) return Read();
  const auto data = buffer_.cdata();
  std::optional<PeerMessage> message;
  // A text message leaves this empty and is refused like bytes that do not decode.
  if (ws_.got_binary()) message = DecodePeerMessage(static_cast<const std::uint8_t*>(data.data()), data.size());
  // Emptied only after decoding, because data points into the buffer.
  buffer_.consume(buffer_.size());
  if (!message) return Refuse("a malformed message");
  // These two checks make the hello the first message and the only one of its kind.
  // Relay::OnMessage relies on that when it reads the peer of any other message.
  if (!peer && !std::holds_alternative<Hello>(*message)) return Refuse("a message before the hello");
  if (peer && std::holds_alternative<Hello>(*message)) return Refuse("a second hello");
  relay_.OnMessage(*this, *message);
  Read();
}

// Messages for a link that is closing or gone are dropped without notice, so callers may broadcast
// without checking. Passing kMaxQueuedBytes, 1048576 bytes, refuses the peer: skipping a message
// instead would leave a hole in its key log.
void Connection::Send(Bytes bytes) {
  if (closing_ || gone_) return;
  queued_bytes_ += bytes.size();
  if (queued_bytes_ > kMaxQueuedBytes) return Refuse("too slow to follow the session");
  queue_.push_back(std::move(bytes));
  if (!writing_) WriteNext();
}

// Each completed write calls this again until the queue is empty. Only then does a refused link
// start its close, so that the peer receives the reason first.
void Connection::WriteNext() {
  if (queue_.empty()) {
    writing_ = false;
    if (closing_ && !gone_) {
      // The link is gone once the close is done, whether or not a read is under way.
      ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) { self->Gone(""); });
    }
    return;
  }
  writing_ = true;
  ws_.async_write(asio::buffer(queue_.front()), [self = shared_from_this()](beast::error_code error, std::size_t) {
    self->queued_bytes_ -= self->queue_.front().size();
    self->queue_.pop_front();
    if (error) return self->Gone(error.message());
    self->WriteNext();
  });
}

void Connection::Refuse(const std::string& reason) {
  if (closing_ || gone_) return;
  relay_.Log("disconnected " + address_ + ": " + reason);
  relay_.OnRefused(*this);
  // Put in the queue directly, because Send could find the queue over its limit, which may be the
  // very cause of the refusal, and call Refuse again.
  queue_.push_back(Encode(RelayMessage{End{reason}}));
  queued_bytes_ += queue_.back().size();
  closing_ = true;
  hello_timer_.cancel();
  if (!writing_) WriteNext();
}

// The caller's handler keeps the link alive here even after the relay has taken it out of its map.
void Connection::Gone(const std::string& why) {
  if (gone_) return;
  gone_ = true;
  hello_timer_.cancel();
  if (!why.empty()) relay_.Log("lost " + address_ + ": " + why);
  relay_.OnGone(*this, why);
}

// Needs the session to know the peer still, so OnGone calls it before Leave.
std::string Relay::Who(const Connection& connection) const {
  const int seat = connection.peer ? session_.SeatOf(*connection.peer) : 0;
  return (seat > 0 ? "seat " + std::to_string(seat) : std::string("a watcher")) + " (" + connection.Address() + ")";
}

void Relay::OnMessage(Connection& connection, const PeerMessage& message) {
  if (ended_) return;
  if (const auto* hello = std::get_if<Hello>(&message)) {
    if (hello->protocol != kProtocolVersion || hello->program != ProgramVersion()) {
      return connection.Refuse("this relay runs vingurkas " + ProgramVersion() + " (protocol " +
                               std::to_string(kProtocolVersion) + "); the peer runs vingurkas " + hello->program +
                               " (protocol " + std::to_string(hello->protocol) + ")");
    }
    // Read before Join, since joining may be what starts the session.
    const bool had_started = session_.Started();
    connection.peer = session_.Join(hello->role, LocalTimeOfDay(), hello->rejoin);
    // Offering a token is not enough: the peer is back only if the session's welcome carries the
    // same token. One given another seat, or made a watcher, is logged as joined.
    const bool back = hello->rejoin != 0 && session_.WelcomeFor(*connection.peer).rejoin == hello->rejoin;
    Log(Who(connection) + (back ? " rejoined" : " joined"));
    // A seat back on a new link: the link it left behind, if the relay still has it, goes.
    for (auto& [id, other] : connections_) {
      if (other->peer && !session_.Knows(*other->peer)) {
        // Cleared before Refuse, so that neither the refusal nor the later end of this link expels
        // or removes a peer the session no longer knows.
        other->peer.reset();
        other->Refuse("its seat came back on another link");
      }
    }
    // Peers that join early hear nothing until the session starts; the join that starts it
    // welcomes them all, the newcomer included. Later peers are welcomed one by one as they join.
    if (!had_started && session_.Started()) {
      for (auto& [id, other] : connections_) {
        if (other->peer && !other->welcomed) Welcome(*other);
      }
    } else if (session_.Started()) {
      Welcome(connection);
    }
    return Flush();
  }
  const PeerId peer = *connection.peer;
  const std::optional<std::string> refusal =
      std::visit([&](const auto& m) -> std::optional<std::string> {
        // Needed only for the visit to compile: a hello has been handled above.
        if constexpr (std::is_same_v<std::decay_t<decltype(m)>, Hello>) {
          return std::nullopt;
        } else {
          return session_.Take(peer, m);
        }
      }, message);
  if (refusal) return connection.Refuse(*refusal);
  if (const auto* done = std::get_if<Done>(&message)) {
    Log(Who(connection) + (done->ended ? " saw the program end at " : " stopped at ") + FormatReportSeconds(done->at));
  }
  // A message may settle whether peers agree. When the seats cannot, the session has ended and
  // there is nothing left to flush.
  if (SendOffOutOfStep()) return;
  Flush();
}

bool Relay::SendOffOutOfStep() {
  for (const OutOfStepPeer& out : session_.TakeOutOfStep()) {
    for (auto& [id, connection] : connections_) {
      // A link without a peer compares unequal here, so those still waiting to say hello are
      // passed over.
      if (connection->peer != out.peer) continue;
      Log(Who(*connection) + " went out of step at second " + std::to_string(out.second) + "; the others play on");
      connection->Refuse(out.reason);
    }
  }
  if (!session_.OutOfStep()) return false;
  Log(*session_.OutOfStep());
  // Comes before EndSession because a link's first refusal is the one that counts: the peers read
  // this reason, not just that the session has ended.
  for (auto& [id, other] : connections_) other->Refuse(*session_.OutOfStep());
  EndSession(1);
  return true;
}

// The order is part of the protocol: a peer that comes back takes the frontier after the log as
// the sign that the log is complete, and only then asks again for its missing keys. The log is
// sent from its start even on a rejoin.
void Relay::Welcome(Connection& connection) {
  connection.welcomed = true;
  connection.Send(Encode(RelayMessage{session_.WelcomeFor(*connection.peer)}));
  for (Bytes& bytes : KeysMessages(session_.Log())) connection.Send(std::move(bytes));
  connection.Send(Encode(RelayMessage{session_.CurrentFrontier()}));
  connection.Send(Encode(RelayMessage{session_.CurrentRoster()}));
}

// Coalesces the changes of everything read in one turn of the loop into one broadcast.
void Relay::Flush() {
  if (flush_posted_) return;
  flush_posted_ = true;
  asio::post(io_, [this] {
    // Cleared before the work, so that a change made during this flush can ask for another.
    flush_posted_ = false;
    if (ended_) return;
    const Broadcast broadcast = session_.Advance();
    // The seats are done: the watchers have every key (the frontier has no limit) and are told the end.
    const bool over = session_.Over();
    // Keys go ahead of the frontier, since a peer that already had the new frontier would reject
    // keys that fall behind it.
    std::vector<Bytes> messages = KeysMessages(broadcast.keys);
    if (broadcast.frontier) messages.push_back(Encode(RelayMessage{*broadcast.frontier}));
    if (const std::optional<Roster> roster = roster_pacer_.Due(session_.CurrentRoster(), RosterPacer::Clock::now())) {
      messages.push_back(Encode(RelayMessage{*roster}));
    }
    // A roster change held back for pacing is sent by this timer; without it the last change would
    // wait for some other traffic.
    if (const std::optional<RosterPacer::Clock::time_point> held = roster_pacer_.HeldUntil(); held && !roster_timer_set_) {
      roster_timer_set_ = true;
      roster_timer_.expires_at(*held);
      roster_timer_.async_wait([this](beast::error_code error) {
        roster_timer_set_ = false;
        if (!error) Flush();
      });
    }
    // A copy: a peer too slow to follow is dropped while the loop walks the map.
    const auto connections = connections_;
    for (const auto& [id, connection] : connections) {
      if (!connection->welcomed) continue;
      for (const Bytes& bytes : messages) connection->Send(bytes);
    }
    // Done after the sends, so that the last keys and the frontier are queued ahead of the End
    // message.
    if (over) EndSession(status_);
  });
}

void Relay::OnGone(Connection& connection, const std::string&) {
  const auto kept = connections_.find(connection.Id());
  if (kept == connections_.end()) return;
  const std::shared_ptr<Connection> gone = kept->second;
  connections_.erase(kept);
  // A link that never said hello, or whose seat moved to another link, has nothing to leave.
  if (!gone->peer) return;
  if (!ended_) {
    Log(Who(*gone) + " left");
    // Asked before Leave, which ends the peer's part in the session.
    const int seat = session_.SeatOf(*gone->peer);
    // The grace timer is not cancelled if the seat is taken back; the generation goes along with
    // the seat number to tell SeatExpired which absence has run out.
    const std::uint64_t generation = session_.Leave(*gone->peer);
    if (seat > 0) {
      auto grace = std::make_shared<asio::steady_timer>(io_, std::chrono::milliseconds(options_.grace_ms));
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
  // Once the session has ended, only links with a peer are worth waiting for; browsers and clients
  // without a hello do not hold up the exit.
  const bool anyone_left =
      std::any_of(connections_.begin(), connections_.end(), [](const auto& c) { return c.second->peer.has_value(); });
  if (!anyone_left && ended_) EndSession(status_);
}

// May be called more than once. The first call settles the status, writes the recording and
// refuses the links; a later one, made when the last peer has gone, only brings the loop to its
// stop.
void Relay::EndSession(int status) {
  if (!ended_) {
    // Set first, because the calls below lead back into code that checks it: refusals no longer
    // expel anyone, and the handler of the closed acceptor does not accept again.
    ended_ = true;
    status_ = status;
    out_ << "session ended at " << FormatReportSeconds(session_.EndAt()) << std::endl;
    if (!options_.record_path.empty()) {
      KeyScript script;
      script.start = session_.Start();
      // The keys keep their log order and stamps but not their seats, so the recording is one
      // script for the whole session.
      for (const LoggedKey& key : session_.Log()) script.keys.push_back({key.at, key.key});
      if (std::optional<std::string> error = WriteOutputFile(options_.record_path, "recording", FormatKeyScript(script))) {
        Log(*error);
        // A recording that could not be written makes the relay fail even if the session itself
        // ended well.
        status_ = 1;
      }
    }
    signals_.cancel();
    roster_timer_.cancel();
    acceptor_.close();
    for (auto& [id, connection] : connections_) connection->Refuse("the session has ended");
  }
  // The peers get their last message; a peer that does not take it is not waited for.
  auto last_call = std::make_shared<asio::steady_timer>(io_, std::chrono::milliseconds(500));
  last_call->async_wait([this, last_call](beast::error_code) { io_.stop(); });
  // With no links at all there is no last message to wait for.
  if (connections_.empty()) io_.stop();
}

void Relay::Accept() {
  acceptor_.async_accept([this](beast::error_code error, tcp::socket socket) {
    if (error) {
      if (!ended_) Accept();
      return;
    }
    // Every link in the map counts: page requests, clients yet to say hello and links still
    // closing. One over the limit is closed without an answer.
    if (static_cast<int>(connections_.size()) >= options_.max_connections) {
      beast::error_code ignored;
      Log("refused " + socket.remote_endpoint(ignored).address().to_string() + ": more connections than " +
          std::to_string(options_.max_connections));
      socket.close(ignored);
    } else {
      auto connection = std::make_shared<Connection>(*this, std::move(socket), next_id_++);
      connections_[connection->Id()] = connection;
      connection->Start();
    }
    Accept();
  });
}

// Gives 2 for an option that cannot be used, 1 when it cannot listen, and otherwise the status
// EndSession left.
int Relay::Run() {
  beast::error_code error;
  const asio::ip::address address = asio::ip::make_address(options_.host, error);
  if (error) {
    log_ << "vingurkas: --listen: '" << options_.host << "' is not an IP address\n";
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
  const tcp::endpoint endpoint(address, options_.port);
  acceptor_.open(endpoint.protocol(), error);
  // Lets a relay started again bind its port while old connections on it are still winding down.
  if (!error) acceptor_.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) acceptor_.bind(endpoint, error);
  if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    log_ << "vingurkas: cannot listen on " << options_.host << ":" << options_.port << ": " << error.message() << '\n';
    return 1;
  }
  // The port comes from the open socket, not the options: port 0 asks the system to choose one,
  // and the link must show which.
  JoinLink link{options_.host, acceptor_.local_endpoint().port(), key_};
  if (address.is_unspecified()) link.host = asio::ip::host_name();
  out_ << "join " << FormatJoinLink(link) << std::endl;
  if (!site_.empty()) out_ << "open http://" << link.Authority() << "/" << key_ << "/" << std::endl;
  signals_.add(SIGINT);
  signals_.add(SIGTERM);
  signals_.add(SIGHUP);
  signals_.async_wait([this](beast::error_code signal_error, int) {
    if (!signal_error) EndSession(0);
  });
  Accept();
  // Blocks until EndSession stops the loop, at once or after its last half second.
  io_.run();
  // The session is over, and Asio gives the signals their default action back as the
  // relay goes: one that arrives now would kill the relay on its way out.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop_signals, signal_number);
  // The signals stay blocked in the calling thread after Run returns.
  sigprocmask(SIG_BLOCK, &stop_signals, nullptr);
  return status_;
}

}  // namespace

int RunRelay(const RelayOptions& options, std::ostream& out, std::ostream& log) {
  Relay relay(options, out, log);
  return relay.Run();
}

}  // namespace vingurkas::online
