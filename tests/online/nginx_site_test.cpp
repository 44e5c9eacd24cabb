// The nginx site the package ships, before a relay that serves the page: a browser gets
// the page over https, and peers on wss:// links through it play the game the relay's
// record replays.
#include <gtest/gtest.h>

#include <filesystem>

#include "online/beast.h"
#include "support/nginx_front_test_support.h"
#include "support/processes_test_support.h"
#include "tls_front.h"

namespace vingurkas::online {
namespace {

using testing::AskOverTls;
using testing::MakeCertificate;
using testing::NginxFront;
using testing::NginxProgram;
using testing::Program;
using testing::ReadWholeFile;
using testing::RelayProgram;
using testing::ScratchDir;

// Runs the relay behind nginx, fetches the page over TLS, then lets a seat and a watcher play to
// 12 s through the front. The relay's record is replayed by a lone program without any network,
// and both peers must match its picture and tones.
TEST(NginxSite, PageAndPeersGoThroughTheShippedSite) {
  if (NginxProgram().empty()) GTEST_SKIP() << "nginx is not installed (Debian: nginx)";
  ScratchDir dir;
  ASSERT_TRUE(MakeCertificate(dir, "front", "DNS:localhost,IP:127.0.0.1"));
  std::filesystem::create_directories(dir / "site");
  dir.Write("site/index.html", "<title>vingurkas</title>\n");
  RelayProgram relay(dir, {"--seats", "1", "--wait", "--start", "10:00:00.00", "--site", dir / "site", "--record",
                           dir / "session.keys"});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  // The site forwards to the relay's port, which is known only once the relay runs, so the front
  // comes second.
  NginxFront front(dir, dir / "front.pem", dir / "front.key", {static_cast<std::uint16_t>(std::stoi(relay.Port()))});
  ASSERT_EQ(front.Error(), "");

  const auto page = AskOverTls(front.Port(), dir / "front.pem", http::verb::get, "/" + relay.Key() + "/");
  EXPECT_EQ(page.status, 200u);
  EXPECT_EQ(page.body, "<title>vingurkas</title>\n");
  EXPECT_EQ(AskOverTls(front.Port(), dir / "front.pem", http::verb::get, "/wrong-key/").status, 403u);

  const std::string link = "wss://localhost:" + std::to_string(front.Port()) + "/" + relay.Key();
  // OpenSSL reads its trusted certificates from the file this variable names, so the peers accept
  // the front's own certificate while still checking it.
  const std::vector<std::string> trusted = {"SSL_CERT_FILE=" + dir / "front.pem"};
  // Both roles stop and take their shot at the same virtual second, which is what makes their
  // files comparable with the lone run's.
  const auto arguments = [&](const std::string& role, const std::string& name) {
    return std::vector<std::string>{"--headless", role,   link, "--until", "12", "--shot",
                                    "12=" + dir / (name + ".png"), "--tones", dir / (name + ".tones")};
  };
  std::vector<std::string> seat = arguments("--join", "seat");
  seat.insert(seat.end(), {"--keys", dir.Write("seat.keys", "2 Space\n4 Enter\n5.5 t\n8 Enter\n9 q\n9.5 a\n")});
  Program seat_peer(dir, "seat", seat, trusted);
  ASSERT_TRUE(relay.Shows("seat 1 (", true)) << relay.Err() << seat_peer.Err();
  Program watcher(dir, "watcher", arguments("--watch", "watcher"), trusted);
  ASSERT_EQ(seat_peer.Wait(), 0) << seat_peer.Err();
  ASSERT_EQ(watcher.Wait(), 0) << watcher.Err();
  // The record is read only after the relay has exited, when it is complete.
  ASSERT_EQ(relay.Wait(), 0) << relay.Err();

  Program lone(dir, "lone", {"--headless", "--keys", dir / "session.keys", "--until", "12", "--shot",
                             "12=" + dir / "lone.png", "--tones", dir / "lone.tones"});
  ASSERT_EQ(lone.Wait(), 0) << lone.Err();
  // Guards the comparisons below: empty tones on all sides would be equal too.
  EXPECT_NE(ReadWholeFile(dir / "lone.tones"), "") << "the match sounds";
  for (const std::string peer : {"seat", "watcher"}) {
    EXPECT_FALSE(ReadWholeFile(dir / (peer + ".png")).empty()) << peer;
    // Compared inside EXPECT_TRUE so that a mismatch does not print the bytes of two images.
    EXPECT_TRUE(ReadWholeFile(dir / (peer + ".png")) == ReadWholeFile(dir / "lone.png")) << peer;
    EXPECT_EQ(ReadWholeFile(dir / (peer + ".tones")), ReadWholeFile(dir / "lone.tones")) << peer;
  }
}

}  // namespace
}  // namespace vingurkas::online
