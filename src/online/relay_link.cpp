#include "online/relay_link.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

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

}  // namespace

struct RelayLink::Parts {
  Parts(const JoinLink& join_link, Role peer_role, std::chrono::milliseconds rejoin_window,
        std::unique_ptr<asio::ssl::context> tls_context)
      : tls(std::move(tls_context)), link(join_link), role(peer_role), rejoin_for(rejoin_window) {}

  // Says why the opening failed (empty: it is open and has said hello), and whether the
  // relay itself declined it, which no retry mends.
  using Opened = std::function<void(const std::string& why, bool declined)>;

  // For a wss:// link; it outlives every opening, which the io_context's end releases.
  const std::unique_ptr<asio::ssl::context> tls;
  asio::io_context io;
  const JoinLink link;
  const Role role;
  const std::chrono::milliseconds rejoin_for;
  tcp::resolver resolver{io};
  asio::steady_timer retry{io};

  // On the link's thread only.
  std::shared_ptr<Opening> current;
  int opened = 0;  // the number of the last opening that said hello
  bool up = false;
  std::uint64_t rejoin = 0;  // the seat's token, from the latest welcome
  std::deque<Bytes> outgoing;
  bool writing = false;
  bool closing = false;
  bool ended = false;
  Clock::time_point away_since;
  std::chrono::milliseconds retry_wait = kFirstRetry;

  mutable std::mutex mutex;
  std::condition_variable arrived;
  std::deque<std::pair<int, RelayMessage>> incoming;  // with the number of the opening it came on
  bool lost = false;
  bool away = false;
  std::thread thread;

  void SetAway(bool now_away) {
    const std::lock_guard lock(mutex);
    away = now_away;
  }
  void SetLost() {
    up = false;
    retry.cancel();
    if (current) current->Tcp().close();
    const std::lock_guard lock(mutex);
    lost = true;
    arrived.notify_all();
  }

  void Open(Clock::duration limit, Opened done) {
    auto opening = tls ? std::make_shared<Opening>(io, *tls, opened + 1) : std::make_shared<Opening>(io, opened + 1);
    current = opening;
    resolver.async_resolve(link.host, std::to_string(link.port),
                           [this, opening, limit, done](beast::error_code error, tcp::resolver::results_type found) {
                             if (error) return done("cannot find the relay " + link.host + ": " + error.message(), false);
                             auto& stream = opening->Tcp();
                             stream.expires_after(limit);
                             stream.async_connect(found, [this, opening, done](beast::error_code connect_error,
                                                                               const tcp::endpoint&) {
                               if (connect_error) {
                                 return done("cannot reach the relay at " + link.Authority() + ": " + connect_error.message(),
                                             false);
                               }
                               if (auto* secure = std::get_if<SecureSocket>(&opening->ws)) {
                                 return SecureHandshake(opening, secure->next_layer(), done);
                               }
                               Handshake(opening, done);
                             });
                           });
  }

  // A certificate that fails is reported, not taken: a retry tries again, as a
  // network that comes back (a hotel's Wi-Fi past its login page) may mend it.
  void SecureHandshake(const std::shared_ptr<Opening>& opening, TlsStream& stream, Opened done) {
    std::string why;
    if (!ExpectHost(stream, link.host, why)) return done(why, false);
    stream.async_handshake(asio::ssl::stream_base::client, [this, opening, &stream, done](beast::error_code error) {
      if (error) return done(TlsFailure(stream, error, "wss://" + link.Authority()), false);
      Handshake(opening, done);
    });
  }

  // The asynchronous handshake: only it keeps the relay's answer when the relay
  // declines, and that answer says why.
  void Handshake(const std::shared_ptr<Opening>& opening, Opened done) {
    opening->With([&](auto& ws) {
      ws.async_handshake(opening->response, link.Authority(), link.Target(), [this, opening, done](beast::error_code error) {
        if (error) {
          std::string reason = opening->response.body();
          while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
          return done("the relay refused: " + (reason.empty() ? error.message() : reason),
                      error == websocket::error::upgrade_declined);
        }
        SayHello(opening, done);
      });
    });
  }

  void SayHello(const std::shared_ptr<Opening>& opening, Opened done) {
    opening->Tcp().expires_never();
    websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
    timeouts.idle_timeout = std::chrono::seconds(20);
    timeouts.keep_alive_pings = true;
    auto hello = std::make_shared<Bytes>(Encode(PeerMessage{Hello{kProtocolVersion, role, VINGURKAS_VERSION, rejoin}}));
    opening->With([&](auto& ws) {
      ws.set_option(timeouts);
      ws.read_message_max(kMaxMessageBytes);
      ws.binary(true);
      ws.async_write(asio::buffer(*hello), [this, opening, hello, done](beast::error_code error, std::size_t) {
        if (error) return done("lost the relay during the hello: " + error.message(), false);
        opened = opening->number;
        up = true;
        // What was queued belongs to the link before.
        outgoing.clear();
        writing = false;
        Read(opening);
        done("", false);
      });
    });
  }

