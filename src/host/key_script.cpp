/*
 * Reads key scripts into stamped keys and writes such keys back as text. ReadKeyScript loads a
 * file and hands it to ParseKeyScript, which splits each line into tokens, takes the first as the
 * start word or a time, and turns the others into keys. The first error ends the parse with a
 * KeyScriptError, while keys beyond the keyboard's capacity only add a warning. The formatting
 * functions mirror the parsing rules, so a change to tokens, key names or the rounding of times
 * concerns both.
 */
#include "host/key_script.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/shown_text.h"
#include "services/key_names.h"
#include "services/text_lines.h"

namespace vingurkas {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool AllDigits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit); }
// Characters that a "text" token may hold: printable ASCII, the quote aside.
bool IsTextCharacter(unsigned char c) { return c >= 32 && c <= 126 && c != '"'; }

// Indexed by the number of decimals, 0 to 9, so the table must reach as far as kMaxSecondsDigits.
constexpr VirtualTime kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                        100000, 1000000, 10000000, 100000000, 1000000000};
constexpr std::size_t kMaxSecondsDigits = 9;

// Callers check the digits and their count first, as nothing here guards against other characters
// or overflow. No digits give 0, which ParseSeconds uses for a time without a fraction.
VirtualTime DigitsValue(std::string_view digits) {
  VirtualTime value = 0;
  for (char c : digits) value = value * 10 + static_cast<VirtualTime>(c - '0');
  return value;
}

// Where in which script a problem lies, for the one message that names it.
struct ScriptPlace {
  std::string_view file;
  int line = 0;
};

std::string PlaceText(const ScriptPlace& place) { return Escaped(place.file) + ":" + std::to_string(place.line); }

// The token is copied into the error, since the view points into script text that may be gone when
// the error is caught.
[[noreturn]] void Fail(const ScriptPlace& place, std::string_view token, const std::string& problem) {
  throw KeyScriptError(PlaceText(place) + ": " + problem, place.line, std::string(token));
}

// Splits a line at blanks; a "text" token runs to its closing quote, blanks and all.
std::vector<std::string_view> SplitTokens(std::string_view line, const ScriptPlace& place) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    // Only a quote at the start of a token opens a text. A lone quote with no other after it on
    // the line passes as a one-character token, the quote key.
    if (line[i] == '"') {
      const std::size_t closing = line.find('"', i + 1);
      if (closing != std::string_view::npos) {
        end = closing + 1;
        if (end < line.size() && !IsBlank(line[end])) {
          std::size_t rest = end;
          while (rest < line.size() && !IsBlank(line[rest])) ++rest;
          Fail(place, line.substr(i, rest - i),
               "text " + QuotedToken(line.substr(i, rest - i)) + " goes on past its closing quote");
        }
      } else if (end - i > 1) {
        Fail(place, line.substr(i, end - i), "text " + QuotedToken(line.substr(i, end - i)) + " has no closing quote");
      }
    }
    tokens.push_back(line.substr(i, end - i));
    i = end;
  }
  return tokens;
}

