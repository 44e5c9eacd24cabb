// The manual page generator: reading --help apart and writing it as roff.
#include "help_to_man.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vingurkas::tools {
namespace {

// Laid out the way the game's --help is: wrapped descriptions at column 26, a head too
// long for its column on a line of its own, a usage line continued on the next.
constexpr std::string_view kHelp =
    "Usage: game [--size N] [--out FILE]...\n"
    "       game --quiet --script FILE\n"
    "                 [--until SECONDS]\n"
    "       game --help\n"
    "\n"
    "A game for\n"
    "testing.\n"
    "\n"
    "Second paragraph.\n"
    "\n"
    "Options:\n"
    "  --size N                The window's size, 1 to 8. Default: 2, or 1 when the\n"
    "                          desktop is small.\n"
    "  --quiet                 No sound.\n"
    "  --a-very-long-option VALUE\n"
    "                          Described on the next line.\n"
    "\n"
    "Exit status: 0 on success,\n"
    "2 for bad arguments.\n";

// One sample covers every layout that has to be joined: a line break inside a usage form, a
// paragraph or a description becomes a single space, while a blank line separates paragraphs.
TEST(HelpToMan, ParsesUsageParagraphsOptionsAndClosing) {
  const HelpPage page = ParseHelp(kHelp);
  // Four usage lines give three forms. A line indented just to the program's name opens a new
  // form, and a deeper one, such as the line with --until, continues the form above it.
  EXPECT_EQ(page.synopsis, (std::vector<std::string>{"game [--size N] [--out FILE]...",
                                                      "game --quiet --script FILE [--until SECONDS]", "game --help"}));
  EXPECT_EQ(page.about, (std::vector<std::string>{"A game for testing.", "Second paragraph."}));
  // The fatal check guards the indexing below, which would read past the end of a shorter vector.
  ASSERT_EQ(page.options.size(), 3u);
  EXPECT_EQ(page.options[0].head, "--size N");
  EXPECT_EQ(page.options[0].text, "The window's size, 1 to 8. Default: 2, or 1 when the desktop is small.");
  EXPECT_EQ(page.options[1].head, "--quiet");
  EXPECT_EQ(page.options[1].text, "No sound.");
  // A single space does not end a head, since its argument VALUE still belongs to it. Only a wider
  // gap or the end of the line does.
  EXPECT_EQ(page.options[2].head, "--a-very-long-option VALUE");
  EXPECT_EQ(page.options[2].text, "Described on the next line.");
  // This text starts at the margin after a blank line, which ends the option block. The 'stray'
  // case below has the same margin but no blank line, and is refused.
  EXPECT_EQ(page.closing, (std::vector<std::string>{"Exit status: 0 on success, 2 for bad arguments."}));
}

TEST(HelpToMan, RefusesHelpLaidOutOtherwise) {
  struct Case {
    const char* help;
    const char* message;
  };
  const Case cases[] = {
      {"", "line 1: does not start with 'Usage: '"},
      {"game [--x]\n\nOptions:\n  --x  X.\n", "line 1: does not start with 'Usage: '"},
      {"Usage: game\n\nAbout.\n", "no 'Options:' block"},
      {"Usage: game\n\nOptions:\n", "'Options:' lists no option"},
      {"Usage: game\n\nOptions:\n  --x          X.\nstray\n", "line 5: 'stray' is neither an option"},
      {"Usage: game\n\nOptions:\n    continued\n  --x  X.\n", "line 4: '    continued' is neither"},
      {"Usage: game\n\nOptions:\n  --x\n  --y          Y.\n", "option --x has no description"},
  };
  for (const Case& c : cases) {
    try {
      ParseHelp(c.help);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.help;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

TEST(HelpToMan, RoffTextEscapesWhatRoffWouldReadAsItsOwn) {
  // A word that starts with '-' has all its hyphens escaped, even after an opening bracket; those
  // in 8-bit or standing alone stay plain. A '.' or quote opening a line would make roff take it
  // for a request, so the zero-width \& goes before it.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain words", "plain words"},
      {"--keys FILE", "\\-\\-keys FILE"},
      {"with --until, or -1", "with \\-\\-until, or \\-1"},
      {"(--keys, headless)", "(\\-\\-keys, headless)"},
      {"see --a-long-option.", "see \\-\\-a\\-long\\-option."},
      {"8-bit, 2-a versija, x - y", "8-bit, 2-a versija, x - y"},
      {"a\\b", "a\\eb"},
      {".TH looks like a request", "\\&.TH looks like a request"},
      {"'end' too", "\\&'end' too"},
      {"not 'inside' a line", "not 'inside' a line"},
  };
  for (const auto& [text, roff] : cases) EXPECT_EQ(RoffText(text), roff) << text;
}

TEST(HelpToMan, SectionsSetOptionsInBoldAndTheirArgumentsInItalics) {
  const auto sections = RoffSections(ParseHelp(kHelp));
  // The .br requests keep the forms on separate lines, which roff would otherwise fill into one
  // paragraph.
  EXPECT_EQ(sections.at("SYNOPSIS"),
            "\\fBgame\\fR [\\fB\\-\\-size\\fR \\fIN\\fR] [\\fB\\-\\-out\\fR \\fIFILE\\fR]...\n"
            ".br\n"
            "\\fBgame\\fR \\fB\\-\\-quiet\\fR \\fB\\-\\-script\\fR \\fIFILE\\fR [\\fB\\-\\-until\\fR \\fISECONDS\\fR]\n"
            ".br\n"
            "\\fBgame\\fR \\fB\\-\\-help\\fR");
  EXPECT_EQ(sections.at("ABOUT"), "A game for testing.\n.PP\nSecond paragraph.");
  // After .TP, roff takes one line as the tag and the following text as its indented body, so a
  // head must stay on one line. The last entry has no newline; the template supplies it.
  EXPECT_EQ(sections.at("OPTIONS"),
            ".TP\n\\fB\\-\\-size\\fR \\fIN\\fR\nThe window's size, 1 to 8. Default: 2, or 1 when the desktop is small.\n"
            ".TP\n\\fB\\-\\-quiet\\fR\nNo sound.\n"
            ".TP\n\\fB\\-\\-a\\-very\\-long\\-option\\fR \\fIVALUE\\fR\nDescribed on the next line.");
  EXPECT_EQ(sections.at("CLOSING"), "Exit status: 0 on success, 2 for bad arguments.");
}

TEST(HelpToMan, SynopsisKeepsBarsBracketsAndEllipsesPlain) {
  HelpPage page;
  page.synopsis = {"game --help | --version", "game [--shot TIME=FILE.png]..."};
  // An argument is italic as a whole, even with '=', '.' and small letters in it, and the font
  // returns to roman before the closing bracket.
  EXPECT_EQ(RoffSections(page).at("SYNOPSIS"),
            "\\fBgame\\fR \\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n.br\n"
            "\\fBgame\\fR [\\fB\\-\\-shot\\fR \\fITIME=FILE.png\\fR]...");
}

TEST(HelpToMan, FillTemplateUsesEveryValueExactlyWhereNamed) {
  const std::map<std::string, std::string> values = {{"A", "first"}, {"B", "second\nline"}};
  // A value may be used more than once, and one with several lines goes in unchanged.
  EXPECT_EQ(FillTemplate(".TH X @A@\n@B@\nend @A@\n", values), ".TH X first\nsecond\nline\nend first\n");

  // The first and third templates name both A and B, so that only the unknown name or the lone '@'
  // can be the reason for refusal. A value left unused is an error too, or a section could vanish
  // from the page unnoticed.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {"@A@ @B@ @C@", "@C@, which has no value"},
      {"@A@ only", "leaves out @B@"},
      {"@A@ @B@ mail@", "unclosed '@'"},
  };
  for (const auto& [page_template, message] : refused) {
    try {
      FillTemplate(page_template, values);
      ADD_FAILURE() << "accepted: " << page_template;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace vingurkas::tools