  void Read(const std::shared_ptr<Opening>& opening) {
    opening->With([&](auto& ws) {
      ws.async_read(opening->buffer, [this, opening, &ws](beast::error_code error, std::size_t) {
        if (opening != current) return;
        if (error) return Dropped(opening);
        const auto data = opening->buffer.cdata();
        std::optional<RelayMessage> message =
            ws.got_binary() ? DecodeRelayMessage(static_cast<const std::uint8_t*>(data.data()), data.size())
                            : std::nullopt;
        opening->buffer.consume(opening->buffer.size());
        if (!message) return SetLost();
        if (const auto* welcome = std::get_if<Welcome>(&*message)) rejoin = welcome->rejoin;
        // The relay's last word: the link it closes next is not opened again.
        if (std::holds_alternative<End>(*message)) ended = true;
        {
          const std::lock_guard lock(mutex);
          incoming.emplace_back(opening->number, std::move(*message));
        }
        arrived.notify_all();
        Read(opening);
      });
    });
  }

  void WriteNext() {
    if (!up) return;
    if (outgoing.empty()) {
      writing = false;
      if (closing) {
        current->With([&](auto& ws) { ws.async_close(websocket::close_code::normal, [opening = current](beast::error_code) {}); });
      }
      return;
    }
    writing = true;
    current->With([&](auto& ws) {
      ws.async_write(asio::buffer(outgoing.front()), [this, opening = current](beast::error_code error, std::size_t) {
        if (opening != current) return;
        outgoing.pop_front();
        writing = false;
        if (error) return Dropped(opening);
        WriteNext();
      });
    });
  }

  // The open link has broken or been closed by the relay.
  void Dropped(const std::shared_ptr<Opening>& opening) {
    if (!up || opening != current) return;
    up = false;
    opening->Tcp().close();
    if (closing || ended || rejoin_for.count() == 0) return SetLost();
    away_since = Clock::now();
    retry_wait = kFirstRetry;
    SetAway(true);
    RetryLater();
  }

  void RetryLater() {
    const Clock::duration left = away_since + rejoin_for - Clock::now();
    if (left <= Clock::duration::zero()) return SetLost();
    retry.expires_after(std::min<Clock::duration>(retry_wait, left));
    retry_wait = std::min(retry_wait * 2, kLongestRetry);
    retry.async_wait([this](beast::error_code error) {
      if (error || closing) return;
      const Clock::duration left_now = away_since + rejoin_for - Clock::now();
      Open(std::clamp<Clock::duration>(left_now, std::chrono::seconds(1), kConnectTime),
           [this](const std::string& why, bool declined) {
             if (closing || declined) return SetLost();
             if (!why.empty()) return RetryLater();
             SetAway(false);
           });
    });
  }
};

std::unique_ptr<RelayLink> RelayLink::Connect(const JoinLink& link, Role role, std::string& error,
                                              std::chrono::milliseconds rejoin_for) {
  std::unique_ptr<asio::ssl::context> tls;
  if (link.secure && !(tls = MakeTlsContext(error))) return nullptr;
  auto parts = std::make_unique<Parts>(link, role, rejoin_for, std::move(tls));
  bool finished = false;
  parts->Open(kConnectTime, [&](const std::string& why, bool) {
    error = why;
    finished = true;
  });
  // Until the hello is out; the first read then waits for the link's thread.
  while (!finished && parts->io.run_one() > 0) {
  }
  if (!finished || !error.empty()) return nullptr;
  Parts* raw = parts.get();
  raw->thread = std::thread([raw] { raw->io.run(); });
  return std::unique_ptr<RelayLink>(new RelayLink(std::move(parts)));
}

RelayLink::RelayLink(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

RelayLink::~RelayLink() {
  parts_->io.stop();
  if (parts_->thread.joinable()) parts_->thread.join();
}

void RelayLink::Send(const PeerMessage& message) {
  asio::post(parts_->io, [parts = parts_.get(), bytes = Encode(message), link = taken_]() mutable {
    if (parts->closing || !parts->up || link != parts->opened) return;
    parts->outgoing.push_back(std::move(bytes));
    if (!parts->writing) parts->WriteNext();
  });
}

std::optional<RelayMessage> RelayLink::Next(std::chrono::milliseconds wait) {
  std::unique_lock lock(parts_->mutex);
  // A look without a wait is asked for at every sync point: it must not cost a system call.
  if (wait.count() > 0) parts_->arrived.wait_for(lock, wait, [&] { return !parts_->incoming.empty() || parts_->lost; });
  if (parts_->incoming.empty()) return std::nullopt;
  auto [link, message] = std::move(parts_->incoming.front());
  parts_->incoming.pop_front();
  if (std::holds_alternative<Welcome>(message)) taken_ = link;
  return message;
}

bool RelayLink::Lost() const {
  const std::lock_guard lock(parts_->mutex);
  return parts_->lost && parts_->incoming.empty();
}

bool RelayLink::Away() const {
  const std::lock_guard lock(parts_->mutex);
  return parts_->away && !parts_->lost;
}

void RelayLink::Close() {
  asio::post(parts_->io, [parts = parts_.get()] {
    parts->closing = true;
    if (!parts->up) return parts->SetLost();
    if (!parts->writing) parts->WriteNext();
  });
  // The relay answers the close; a relay that does not is not waited for long.
  std::unique_lock lock(parts_->mutex);
  parts_->arrived.wait_for(lock, std::chrono::seconds(2), [&] { return parts_->lost; });
}

}  // namespace vingurkas::online