// byte:N and scan:N; nothing when the number is missing, malformed or out of range.
std::optional<std::uint8_t> ParseCode(std::string_view digits, int lowest) {
  // Three digits at most keep the value under 1000, so it cannot overflow before the range check;
  // 007 reads as 7.
  if (!AllDigits(digits) || digits.size() > 3) return std::nullopt;
  const VirtualTime value = DigitsValue(digits);
  if (value < static_cast<VirtualTime>(lowest) || value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

void AppendKeys(std::string_view token, VirtualTime at, const ScriptPlace& place, std::vector<StampedKey>& keys) {
  if (token.size() >= 2 && token.front() == '"') {
    // SplitTokens has made sure of the closing quote, so both ends can go. An empty text adds no
    // key.
    const std::string_view text = token.substr(1, token.size() - 2);
    for (char c : text) {
      if (!IsTextCharacter(static_cast<unsigned char>(c))) {
        Fail(place, token, "text " + QuotedToken(token) + " holds a character that is not printable");
      }
      keys.push_back({at, Key::Ordinary(static_cast<std::uint8_t>(c))});
    }
    return;
  }
  if (token.size() == 1) {
    const auto c = static_cast<unsigned char>(token[0]);
    // Starts at 33 because a blank parts tokens and cannot be one itself; a space can be given
    // inside a text or as byte:32.
    if (c < 33 || c > 126) Fail(place, token, "unknown key " + QuotedToken(token));
    keys.push_back({at, Key::Ordinary(c)});
    return;
  }
  if (token.starts_with("byte:")) {
    const std::optional<std::uint8_t> code = ParseCode(token.substr(5), 1);
    if (!code) Fail(place, token, "key " + QuotedToken(token) + " needs a code from 1 to 255, in at most 3 digits");
    keys.push_back({at, Key::Ordinary(*code)});
    return;
  }
  if (token.starts_with("scan:")) {
    const std::optional<std::uint8_t> scan = ParseCode(token.substr(5), 0);
    if (!scan) Fail(place, token, "key " + QuotedToken(token) + " needs a scan code from 0 to 255, in at most 3 digits");
    keys.push_back({at, Key::Extended(*scan)});
    return;
  }
  const std::optional<Key> named = KeyNamed(token);
  if (!named) Fail(place, token, "unknown key " + QuotedToken(token));
  keys.push_back({at, *named});
}

std::string NameOf(const Key& key) {
  if (std::optional<std::string> name = NameOfKey(key)) return *name;
  if (key.IsExtended()) return "scan:" + std::to_string(key.scan);
  // The quote is left out because a later quote on the same line would pair with it and turn both
  // into a text.
  if (key.code >= 33 && key.code <= 126 && key.code != '"') return std::string(1, static_cast<char>(key.code));
  return "byte:" + std::to_string(key.code);
}

bool IsTextKey(const Key& key) { return !key.IsExtended() && IsTextCharacter(key.code); }

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string TooLarge() {
  return "it is larger than " + std::to_string(kMostKeyScriptBytes / (1024 * 1024)) + " MiB, more than any game's keys";
}

// The keyboard holds kKeyBufferCapacity keys; keys that arrive all at once beyond that
// are lost, as on the real keyboard. The script says so once for each time it happens at.
void WarnOfOverflow(KeyScript& script, VirtualTime at, const ScriptPlace& place,
                    std::optional<VirtualTime>& warned_at) {
  if (warned_at == at) return;
  // Times never go back, so the keys at this time sit together at the end, even when they come
  // from several lines. Exactly kKeyBufferCapacity of them pass; one more warns.
  const auto first = std::find_if(script.keys.rbegin(), script.keys.rend(),
                                  [at](const StampedKey& key) { return key.at != at; });
  if (static_cast<std::size_t>(first - script.keys.rbegin()) <= kKeyBufferCapacity) return;
  warned_at = at;
  const std::string capacity = std::to_string(kKeyBufferCapacity);
  script.warnings.push_back(PlaceText(place) + ": more than " + capacity + " keys at " + FormatSeconds(at) +
                            " s; the keyboard holds " + capacity + " and the rest are lost");
}

}  // namespace

// The 9 here is kMaxSecondsDigits in words, so the two must change together.
std::string_view SecondsRule() { return "digits with an optional fraction, at most 9 digits on either side of the point"; }

std::optional<VirtualTime> ParseSeconds(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  // A point needs digits on both sides, so .5 and 5. are refused.
  if (!AllDigits(whole) || whole.size() > kMaxSecondsDigits) return std::nullopt;
  if (point != std::string_view::npos && (!AllDigits(fraction) || fraction.size() > kMaxSecondsDigits)) {
    return std::nullopt;
  }
  const VirtualTime scale = kPowersOfTen[fraction.size()];
  // The fraction is rounded up to a whole unit, so the stamp is never before the written time.
  // Without a fraction the scale is 1 and this part is 0. Trailing zeros change nothing: 1.5 and
  // 1.50 give the same stamp.
  return DigitsValue(whole) * kBaseRateHz + (DigitsValue(fraction) * kBaseRateHz + scale - 1) / scale;
}

// Looks for the fewest decimals that ParseSeconds turns back into the same stamp, so a script
// written out replays at the exact unit.
std::string FormatSeconds(VirtualTime at) {
  const VirtualTime whole = at / kBaseRateHz;
  const VirtualTime rest = at % kBaseRateHz;
  std::string text = std::to_string(whole);
  if (rest == 0) return text;
  // A unit is about 0.84 us, so seven decimals always single one out.
  for (std::size_t digits = 1; digits <= 7; ++digits) {
    const VirtualTime scale = kPowersOfTen[digits];
    const VirtualTime fraction = rest * scale / kBaseRateHz;
    // The fraction was cut down, and this rounds it up as ParseSeconds does. A rest of 1, about
    // 0.84 us, is cut to 0 with six decimals or fewer and comes back as 0; with seven it is 8, and
    // 0.8 us rounds up to 1 unit.
    if ((fraction * kBaseRateHz + scale - 1) / scale != rest) continue;
    std::string decimals = std::to_string(fraction);
    // Puts back the leading zeros the number lost: 8 at seven digits becomes 0000008.
    decimals.insert(0, digits - decimals.size(), '0');
    return text + "." + decimals;
  }
  return text;
}

// Hours may have one or two digits, but everything after the first colon has a fixed width:
// 9:05:07.25 is read, 9:5:07.25 is not.
std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text) {
  const std::size_t first_colon = text.find(':');
  if (first_colon == std::string_view::npos || first_colon < 1 || first_colon > 2) return std::nullopt;
  const std::string_view hours = text.substr(0, first_colon);
  const std::string_view rest = text.substr(first_colon + 1);
  // MM:SS.cc
  if (rest.size() != 8 || rest[2] != ':' || rest[5] != '.') return std::nullopt;
  const std::string_view minutes = rest.substr(0, 2);
  const std::string_view seconds = rest.substr(3, 2);
  const std::string_view hundredths = rest.substr(6, 2);
  if (!AllDigits(hours) || !AllDigits(minutes) || !AllDigits(seconds) || !AllDigits(hundredths)) return std::nullopt;
  TimeOfDay time{static_cast<int>(DigitsValue(hours)), static_cast<int>(DigitsValue(minutes)),
                 static_cast<int>(DigitsValue(seconds)), static_cast<int>(DigitsValue(hundredths))};
  if (time.hours > 23 || time.minutes > 59 || time.seconds > 59) return std::nullopt;
  return time;
}

