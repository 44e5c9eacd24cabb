// The built program, run headless from its command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/decoded_png_test_support.h"
#include "support/program_run_test_support.h"
#include "support/scratch_dir_test_support.h"

namespace vingurkas {
namespace {

using testing::DecodePng;
using testing::IsIndexedShot;
using testing::LastLine;
using testing::Outcome;
using testing::ReadWholeFile;
using testing::RunVingurkas;
using testing::ScratchDir;

// "<prefix><digits>.<six digits>": how the run's last line gives virtual seconds.
bool IsSecondsLine(const std::string& line, const std::string& prefix) {
  // With the prefix "stopped at 2", the line "stopped at 2.000000" leaves ".000000" to be checked.
  if (!line.starts_with(prefix)) return false;
  const std::string seconds = line.substr(prefix.size());
  const std::size_t point = seconds.find('.');
  // Exactly six characters must follow the first point: ".000000" has size 7 and its point at 0,
  // so 7 - 0 - 1 is 6. The npos test comes first because the subtraction means nothing without a
  // point.
  if (point == std::string::npos || seconds.size() - point - 1 != 6) return false;
  const auto digits = [](const std::string& text) {
    // all_of is true for an empty string, so a prefix that already holds the whole seconds still
    // passes. A second point would land in the fraction and fail here.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return digits(seconds.substr(0, point)) && digits(seconds.substr(point + 1));
}

TEST(HeadlessCommandLine, BadArgumentsAndScriptsExitTwoWithOneMessageAndRunNothing) {
  ScratchDir dir;
  // A valid script, so that in the cases using it only the option under test is wrong.
  const std::string keys = dir.Write("keys.txt", "1 t\n");
  const std::string bad = dir.Write("bad.txt", "# greeting\n1 \"labas\"\n2 Entr\n");
  const std::string tones = dir / "tones.txt";
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
    bool shows_usage = true;  // a wrong command line; a bad key script does not
  };
  // Each message is only the part that must appear in the first line of standard error. In the
  // case of "--until 2" with a shot at 3, each option is well formed and only the pair is wrong.
  const Case cases[] = {
      {{"--headless"}, "--headless needs --keys FILE"},
      {{"--headless", "--keys"}, "--keys needs FILE"},
      {{"--headless", "--keys", keys, "--bogus"}, "unknown option '--bogus'"},
      {{"--headless", "--keys", keys, "stray"}, "unexpected argument 'stray'"},
      {{"--headless", "--keys", keys, "--keys", keys}, "--keys is given twice"},
      {{"--headless", "--keys", keys, "--until", "ten"}, "--until: 'ten' is not a number of seconds"},
      {{"--headless", "--keys", keys, "--until", "-1"}, "--until: '-1' is not a number of seconds"},
      {{"--headless", "--keys", keys, "--start", "25:00:00.00"}, "--start: '25:00:00.00' is not a time of day"},
      {{"--headless", "--keys", keys, "--shot", "1.5"}, "--shot: '1.5' is not TIME=FILE.png"},
      {{"--headless", "--keys", keys, "--shot", "2="}, "--shot: '2=' is not TIME=FILE.png"},
      {{"--headless", "--keys", keys, "--shot", "soon=a.png"}, "--shot: 'soon' is not a number of seconds"},
      {{"--headless", "--keys", keys, "--until", "2", "--shot", "3=a.png"}, "'3=a.png' comes after the end of the run"},
      {{"--headless", "--keys", dir / "missing.txt"}, "cannot read key script " + dir / "missing.txt", false},
      {{"--headless", "--keys", bad}, bad + ":3: unknown key 'Entr'", false},
  };
  const std::string help = RunVingurkas(dir, {"--help"}).out;
  // The usage is the help up to its first blank line; the + 1 keeps the newline that ends its last
  // line. Without a blank line, npos + 1 wraps to 0, the usage is empty and the assertion below
  // stops the test.
  const std::string usage = help.substr(0, help.find("\n\n") + 1);
  ASSERT_TRUE(usage.starts_with("Usage: vingurkas ")) << help;
  for (const Case& c : cases) {
    // The tone file goes in front, so that a case ending in "--keys" still has nothing after it to
    // be taken as its value.
    std::vector<std::string> arguments = {"--tones", tones};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome outcome = RunVingurkas(dir, arguments);
    EXPECT_EQ(outcome.status, 2) << c.message;
    // One line names the problem; the usage follows it when the command line was wrong.
    const std::size_t line_end = outcome.err.find('\n');
    // If standard error has no newline, line_end is npos: this line searches the whole text, and
    // the next one compares the whole text too, since npos + 1 wraps to 0. A message without its
    // newline therefore fails there.
    EXPECT_NE(outcome.err.substr(0, line_end).find(c.message), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.substr(line_end + 1), c.shows_usage ? usage : "") << outcome.err;
    EXPECT_EQ(outcome.out, "") << c.message;
    // All cases name the same tone file and the loop never removes it, so its absence shows that
    // no run so far got as far as writing it.
    EXPECT_FALSE(std::filesystem::exists(tones)) << c.message;
  }
}

TEST(HeadlessCommandLine, HelpListsEveryOptionAndVersionNamesTheProgram) {
  ScratchDir dir;
  const Outcome help = RunVingurkas(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--headless", "--keys FILE", "--start HH:MM:SS.cc", "--until SECONDS",
                             "--shot TIME=FILE.png", "--tones FILE", "--wav FILE", "--help", "--version"}) {
    // The newline and two blanks tie the option to the start of its own line in the list; a
    // mention inside the usage or another option's text does not count.
    EXPECT_NE(help.out.find(std::string("\n  ") + option), std::string::npos) << option;
  }
  const Outcome version = RunVingurkas(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  // Two points in the whole output fit a version of three parts, such as 1.2.3.
  EXPECT_TRUE(version.out.starts_with("vingurkas ") && version.out.ends_with("\n") &&
              std::count(version.out.begin(), version.out.end(), '.') == 2)
      << version.out;
}

// The command forms of a usage text, each "vingurkas ..." with its continuation lines
// joined and its blanks made single: the lines from the first that starts with
// `first_line` until the first line that is neither a form nor a continuation.
std::vector<std::string> CommandForms(const std::string& text, const std::string& first_line) {
  std::vector<std::string> forms;
  std::size_t at = text.find(first_line);
  while (at != std::string::npos && at < text.size()) {
    const std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? end : end + 1;
    // Six blanks take the place of "Usage:", so the columns stay and the first form counts as
    // indented; otherwise its word would stand at 0 and the loop would stop at once.
    if (forms.empty() && line.starts_with("Usage:")) line.replace(0, 6, 6, ' ');
    const std::size_t word = line.find_first_not_of(' ');
    // A blank line, or one indented by fewer than four blanks, ends the summary.
    if (word == std::string::npos || word < 4) break;
    if (line.compare(word, 10, "vingurkas ") == 0) {
      forms.emplace_back();
    } else if (forms.empty()) {
      // Text before the first form has nothing to continue, and back() on an empty vector would be
      // undefined.
      break;
    }
    std::istringstream words(line);
    // Splitting on white space and joining with one blank makes the line breaks and indents of the
    // two texts irrelevant: "vingurkas --a" followed by "      --b" becomes "vingurkas --a --b".
    for (std::string token; words >> token;) forms.back() += (forms.back().empty() ? "" : " ") + token;
  }
  return forms;
}

TEST(HeadlessCommandLine, TheReadmesCommandSummaryIsTheHelpsUsage) {
  ScratchDir dir;
  const Outcome help = RunVingurkas(dir, {"--help"});
  const std::vector<std::string> usage = CommandForms(help.out, "Usage: vingurkas");
  // A lower bound, so that two empty lists cannot pass as equal below.
  ASSERT_GE(usage.size(), 5u) << help.out;
  const std::string readme = ReadWholeFile(VINGURKAS_SOURCE_DIR "/README.md");
  const std::size_t section = readme.find("## Command line");
  // Must stop the test here: substr(npos) would throw.
  ASSERT_NE(section, std::string::npos);
  EXPECT_EQ(CommandForms(readme.substr(section), "    vingurkas"), usage);
}

TEST(HeadlessCommandLine, TheLastLineSaysWhetherTheRunEndedOrWasStopped) {
  ScratchDir dir;
  // Nobody presses a key: the game waits until the limit.
  const std::string idle = dir.Write("idle.txt", "# no keys\n");
  const Outcome stopped = RunVingurkas(dir, {"--headless", "--keys", idle, "--until", "2", "--shot", "end=" + dir / "idle.png"});
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  EXPECT_TRUE(IsSecondsLine(LastLine(stopped.out), "stopped at 2")) << stopped.out;
  EXPECT_TRUE(DecodePng(dir / "idle.png")) << stopped.err;

  // Any key leaves the title, and Esc in the speed selector ends the program.
  const std::string leave = dir.Write("leave.txt", "1 Esc\n2 Esc\n3 Esc\n");
  const std::string end_shot = dir / "ended.png";
  // No --until here, so the run has to end through its keys.
  const Outcome ended = RunVingurkas(dir, {"--headless", "--keys", leave, "--shot", "end=" + end_shot});
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_TRUE(IsSecondsLine(LastLine(ended.out), "ended at ")) << ended.out;
  const auto png = DecodePng(end_shot);
  ASSERT_TRUE(png);
  EXPECT_TRUE(IsIndexedShot(*png, 640, 480, 16) || IsIndexedShot(*png, 320, 200, 256));
}

TEST(HeadlessCommandLine, AShotThatIsNeverReachedFailsTheRunWithAMessage) {
  ScratchDir dir;
  const std::string leave = dir.Write("leave.txt", "1 Esc\n2 Esc\n3 Esc\n");
  // The script ends the program long before second 100. Without --until the command line gives no
  // end to check the shot against, so the failure shows only after the run, with status 1 and not
  // the 2 of a wrong command line.
  const Outcome outcome = RunVingurkas(dir, {"--headless", "--keys", leave, "--shot", "100=" + dir / "late.png"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("late.png"), std::string::npos) << outcome.err;
  EXPECT_TRUE(IsSecondsLine(LastLine(outcome.out), "ended at ")) << outcome.out;
}

TEST(HeadlessCommandLine, TheSameScriptAndStartGiveTheSameFilesTwice) {
  ScratchDir dir;
  const std::string keys = dir.Write("keys.txt",
                                     "start 21:30:15.50\n"
                                     "0.7 t\n"
                                     "1.5 Right Right Left Enter\n"
                                     "2.5 t\n"
                                     "4 \"Ona\" Enter q w\n");
  // Both runs get the same script and times and differ only in the names of their output files.
  // The shots fall before the first key, between the keys at 2.5 and 4, and at the end.
  const auto run = [&](const std::string& name) {
    const Outcome outcome =
        RunVingurkas(dir, {"--headless", "--keys", keys, "--until", "6", "--shot", "0.4=" + dir / (name + "-a.png"),
                           "--shot", "3=" + dir / (name + "-b.png"), "--shot", "end=" + dir / (name + "-end.png"),
                           "--tones", dir / (name + ".tones"), "--wav", dir / (name + ".wav")});
    // An ASSERT would not compile in a lambda that returns a value.
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return outcome.out;
  };
  const std::string first = run("first");
  const std::string second = run("second");
  // The file names differ between the runs, so this also holds standard output to not naming them.
  EXPECT_EQ(first, second);
  for (const char* file : {"-a.png", "-b.png", "-end.png", ".tones", ".wav"}) {
    const std::string first_file = ReadWholeFile(dir / (std::string("first") + file));
    // Two empty files would compare equal and prove nothing.
    EXPECT_FALSE(first_file.empty()) << file;
    EXPECT_EQ(first_file, ReadWholeFile(dir / (std::string("second") + file))) << file;
  }
}

}  // namespace
}  // namespace vingurkas
