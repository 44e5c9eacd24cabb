#include "online/relay_link.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

#include "host/shown_text.h"
#include "host/stop_signals.h"
#include "online/beast.h"
#include "online/tls_client.h"

namespace vingurkas::online {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kConnectTime{10000};

using PlainSocket = websocket::stream<beast::tcp_stream>;
using SecureSocket = websocket::stream<TlsStream>;

// One opening of the link. Every handler holds the one it was started on, so that an
// opening that has been left behind only ever finishes quietly.
struct Opening {
  Opening(asio::io_context& io, int number) : ws(std::in_place_type<PlainSocket>, io), number(number) {}
  Opening(asio::io_context& io, asio::ssl::context& tls, int number)
      : ws(std::in_place_type<SecureSocket>, io, tls), number(number) {}
  // Calls `act` with the WebSocket, whichever it is.
  template <class Act>
  decltype(auto) With(Act&& act) {
    return std::visit(std::forward<Act>(act), ws);
  }
  beast::tcp_stream& Tcp() {
    return With([](auto& socket) -> beast::tcp_stream& { return beast::get_lowest_layer(socket); });
  }
  std::variant<PlainSocket, SecureSocket> ws;
  beast::flat_buffer buffer;
  websocket::response_type response;
  int number;
};

using OpeningPtr = std::shared_ptr<Opening>;

// How much of an answer's text a message shows.
constexpr std::size_t kShownAnswerBytes = 200;

// Why an opening failed, for what comes next.
enum class Failure {
  Transient,  // the network: a link that came back is tried again
  Busy,       // the relay or its web server cannot take the peer now: tried again from the first opening
  Final,      // the relay said no
};

}  // namespace

Declined ReadDeclined(unsigned status, std::string_view content_type, std::string_view body, const JoinLink& link) {
  const bool server_error = status >= 500 && status <= 599;
  if ((status == 502 || status == 503 || status == 504) && !content_type.starts_with("text/plain")) {
    return {"the relay is not answering behind " + link.host, true};
  }
  const std::string_view first_line = body.substr(0, body.find_first_of("\r\n"));
  const std::string_view shown = first_line.substr(0, kShownAnswerBytes);
  std::string why = shown.empty() ? "HTTP " + std::to_string(status) : Escaped(shown);
  if (shown.size() < first_line.size()) why += "...";
  return {"the relay refused: " + why, server_error};
}

// The link's own thread and all it does: it opens the WebSocket (resolve, connect, TLS,
// handshake, hello), reads what arrives into a queue the game's thread takes from,
// writes what the game sends, and opens the link again when it drops. Everything but
// the queue and the two flags under `mutex_` is touched on the link's thread only.
class RelayLink::Worker {
 public:
  // Says why the opening failed (empty: it is open and has said hello), and what a
  // retry may mend.
  using Opened = std::function<void(const std::string& why, Failure failure)>;

  Worker(const JoinLink& link, Role role, std::chrono::milliseconds rejoin_for, std::uint64_t rejoin,
         std::unique_ptr<asio::ssl::context> tls)
      : tls_(std::move(tls)), link_(link), role_(role), rejoin_for_(rejoin_for), rejoin_(rejoin) {}

  ~Worker() {
    io_.stop();
    if (thread_.joinable()) thread_.join();
  }

  // The first opening, on the caller's thread until the hello is out; then the link's
  // thread takes over. Empty when it is open, else why not. A relay that is busy is
  // tried again for the rejoin time, unless the program is stopped meanwhile.
  std::string OpenFirst() {
    const Clock::time_point give_up = Clock::now() + rejoin_for_;
    std::chrono::milliseconds wait = kFirstRetry;
    for (;;) {
      std::string error;
      Failure failure = Failure::Final;
      bool finished = false;
      io_.restart();
      Open(kConnectTime, [&](const std::string& why, Failure kind) {
        error = why;
        failure = kind;
        finished = true;
      });
      while (!finished && io_.run_one() > 0) {
      }
      if (!finished) return "lost the relay while opening the link";
      if (error.empty()) {
        thread_ = std::thread([this] { io_.run(); });
        return error;
      }
      if (failure != Failure::Busy || !SleepUnlessStopped(std::min<Clock::duration>(wait, give_up - Clock::now()))) {
        return error;
      }
      wait = std::min(wait * 2, kLongestRetry);
    }
  }

