// POST /new's parameters, the links a new session's answer carries, and the answer itself.
#include "server/new_session.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vingurkas::server {
namespace {

TEST(NewSession, ParametersFromTheQueryOrTheFormBody) {
  // Query and body fill one request: in the fourth row wait comes from the query and seats from
  // the body. What neither names keeps its default, 3 seats and no wait. Empty pieces between
  // ampersands are skipped, and a bare wait without a value counts as true.
  const struct {
    const char* query;
    const char* body;
    int seats;
    bool wait;
  } rows[] = {
      {"", "", 3, false},
      {"seats=2", "", 2, false},
      {"", "seats=8&wait=1", 8, true},
      {"wait=true", "seats=1", 1, true},
      {"seats=4&wait=0", "", 4, false},
      {"&seats=5&&", "", 5, false},
      {"wait", "", 3, true},
  };
  for (const auto& row : rows) {
    const auto parsed = ParseNewSessionRequest(row.query, row.body);
    // The message after << is evaluated only when the assertion fails. On success the variant
    // holds no string, and std::get would throw.
    ASSERT_TRUE(std::holds_alternative<NewSessionRequest>(parsed)) << row.query << " " << row.body << ": "
                                                                   << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<NewSessionRequest>(parsed).seats, row.seats) << row.query << " " << row.body;
    EXPECT_EQ(std::get<NewSessionRequest>(parsed).wait, row.wait) << row.query << " " << row.body;
  }
}

TEST(NewSession, BadParametersAreRefusedByName) {
  // A name may come once over query and body together: seats=2 in one and seats=3 in the other is
  // refused, and neither wins. An unknown name is refused too, not ignored.
  const struct {
    const char* query;
    const char* body;
    const char* says;
  } rows[] = {
      {"seats=0", "", "seats='0': give a whole number from 1 to 8"},
      {"seats=9", "", "seats='9'"},
      {"seats=12", "", "seats='12'"},
      {"seats=", "", "seats=''"},
      {"seats=-1", "", "seats='-1'"},
      {"seats=2", "seats=3", "seats is given twice"},
      {"wait=maybe", "", "wait='maybe': give 1"},
      {"delay=500", "", "unknown parameter 'delay'"},
      {"", "seats=2&x=%0a", "unknown parameter 'x'"},
  };
  for (const auto& row : rows) {
    const auto parsed = ParseNewSessionRequest(row.query, row.body);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << row.query << " " << row.body;
    // The row's text need only occur somewhere in the message, so the shorter rows pin the name
    // and the quoted value and leave the advice after them free.
    EXPECT_NE(std::get<std::string>(parsed).find(row.says), std::string::npos) << std::get<std::string>(parsed);
  }
}

TEST(NewSession, LinksCarryThePublicAddressAndTheInstance) {
  // The port is written out even where the URL leaves it to the scheme, so https gives 443. The
  // join link turns https into wss and http into ws. Path, instance and key follow in that order,
  // with no doubled slash when the URL's path ends in one. Only the page link ends in a slash.
  const struct {
    const char* url;
    const char* instance;
    const char* join;
    const char* page;
  } rows[] = {
      {"https://games.example.org", "", "wss://games.example.org:443/KEY", "https://games.example.org:443/KEY/"},
      {"https://games.example.org/vingurkas/", "b", "wss://games.example.org:443/vingurkas/b/KEY",
       "https://games.example.org:443/vingurkas/b/KEY/"},
      {"http://192.168.1.20:7723", "", "ws://192.168.1.20:7723/KEY", "http://192.168.1.20:7723/KEY/"},
      {"http://[::1]:8080/play", "a", "ws://[::1]:8080/play/a/KEY", "http://[::1]:8080/play/a/KEY/"},
  };
  for (const auto& row : rows) {
    std::string error;
    const std::optional<PublicAddress> address = ParsePublicUrl(row.url, error);
    ASSERT_TRUE(address) << row.url << ": " << error;
    const NewSessionLinks links = LinksFor(*address, row.instance, "KEY");
    EXPECT_EQ(links.join, row.join);
    EXPECT_EQ(links.page, row.page);
  }
  // In order: no scheme, a scheme other than http or https, no host, a space in the host, a port
  // above 65535, a query, and the scheme of a join link in place of the page's.
  for (const char* wrong : {"games.example.org", "ftp://games.example.org", "https://", "https://a b/",
                            "https://games.example.org:99999", "https://games.example.org/?x=1", "wss://host"}) {
    std::string error;
    EXPECT_FALSE(ParsePublicUrl(wrong, error)) << wrong;
    EXPECT_NE(error.find("is not an address http://HOST"), std::string::npos) << error;
  }
}

TEST(NewSession, TheAnswerAsTextAndAsJson) {
  const NewSessionLinks links{"wss://h:443/KEY", "https://h:443/KEY/"};
  EXPECT_EQ(NewSessionText(links), "join wss://h:443/KEY\nopen https://h:443/KEY/\n");
  // Parsed before it is compared, so the order of the members and the spacing are free, while
  // seats must be a number and wait a boolean.
  const nlohmann::json answer = nlohmann::json::parse(NewSessionJson(links, {2, true}));
  EXPECT_EQ(answer, (nlohmann::json{{"join", "wss://h:443/KEY"}, {"page", "https://h:443/KEY/"}, {"seats", 2},
                                    {"wait", true}}));
}

}  // namespace
}  // namespace vingurkas::server
