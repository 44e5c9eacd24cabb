#pragma once
// Turns the game's --help text into the sections of its manual page, so the page and
// --help are made from the one table of options and cannot tell different stories.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vingurkas::tools {

struct OptionHelp {
  std::string head;  // "--keys FILE"
  std::string text;  // the description, its lines joined again
};

// --help as printed: usage lines, paragraphs about the game, "Options:" with one entry
// per option, then closing paragraphs.
struct HelpPage {
  std::vector<std::string> synopsis;  // one entry per way of calling, continuation lines joined
  std::vector<std::string> about;     // paragraphs
  std::vector<OptionHelp> options;
  std::vector<std::string> closing;   // paragraphs
};

// Throws std::runtime_error, naming the line, when `help` is not laid out as above.
HelpPage ParseHelp(std::string_view help);

// `text` as one roff text line: backslashes escaped, dashes that start an option or a
// negative number made minus signs, and a leading '.' or '\'' kept from being a request.
std::string RoffText(std::string_view text);

// The roff of each part of the page, for the template's placeholders:
// @SYNOPSIS@, @ABOUT@, @OPTIONS@ and @CLOSING@.
std::map<std::string, std::string> RoffSections(const HelpPage& help);

// `page_template` with every @NAME@ replaced by values.at(NAME). Throws
// std::runtime_error when the template names a placeholder that has no value or leaves
// out one that has, so no part of --help can drop out of the page unnoticed.
std::string FillTemplate(std::string_view page_template, const std::map<std::string, std::string>& values);

}  // namespace vingurkas::tools
