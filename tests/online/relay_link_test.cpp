// What a native peer makes of an answer that is no WebSocket: a web server whose relay is
// not there is waited for, the relay's own refusal is shown in its words, escaped.
#include <gtest/gtest.h>

#include <string>

#include "gateway_front.h"
#include "online/relay_link.h"
#include "support/processes_test_support.h"

namespace vingurkas::online {
namespace {

TEST(RelayAnswers, AWebServersErrorPageIsWaitedForAndTheRelaysWordsAreShownEscaped) {
  const JoinLink link{"your.host", 443, "3pZpDiooagR5F-SgWCO3K8", true, "/vingurkas/"};
  const std::string long_reason(300, 'x');
  const struct {
    unsigned status;
    const char* type;
    std::string body;
    const char* why;
    bool try_again;
  } rows[] = {
      {502, "text/html", "<html><head><title>502 Bad Gateway</title>", "the relay is not answering behind your.host", true},
      {504, "", "", "the relay is not answering behind your.host", true},
      {503, "text/html; charset=utf-8", "<html>busy</html>", "the relay is not answering behind your.host", true},
      {503, "text/plain; charset=utf-8", "the relay is full\n", "the relay refused: the relay is full", true},
      {403, "text/plain; charset=utf-8", "wrong access key\n", "the relay refused: wrong access key", false},
      {400, "text/plain", "bad\x1b[2Jrequest\r\nSet-Cookie: x", "the relay refused: bad\\x1b[2Jrequest", false},
      {404, "text/html", "", "the relay refused: HTTP 404", false},
      {403, "text/plain", long_reason, "", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.status) + " " + row.body.substr(0, 20));
    const Declined declined = ReadDeclined(row.status, row.type, row.body, link);
    if (row.body == long_reason) {
      EXPECT_EQ(declined.why, "the relay refused: " + std::string(200, 'x') + "...");
    } else {
      EXPECT_EQ(declined.why, row.why);
    }
    EXPECT_EQ(declined.try_again, row.try_again);
  }
}

std::vector<std::string> PeerArguments(const std::string& role, const std::string& link, const char* rejoin_for) {
  return {"--headless", role, link, "--until", "2", "--rejoin-for", rejoin_for};
}

// A web server started before the relay behind it: the peer keeps trying, for its rejoin
// time, and joins once the relay is there; a relay that never comes is named.
TEST(RelayAnswers, APeerWaitsOutAWebServerWhoseRelayIsNotAnsweringYet) {
  testing::ScratchDir dir;
  testing::RelayProgram relay(dir, {"--seats", "1"});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  testing::GatewayFront front(static_cast<std::uint16_t>(std::stoi(relay.Port())), 2);
  const std::string through = "ws://127.0.0.1:" + std::to_string(front.Port()) + "/" + relay.Key();
  std::vector<std::string> seat_arguments = PeerArguments("--join", through, "30");
  seat_arguments.insert(seat_arguments.end(), {"--keys", dir.Write("seat.keys", "1 Space\n")});
  testing::Program seat(dir, "seat", seat_arguments);
  EXPECT_EQ(seat.Wait(), 0) << seat.Err();
  EXPECT_NE(relay.Err().find("seat 1 ("), std::string::npos) << relay.Err();
  EXPECT_EQ(front.Answered(), 2);

  testing::GatewayFront dead_end(static_cast<std::uint16_t>(std::stoi(relay.Port())), 1000);
  const std::string nowhere = "ws://127.0.0.1:" + std::to_string(dead_end.Port()) + "/" + relay.Key();
  testing::Program late(dir, "late", PeerArguments("--watch", nowhere, "1"));
  EXPECT_EQ(late.Wait(), 1);
  EXPECT_NE(late.Err().find("the relay is not answering behind 127.0.0.1"), std::string::npos) << late.Err();
  EXPECT_EQ(late.Err().find('\x1b'), std::string::npos) << "none of the page's bytes reach the terminal";
  EXPECT_GE(dead_end.Answered(), 2) << "it tried again before it gave up";
}

}  // namespace
}  // namespace vingurkas::online
