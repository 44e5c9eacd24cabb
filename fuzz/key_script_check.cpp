/*
 * Judges the key-script parser's answer to one text and gives back the first fault found, or
 * nothing. A text that parses must yield keys in stamp order, and the script that FormatKeyScript
 * writes from it must parse to the same start and keys. For a text that is refused, RefusalFault
 * holds the error's line, message and token against the text itself.
 */
#include "fuzz/key_script_check.h"

#include <algorithm>
#include <exception>

#include "host/key_script.h"
#include "services/text_lines.h"

namespace vingurkas::fuzz {

namespace {

constexpr std::string_view kScriptName = "fuzzed.keys";

std::optional<std::string> RefusalFault(std::string_view text, const KeyScriptError& error) {
  const std::vector<std::string_view> lines = LinesOf(text);
  const std::string message = error.what();
  // Lines count from 1, and the number indexes `lines` further down, so it is checked first: with
  // 3 lines, 0 and 4 end here and 3 reads lines[2].
  if (error.Line() < 1 || static_cast<std::size_t>(error.Line()) > lines.size()) {
    return "refused at line " + std::to_string(error.Line()) + " of " + std::to_string(lines.size()) + ": " + message;
  }
  const std::string place = std::string(kScriptName) + ":" + std::to_string(error.Line()) + ": ";
  if (!message.starts_with(place) || message.size() == place.size()) {
    return "a refusal that does not name its line: " + message;
  }
  // A message goes to a terminal: no control byte of the script may reach it raw.
  if (!std::all_of(message.begin(), message.end(), [](char c) { return c >= 32 && c <= 126; })) {
    return "a refusal that passes on raw bytes: " + message;
  }
  const std::string_view line = lines[static_cast<std::size_t>(error.Line() - 1)];
  // An empty token needs its own test, since find reports an empty string as present at position
  // 0.
  if (error.Token().empty() || line.find(error.Token()) == std::string_view::npos) {
    return "a refusal whose token is not on its line: " + message;
  }
  return std::nullopt;
}

bool SameKeys(const std::vector<StampedKey>& a, const std::vector<StampedKey>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const StampedKey& x, const StampedKey& y) { return x.at == y.at && x.key == y.key; });
}

bool SameStart(const KeyScript& a, const KeyScript& b) {
  if (a.start.has_value() != b.start.has_value()) return false;
  // Past the first test the starts are both present or both absent, so looking at one is enough
  // before reading both.
  return !a.start || FormatTimeOfDay(*a.start) == FormatTimeOfDay(*b.start);
}

}  // namespace

std::optional<std::string> KeyScriptFaultOf(std::string_view text) {
  KeyScript script;
  try {
    script = ParseKeyScript(text, kScriptName);
  } catch (const KeyScriptError& error) {
    return RefusalFault(text, error);
  } catch (const std::exception& error) {
    return std::string("the parser threw ") + error.what();
  }
  // Only a step back in time is a fault; keys with equal stamps pass.
  if (!std::is_sorted(script.keys.begin(), script.keys.end(),
                      [](const StampedKey& a, const StampedKey& b) { return a.at < b.at; })) {
    return "keys out of stamp order";
  }
  const std::string written = FormatKeyScript(script);
  try {
    const KeyScript again = ParseKeyScript(written, kScriptName);
    if (!SameStart(script, again) || !SameKeys(script.keys, again.keys)) {
      return "written back, the script reads differently:\n" + written;
    }
  } catch (const std::exception& error) {
    return std::string("the written script is refused: ") + error.what() + "\n" + written;
  }
  return std::nullopt;
}

}  // namespace vingurkas::fuzz
