/*
 * Parses the text of --help into usage lines, paragraphs and options, renders each part as roff,
 * and puts the results into a page template. ParseHelp yields the HelpPage that RoffSections turns
 * into a map of named sections, and FillTemplate matches that map against the template's
 * placeholders. Text from --help passes through RoffText before any font or layout request is put
 * around it, so the requests themselves are not escaped. Input that breaks the expected layout
 * ends in an exception rather than a partial page.
 */
#include "help_to_man.h"

#include <cctype>
#include <set>
#include <stdexcept>

#include "services/text_lines.h"

namespace vingurkas::tools {

namespace {

// Strips spaces only, not tabs. A line of nothing but spaces comes back empty, which is how
// ParseHelp recognizes a blank line.
std::string_view TrimmedLeft(std::string_view line) {
  const std::size_t start = line.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view{} : line.substr(start);
}

void Append(std::string& joined, std::string_view more) {
  if (!joined.empty()) joined += ' ';
  joined += more;
}

[[noreturn]] void Malformed(std::size_t line_number, std::string_view why) {
  throw std::runtime_error("--help line " + std::to_string(line_number) + ": " + std::string(why));
}

// The cast matters because isalnum is undefined for a negative char, which a byte of UTF-8 text
// can be.
bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

std::string Bold(std::string_view text) { return "\\fB" + RoffText(text) + "\\fR"; }
std::string Italic(std::string_view text) { return "\\fI" + RoffText(text) + "\\fR"; }

// An option's name in bold and its argument, if any, in italics.
std::string OptionHead(std::string_view head) {
  const std::size_t space = head.find(' ');
  if (space == std::string_view::npos) return Bold(head);
  return Bold(head.substr(0, space)) + " " + Italic(head.substr(space + 1));
}

// One way of calling the program: the program and the options in bold, their arguments
// in italics, brackets, bars and ellipses as they are.
std::string SynopsisLine(std::string_view line, std::string_view program) {
  std::string out;
  for (std::string_view rest = line; !rest.empty();) {
    const std::size_t space = rest.find(' ');
    std::string_view word = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    if (word.empty()) continue;
    // Each word splits into opening brackets, a core and trailing brackets or dots, and only the
    // core gets a font. "[--keys" gives "[" and a bold "--keys"; "FILE]..." gives an italic "FILE"
    // and "]...". A word of brackets or dots alone has an empty core.
    const std::size_t core_start = word.find_first_not_of('[');
    std::string_view before = word.substr(0, core_start == std::string_view::npos ? word.size() : core_start);
    word.remove_prefix(before.size());
    std::size_t core_end = word.size();
    while (core_end > 0 && (word[core_end - 1] == ']' || word[core_end - 1] == '.')) --core_end;
    const std::string_view core = word.substr(0, core_end);
    const std::string_view after = word.substr(core_end);
    if (!out.empty()) out += ' ';
    out += RoffText(before);
    if (core.empty() || core == "|") {
      out += RoffText(core);
    } else if (core.starts_with('-') || core == program) {
      out += Bold(core);
    } else {
      out += Italic(core);
    }
    out += RoffText(after);
  }
  return out;
}

std::string Paragraphs(const std::vector<std::string>& paragraphs) {
  std::string out;
  for (const std::string& paragraph : paragraphs) {
    if (!out.empty()) out += "\n.PP\n";
    out += RoffText(paragraph);
  }
  return out;
}

}  // namespace

HelpPage ParseHelp(std::string_view help) {
  const std::vector<std::string_view> lines = LinesOf(help);
  // Blocks of lines between blank lines, each with the number of its first line.
  std::vector<std::pair<std::size_t, std::vector<std::string_view>>> blocks;
  bool in_block = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (TrimmedLeft(lines[i]).empty()) {
      in_block = false;
      continue;
    }
    // A block is created only when a line is ready to go into it, so second[0] exists for every
    // block. The stored number counts from 1.
    if (!in_block) blocks.push_back({i + 1, {}});
    blocks.back().second.push_back(lines[i]);
    in_block = true;
  }

  constexpr std::string_view kUsage = "Usage: ";
  if (blocks.empty() || !blocks[0].second[0].starts_with(kUsage)) Malformed(1, "does not start with 'Usage: '");
  HelpPage page;
  const std::string_view first_call = blocks[0].second[0].substr(kUsage.size());
  const std::string_view program = first_call.substr(0, first_call.find(' '));
  for (std::size_t i = 0; i < blocks[0].second.size(); ++i) {
    const std::string_view call = i == 0 ? first_call : TrimmedLeft(blocks[0].second[i]);
    // A line whose first word is the program starts a new entry; any other continues the last one.
    // The space in the comparison keeps a longer name with the same beginning from matching. The
    // first line always matches, so back() has an entry by the time a continuation needs it.
    if (call == program || call.starts_with(std::string(program) + " ")) {
      page.synopsis.emplace_back(call);
    } else {
      Append(page.synopsis.back(), call);
    }
  }

