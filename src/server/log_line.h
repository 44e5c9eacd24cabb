#pragma once
// One event of the server as one line of key=value fields, for an operator's log tools
// (journalctl, grep, a log shipper): `event=joined session=k3Zq9aPw seat=2 from=203.0.113.5`.
// A value with a space, a quote, an equals sign, a backslash or a control byte is quoted,
// its quotes and backslashes escaped and its control bytes written as \xNN, so that a
// peer's text cannot forge a field or a line. No line carries a session's access key or
// a seat's rejoin token: sessions are named by their short id.
#include <cstdint>
#include <string>
#include <string_view>

namespace vingurkas::server {

class LogLine {
 public:
  explicit LogLine(std::string_view event);
  LogLine& With(std::string_view field, std::string_view value);
  LogLine& With(std::string_view field, const char* value) { return With(field, std::string_view(value)); }
  LogLine& With(std::string_view field, std::int64_t value);
  LogLine& With(std::string_view field, int value) { return With(field, std::int64_t{value}); }
  LogLine& With(std::string_view field, std::size_t value) { return With(field, static_cast<std::int64_t>(value)); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace vingurkas::server
