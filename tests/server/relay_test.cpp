// The relay as a class in this process: started on a free port, spoken to by a raw peer,
// stopped from the test; what it printed and recorded is read after its loop has ended.
#include "server/relay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "host/key_script.h"
#include "support/raw_peer_test_support.h"
#include "support/relay_in_process_test_support.h"
#include "support/scratch_dir_test_support.h"
#include "server/relay_links.h"
#include "server/terminal_qr.h"

namespace vingurkas::server {
namespace {

using online::Bytes;
using online::PeerMessage;
using online::RelayMessage;
using testing::HelloFrom;
using testing::NextOf;
using testing::RawPeer;
using testing::RelayInProcess;
using testing::ScratchDir;

TEST(RelayInProcess, ASeatPlaysAndAStopEndsTheSessionWithItsRecordWritten) {
  ScratchDir dir;
  RelayOptions options;
  options.port = 0;
  options.session.seats = 1;
  options.session.start = TimeOfDay{8, 30, 0, 0};
  options.record_path = dir / "session.keys";
  RelayInProcess relay(options);
  ASSERT_TRUE(relay.Listening()) << relay.Log();
  ASSERT_NE(relay.Port(), "0") << "port 0 gives the port the system picked";

  RawPeer seat(relay.Port(), relay.Target());
  ASSERT_TRUE(seat.Upgraded());
  seat.Send(HelloFrom(online::Role::Seat));
  const std::optional<online::Welcome> welcome = NextOf<online::Welcome>(seat);
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->seat, 1);
  EXPECT_EQ(welcome->start_hundredths, ((8 * 60 + 30) * 60) * 100u);

  const VirtualTime at = kBaseRateHz / 100;
  seat.Send(Encode(PeerMessage{online::AskKey{at, Key::Ordinary('q')}}));
  seat.Send(Encode(PeerMessage{online::Horizon{kBaseRateHz / 20}}));
  const std::optional<online::Keys> keys = NextOf<online::Keys>(seat);
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->keys.size(), 1u);
  EXPECT_EQ(keys->keys[0], (online::LoggedKey{at, 1, Key::Ordinary('q')}));

  // A stop from another thread ends the session as a signal does for the program.
  relay.Stop();
  EXPECT_EQ(seat.LastWord(), "the session has ended");
  EXPECT_EQ(relay.Finish(), 0);
  const std::string out = relay.Out();
  EXPECT_TRUE(out.starts_with("join ws://127.0.0.1:" + relay.Port() + relay.Target() + "\n")) << out;
  EXPECT_TRUE(out.ends_with("session ended at 0.050000\n")) << out;
  EXPECT_NE(relay.Log().find("relay: seat 1 (127.0.0.1:"), std::string::npos) << relay.Log();

  const KeyScript record = ReadKeyScript(dir / "session.keys");
  ASSERT_TRUE(record.start);
  EXPECT_EQ(FormatTimeOfDay(*record.start), "08:30:00.00");
  ASSERT_EQ(record.keys.size(), 1u);
  EXPECT_EQ(record.keys[0].at, at);
}

TEST(RelayInProcess, APortInUseIsRefusedBeforeAnythingRuns) {
  RelayOptions first;
  first.port = 0;
  RelayInProcess holder(first);
  ASSERT_TRUE(holder.Listening());
  RelayOptions second;
  second.port = static_cast<std::uint16_t>(std::stoi(holder.Port()));
  std::ostringstream out;
  std::ostringstream log;
  Relay relay(second, out, log);
  EXPECT_EQ(relay.Listen(), 1);
  EXPECT_EQ(out.str(), "") << "no link for a relay that is not listening";
  EXPECT_TRUE(log.str().starts_with("vingurkas: cannot listen on 127.0.0.1:" + holder.Port() + ": ")) << log.str();
}

// The relay's printed lines that start with `word` and a blank, without it.
std::vector<std::string> LinesOf(const std::string& out, const std::string& word) {
  std::vector<std::string> found;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(word + " ")) found.push_back(line.substr(word.size() + 1));
  }
  return found;
}

// On every network the links name addresses another computer reaches (a phone on the
// Wi-Fi cannot look up the computer's bare name, which here resolves to 127.0.0.1 only),
// and the page's first address comes as a QR code too.
TEST(RelayInProcess, OnEveryNetworkEachLinkLeadsToTheRelayAndThePageComesAsAQrCode) {
  ScratchDir dir;
  RelayOptions options;
  options.host = "0.0.0.0";
  options.port = 0;
  options.site = dir / "";
  options.qr_code = true;
  RelayInProcess relay(options);
  ASSERT_TRUE(relay.Listening()) << relay.Log();
  relay.Stop();
  relay.Finish();
  const std::string out = relay.Out();
  const std::vector<std::string> joins = LinesOf(out, "join");
  const std::vector<std::string> opens = LinesOf(out, "open");
  ASSERT_FALSE(joins.empty()) << out;
  ASSERT_EQ(opens.size(), joins.size()) << out;
  const std::vector<asio::ip::address> networks = NetworkAddresses();
  for (std::size_t i = 0; i < joins.size(); ++i) {
    const std::string prefix = "ws://";
    ASSERT_TRUE(joins[i].starts_with(prefix)) << joins[i];
    const std::string authority = joins[i].substr(prefix.size(), joins[i].rfind('/') - prefix.size());
    const std::string host = authority.substr(0, authority.rfind(':'));
    EXPECT_EQ(opens[i], "http://" + authority + relay.Target() + "/");
    // A name only where it leads to one of this computer's network addresses.
    const std::vector<asio::ip::address> leads_to = ResolvedAddresses(host);
    const bool here = std::any_of(leads_to.begin(), leads_to.end(), [&](const asio::ip::address& address) {
      return !address.is_loopback() && std::find(networks.begin(), networks.end(), address) != networks.end();
    });
    EXPECT_TRUE(here || (joins.size() == 1 && host == "127.0.0.1")) << host << " leads nowhere a phone could go";
  }
  const std::string first_page = opens.front();
  const std::string scan = "scan to open " + first_page + " on a phone:\n";
  const std::size_t code_at = out.find(scan);
  if (joins.front().starts_with("ws://127.0.0.1:")) {
    EXPECT_EQ(code_at, std::string::npos) << "a computer without a network gets no code";
    return;
  }
  ASSERT_NE(code_at, std::string::npos) << out;
  const std::optional<std::vector<std::string>> lines = TerminalQrCode(first_page);
  ASSERT_TRUE(lines);
  std::string code;
  for (const std::string& line : *lines) code += line + "\n";
  EXPECT_EQ(out.substr(code_at + scan.size(), code.size()), code);
}

// On one address the links are that address's, and a code of this computer's own
// address is no use to a phone; without the page there is no page to show.
TEST(RelayInProcess, OnOneAddressTheLinksAreThatAddresssAndTheLoopbackGetsNoCode) {
  ScratchDir dir;
  for (const bool site : {false, true}) {
    RelayOptions options;
    options.port = 0;
    options.qr_code = true;
    if (site) options.site = dir / "";
    RelayInProcess relay(options);
    ASSERT_TRUE(relay.Listening()) << relay.Log();
    relay.Finish();
    const std::string authority = "127.0.0.1:" + relay.Port();
    const std::string links = "join ws://" + authority + relay.Target() + "\n" +
                              (site ? "open http://" + authority + relay.Target() + "/\n" : "");
    EXPECT_TRUE(relay.Out().starts_with(links + "session ended at")) << relay.Out();
  }
}

}  // namespace
}  // namespace vingurkas::server
