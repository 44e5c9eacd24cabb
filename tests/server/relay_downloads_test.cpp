// The page's downloads beside a session: however many run and however slowly they read,
// the session's frontier keeps pace with its seats.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server/relay.h"
#include "support/raw_peer_test_support.h"
#include "support/relay_in_process_test_support.h"
#include "support/scratch_dir_test_support.h"

namespace vingurkas::server {
namespace {

using online::PeerMessage;
using online::Role;
using testing::HelloFrom;
using testing::NextOf;
using testing::RawPeer;
using testing::RelayInProcess;
using testing::ScratchDir;

// A download that reads only when the test lets it, a little at a time, on a socket
// whose own buffer is small: the relay has the rest of the file waiting to be sent.
class SlowDownload {
 public:
  SlowDownload(const std::string& port, const std::string& target) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    const int buffer = 4096;
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    // No read waits for ever.
    const timeval limit{5, 0};
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in relay{};
    relay.sin_family = AF_INET;
    relay.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
    relay.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&relay), sizeof relay) != 0) return;
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
    ::send(socket_, request.data(), request.size(), MSG_NOSIGNAL);
  }
  ~SlowDownload() { ::close(socket_); }
  SlowDownload(const SlowDownload&) = delete;
  SlowDownload& operator=(const SlowDownload&) = delete;

  // Reads what has come, up to a few kilobytes; the answer's first bytes are kept.
  std::size_t Read() {
    std::array<char, 4096> piece{};
    const ssize_t got = ::recv(socket_, piece.data(), piece.size(), 0);
    if (got <= 0) return 0;
    if (start_.size() < 64) start_.append(piece.data(), static_cast<std::size_t>(got));
    return static_cast<std::size_t>(got);
  }
  const std::string& Start() const { return start_; }

 private:
  int socket_;
  std::string start_;
};

TEST(RelayDownloads, TheFrontierKeepsPaceWithTheSeatsWhileSixSlowDownloadsRun) {
  ScratchDir dir;
  const std::filesystem::path site = dir / "site";
  std::filesystem::create_directories(site);
  // A large file that takes no room on the disk.
  std::filesystem::resize_file(dir.Write("site/big.wasm", ""), std::uintmax_t{1} << 30);
  RelayOptions options;
  options.port = 0;
  options.session.seats = 2;
  options.session.start = TimeOfDay{8, 30, 0, 0};
  options.site = site.string();
  RelayInProcess relay(options);
  ASSERT_TRUE(relay.Listening()) << relay.Log();
  RawPeer one(relay.Port(), relay.Target());
  RawPeer two(relay.Port(), relay.Target());
  for (RawPeer* seat : {&one, &two}) {
    seat->Send(HelloFrom(Role::Seat));
    ASSERT_TRUE(NextOf<online::Welcome>(*seat));
  }
  std::vector<std::unique_ptr<SlowDownload>> downloads;
  for (int i = 0; i < 6; ++i) downloads.push_back(std::make_unique<SlowDownload>(relay.Port(), relay.Target() + "/big.wasm"));

  // Each step both seats move their horizons on; the frontier must follow before the
  // next, while each download takes one small piece more.
  constexpr int kSteps = 100;
  std::vector<std::size_t> read(downloads.size(), 0);
  int followed = 0;
  for (int step = 1; step <= kSteps; ++step) {
    const VirtualTime at = step * (kBaseRateHz / 20);
    for (RawPeer* seat : {&one, &two}) seat->Send(Encode(PeerMessage{online::Horizon{at}}));
    bool reached = false;
    while (!reached) {
      const std::optional<online::Frontier> frontier = NextOf<online::Frontier>(one);
      if (!frontier) break;
      reached = frontier->at >= at;
    }
    if (!reached) break;
    ++followed;
    for (std::size_t i = 0; i < downloads.size(); ++i) read[i] += downloads[i]->Read();
  }
  EXPECT_EQ(followed, kSteps) << relay.Log();
  for (std::size_t i = 0; i < downloads.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(downloads[i]->Start().starts_with("HTTP/1.1 200 OK\r\n")) << downloads[i]->Start();
    EXPECT_GT(read[i], std::size_t{kSteps}) << "the download went on beside the session";
  }
  downloads.clear();
  relay.Finish();
}

}  // namespace
}  // namespace vingurkas::server