  // From the game's thread.
  void Send(Bytes bytes, int link) {
    asio::post(io_, [this, bytes = std::move(bytes), link]() mutable {
      if (closing_ || !up_ || link != opened_) return;
      outgoing_.push_back(std::move(bytes));
      if (!writing_) WriteNext();
    });
  }
  // The next message with the number of the opening it came on.
  std::optional<std::pair<int, RelayMessage>> Next(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // A look without a wait is asked for at every sync point: it must not cost a system call.
    if (wait.count() > 0) arrived_.wait_for(lock, wait, [&] { return !incoming_.empty() || lost_; });
    if (incoming_.empty()) return std::nullopt;
    std::pair<int, RelayMessage> message = std::move(incoming_.front());
    incoming_.pop_front();
    return message;
  }
  bool Lost() const {
    const std::lock_guard lock(mutex_);
    return lost_ && incoming_.empty();
  }
  bool Away() const {
    const std::lock_guard lock(mutex_);
    return away_ && !lost_;
  }
  // The first try comes at once, even for a link that is never opened again when it drops.
  void OpenAgain() {
    asio::post(io_, [this] {
      if (!up_ || closing_ || ended_) return;
      up_ = false;
      current_->Tcp().close();
      away_since_ = Clock::now();
      retry_wait_ = kFirstRetry;
      SetAway(true);
      Reopen();
    });
  }
  void Close() {
    asio::post(io_, [this] {
      closing_ = true;
      if (!up_) return SetLost();
      if (!writing_) WriteNext();
    });
    // The relay answers the close; a relay that does not is not waited for long.
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(2), [&] { return lost_; });
  }

 private:
  // False, having slept nothing, when the time is up or the program is being stopped.
  static bool SleepUnlessStopped(Clock::duration time) {
    if (time <= Clock::duration::zero()) return false;
    const Clock::time_point until = Clock::now() + time;
    while (Clock::now() < until) {
      if (StopSignalled()) return false;
      std::this_thread::sleep_for(std::min<Clock::duration>(until - Clock::now(), std::chrono::milliseconds(50)));
    }
    return !StopSignalled();
  }

  void SetAway(bool away) {
    const std::lock_guard lock(mutex_);
    away_ = away;
  }
  void SetLost() {
    up_ = false;
    retry_.cancel();
    if (current_) current_->Tcp().close();
    const std::lock_guard lock(mutex_);
    lost_ = true;
    arrived_.notify_all();
  }

  void Open(Clock::duration limit, Opened done) {
    current_ = tls_ ? std::make_shared<Opening>(io_, *tls_, opened_ + 1) : std::make_shared<Opening>(io_, opened_ + 1);
    resolver_.async_resolve(link_.host, std::to_string(link_.port),
                            [this, opening = current_, limit, done](beast::error_code error,
                                                                    const tcp::resolver::results_type& found) {
                              if (error) return done("cannot find the relay " + link_.host + ": " + error.message(), Failure::Transient);
                              Connect(opening, found, limit, done);
                            });
  }

  void Connect(const OpeningPtr& opening, const tcp::resolver::results_type& found, Clock::duration limit, Opened done) {
    auto& stream = opening->Tcp();
    stream.expires_after(limit);
    stream.async_connect(found, [this, opening, done](beast::error_code error, const tcp::endpoint&) {
      if (error) return done("cannot reach the relay at " + link_.Authority() + ": " + error.message(), Failure::Transient);
      if (auto* secure = std::get_if<SecureSocket>(&opening->ws)) return SecureHandshake(opening, secure->next_layer(), done);
      Handshake(opening, done);
    });
  }

  // A certificate that fails is reported, not taken: a retry tries again, as a
  // network that comes back (a hotel's Wi-Fi past its login page) may mend it.
  void SecureHandshake(const OpeningPtr& opening, TlsStream& stream, Opened done) {
    std::string why;
    if (!ExpectHost(stream, link_.host, why)) return done(why, Failure::Transient);
    stream.async_handshake(asio::ssl::stream_base::client, [this, opening, &stream, done](beast::error_code error) {
      if (error) return done(TlsFailure(stream, error, "wss://" + link_.Authority()), Failure::Transient);
      Handshake(opening, done);
    });
  }

  // The asynchronous handshake: only it keeps the relay's answer when the relay
  // declines, and that answer says why.
  void Handshake(const OpeningPtr& opening, Opened done) {
    opening->With([&](auto& ws) {
      ws.async_handshake(opening->response, link_.Authority(), link_.Target(), [this, opening, done](beast::error_code error) {
        if (error == websocket::error::upgrade_declined) {
          const websocket::response_type& answer = opening->response;
          const beast::string_view type = answer[http::field::content_type];
          const Declined declined =
              ReadDeclined(answer.result_int(), std::string_view(type.data(), type.size()), answer.body(), link_);
          return done(declined.why, declined.try_again ? Failure::Busy : Failure::Final);
        }
        if (error) {
          return done("the relay at " + link_.Authority() + " closed the link without answering (" + error.message() + ")",
                      Failure::Transient);
        }
        SayHello(opening, done);
      });
    });
  }

  void SayHello(const OpeningPtr& opening, Opened done) {
    opening->Tcp().expires_never();
    websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
    timeouts.idle_timeout = std::chrono::seconds(20);
    timeouts.keep_alive_pings = true;
    auto hello = std::make_shared<Bytes>(Encode(PeerMessage{Hello{kProtocolVersion, role_, VINGURKAS_VERSION, rejoin_}}));
    opening->With([&](auto& ws) {
      ws.set_option(timeouts);
      ws.read_message_max(kMaxMessageBytes);
      ws.binary(true);
      ws.async_write(asio::buffer(*hello), [this, opening, hello, done](beast::error_code error, std::size_t) {
        if (error) return done("lost the relay during the hello: " + error.message(), Failure::Transient);
        opened_ = opening->number;
        up_ = true;
        // What was queued belongs to the link before.
        outgoing_.clear();
        writing_ = false;
        Read(opening);
        done("", Failure::Transient);
      });
    });
  }

  void Read(const OpeningPtr& opening) {
    opening->With([&](auto& ws) {
      ws.async_read(opening->buffer, [this, opening, &ws](beast::error_code error, std::size_t) {
        if (opening != current_) return;
        if (error) return Dropped(opening);
        const auto data = opening->buffer.cdata();
        std::optional<RelayMessage> message =
            ws.got_binary() ? DecodeRelayMessage(static_cast<const std::uint8_t*>(data.data()), data.size())
                            : std::nullopt;
        opening->buffer.consume(opening->buffer.size());
        if (!message) return SetLost();
        Arrived(opening->number, std::move(*message));
        Read(opening);
      });
    });
  }

  void Arrived(int opening, RelayMessage message) {
    if (const auto* welcome = std::get_if<Welcome>(&message)) rejoin_ = welcome->rejoin;
    // The relay's last word: the link it closes next is not opened again.
    if (std::holds_alternative<End>(message)) ended_ = true;
    {
      const std::lock_guard lock(mutex_);
      incoming_.emplace_back(opening, std::move(message));
    }
    arrived_.notify_all();
  }

  void WriteNext() {
    if (!up_) return;
    if (outgoing_.empty()) {
      writing_ = false;
      if (closing_) {
        current_->With(
            [&](auto& ws) { ws.async_close(websocket::close_code::normal, [opening = current_](beast::error_code) {}); });
      }
      return;
    }
    writing_ = true;
    current_->With([&](auto& ws) {
      ws.async_write(asio::buffer(outgoing_.front()), [this, opening = current_](beast::error_code error, std::size_t) {
        if (opening != current_) return;
        outgoing_.pop_front();
        writing_ = false;
        if (error) return Dropped(opening);
        WriteNext();
      });
    });
  }

  // The open link has broken or been closed by the relay.
  void Dropped(const OpeningPtr& opening) {
    if (!up_ || opening != current_) return;
    up_ = false;
    opening->Tcp().close();
    if (closing_ || ended_ || rejoin_for_.count() == 0) return SetLost();
    away_since_ = Clock::now();
    retry_wait_ = kFirstRetry;
    SetAway(true);
    RetryLater();
  }

  void RetryLater() {
    const Clock::duration left = away_since_ + rejoin_for_ - Clock::now();
    if (left <= Clock::duration::zero()) return SetLost();
    retry_.expires_after(std::min<Clock::duration>(retry_wait_, left));
    retry_wait_ = std::min(retry_wait_ * 2, kLongestRetry);
    retry_.async_wait([this](beast::error_code error) {
      if (!error && !closing_) Reopen();
    });
  }

  void Reopen() {
    const Clock::duration left = away_since_ + rejoin_for_ - Clock::now();
    Open(std::clamp<Clock::duration>(left, std::chrono::seconds(1), kConnectTime),
         [this](const std::string& why, Failure failure) {
           if (closing_ || failure == Failure::Final) return SetLost();
           if (!why.empty()) return RetryLater();
           SetAway(false);
         });
  }

  // For a wss:// link; it outlives every opening, which the io_context's end releases.
  const std::unique_ptr<asio::ssl::context> tls_;
  asio::io_context io_;
  const JoinLink link_;
  const Role role_;
  const std::chrono::milliseconds rejoin_for_;
  tcp::resolver resolver_{io_};
  asio::steady_timer retry_{io_};

  OpeningPtr current_;
  int opened_ = 0;  // the number of the last opening that said hello
  bool up_ = false;
  std::uint64_t rejoin_;  // the seat's token, from the latest welcome
  std::deque<Bytes> outgoing_;
  bool writing_ = false;
  bool closing_ = false;
  bool ended_ = false;
  Clock::time_point away_since_;
  std::chrono::milliseconds retry_wait_ = kFirstRetry;

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::pair<int, RelayMessage>> incoming_;  // with the number of the opening it came on
  bool lost_ = false;
  bool away_ = false;
  std::thread thread_;
};

