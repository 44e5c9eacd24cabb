// Connections that have not shown a session's key, as anyone who can reach the port may
// open them by the hundred: idle, a header that never ends, page downloads never read.
// They cannot keep a player out, on the relay or on the game server, and their refusals
// do not flood the log.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <regex>

#include "server/relay.h"
#include "support/game_server_in_process_test_support.h"
#include "support/http_ask_test_support.h"
#include "support/idle_connections_test_support.h"
#include "support/raw_peer_test_support.h"
#include "support/relay_in_process_test_support.h"
#include "support/scratch_dir_test_support.h"

namespace vingurkas::server {
namespace {

using boost::beast::http::verb;
using online::PeerMessage;
using online::Role;
using testing::GameServerInProcess;
using testing::HelloFrom;
using testing::IdleConnections;
using testing::NextOf;
using testing::RawPeer;
using testing::RelayInProcess;
using testing::ScratchDir;

// Where the players go: the session's link, and the folder its page's files are in.
struct Door {
  std::string port;
  std::string key;
  std::string page;  // the path the page's files are below
};

// `count` connections from each of `addresses` addresses, each saying `says` (KEY and
// PAGE/ stand for the session's key and its page's folder).
struct Crowd {
  const char* name;
  int addresses;
  int count;
  std::string says;
};

const Crowd kCrowds[] = {
    {"idle sockets from one address", 1, 150, ""},
    {"a header that never ends", 1, 150, "GET /KEY HTTP/1.1\r\nHost: relay\r\nX-Wait: "},
    {"page downloads never read", 1, 150, "GET PAGE/big.bin HTTP/1.1\r\nHost: relay\r\n\r\n"},
    {"idle sockets from many addresses", 150, 1, ""},
};

std::string Said(std::string says, const Door& door) {
  for (const auto& [name, value] : {std::pair<std::string, std::string>{"KEY", door.key}, {"PAGE/", door.page}}) {
    if (const std::size_t at = says.find(name); at != std::string::npos) says.replace(at, name.size(), value);
  }
  return says;
}

// Neither the crowd's addresses nor the players' (127.0.0.1).
std::string CrowdAddress(int address) { return "127.0.1." + std::to_string(address + 1); }

// A seat that has gone comes back in its grace, and a watcher comes, after `row`'s crowd.
void ExpectThePlayersGetInAfter(const Crowd& row, const Door& door) {
  std::uint64_t token = 0;
  {
    RawPeer seat(door.port, "/" + door.key);
    seat.Send(HelloFrom(Role::Seat));
    const std::optional<online::Welcome> welcome = NextOf<online::Welcome>(seat);
    ASSERT_TRUE(welcome);
    token = welcome->rejoin;
    seat.Close();
  }
  IdleConnections crowd;
  for (int address = 0; address < row.addresses; ++address) {
    crowd.Open(door.port, CrowdAddress(address), row.count, Said(row.says, door));
  }
  // Connections are taken in the order they came: the crowd's all before the players'.
  RawPeer back(door.port, "/" + door.key);
  ASSERT_TRUE(back.Upgraded()) << back.Status() << " " << back.Body();
  back.Send(Encode(PeerMessage{online::Hello{online::kProtocolVersion, Role::Seat, VINGURKAS_VERSION, token}}));
  const std::optional<online::Welcome> again = NextOf<online::Welcome>(back);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->seat, 1);
  RawPeer watcher(door.port, "/" + door.key);
  ASSERT_TRUE(watcher.Upgraded()) << watcher.Status() << " " << watcher.Body();
  watcher.Send(HelloFrom(Role::Watcher));
  const std::optional<online::Welcome> watching = NextOf<online::Welcome>(watcher);
  ASSERT_TRUE(watching);
  EXPECT_EQ(watching->seat, 0);
}

// The page's folder, with a file too large for any socket's buffers to take at once.
class KeylessConnections : public ::testing::Test {
 protected:
  KeylessConnections() { dir_.Write("big.bin", std::string(1 << 20, 'x')); }
  std::string Site() const { return dir_ / ""; }

