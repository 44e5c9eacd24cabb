// The messages a relay sends each peer, counted by kind (not a Google Benchmark: it
// counts at play pace, in wall time). A WebSocket proxy in front of the relay: it prints
// a join link of its own, passes each connection's messages through both ways
// unchanged, and counts what the relay sends. SETTLE seconds after the first peer
// connects it starts counting; SECONDS later it prints, for each connection, the
// messages a second by kind, and goes on passing messages until it is ended.
//
//     message_count RELAY_LINK SETTLE SECONDS
//
// A kind this build's decoder does not read (another protocol's) counts by its first
// byte.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "online/beast.h"
#include "online/join_link.h"
#include "online/protocol.h"

namespace vingurkas::online {
namespace {

using Clock = std::chrono::steady_clock;

std::string KindOf(const beast::flat_buffer& buffer) {
  const auto* data = static_cast<const std::uint8_t*>(buffer.data().data());
  const std::optional<RelayMessage> message = DecodeRelayMessage(data, buffer.size());
  if (!message) return buffer.size() == 0 ? "empty" : "kind " + std::to_string(data[0]);
  return std::visit(
      [](const auto& m) -> std::string {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Welcome>) return "Welcome";
        if constexpr (std::is_same_v<M, Keys>) return "Keys";
        if constexpr (std::is_same_v<M, Frontier>) return "Frontier";
        if constexpr (std::is_same_v<M, End>) return "End";
        if constexpr (std::is_same_v<M, Roster>) return "Roster";
        return "other";
      },
      *message);
}

// What one connection has been sent, by kind, guarded by the tally's mutex.
struct Tally {
  std::mutex mutex;
  std::vector<std::map<std::string, std::uint64_t>> by_connection;
  bool counting = false;
};

void Pass(tcp::socket socket, const JoinLink& relay, Tally& tally) {
  try {
    beast::flat_buffer request_buffer;
    http::request<http::string_body> request;
    http::read(socket, request_buffer, request);
    websocket::stream<tcp::socket> peer(std::move(socket));
    peer.accept(request);

    asio::io_context io;
    tcp::resolver resolver(io);
    websocket::stream<tcp::socket> upstream(io);
    asio::connect(upstream.next_layer(), resolver.resolve(relay.host, std::to_string(relay.port)));
    upstream.handshake(relay.host + ":" + std::to_string(relay.port), std::string(request.target()));

    std::size_t index = 0;
    {
      const std::lock_guard lock(tally.mutex);
      index = tally.by_connection.size();
      tally.by_connection.emplace_back();
    }
    std::thread to_relay([&] {
      try {
        for (;;) {
          beast::flat_buffer buffer;
          peer.read(buffer);
          upstream.binary(peer.got_binary());
          upstream.write(buffer.data());
        }
      } catch (const std::exception&) {
        beast::error_code ignored;
        upstream.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
      }
    });
    try {
      for (;;) {
        beast::flat_buffer buffer;
        upstream.read(buffer);
        {
          const std::lock_guard lock(tally.mutex);
          if (tally.counting) ++tally.by_connection[index][KindOf(buffer)];
        }
        peer.binary(upstream.got_binary());
        peer.write(buffer.data());
      }
    } catch (const std::exception&) {
      beast::error_code ignored;
      peer.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
    }
    to_relay.join();
  } catch (const std::exception& e) {
    std::cerr << "message_count: " << e.what() << '\n';
  }
}

int Run(const JoinLink& relay, double settle, double seconds) {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  JoinLink own = relay;
  own.host = "127.0.0.1";
  own.port = acceptor.local_endpoint().port();
  std::cout << "join " << FormatJoinLink(own) << std::endl;

  Tally tally;
  std::atomic<bool> first{true};
  std::thread report;
  for (;;) {
    tcp::socket socket(io);
    acceptor.accept(socket);
    if (first.exchange(false)) {
      report = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::duration<double>(settle));
        {
          const std::lock_guard lock(tally.mutex);
          tally.counting = true;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const std::lock_guard lock(tally.mutex);
        for (std::size_t c = 0; c < tally.by_connection.size(); ++c) {
          std::uint64_t all = 0;
          for (const auto& [kind, count] : tally.by_connection[c]) all += count;
          std::printf("connection %zu: %.1f messages/s", c + 1, static_cast<double>(all) / seconds);
          for (const auto& [kind, count] : tally.by_connection[c]) {
            std::printf(", %s %.1f/s (%.0f%%)", kind.c_str(), static_cast<double>(count) / seconds,
                        all ? 100.0 * static_cast<double>(count) / static_cast<double>(all) : 0.0);
          }
          std::printf("\n");
        }
        std::printf("counted\n");
        std::fflush(stdout);
        tally.counting = false;
      });
      report.detach();
    }
    std::thread(Pass, std::move(socket), std::cref(relay), std::ref(tally)).detach();
  }
}

}  // namespace
}  // namespace vingurkas::online

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: message_count RELAY_LINK SETTLE SECONDS\n";
    return 2;
  }
  std::string error;
  const std::optional<vingurkas::online::JoinLink> link = vingurkas::online::ParseJoinLink(argv[1], error);
  if (!link) {
    std::cerr << "message_count: " << error << '\n';
    return 2;
  }
  try {
    return vingurkas::online::Run(*link, std::stod(argv[2]), std::stod(argv[3]));
  } catch (const std::exception& e) {
    std::cerr << "message_count: " << e.what() << '\n';
    return 1;
  }
}