std::unique_ptr<RelayLink> RelayLink::Connect(const JoinLink& link, Role role, std::string& error,
                                              std::chrono::milliseconds rejoin_for, std::uint64_t rejoin) {
  std::unique_ptr<asio::ssl::context> tls;
  if (link.secure && !(tls = MakeTlsContext(error))) return nullptr;
  auto worker = std::make_unique<Worker>(link, role, rejoin_for, rejoin, std::move(tls));
  error = worker->OpenFirst();
  if (!error.empty()) return nullptr;
  return std::unique_ptr<RelayLink>(new RelayLink(std::move(worker)));
}

RelayLink::RelayLink(std::unique_ptr<Worker> worker) : worker_(std::move(worker)) {}

RelayLink::~RelayLink() = default;

void RelayLink::Send(const PeerMessage& message) { worker_->Send(Encode(message), taken_); }

std::optional<RelayMessage> RelayLink::Next(std::chrono::milliseconds wait) {
  std::optional<std::pair<int, RelayMessage>> message = worker_->Next(wait);
  if (!message) return std::nullopt;
  if (std::holds_alternative<Welcome>(message->second)) taken_ = message->first;
  return std::move(message->second);
}

bool RelayLink::Lost() const { return worker_->Lost(); }

bool RelayLink::Away() const { return worker_->Away(); }

void RelayLink::OpenAgain() { worker_->OpenAgain(); }

void RelayLink::Close() { worker_->Close(); }

}  // namespace vingurkas::online
