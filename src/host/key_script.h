#pragma once
// Key scripts: the keys of a run with their virtual time stamps, as plain text.
//
//     # comment: a line whose first non-blank character is #
//     start 10:00:00.00                 optional, before the first key line
//     <seconds> <key> [<key> ...]       seconds since program start; times never decrease
//
// Key tokens, separated by blanks: one printable character (the key that types it);
// "text" (each character in turn); the names Enter, Esc, Tab, Backspace, Space, Up, Down,
// Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1..F12, Shift+Tab, Ctrl+A..Ctrl+Z,
// Ctrl+Left, Ctrl+Right, Ctrl+Home, Ctrl+End, Ctrl+PgUp, Ctrl+PgDn, Ctrl+Enter,
// Alt+A..Alt+Z, the buttons Pad1A, Pad1B .. Pad8B and Touch1.1, Touch1.2 .. Touch8.2;
// byte:N (1..255) for an ordinary key, scan:N (0..255) for an extended one.
// A lone " (nothing after it on the line closes it) is the key that types ".
//
// Headless runs read scripts; the window's recording writes them.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/keyboard.h"
#include "services/virtual_time.h"

namespace vingurkas {

struct KeyScript {
  std::optional<TimeOfDay> start;  // the `start` line, if there is one
  std::vector<StampedKey> keys;    // in stamp order
  // What the script does that is allowed but probably not meant: more keys at one time
  // than the keyboard holds. Each names the file and the line.
  std::vector<std::string> warnings = {};
};

// A script holds at most this many bytes; a day of play recorded takes a few.
inline constexpr std::size_t kMostKeyScriptBytes = std::size_t{16} * 1024 * 1024;

// A script that cannot be read or parsed; what() names the file, the line and the token.
class KeyScriptError : public std::runtime_error {
 public:
  KeyScriptError(std::string message, int line, std::string token)
      : std::runtime_error(std::move(message)), line_(line), token_(std::move(token)) {}
  int Line() const { return line_; }  // 0 when the file itself could not be read
  const std::string& Token() const { return token_; }

 private:
  int line_;
  std::string token_;
};

// `file_name` only names the script in error messages. A UTF-8 byte-order mark at the
// start is passed over.
KeyScript ParseKeyScript(std::string_view text, std::string_view file_name);
// Refuses a folder, a file that is not a regular one and one over kMostKeyScriptBytes.
KeyScript ReadKeyScript(const std::string& path);

// The same format back: one line per stamp, keys by the names above, printable runs as
// "text". Parsing the result gives the same start and the same stamped keys.
std::string FormatKeyScript(const KeyScript& script);

// Seconds as scripts and the command line write them: digits with an optional fraction
// of at most 9 digits, no sign, no exponent. The virtual time is the first whole unit
// at or after the exact decimal value.
std::optional<VirtualTime> ParseSeconds(std::string_view text);
// That rule in words, for the messages that refuse a number.
std::string_view SecondsRule();
// The shortest decimal that ParseSeconds turns back into `at`.
std::string FormatSeconds(VirtualTime at);

// A time of day as H:MM:SS.cc or HH:MM:SS.cc.
std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text);
std::string FormatTimeOfDay(const TimeOfDay& time);

}  // namespace vingurkas