std::string FormatTimeOfDay(const TimeOfDay& time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", time.hours, time.minutes, time.seconds, time.hundredths);
  return text;
}

KeyScript ParseKeyScript(std::string_view text, std::string_view file_name) {
  // Some editors begin a UTF-8 file with a byte-order mark; it is no part of the script.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  KeyScript script;
  ScriptPlace place{file_name, 0};
  bool keys_seen = false;
  std::optional<VirtualTime> previous_at;
  std::string_view previous_token;
  std::optional<VirtualTime> warned_at;
  for (std::string_view line : LinesOf(text)) {
    // Counted before blank and comment lines are skipped, so messages give the line's place in the
    // file.
    ++place.line;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const std::size_t first = line.find_first_not_of(" \t");
    // Only a # that comes first starts a comment; standing alone later in the line it is the #
    // key.
    if (first == std::string_view::npos || line[first] == '#') continue;
    const std::vector<std::string_view> tokens = SplitTokens(line, place);

    if (tokens[0] == "start") {
      if (script.start) Fail(place, tokens[0], "a second 'start' line");
      if (keys_seen) Fail(place, tokens[0], "'start' must come before the first key line");
      if (tokens.size() < 2) Fail(place, tokens[0], "'start' needs a time of day, HH:MM:SS.cc");
      script.start = ParseTimeOfDay(tokens[1]);
      if (!script.start) Fail(place, tokens[1], "start time " + QuotedToken(tokens[1]) + " is not HH:MM:SS.cc");
      if (tokens.size() > 2) Fail(place, tokens[2], "unexpected " + QuotedToken(tokens[2]) + " after the start time");
      continue;
    }

    const std::optional<VirtualTime> at = ParseSeconds(tokens[0]);
    // Both branches refuse the line; the leading digit only picks the fitting message, a mistyped
    // time or a wrong word.
    if (!at && IsDigit(tokens[0][0])) {
      Fail(place, tokens[0], "time " + QuotedToken(tokens[0]) + " is not a number of seconds (" + std::string(SecondsRule()) + ")");
    }
    if (!at) {
      Fail(place, tokens[0], "expected seconds since program start or 'start', not " + QuotedToken(tokens[0]));
    }
    // Equal times are allowed and add to the same moment. Going back is refused, which the count
    // in WarnOfOverflow depends on.
    if (previous_at && *at < *previous_at) {
      Fail(place, tokens[0],
           "time " + QuotedToken(tokens[0]) + " comes before the previous line's " + QuotedToken(previous_token));
    }
    if (tokens.size() < 2) Fail(place, tokens[0], "no key after the time " + QuotedToken(tokens[0]));
    for (std::size_t i = 1; i < tokens.size(); ++i) AppendKeys(tokens[i], *at, place, script.keys);
    WarnOfOverflow(script, *at, place, warned_at);
    keys_seen = true;
    previous_at = at;
    previous_token = tokens[0];
  }
  return script;
}