  std::size_t options_block = 1;
  while (options_block < blocks.size() && blocks[options_block].second[0] != "Options:") ++options_block;
  if (options_block == blocks.size()) Malformed(lines.size(), "no 'Options:' block");
  // Position relative to the options decides where a paragraph goes. A blank line ends the options
  // block, so whatever follows one is taken as closing text.
  for (std::size_t b = 1; b < blocks.size(); ++b) {
    if (b == options_block) continue;
    std::string paragraph;
    for (std::string_view line : blocks[b].second) Append(paragraph, TrimmedLeft(line));
    (b < options_block ? page.about : page.closing).push_back(paragraph);
  }

  const auto& [first_line, option_lines] = blocks[options_block];
  for (std::size_t i = 1; i < option_lines.size(); ++i) {
    const std::string_view line = option_lines[i];
    const std::size_t line_number = first_line + i;
    // Exactly two spaces before the dash mark an option. A deeper line is a continuation even if
    // its text begins with a dash.
    if (line.starts_with("  -")) {
      const std::string_view entry = line.substr(2);
      // Two spaces in a row separate head from description, since a head may hold a single space.
      // In "--keys FILE  Read keys" the gap is at 11, so the head is "--keys FILE". Without a gap
      // the whole entry is the head and the text comes from the lines below.
      const std::size_t gap = entry.find("  ");
      OptionHelp option{std::string(entry.substr(0, gap)), ""};
      if (gap != std::string_view::npos) option.text = TrimmedLeft(entry.substr(gap));
      page.options.push_back(option);
    } else if (line.starts_with("   ") && !page.options.empty()) {
      Append(page.options.back().text, TrimmedLeft(line));
    } else {
      Malformed(line_number, "'" + std::string(line) + "' is neither an option nor a continuation of one");
    }
  }
  if (page.options.empty()) Malformed(first_line, "'Options:' lists no option");
  // Checked only after the loop, because a description may start on the line after its option. The
  // error gives the line of "Options:".
  for (const OptionHelp& option : page.options) {
    if (option.text.empty()) Malformed(first_line, "option " + option.head + " has no description");
  }
  return page;
}

std::string RoffText(std::string_view text) {
  std::string out;
  // Inside a word that starts with a dash (--a-long-option, -1) every dash is typed as
  // a minus, so the option can be copied from the page; elsewhere (8-bit) it is a hyphen.
  bool in_option = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-') {
      // In "--a-long" the first dash starts a word and is followed by another dash, so in_option
      // is set and the later dashes become "\-" too. In "8-bit" the dash follows a word character,
      // and in " - " no word follows, so both stay plain.
      const bool starts_word = i == 0 || !IsWordCharacter(text[i - 1]);
      const bool before_word = i + 1 < text.size() && (IsWordCharacter(text[i + 1]) || text[i + 1] == '-');
      in_option = in_option || (starts_word && before_word);
      out += in_option ? "\\-" : "-";
      continue;
    }
    // Dashes never get here, so they do not end an option; a space, "=" or bracket does.
    if (!IsWordCharacter(c)) in_option = false;
    out += c == '\\' ? std::string("\\e") : std::string(1, c);
  }
  // "\&" prints nothing but moves the dot or quote off the start of the line, where roff would
  // read a request.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::map<std::string, std::string> RoffSections(const HelpPage& help) {
  std::map<std::string, std::string> sections;
  const std::string program = help.synopsis.empty() ? "" : help.synopsis[0].substr(0, help.synopsis[0].find(' '));
  std::string synopsis;
  for (const std::string& call : help.synopsis) {
    if (!synopsis.empty()) synopsis += "\n.br\n";
    synopsis += SynopsisLine(call, program);
  }
  sections["SYNOPSIS"] = synopsis;
  sections["ABOUT"] = Paragraphs(help.about);
  std::string options;
  for (const OptionHelp& option : help.options) {
    if (!options.empty()) options += '\n';
    // .TP takes the next line as the tag and what follows as the indented body, so head and text
    // each need their own line.
    options += ".TP\n" + OptionHead(option.head) + "\n" + RoffText(option.text);
  }
  sections["OPTIONS"] = options;
  sections["CLOSING"] = Paragraphs(help.closing);
  return sections;
}

std::string FillTemplate(std::string_view page_template, const std::map<std::string, std::string>& values) {
  std::string out;
  std::set<std::string> used;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = page_template.find('@', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = page_template.find('@', open + 1);
    if (close == std::string_view::npos) throw std::runtime_error("the template has an unclosed '@'");
    // Every '@' in the template opens or closes a name, so a literal one cannot be used. For
    // "a@X@b", open is 1, close is 3, the name is "X" and the scan resumes at 4.
    const std::string name(page_template.substr(open + 1, close - open - 1));
    const auto value = values.find(name);
    if (value == values.end()) throw std::runtime_error("the template names @" + name + "@, which has no value");
    out += page_template.substr(at, open - at);
    // The value goes straight to the output and is not scanned, so an '@' inside it is harmless.
    out += value->second;
    used.insert(name);
    at = close + 1;
  }
  out += page_template.substr(at);
  // An empty value counts as well: its placeholder must still be in the template.
  for (const auto& [name, value] : values) {
    if (!used.contains(name)) throw std::runtime_error("the template leaves out @" + name + "@");
  }
  return out;
}

}  // namespace vingurkas::tools
