// The nginx site the package ships, before a game server, as an operator runs them: new
// sessions made over https carry the server's public address, a page's files come over
// https and peers on wss:// links play the game the session's record replays. A client's
// own word on its address does not get through to the server's limits. Two servers behind
// the site for several instances: new sessions land on both, each request reaches the
// server that holds its session, and one that drains leaves the other's sessions alone
// while new games go to the other.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "online/tls_front.h"
#include "support/nginx_front_test_support.h"
#include "support/server_program_test_support.h"

namespace vingurkas::server {
namespace {

using boost::beast::http::verb;
using testing::AskOverTls;
using testing::FilesIn;
using testing::MakeCertificate;
using testing::NginxFront;
using testing::NginxProgram;
using testing::Program;
using testing::ReadWholeFile;
using testing::ScratchDir;
using testing::ServerProgram;
using testing::WhyNoCertificates;

TEST(NginxSite, APageAndPeersPlayThroughTheShippedSite) {
  if (NginxProgram().empty()) GTEST_SKIP() << "nginx is not installed (Debian: nginx)";
  if (const std::string why = WhyNoCertificates(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  ASSERT_TRUE(MakeCertificate(dir, "front", "DNS:localhost,IP:127.0.0.1"));
  std::filesystem::create_directories(dir / "site");
  std::filesystem::create_directories(dir / "records");
  dir.Write("site/index.html", "<title>vingurkas</title>\n");
  // The server's public address is the front's, so the front listens where the test says.
  const std::uint16_t front_port = testing::FreeLoopbackPort();
  ServerProgram server(dir, {"--site", dir / "site", "--records", dir / "records", "--public-url",
                             "https://localhost:" + std::to_string(front_port), "--trust-proxy", "127.0.0.1"});
  ASSERT_NE(server.Port(), 0) << server.Err();
  NginxFront front(dir, dir / "front.pem", dir / "front.key", {{7723, server.Port()}}, front_port);
  ASSERT_EQ(front.Error(), "");
  const std::string trusted = dir / "front.pem";
  const std::string base = "https://localhost:" + std::to_string(front_port);

  const auto made = AskOverTls(front_port, trusted, verb::post, "/new", "seats=1&wait=1",
                               {{"Accept", "application/json"}, {"X-Real-IP", "198.51.100.77"}});
  ASSERT_EQ(made.status, 200u) << made.body;
  const std::size_t join_at = made.body.find("\"join\":\"") + 8;
  const std::string join = made.body.substr(join_at, made.body.find('"', join_at) - join_at);
  const std::string key = join.substr(join.rfind('/') + 1);
  EXPECT_EQ(join, "wss://localhost:" + std::to_string(front_port) + "/" + key);
  EXPECT_NE(made.body.find("\"page\":\"" + base + "/" + key + "/\""), std::string::npos) << made.body;
  EXPECT_EQ(AskOverTls(front_port, trusted, verb::get, "/").body, "<title>vingurkas</title>\n");
  EXPECT_EQ(AskOverTls(front_port, trusted, verb::get, "/" + key + "/").body, "<title>vingurkas</title>\n");
  EXPECT_EQ(AskOverTls(front_port, trusted, verb::get, "/healthz").status, 200u);

  const std::vector<std::string> environment = {"SSL_CERT_FILE=" + trusted};
  const auto arguments = [&](const std::string& role, const std::string& name) {
    return std::vector<std::string>{"--headless", role,   join, "--until", "12", "--shot",
                                    "12=" + dir / (name + ".png"), "--tones", dir / (name + ".tones")};
  };
  std::vector<std::string> seat = arguments("--join", "seat");
  seat.insert(seat.end(), {"--keys", dir.Write("seat.keys", "2 Space\n4 Enter\n5.5 t\n8 Enter\n9 q\n9.5 a\n")});
  Program seat_peer(dir, "seat", seat, environment);
  ASSERT_TRUE(server.Shows("joined", true)) << server.Err() << seat_peer.Err();
  Program watcher(dir, "watcher", arguments("--watch", "watcher"), environment);
  ASSERT_EQ(seat_peer.Wait(), 0) << seat_peer.Err();
  ASSERT_EQ(watcher.Wait(), 0) << watcher.Err();
  ASSERT_TRUE(server.Shows("event=session_ended", true)) << server.Err();

  const std::vector<std::string> records = FilesIn(dir / "records");
  ASSERT_EQ(records.size(), 1u);
  Program lone(dir, "lone", {"--headless", "--keys", dir / ("records/" + records[0]), "--until", "12", "--shot",
                             "12=" + dir / "lone.png", "--tones", dir / "lone.tones"});
  ASSERT_EQ(lone.Wait(), 0) << lone.Err();
  EXPECT_NE(ReadWholeFile(dir / "lone.tones"), "") << "the match sounds";
  for (const std::string peer : {"seat", "watcher"}) {
    EXPECT_FALSE(ReadWholeFile(dir / (peer + ".png")).empty()) << peer;
    EXPECT_TRUE(ReadWholeFile(dir / (peer + ".png")) == ReadWholeFile(dir / "lone.png")) << peer;
    EXPECT_EQ(ReadWholeFile(dir / (peer + ".tones")), ReadWholeFile(dir / "lone.tones")) << peer;
  }
  // nginx put the address it saw in X-Real-IP, over the one the client gave.
  EXPECT_NE(server.Err().find("event=session_made"), std::string::npos);
  EXPECT_NE(server.Err().find("from=127.0.0.1"), std::string::npos) << server.Err();
  EXPECT_EQ(server.Err().find("198.51.100.77"), std::string::npos) << server.Err();
}

constexpr int kSessions = 20;
constexpr char kSeatKeys[] = "1 Space\n3 Enter\n";

// What a peer or a replay of a record left: its last picture and every tone.
struct Seen {
  std::string picture;
  std::string tones;
  friend auto operator<=>(const Seen&, const Seen&) = default;
};

Seen SeenBy(const ScratchDir& dir, const std::string& name) {
  return {ReadWholeFile(dir / (name + ".png")), ReadWholeFile(dir / (name + ".tones"))};
}

std::vector<std::string> Outputs(const ScratchDir& dir, const std::string& name) {
  return {"--until", "6", "--shot", "6=" + dir / (name + ".png"), "--tones", dir / (name + ".tones")};
}

TEST(NginxInstances, SessionsSpreadOverTwoServersPlayTheirRecordsAndOneDrainsAlone) {
  if (NginxProgram().empty()) GTEST_SKIP() << "nginx is not installed (Debian: nginx)";
  ScratchDir dir;
  ASSERT_TRUE(MakeCertificate(dir, "front", "DNS:localhost,IP:127.0.0.1"));
  const std::uint16_t front_port = testing::FreeLoopbackPort();
  const std::string public_url = "https://localhost:" + std::to_string(front_port);
  std::map<std::string, std::unique_ptr<ServerProgram>> servers;
  for (const std::string name : {"a", "b"}) {
    std::filesystem::create_directories(dir / ("records-" + name));
    servers[name] = std::make_unique<ServerProgram>(
        dir,
        std::vector<std::string>{"--instance", name, "--records", dir / ("records-" + name), "--public-url", public_url,
                                 "--trust-proxy", "127.0.0.1"},
        "server-" + name);
    ASSERT_NE(servers[name]->Port(), 0) << servers[name]->Err();
  }
  NginxFront front(dir, dir / "front.pem", dir / "front.key",
                   {{7731, servers["a"]->Port()}, {7732, servers["b"]->Port()}}, front_port,
                   "nginx-vingurkas-instances.conf");
  ASSERT_EQ(front.Error(), "");
  const std::string trusted = dir / "front.pem";

  // Each new game from an address of its own, as players at their own homes make them.
  int asked = 0;
  const auto new_game = [&]() -> std::string {
    const std::string from = "127.0.0." + std::to_string(10 + asked++);
    const auto made = AskOverTls(front_port, trusted, verb::post, "/new", "seats=1&wait=1", {}, from);
    if (made.status != 200 || !made.body.starts_with("join ")) return "";
    return made.body.substr(5, made.body.find('\n') - 5);
  };
  // A link is wss://localhost:PORT/INSTANCE/KEY.
  const std::string front_address = "wss://localhost:" + std::to_string(front_port) + "/";
  const auto instance_of = [&](const std::string& join) {
    return join.substr(front_address.size(), join.find('/', front_address.size()) - front_address.size());
  };
  std::vector<std::string> joins;
  std::map<std::string, int> on;
  for (int i = 0; i < kSessions; ++i) {
    joins.push_back(new_game());
    ASSERT_FALSE(joins.back().empty()) << "session " << i;
    ASSERT_TRUE(joins.back().starts_with(front_address)) << joins.back();
    ++on[instance_of(joins.back())];
  }
  EXPECT_GT(on["a"], 0);
  EXPECT_GT(on["b"], 0);
  EXPECT_EQ(on["a"] + on["b"], kSessions) << "every link names one of the two instances";
  // Each seat's link reaches the server that holds its session, whatever least_conn would
  // choose, or the seat is refused there.
  const std::vector<std::string> environment = {"SSL_CERT_FILE=" + trusted};
  const std::string keys = dir.Write("seat.keys", kSeatKeys);
  std::vector<std::unique_ptr<Program>> seats;
  for (int i = 0; i < kSessions; ++i) {
    std::vector<std::string> arguments = {"--headless", "--join", joins[static_cast<std::size_t>(i)], "--keys", keys};
    const std::vector<std::string> outputs = Outputs(dir, "seat" + std::to_string(i));
    arguments.insert(arguments.end(), outputs.begin(), outputs.end());
    seats.push_back(std::make_unique<Program>(dir, "seat" + std::to_string(i), arguments, environment));
  }
  // Until every seat has joined its session; a seat that fails was refused there.
  const auto joined = [&](const std::string& name) {
    const std::string log = servers[name]->Err();
    int count = 0;
    for (std::size_t at = log.find(" joined"); at != std::string::npos; at = log.find(" joined", at + 1)) ++count;
    return count == on[name];
  };
  while (!joined("a") || !joined("b")) {
    for (int i = 0; i < kSessions; ++i) {
      Program& seat = *seats[static_cast<std::size_t>(i)];
      if (seat.Ended()) {
        ASSERT_EQ(seat.Wait(), 0) << "seat " << i << " on " << instance_of(joins[static_cast<std::size_t>(i)]) << ": "
                                  << seat.Err();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // b drains: its sessions play on to their end, a's are not touched, new games go to a.
  servers["b"]->Signal(SIGTERM);
  ASSERT_TRUE(servers["b"]->Shows("event=draining", true)) << servers["b"]->Err();
  for (int i = 0; i < 4; ++i) {
    const std::string join = new_game();
    ASSERT_FALSE(join.empty());
    EXPECT_EQ(instance_of(join), "a") << join;
  }
  for (int i = 0; i < kSessions; ++i) {
    EXPECT_EQ(seats[static_cast<std::size_t>(i)]->Wait(), 0) << seats[static_cast<std::size_t>(i)]->Err();
  }
  EXPECT_EQ(servers["b"]->Wait(), 0) << servers["b"]->Err();
  EXPECT_EQ(servers["b"]->Err().find("reason=shutdown"), std::string::npos)
      << "b's sessions ended as their games did, not by the drain";

  // Each instance's records replay to what its seats saw: one record a session.
  for (const std::string name : {"a", "b"}) {
    std::multiset<Seen> played;
    for (int i = 0; i < kSessions; ++i) {
      if (instance_of(joins[static_cast<std::size_t>(i)]) == name) played.insert(SeenBy(dir, "seat" + std::to_string(i)));
    }
    std::multiset<Seen> replayed;
    const std::string records = dir / ("records-" + name);
    for (const std::string& record : FilesIn(records)) {
      if (ReadWholeFile(records + "/" + record).find(" Enter") == std::string::npos) continue;  // a game nobody played
      const std::string lone = "lone-" + name + "-" + record;
      std::vector<std::string> arguments = {"--headless", "--keys", records + "/" + record};
      const std::vector<std::string> outputs = Outputs(dir, lone);
      arguments.insert(arguments.end(), outputs.begin(), outputs.end());
      Program replay(dir, lone, arguments);
      ASSERT_EQ(replay.Wait(), 0) << replay.Err();
      replayed.insert(SeenBy(dir, lone));
    }
    EXPECT_EQ(played.size(), static_cast<std::size_t>(on[name])) << name;
    EXPECT_TRUE(played == replayed) << name << ": " << played.size() << " seats, " << replayed.size() << " records";
    for (const Seen& seen : played) EXPECT_FALSE(seen.picture.empty()) << name;
  }
}

}  // namespace
}  // namespace vingurkas::server
