#include "online/relay_link.h"

#include "online/beast.h"

namespace vingurkas::online {

struct RelayLink::Parts {
  asio::io_context io;
  websocket::stream<beast::tcp_stream> ws{io};
  beast::flat_buffer buffer;
  std::deque<Bytes> outgoing;  // on the link's thread only
  bool writing = false;
  bool closing = false;

  mutable std::mutex mutex;
  std::condition_variable arrived;
  std::deque<RelayMessage> incoming;
  bool lost = false;
  std::thread thread;

  void SetLost() {
    const std::lock_guard lock(mutex);
    lost = true;
    arrived.notify_all();
  }
  void Read() {
    ws.async_read(buffer, [this](beast::error_code error, std::size_t) {
      if (error) return SetLost();
      const auto data = buffer.cdata();
      std::optional<RelayMessage> message =
          ws.got_binary() ? DecodeRelayMessage(static_cast<const std::uint8_t*>(data.data()), data.size()) : std::nullopt;
      buffer.consume(buffer.size());
      if (!message) {
        beast::get_lowest_layer(ws).close();
        return SetLost();
      }
      {
        const std::lock_guard lock(mutex);
        incoming.push_back(std::move(*message));
      }
      arrived.notify_all();
      Read();
    });
  }
  void WriteNext() {
    if (outgoing.empty()) {
      writing = false;
      if (closing) ws.async_close(websocket::close_code::normal, [](beast::error_code) {});
      return;
    }
    writing = true;
    ws.async_write(asio::buffer(outgoing.front()), [this](beast::error_code error, std::size_t) {
      outgoing.pop_front();
      if (error) return SetLost();
      WriteNext();
    });
  }
};

std::unique_ptr<RelayLink> RelayLink::Connect(const JoinLink& link, Role role, std::string& error) {
  auto parts = std::make_unique<Parts>();
  beast::error_code failure;
  tcp::resolver resolver(parts->io);
  const auto found = resolver.resolve(link.host, std::to_string(link.port), failure);
  if (failure) {
    error = "cannot find the relay " + link.host + ": " + failure.message();
    return nullptr;
  }
  auto& stream = beast::get_lowest_layer(parts->ws);
  stream.expires_after(std::chrono::seconds(10));
  stream.connect(found, failure);
  if (failure) {
    error = "cannot reach the relay at " + link.host + ":" + std::to_string(link.port) + ": " + failure.message();
    return nullptr;
  }
  // The asynchronous handshake, run to its end here: only it keeps the relay's answer
  // when the relay declines, and that answer says why.
  websocket::response_type response;
  parts->ws.async_handshake(response, link.host + ":" + std::to_string(link.port), "/" + link.key,
                            [&failure](beast::error_code handshake_error) { failure = handshake_error; });
  parts->io.run();
  parts->io.restart();
  if (failure) {
    std::string reason = response.body();
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    error = "the relay refused: " + (reason.empty() ? failure.message() : reason);
    return nullptr;
  }
  stream.expires_never();
  websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
  timeouts.idle_timeout = std::chrono::seconds(20);
  timeouts.keep_alive_pings = true;
  parts->ws.set_option(timeouts);
  parts->ws.read_message_max(kMaxMessageBytes);
  parts->ws.binary(true);
  parts->ws.write(asio::buffer(Encode(PeerMessage{Hello{kProtocolVersion, role, VINGURKAS_VERSION}})), failure);
  if (failure) {
    error = "lost the relay during the hello: " + failure.message();
    return nullptr;
  }
  Parts* raw = parts.get();
  raw->Read();
  raw->thread = std::thread([raw] { raw->io.run(); });
  return std::unique_ptr<RelayLink>(new RelayLink(std::move(parts)));
}

RelayLink::RelayLink(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

RelayLink::~RelayLink() {
  parts_->io.stop();
  if (parts_->thread.joinable()) parts_->thread.join();
}

void RelayLink::Send(const PeerMessage& message) {
  asio::post(parts_->io, [parts = parts_.get(), bytes = Encode(message)]() mutable {
    if (parts->closing) return;
    parts->outgoing.push_back(std::move(bytes));
    if (!parts->writing) parts->WriteNext();
  });
}

std::optional<RelayMessage> RelayLink::Next(std::chrono::milliseconds wait) {
  std::unique_lock lock(parts_->mutex);
  // A look without a wait is asked for at every sync point: it must not cost a system call.
  if (wait.count() > 0) parts_->arrived.wait_for(lock, wait, [&] { return !parts_->incoming.empty() || parts_->lost; });
  if (parts_->incoming.empty()) return std::nullopt;
  RelayMessage message = std::move(parts_->incoming.front());
  parts_->incoming.pop_front();
  return message;
}

bool RelayLink::Lost() const {
  const std::lock_guard lock(parts_->mutex);
  return parts_->lost && parts_->incoming.empty();
}

void RelayLink::Close() {
  asio::post(parts_->io, [parts = parts_.get()] {
    parts->closing = true;
    if (!parts->writing) parts->WriteNext();
  });
  // The relay answers the close; a relay that does not is not waited for long.
  std::unique_lock lock(parts_->mutex);
  parts_->arrived.wait_for(lock, std::chrono::seconds(2), [&] { return parts_->lost; });
}

}  // namespace vingurkas::online
