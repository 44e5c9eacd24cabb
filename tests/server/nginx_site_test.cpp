// The nginx site the package ships, before a game server, as an operator runs them: new
// sessions made over https carry the server's public address, a page's files come over
// https and peers on wss:// links play the game the session's record replays. A client's
// own word on its address does not get through to the server's limits.
#include <gtest/gtest.h>

#include <filesystem>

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

TEST(NginxSite, APageAndPeersPlayThroughTheShippedSite) {
  if (NginxProgram().empty()) GTEST_SKIP() << "nginx is not installed (Debian: nginx)";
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
  NginxFront front(dir, dir / "front.pem", dir / "front.key", {server.Port()}, front_port);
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

}  // namespace
}  // namespace vingurkas::server
