// The links peers join by: what the relay prints, what a web server before it makes of
// it (wss://, a path, the default port), and the page's links that lead there.
#include <gtest/gtest.h>

#include "host/shown_text.h"
#include "online/join_link.h"
#include "support/processes_test_support.h"

namespace vingurkas::online {
namespace {

TEST(JoinLinks, EachFormIsReadIntoItsPartsAndWrittenBackWithItsPort) {
  // Where `text` names no port, the scheme decides: 80 for ws, 443 for wss. `written` then shows
  // that port, so it differs from `text` in those rows.
  const struct {
    const char* text;
    bool secure;
    // An IPv6 host is held without its brackets. Writing the link puts them back, as its colons
    // would otherwise run into the one before the port.
    const char* host;
    std::uint16_t port;
    // Starts and ends with '/', and is just "/" when the key follows the host directly. The key is
    // the last segment and is not part of it.
    const char* path;
    const char* written;  // as FormatJoinLink gives it back
  } rows[] = {
      {"ws://127.0.0.1:7723/3pZpDiooagR5F-SgWCO3K8", false, "127.0.0.1", 7723, "/", "ws://127.0.0.1:7723/3pZpDiooagR5F-SgWCO3K8"},
      {"ws://pc-of-ona/3pZpDiooagR5F-SgWCO3K8", false, "pc-of-ona", 80, "/", "ws://pc-of-ona:80/3pZpDiooagR5F-SgWCO3K8"},
      {"wss://your.host/vingurkas/3pZpDiooagR5F-SgWCO3K8", true, "your.host", 443, "/vingurkas/",
       "wss://your.host:443/vingurkas/3pZpDiooagR5F-SgWCO3K8"},
      {"wss://your.host:8443/games/v_1.0/3pZpDiooagR5F-SgWCO3K8", true, "your.host", 8443, "/games/v_1.0/",
       "wss://your.host:8443/games/v_1.0/3pZpDiooagR5F-SgWCO3K8"},
      {"ws://[::1]:7723/3pZpDiooagR5F-SgWCO3K8", false, "::1", 7723, "/", "ws://[::1]:7723/3pZpDiooagR5F-SgWCO3K8"},
      {"wss://[fe80::1]/3pZpDiooagR5F-SgWCO3K8", true, "fe80::1", 443, "/", "wss://[fe80::1]:443/3pZpDiooagR5F-SgWCO3K8"},
  };
  for (const auto& row : rows) {
    std::string error;
    const std::optional<JoinLink> link = ParseJoinLink(row.text, error);
    // Fatal, because the checks below dereference the link.
    ASSERT_TRUE(link) << row.text << ": " << error;
    EXPECT_EQ(error, "") << row.text;
    EXPECT_EQ(link->secure, row.secure) << row.text;
    EXPECT_EQ(link->host, row.host) << row.text;
    EXPECT_EQ(link->port, row.port) << row.text;
    EXPECT_EQ(link->path, row.path) << row.text;
    EXPECT_EQ(link->key, "3pZpDiooagR5F-SgWCO3K8") << row.text;
    EXPECT_EQ(FormatJoinLink(*link), row.written) << row.text;
  }
}

TEST(JoinLinks, ThePagesLinksLeadToTheRelayBehindThem) {
  const struct {
    const char* text;
    const char* relay;  // the WebSocket the peer opens
  } rows[] = {
      // The page the relay serves, as it prints it, as typed, and as the browser shows it.
      {"http://192.168.1.20:7723/3pZpDiooagR5F-SgWCO3K8/", "ws://192.168.1.20:7723/3pZpDiooagR5F-SgWCO3K8"},
      {"http://192.168.1.20:7723/3pZpDiooagR5F-SgWCO3K8", "ws://192.168.1.20:7723/3pZpDiooagR5F-SgWCO3K8"},
      {"http://pc-of-ona/3pZpDiooagR5F-SgWCO3K8/index.html", "ws://pc-of-ona:80/3pZpDiooagR5F-SgWCO3K8"},
      // Behind a web server that adds TLS.
      {"https://your.host/vingurkas/3pZpDiooagR5F-SgWCO3K8/", "wss://your.host:443/vingurkas/3pZpDiooagR5F-SgWCO3K8"},
      {"https://[fe80::1]:8443/3pZpDiooagR5F-SgWCO3K8/", "wss://[fe80::1]:8443/3pZpDiooagR5F-SgWCO3K8"},
      // Any page, with the relay's link in its settings as the page writes it.
      {"http://localhost:8080/#join=ws%3A%2F%2F192.168.1.20%3A7723%2F3pZpDiooagR5F-SgWCO3K8",
       "ws://192.168.1.20:7723/3pZpDiooagR5F-SgWCO3K8"},
      {"https://games.example/v/index.html#watch=wss%3A%2F%2Fyour.host%2Fv%2F3pZpDiooagR5F-SgWCO3K8",
       "wss://your.host:443/v/3pZpDiooagR5F-SgWCO3K8"},
      {"http://localhost:8080/?scale=2#name=Ona&join=ws://h:1/3pZpDiooagR5F-SgWCO3K8", "ws://h:1/3pZpDiooagR5F-SgWCO3K8"},
  };
  for (const auto& row : rows) {
    std::string error;
    const std::optional<JoinLink> link = ParseJoinLink(row.text, error);
    ASSERT_TRUE(link) << row.text << ": " << error;
    EXPECT_EQ(FormatJoinLink(*link), row.relay) << row.text;
  }
}

TEST(JoinLinks, AnythingElseIsRefusedNamingTheText) {
  for (const char* text :
       {"ftp://h:1/K", "h:1/K", "ws://h:1", "ws://h:1/", "wss://h/path/", "ws://:1/K", "ws://h:0/K", "ws://h:65536/K",
        "ws://h:/K", "ws://h:12a/K", "ws://h:1:2/K", "ws://h:1/K?x=1", "ws://h:1/K#top", "ws://user@h:1/K",
        "ws://h%20:1/K", "ws://[::1/K", "ws://[]:1/K", "ws://[::1]x/K", "ws://[g::1]:1/K", "wss://h/a b/K",
        "wss://h/a?b/K", "ws://h:1/K=", "ws://h:1/K/", "http://h:1/", "http://h:1//", "https://h", "http://h:1/K/#top",
        "http://h:1/?join=", "http://h:1/#join=ws%3A%2F%2Fh%3A1%2F", "http://h:1/#join=http%3A%2F%2Fh%3A1%2FK",
        "http://h:1/#join=ws%3A%2F%2Fh%3A1%2FK%0D%0A", "http://h:1/#join=ws%3A%2F%2Fh%3A1%2FK%2",
        "http://h:1/#join=ws%3A%2F%2Fh%3A1%2FK%zz", "http://h:1/#join=ws://h:1/K&watch=ws://h:1/L",
        "http://h:1/K/?x=1", "http://h%0D%0AX:1/K/", "http://h:1/K\r\n/"}) {
    std::string error;
    EXPECT_FALSE(ParseJoinLink(text, error)) << text;
    EXPECT_EQ(error, QuotedToken(text) +
                         " is not a link ws://HOST:PORT/KEY or wss://HOST[:PORT]/[PATH/]KEY, nor the address of its "
                         "page (http[s]://HOST[:PORT]/[PATH/]KEY/, or a page's address with #join=LINK)");
  }
}

// The relay's own program, joined by the links a page gives: a seat by the page the relay
// serves, a watcher by another page's address that carries the relay's link. The game
// waits for a second seat, so that the first cannot end the session before the watcher
// is in.
TEST(JoinLinks, NativePeersJoinTheRelayByThePagesLinks) {
  testing::ScratchDir dir;
  testing::RelayProgram relay(dir, {"--seats", "2", "--wait"});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  const std::string page = "http://127.0.0.1:" + relay.Port() + "/" + relay.Key() + "/";
  std::string encoded;  // as the page's encodeURIComponent writes it
  for (const char c : relay.Link()) encoded += c == ':' ? "%3A" : c == '/' ? "%2F" : std::string(1, c);
  testing::Program seat(dir, "seat", {"--headless", "--join", page, "--keys", dir.Write("seat.keys", "1 Space\n"),
                                      "--until", "3"});
  ASSERT_TRUE(relay.Shows("seat 1 (", true)) << relay.Err() << seat.Err();
  testing::Program watcher(dir, "watcher", {"--headless", "--watch", "http://localhost:9/#watch=" + encoded, "--until", "3"});
  ASSERT_TRUE(relay.Shows("a watcher (", true)) << relay.Err() << watcher.Err();
  testing::Program other(dir, "other", {"--headless", "--join", relay.Link(), "--keys", dir / "seat.keys",
                                        "--until", "3"});
  EXPECT_EQ(other.Wait(), 0) << other.Err();
  EXPECT_EQ(seat.Wait(), 0) << seat.Err();
  EXPECT_EQ(watcher.Wait(), 0) << watcher.Err();
}

}  // namespace
}  // namespace vingurkas::online
