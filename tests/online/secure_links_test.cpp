// Peers that join by wss:// links, as over the internet, where a web server before the
// relay adds TLS: a test front with a certificate made for the test stands in for it.
// Only a certificate this computer trusts, for the host the link names, lets a peer in.
#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>

#include <sstream>

#include "delay_proxy.h"
#include "support/processes_test_support.h"
#include "tls_front.h"

namespace vingurkas::online {
namespace {

using testing::DelayProxy;
using testing::LastLineOf;
using testing::MakeCertificate;
using testing::WhyNoCertificates;
using testing::Program;
using testing::ReadWholeFile;
using testing::RelayProgram;
using testing::ScratchDir;
using testing::TlsFront;

std::uint16_t PortOf(const RelayProgram& relay) { return static_cast<std::uint16_t>(std::stoi(relay.Port())); }

std::string SecureLink(const std::string& host, std::uint16_t port, const RelayProgram& relay) {
  return "wss://" + host + ":" + std::to_string(port) + "/" + relay.Key();
}

// Two players through the title and the dialogue into the match, then steering.
std::vector<std::string> SeatScripts() {
  std::ostringstream one, two;
  one << "2 Space\n4 Enter\n5.5 t\n8 Enter\n9 q\n9.5 a\n";
  two << "10.5 Enter\n11 w\n11.5 s\n16.5 n\n17.5 n\n";
  for (int i = 0; i < 5; ++i) {
    one << 20 + i * 0.7 << ' ' << "qa"[i % 2] << '\n';
    two << 20.35 + i * 0.7 << ' ' << "ws"[i % 2] << '\n';
  }
  return {one.str(), two.str()};
}

std::vector<std::string> PeerArguments(const std::string& role, const std::string& link, const ScratchDir& dir,
                                       const std::string& name) {
  return {"--headless", role,     link, "--until", "24", "--shot", "12=" + dir / (name + "-12.png"),
          "--shot",     "24=" + dir / (name + "-24.png"), "--tones", dir / (name + ".tones")};
}

// Seat 1 by name, seat 2 by address, a watcher: each checks the certificate its own way,
// and seat 1's link breaks once the game is under way, so that it must come back over TLS.
TEST(SecureLinks, PeersOnWssLinksSeeTheGameTheRecordingReplays) {
  if (const std::string why = WhyNoCertificates(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  ASSERT_TRUE(MakeCertificate(dir, "front", "DNS:localhost,IP:127.0.0.1")) << "the openssl program made no certificate";
  RelayProgram relay(dir, {"--seats", "2", "--wait", "--start", "10:00:00.00", "--record", dir / "session.keys"});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  TlsFront front(dir / "front.pem", dir / "front.key", PortOf(relay));
  DelayProxy breakable(front.Port(), {}, 5);
  const std::vector<std::string> trusted = {"SSL_CERT_FILE=" + dir / "front.pem"};
  const std::vector<std::string> scripts = SeatScripts();

  std::vector<std::unique_ptr<Program>> peers;
  std::vector<std::string> seat = PeerArguments("--join", SecureLink("localhost", breakable.Port(), relay), dir, "seat1");
  seat.insert(seat.end(), {"--keys", dir.Write("seat1.keys", scripts[0]), "--shot", "1=" + dir / "seat1-1.png"});
  peers.push_back(std::make_unique<Program>(dir, "seat1", seat, trusted));
  ASSERT_TRUE(relay.Shows("seat 1 (", true)) << relay.Err() << peers[0]->Err();

  seat = PeerArguments("--join", SecureLink("127.0.0.1", front.Port(), relay), dir, "seat2");
  seat.insert(seat.end(), {"--keys", dir.Write("seat2.keys", scripts[1])});
  peers.push_back(std::make_unique<Program>(dir, "seat2", seat, trusted));
  ASSERT_TRUE(relay.Shows("seat 2 (", true)) << relay.Err() << peers[1]->Err();
  // The relay names a seat when it says hello, before the seat has its welcome (and its
  // rejoin token): the break waits until seat 1 plays, which it does only once welcomed.
  ASSERT_TRUE(peers[0]->Writes(dir / "seat1-1.png")) << peers[0]->Err();
  breakable.Cut(true);
  ASSERT_TRUE(relay.Shows(" rejoined", true)) << relay.Err() << peers[0]->Err();
  peers.push_back(std::make_unique<Program>(
      dir, "watcher", PeerArguments("--watch", SecureLink("localhost", front.Port(), relay), dir, "watcher"), trusted));

  for (auto& peer : peers) ASSERT_EQ(peer->Wait(), 0) << peer->Err();
  ASSERT_EQ(relay.Wait(), 0) << relay.Err();
  // A name goes out in the greeting, an address never.
  EXPECT_EQ(front.NamesSent(), (std::vector<std::string>{"localhost", "", "localhost", "localhost"}));

  Program lone(dir, "lone", PeerArguments("--keys", dir / "session.keys", dir, "lone"));
  ASSERT_EQ(lone.Wait(), 0) << lone.Err();
  const std::string lone_tones = ReadWholeFile(dir / "lone.tones");
  EXPECT_NE(lone_tones, "") << "the match sounds";
  for (const std::string peer : {"seat1", "seat2", "watcher"}) {
    for (const std::string shot : {"-12.png", "-24.png"}) {
      EXPECT_FALSE(ReadWholeFile(dir / (peer + shot)).empty()) << peer << shot;
      EXPECT_TRUE(ReadWholeFile(dir / (peer + shot)) == ReadWholeFile(dir / ("lone" + shot))) << peer << shot;
    }
    EXPECT_EQ(ReadWholeFile(dir / (peer + ".tones")), lone_tones) << peer;
  }
  for (const auto& peer : peers) EXPECT_EQ(LastLineOf(peer->Out()), LastLineOf(lone.Out()));
}

// Each row a front the peer must not trust: it stops as for a relay it cannot reach,
// saying why, and nothing of it reaches the relay.
TEST(SecureLinks, ACertificateThatDoesNotVerifyLetsNothingIn) {
  if (const std::string why = WhyNoCertificates(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  RelayProgram relay(dir, {"--seats", "1"});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  const std::string not_trusted = "the relay's certificate is not trusted: ";
  const std::string another_host = " (the certificate is for another host)";
  const struct {
    const char* name;
    const char* certificate_for;  // empty: no front, the relay's own port
    bool trusted;
    const char* host;
    const char* role;
    std::string reason;
  } rows[] = {
      {"untrusted", "DNS:localhost,IP:127.0.0.1", false, "localhost", "--join",
       not_trusted + X509_verify_cert_error_string(X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT)},
      {"untrusted-watcher", "DNS:localhost,IP:127.0.0.1", false, "127.0.0.1", "--watch",
       not_trusted + X509_verify_cert_error_string(X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT)},
      {"other-name", "DNS:other.example", true, "localhost", "--join",
       not_trusted + X509_verify_cert_error_string(X509_V_ERR_HOSTNAME_MISMATCH) + another_host},
      {"other-address", "DNS:localhost,IP:127.0.0.2", true, "127.0.0.1", "--join",
       not_trusted + X509_verify_cert_error_string(X509_V_ERR_IP_ADDRESS_MISMATCH) + another_host},
      {"no-tls", "", false, "127.0.0.1", "--join", "no secure link with the relay: "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<TlsFront> front;
    std::vector<std::string> environment;
    if (*row.certificate_for != '\0') {
      ASSERT_TRUE(MakeCertificate(dir, row.name, row.certificate_for));
      front.emplace(dir / (std::string(row.name) + ".pem"), dir / (std::string(row.name) + ".key"), PortOf(relay));
      if (row.trusted) environment.push_back("SSL_CERT_FILE=" + dir / (std::string(row.name) + ".pem"));
    }
    const std::string link = SecureLink(row.host, front ? front->Port() : PortOf(relay), relay);
    std::vector<std::string> arguments = {"--headless", row.role, link};
    if (row.role == std::string("--join")) arguments.insert(arguments.end(), {"--keys", dir.Write("k.keys", "1 q\n")});
    Program peer(dir, row.name, arguments, environment);
    ASSERT_EQ(peer.Wait(), 1) << peer.Err();
    const std::string expected = "vingurkas: " + link.substr(0, link.rfind('/')) + ": " + row.reason;
    EXPECT_EQ(peer.Err().substr(0, expected.size()), expected) << peer.Err();
    EXPECT_EQ(peer.Err().find('\n'), peer.Err().size() - 1) << "one line: " << peer.Err();
    EXPECT_EQ(peer.Out(), "");
    if (front) {
      EXPECT_EQ(front->NamesSent(), std::vector<std::string>{}) << "no TLS handshake completed";
    }
  }
  EXPECT_EQ(relay.Err().find("seat 1 ("), std::string::npos) << relay.Err();
  EXPECT_EQ(relay.Err().find("a watcher ("), std::string::npos) << relay.Err();
  relay.Signal(SIGTERM);
  EXPECT_EQ(relay.Wait(), 0);
}

}  // namespace
}  // namespace vingurkas::online