  ScratchDir dir_;
};

RelayOptions TwoSeatRelay(const std::string& site) {
  RelayOptions options;
  options.port = 0;
  options.session.seats = 2;
  options.session.start = TimeOfDay{8, 30, 0, 0};
  options.site = site;
  options.grace_ms = 60'000;
  return options;
}

TEST_F(KeylessConnections, ACrowdWithoutTheKeyLetsARejoiningSeatAndALateWatcherIntoTheRelay) {
  for (const Crowd& row : kCrowds) {
    SCOPED_TRACE(row.name);
    RelayInProcess relay(TwoSeatRelay(Site()));
    ASSERT_TRUE(relay.Listening()) << relay.Log();
    const std::string key = relay.Target().substr(1);
    ExpectThePlayersGetInAfter(row, {relay.Port(), key, "/" + key});
  }
}

TEST_F(KeylessConnections, ACrowdWithoutTheKeyLetsARejoiningSeatAndALateWatcherIntoTheServersSession) {
  for (const Crowd& row : kCrowds) {
    SCOPED_TRACE(row.name);
    ServerOptions options;
    options.site = Site();
    options.grace_ms = 60'000;
    // A crowd of this test's size past both.
    options.keyless = {24, 8};
    GameServerInProcess server(options);
    ASSERT_TRUE(server.Listening()) << server.Log();
    const testing::HttpAnswer made = testing::Ask(server.Port(), verb::post, "/new", "seats=2");
    ASSERT_EQ(made.status, 200u) << made.body;
    const std::string join = made.body.substr(0, made.body.find('\n'));
    ExpectThePlayersGetInAfter(row, {std::to_string(server.Port()), join.substr(join.rfind('/') + 1), ""});
  }
}

// Behind the proxy every connection comes from the proxy's address: only the client it
// names in each request tells one crowd from another player.
TEST_F(KeylessConnections, BehindATrustedProxyTheServerCountsEachConnectionForTheClientItNames) {
  ServerOptions options;
  options.site = Site();
  options.trusted_proxies = {asio::ip::make_address("127.0.0.1")};
  options.keyless = {24, 8};
  GameServerInProcess server(options);
  ASSERT_TRUE(server.Listening()) << server.Log();
  const std::string port = std::to_string(server.Port());
  const auto download_for = [](const std::string& client) {
    return "GET /big.bin HTTP/1.1\r\nHost: server\r\nX-Real-IP: " + client + "\r\n\r\n";
  };
  IdleConnections player;
  player.Open(port, "127.0.0.1", 1, download_for("203.0.113.2"));
  IdleConnections crowd;
  crowd.Open(port, "127.0.0.1", 150, download_for("203.0.113.1"));
  const std::vector<std::string> answers = player.Answers();
  EXPECT_GT(answers.at(0).size(), std::size_t{1} << 20) << "the player's download, begun first, is given up";
  EXPECT_EQ(answers.at(0).find("HTTP/1.1 200 OK"), 0u);
}

// The refusals of `kind` that `log` counts: how many lines, and how many refusals they stand for.
struct Counted {
  std::size_t lines = 0;
  std::uint64_t refusals = 0;
};
Counted CountedIn(const std::string& log, const std::regex& kind) {
  Counted counted;
  for (auto line = std::sregex_iterator(log.begin(), log.end(), kind); line != std::sregex_iterator(); ++line) {
    ++counted.lines;
    counted.refusals += (*line)[1].matched ? std::stoull((*line)[1].str()) : 1;
  }
  return counted;
}

constexpr int kRefused = 300;

// The crowd's requests, all refused, each answered before the log is read.
void Refuse(const std::string& port, const std::string& request) {
  IdleConnections crowd;
  crowd.Open(port, CrowdAddress(0), kRefused, request);
  for (const std::string& answer : crowd.Answers()) ASSERT_TRUE(answer.starts_with("HTTP/1.1 4")) << answer;
}

// One line for the first, then at most one a second; no refusal goes uncounted.
void ExpectFewLinesFor(const Counted& counted, std::chrono::steady_clock::time_point since) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  EXPECT_EQ(counted.refusals, static_cast<std::uint64_t>(kRefused));
  EXPECT_LE(counted.lines, 2 + static_cast<std::size_t>(std::ceil(seconds))) << "in " << seconds << " s";
}

TEST_F(KeylessConnections, RefusalsAreLoggedOnceASecondWithTheCountEachLineStandsFor) {
  {
    const auto since = std::chrono::steady_clock::now();
    RelayInProcess relay(TwoSeatRelay(Site()));
    ASSERT_TRUE(relay.Listening()) << relay.Log();
    Refuse(relay.Port(), "GET /not-the-key HTTP/1.1\r\nHost: relay\r\n\r\n");
    relay.Finish();
    const Counted counted =
        CountedIn(relay.Log(), std::regex(R"(relay: refused 127\.0\.1\.1:[0-9]+: wrong access key(?: \(the last of ([0-9]+) in a second\))?\n)"));
    ExpectFewLinesFor(counted, since);
  }
  {
    const auto since = std::chrono::steady_clock::now();
    GameServerInProcess server(ServerOptions{});
    ASSERT_TRUE(server.Listening()) << server.Log();
    Refuse(std::to_string(server.Port()), "GET /" + std::string(22, 'A') + " HTTP/1.1\r\nHost: server\r\n\r\n");
    server.Finish();
    const Counted counted =
        CountedIn(server.Log(), std::regex(R"(event=refused reason=no_session from=127\.0\.1\.1:[0-9]+ detail="[^"]*" count=([0-9]+)\n)"));
    ExpectFewLinesFor(counted, since);
  }
}

}  // namespace
}  // namespace vingurkas::server