KeyScript ReadKeyScript(const std::string& path) {
  const auto fail = [&path](const std::string& reason) -> KeyScriptError {
    return KeyScriptError("cannot read key script " + Escaped(path) + ": " + reason, 0, path);
  };
  struct stat file;
  if (stat(path.c_str(), &file) != 0) throw fail(std::strerror(errno));
  if (S_ISDIR(file.st_mode)) throw fail("it is a folder");
  // Checked before open, because opening a pipe that nobody writes to would wait.
  if (!S_ISREG(file.st_mode)) throw fail("it is not a regular file");
  if (file.st_size > static_cast<off_t>(kMostKeyScriptBytes)) throw fail(TooLarge());
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw fail(std::strerror(errno));
  // Read with a bound all the same: the file may grow between the look and the read.
  std::string text;
  char block[65536];
  for (;;) {
    const ssize_t got = read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Kept first, because close may change errno.
      const int error = errno;
      close(fd);
      throw fail(std::strerror(error));
    }
    if (got == 0) break;
    text.append(block, static_cast<std::size_t>(got));
    if (text.size() > kMostKeyScriptBytes) {
      close(fd);
      throw fail(TooLarge());
    }
  }
  close(fd);
  return ParseKeyScript(text, path);
}

// Keys must be in stamp order, or the text would hold a time that goes back and ParseKeyScript
// would refuse it. Warnings are not written.
std::string FormatKeyScript(const KeyScript& script) {
  std::string text;
  if (script.start) text += "start " + FormatTimeOfDay(*script.start) + "\n";
  const std::vector<StampedKey>& keys = script.keys;
  std::size_t i = 0;
  while (i < keys.size()) {
    const VirtualTime at = keys[i].at;
    text += FormatSeconds(at);
    while (i < keys.size() && keys[i].at == at) {
      std::size_t run_end = i;
      while (run_end < keys.size() && keys[run_end].at == at && IsTextKey(keys[run_end].key)) ++run_end;
      text += ' ';
      // Two or more text keys in a row become one quoted token, so a and b at 2 s give 2 "ab". A
      // single one goes through NameOf, as does a key that is no text.
      if (run_end - i >= 2) {
        text += '"';
        for (std::size_t k = i; k < run_end; ++k) text += static_cast<char>(keys[k].key.code);
        text += '"';
        i = run_end;
      } else {
        text += NameOf(keys[i].key);
        ++i;
      }
    }
    text += '\n';
  }
  return text;
}

}  // namespace vingurkas
