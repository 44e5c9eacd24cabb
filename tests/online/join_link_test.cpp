// The links peers join by: what the relay prints, and what a web server before it makes
// of it (wss://, a path, the default port).
#include <gtest/gtest.h>

#include "online/join_link.h"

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

TEST(JoinLinks, AnythingElseIsRefusedNamingTheText) {
  // Ports run from 1 to 65535, so 0 and 65536 are the nearest values outside. The key may not be
  // empty, and a query, a fragment or a user name is refused rather than dropped.
  for (const char* text : {"http://h:1/K", "h:1/K", "ws://h:1", "ws://h:1/", "wss://h/path/", "ws://:1/K", "ws://h:0/K",
                           "ws://h:65536/K", "ws://h:/K", "ws://h:12a/K", "ws://h:1:2/K", "ws://h:1/K?x=1",
                           "ws://h:1/K#top", "ws://user@h:1/K", "ws://h%20:1/K", "ws://[::1/K", "ws://[::1]x/K",
                           "ws://[]:1/K", "ws://[g::1]:1/K", "wss://h/a b/K", "wss://h/a?b/K", "ws://h:1/K="}) {
    std::string error;
    EXPECT_FALSE(ParseJoinLink(text, error)) << text;
    EXPECT_EQ(error, "'" + std::string(text) + "' is not a link ws://HOST:PORT/KEY or wss://HOST[:PORT]/[PATH/]KEY");
  }
}

}  // namespace
}  // namespace vingurkas::online
