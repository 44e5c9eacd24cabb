// Log lines a log tool splits into fields: what a peer sends cannot add a field or a line.
#include "server/log_line.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vingurkas::server {
namespace {

TEST(LogLine, PlainValuesStandBareAndOthersAreQuotedAndEscaped) {
  // A value stands bare unless it is empty or holds a space, an equals sign, a quote, a backslash
  // or a control byte. Inside quotes a control byte becomes \x and two hex digits, so a newline is
  // written \x0a and the line stays whole. The two bytes of é are above 0x7f and pass unchanged.
  const struct {
    std::string value;
    std::string written;
  } rows[] = {
      {"k3Zq9aPw", "k3Zq9aPw"},
      {"203.0.113.5:4711", "203.0.113.5:4711"},
      {"too slow to follow", "\"too slow to follow\""},
      {"", "\"\""},
      {"seat=1 event=forged", "\"seat=1 event=forged\""},
      {"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
      {"two\nlines\r\x7f", "\"two\\x0alines\\x0d\\x7f\""},
      {"laim\xc3\xa9jo", "laim\xc3\xa9jo"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(LogLine("refused").With("why", row.value).Text(), "event=refused why=" + row.written) << row.value;
  }
  EXPECT_EQ(LogLine("joined").With("session", "k3Zq9aPw").With("seat", 2).With("watchers", std::size_t{10}).Text(),
            "event=joined session=k3Zq9aPw seat=2 watchers=10");
}

TEST(LogLine, FieldNamesAreTheProgramsOwnWords) {
  // Even one digit, as in seat1, makes a name refused.
  for (const char* field : {"", "Seat", "a b", "a=b", "seat1"}) {
    EXPECT_THROW(LogLine("x").With(field, "v"), std::invalid_argument) << field;
  }
}

}  // namespace
}  // namespace vingurkas::server
