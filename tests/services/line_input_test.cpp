/*
 * Types scripted keys into ReadLineWithPrompt and checks the line it gives back, the beeps for
 * refused keys and the picture left on the screen. Script joins texts and single keys into one
 * list, Deliver stamps them at a steady pace, and Edit adds Enter and reads the line on a fresh
 * machine. The keys have to be queued before the call, which otherwise waits until the host stops
 * it. The echo is compared with plain printing on a second machine, and the input mark is caught
 * by a host that copies the picture during the wait.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "services/display.h"
#include "services/keyboard.h"
#include "services/machine.h"
#include "services/program.h"
#include "services/text.h"
#include "services/tone.h"
#include "support/host_test_support.h"

namespace vingurkas {
namespace {

using testing::Seconds;
using testing::TestMachine;

// Codes 13, 8 and 9 are also what Ctrl('M'), Ctrl('H') and Ctrl('I') give, so those combinations
// cannot be told apart from Enter, Backspace and Tab.
constexpr Key kEnter = Key::Ordinary(13);
constexpr Key kBackspace = Key::Ordinary(8);
constexpr Key kTab = Key::Ordinary(9);
constexpr Key kEsc = Key::Ordinary(27);
constexpr Key kCtrlEnter = Key::Ordinary(10);
constexpr Key kUp = Key::Extended(72);
constexpr Key kLeft = Key::Extended(75);
constexpr Key kRight = Key::Extended(77);
constexpr Key kHome = Key::Extended(71);
constexpr Key kEnd = Key::Extended(79);
constexpr Key kInsert = Key::Extended(82);
constexpr Key kDelete = Key::Extended(83);
constexpr Key kCtrlLeft = Key::Extended(115);
constexpr Key kCtrlRight = Key::Extended(116);
constexpr Key kCtrlEnd = Key::Extended(117);
constexpr Key kF1 = Key::Extended(59);
constexpr Key kF10 = Key::Extended(68);
constexpr Key kF11 = Key::Extended(133);
constexpr Key kF12 = Key::Extended(134);

// Takes a capital letter: 'R' gives 82 - 65 + 1 = 18. A small 'r' would give 50, which is the
// digit '2'.
constexpr Key Ctrl(char letter) { return Key::Ordinary(static_cast<std::uint8_t>(letter - 'A' + 1)); }

// A run of keys written as text and single keys: {"abc", kLeft, "X"}.
struct Keys {
  // Not explicit, so that a braced list can mix texts and keys. The text ends at its first zero
  // byte, and the cast turns "\x82" into 130 even where char is signed.
  Keys(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) list.push_back(Key::Ordinary(static_cast<std::uint8_t>(*c)));
  }
  Keys(Key key) : list{key} {}
  std::vector<Key> list;
};

// Copies the keys out of the parts, so a text taken from a temporary string has to live only until
// the call is over.
std::vector<Key> Script(std::initializer_list<Keys> parts) {
  std::vector<Key> script;
  for (const Keys& part : parts) script.insert(script.end(), part.list.begin(), part.list.end());
  return script;
}

// A typist's pace from now on: one key every 10 ms, so that a long script never
// overflows the 15-key buffer. Returns when the next key would come.
constexpr VirtualTime kKeyInterval = kBaseRateHz / 100;

// Stamps count from the machine's present time, so keys queued after slow drawing still come at
// the full pace. Three keys get the stamps t, t + 10 ms and t + 20 ms, and t + 30 ms is returned;
// an empty list returns t itself.
VirtualTime Deliver(Machine& machine, const std::vector<Key>& keys) {
  VirtualTime at = machine.Now();
  for (const Key& key : keys) {
    DeliverKey(machine, at, key);
    at += kKeyInterval;
  }
  return at;
}

// Counts starts alone, so one beep stays one however many other events belong to it.
int StartedTones(const Machine& machine) {
  return static_cast<int>(std::count_if(machine.tones.events.begin(), machine.tones.events.end(),
                                        [](const ToneEvent& e) { return e.kind == ToneEvent::Kind::Start; }));
}

// What one edited line gave: its text and the number of tones started during the whole run.
struct EditRun {
  std::string line;
  int beeps = 0;
};

// Types the keys and Enter into a line input at the top left of the 640 x 480 screen.
EditRun Edit(const std::vector<Key>& keys, const char* prompt = "") {
  TestMachine test;
  SetScreenMode(test.machine, 12);
  // The inner call runs first, as its result is the stamp for Enter. Enter therefore comes one
  // interval after the last key, or at once when there are no keys.
  DeliverKey(test.machine, Deliver(test.machine, keys), kEnter);
  EditRun run;
  // A text that no case expects, so that an input which returns without storing its line fails
  // even where the line should be empty.
  run.line = "not read";
  ReadLineWithPrompt(test.machine, prompt, run.line);
  run.beeps = StartedTones(test.machine);
  return run;
}

TEST(ReadLineWithPrompt, EditsTheLineAsEachKeyDescribes) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::string line;
  };
  // Editing starts in overwrite mode: after "abc", two steps left put the cursor on 'b', and 'X'
  // gives "aXc", or "aXbc" after Insert. In "ab cd,ef" the words start at positions 0, 3 and 6,
  // which is where the word keys stop. Tab writes blanks up to the next multiple of 8: five from
  // position 3, one from 7 and eight from 8. In overwrite mode those blanks replace what stood
  // there, so of "abcdefghij" only the 'j' is left after Tab and 'x'.
  const Case cases[] = {
      {"Enter alone", {}, ""},
      {"overwrite in the middle", Script({"abc", kLeft, kLeft, "X"}), "aXc"},
      {"Insert first", Script({kInsert, "abc", kLeft, kLeft, "X"}), "aXbc"},
      {"Ctrl+R switches like Insert", Script({Ctrl('R'), "abc", kLeft, kLeft, "X"}), "aXbc"},
      {"Insert twice is overwrite again", Script({kInsert, kInsert, "abc", kLeft, kLeft, "X"}), "aXc"},
      {"Backspace at the end", Script({"abc", kBackspace}), "ab"},
      {"Backspace in the middle moves left", Script({"abc", kLeft, kBackspace, "X"}), "aX"},
      {"Backspace at the first position takes the character under the cursor",
       Script({"abc", kHome, kBackspace, "X"}), "Xc"},
      {"Backspace on an empty line", Script({kBackspace, "a"}), "a"},
      {"Delete under the cursor", Script({"abc", kLeft, kLeft, kDelete}), "ac"},
      {"Delete at the end", Script({"abc", kDelete}), "abc"},
      {"Delete at the first position", Script({"abc", kHome, kDelete, "X"}), "Xc"},
      {"Left stops at the first position", Script({"ab", kLeft, kLeft, kLeft, "X"}), "Xb"},
      {"Home", Script({"abc", kHome, "X"}), "Xbc"},
      {"Ctrl+K", Script({"abc", Ctrl('K'), "X"}), "Xbc"},
      {"End", Script({"abc", kHome, kEnd, "X"}), "abcX"},
      {"Ctrl+N", Script({"abc", kHome, Ctrl('N'), "X"}), "abcX"},
      {"Right within the line", Script({"ab", kHome, kRight, "X"}), "aX"},
      {"Right at the end types a blank", Script({"ab", kRight, "c"}), "ab c"},
      {"Right at the end in insert mode", Script({kInsert, "ab", kRight, kRight}), "ab  "},
      {"Ctrl+Left to the start of the last word", Script({"ab cd,ef", kCtrlLeft, "X"}), "ab cd,Xf"},
      {"Ctrl+Left over a comma", Script({"ab cd,ef", kCtrlLeft, kCtrlLeft, "X"}), "ab Xd,ef"},
      {"Ctrl+B from inside a word", Script({"ab cd,ef", kLeft, kLeft, kLeft, kLeft, Ctrl('B'), "X"}), "ab Xd,ef"},
      {"Ctrl+Left before the first word", Script({"  ab", kCtrlLeft, kCtrlLeft, "X"}), "X ab"},
      {"Ctrl+Right to the next word", Script({"ab cd,ef", kHome, kCtrlRight, "X"}), "ab Xd,ef"},
      {"Ctrl+F twice", Script({"ab cd,ef", kHome, Ctrl('F'), Ctrl('F'), "X"}), "ab cd,Xf"},
      {"Ctrl+Right after the last word", Script({"ab cd,ef", kHome, kCtrlRight, kCtrlRight, kCtrlRight, "X"}),
       "ab cd,efX"},
      {"digits make words, accented letters do not", Script({"x1\x82y", kHome, kCtrlRight, "X"}), "x1\x82X"},
      {"Ctrl+E removes to the end", Script({"abcd", kLeft, kLeft, Ctrl('E'), "Z"}), "abZ"},
      {"Ctrl+End", Script({"abcd", kHome, kRight, kCtrlEnd}), "a"},
      {"Esc erases the line", Script({"abc", kEsc, "d"}), "d"},
      {"Ctrl+U from the middle", Script({"abc", kLeft, Ctrl('U'), "d"}), "d"},
      {"Tab at the first position", Script({kTab, "x"}), "        x"},
      {"Tab from position 3", Script({"abc", kTab, "x"}), "abc     x"},
      {"Tab from position 7", Script({"abcdefg", kTab, "x"}), "abcdefg x"},
      {"Tab on a multiple of 8", Script({"abcdefgh", kTab, "x"}), "abcdefgh        x"},
      {"Tab overwrites", Script({"abcdefghij", kHome, kTab, "x"}), "        xj"},
      {"Tab inserts", Script({kInsert, "ab", kHome, kTab}), "        ab"},
      {"keys without effect", Script({"ab", kCtrlEnter, kF1, kF10, kF11, kF12, Ctrl('T'), "c"}), "abc"},
      // The buttons of controllers and phones, first and last: a stray press while a name is typed.
      {"buttons", Script({"ab", Key::Extended(192), Key::Extended(223), "c"}), "abc"},
      {"Ctrl codes that are typed",
       Script({Ctrl('A'), Ctrl('D'), Ctrl('O'), Ctrl('P'), Ctrl('Q'), Ctrl('S'), Ctrl('V'), Ctrl('Z')}),
       "\x01\x04\x0f\x10\x11\x13\x16\x1a"},
      {"high codes", Script({"\x82\xff\x7f"}), "\x82\xff\x7f"},
  };
  for (const Case& c : cases) {
    const EditRun run = Edit(c.keys);
    EXPECT_EQ(run.line, c.line) << c.name;
    // Keys that can do nothing at their place, such as Left at the first position or F1, must be
    // silent here, unlike those of the unused-keys test below.
    EXPECT_EQ(run.beeps, 0) << c.name;
  }
}

TEST(ReadLineWithPrompt, TabCountsFromTheStartOfTheLineNotOfTheRow) {
  // The 'x' is at position 0 of the line, so Tab adds seven blanks. Counted from the row it would
  // stand at position 3, after the prompt, and get four.
  EXPECT_EQ(Edit(Script({"x", kTab, "y"}), "abc").line, "x       y");
}

TEST(ReadLineWithPrompt, UnusedKeysBeepAndChangeNothing) {
  struct Case {
    const char* name;
    Key key;
  };
  const Case cases[] = {
      {"Up", kUp},
      {"Down", Key::Extended(80)},
      {"Page Up", Key::Extended(73)},
      {"Page Down", Key::Extended(81)},
      {"Alt+X", Key::Extended(45)},
      {"Alt+1", Key::Extended(120)},
      {"Shift+F1", Key::Extended(84)},
      {"Ctrl+Home", Key::Extended(119)},
      {"keypad 5", Key::Extended(76)},
      {"Ctrl+G", Ctrl('G')},
      {"Ctrl+L", Ctrl('L')},
  };
  for (const Case& c : cases) {
    // The 'c' typed afterwards shows that the refused key neither changed the text nor moved the
    // cursor.
    const EditRun run = Edit(Script({"ab", c.key, "c"}));
    EXPECT_EQ(run.line, "abc") << c.name;
    EXPECT_EQ(run.beeps, 1) << c.name;
  }
}

TEST(ReadLineWithPrompt, HoldsAtMost255Characters) {
  const std::string full(255, 'x');
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::string line;
    int beeps;
  };
  const Case cases[] = {
      {"the 256th character", Script({full.c_str(), "y"}), full, 1},
      {"overwriting a full line", Script({full.c_str(), kHome, "y"}), "y" + full.substr(1), 0},
      {"inserting into a full line", Script({full.c_str(), kInsert, kHome, "y"}), full, 1},
      {"Right at the end of a full line", Script({full.c_str(), kRight}), full, 1},
      {"Tab stops at the limit", Script({std::string(250, 'x').c_str(), kTab}), std::string(250, 'x') + "     ", 1},
      {"room again after Backspace", Script({full.c_str(), kBackspace, "y"}), full.substr(1) + "y", 0},
  };
  for (const Case& c : cases) {
    const EditRun run = Edit(c.keys);
    EXPECT_EQ(run.line, c.line) << c.name;
    EXPECT_EQ(run.beeps, c.beeps) << c.name;
  }
}

TEST(ReadLineWithPrompt, CtrlCEndsTheProgramAsAUserBreak) {
  TestMachine test;
  SetScreenMode(test.machine, 12);
  // The keys after Ctrl+C would complete the line as "abcd" if the break were passed over.
  Deliver(test.machine, Script({"ab", Ctrl('C'), "cd", kEnter}));
  // The variable must keep this value, so what has been typed before a break does not reach the
  // caller.
  std::string line = "before";
  const ProgramResult result =
      RunProgram(test.machine, [&line](Machine& m) { ReadLineWithPrompt(m, "Vardas: ", line); });
  EXPECT_EQ(result.kind, EndKind::UserBreak);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(line, "before");
}

TEST(ReadLineWithPrompt, WaitsForEnterThroughTheHostsSyncPoints) {
  TestMachine test({}, 2.0);
  SetScreenMode(test.machine, 12);
  // There is no Enter in the queue, so the read can end only when the host stops the machine at a
  // sync point.
  Deliver(test.machine, Script({"ab"}));
  std::string line;
  const ProgramResult result = RunProgram(test.machine, [&line](Machine& m) { ReadLineWithPrompt(m, "", line); });
  EXPECT_EQ(result.kind, EndKind::Stopped);
  EXPECT_GE(result.at, Seconds(2.0));
}

// The echo must leave the screen as printing the same bytes from the same place would:
// no cursor mark, nothing left of removed characters but blank cells, the same wrap and
// scroll, and the cursor after the line end on the same cell.
TEST(ReadLineWithPrompt, LeavesTheScreenAsPrintingTheLineWould) {
  struct Case {
    const char* name;
    int mode;
    int row;
    int column;
    const char* prompt;
    std::vector<Key> keys;
    // This differs from shown where characters were removed: "abc" erased with Esc gives an empty
    // line but leaves three blank cells after the prompt.
    std::string line;
    std::string shown;  // what is printed from (row, column) before the line end
  };
  const std::string hundred(100, 'k');
  const std::string ninety(90, 'q');
  // The third case runs abcd, aXcd, aXYcd, aXYd, and the cell that 'd' left stays as a blank. From
  // column 70 the prompt takes columns 70 to 77, 'a' to 'c' fill the 80-column row, and the two
  // blanks from Backspace lie on the next one. A prompt of 8 and 72 letters make exactly 80. In
  // the scrolling case Home has to find the start of the line after the text has moved up.
  const Case cases[] = {
      {"plain", 12, 5, 1, "Vardas: ", Script({"Jonas"}), "Jonas", "Vardas: Jonas"},
      {"empty", 12, 5, 1, "Vardas: ", {}, "", "Vardas: "},
      {"edits in the middle", 12, 5, 1, "Vardas: ",
       Script({"abcd", kLeft, kLeft, kLeft, "X", kInsert, "Y", kDelete, kEnd}), "aXYd", "Vardas: aXYd "},
      {"insert mode at the end", 12, 5, 1, "> ", Script({kInsert, "ab", kLeft}), "ab", "> ab"},
      {"erased line", 12, 5, 1, "> ", Script({"abc", kEsc}), "", ">    "},
      {"wraps onto the next row", 12, 5, 70, "Vardas: ", Script({"abcdefghij", kBackspace, kBackspace}), "abcdefgh",
       "Vardas: abcdefgh  "},
      {"prompt wraps without the fit rule", 12, 5, 78, "abcde", Script({"xy"}), "xy", "abcdexy"},
      {"fills its row exactly", 12, 5, 1, "Vardas: ", Script({std::string(72, 'w').c_str()}), std::string(72, 'w'),
       "Vardas: " + std::string(72, 'w')},
      {"scrolls from the last window row", 12, 29, 1, "Vardas: ", Script({hundred.c_str(), kHome, "Z"}),
       "Z" + hundred.substr(1), "Vardas: Z" + hundred.substr(1)},
      {"starts on the row below the window", 12, 30, 1, "Nr: ", Script({ninety.c_str(), kHome, "Z", kEnd}),
       "Z" + ninety.substr(1), "Nr: Z" + ninety.substr(1)},
      {"320 x 200", 13, 3, 35, "Vardas: ", Script({"abc", kHome, kInsert, "X"}), "Xabc", "Vardas: Xabc"},
  };
  for (const Case& c : cases) {
    // Gives both machines the same start. The coloured fill makes a cell that was written as a
    // blank differ from one that was not touched, so stray or missing blanks show.
    const auto prepare = [&c](Machine& m) {
      SetScreenMode(m, c.mode);
      FillBox(m, 0, 0, static_cast<float>(m.display.width - 1), static_cast<float>(m.display.height - 1),
              c.mode == 12 ? 9 : 77);
      SetTextColor(m, c.mode == 12 ? 14 : 200);
      SetTextCursor(m, c.row, c.column);
    };
    TestMachine edited;
    prepare(edited.machine);
    // Queued after prepare, because drawing takes virtual time and the stamps count from the clock
    // as it stands now.
    DeliverKey(edited.machine, Deliver(edited.machine, c.keys), kEnter);
    std::string line;
    ReadLineWithPrompt(edited.machine, c.prompt, line);
    EXPECT_EQ(line, c.line) << c.name;

    TestMachine printed;
    prepare(printed.machine);
    // The reference picture: the final text printed in one go, with no editing and no cursor mark.
    PrintBytes(printed.machine, c.shown);
    EndLine(printed.machine);

    // Compared inside EXPECT_TRUE so that a failure names the case instead of printing the whole
    // picture.
    EXPECT_TRUE(edited.machine.display.pixels == printed.machine.display.pixels) << c.name;
    EXPECT_EQ(edited.machine.display.cursor.row, printed.machine.display.cursor.row) << c.name;
    EXPECT_EQ(edited.machine.display.cursor.column, printed.machine.display.cursor.column) << c.name;
  }
}

// Takes one picture at the first sync point at or after `at`.
class SnapshotHost final : public HostLink {
 public:
  void Sync(Machine& machine, SyncReason reason) override {
    // The flag keeps the first picture: later time marks, also those after Enter, must not replace
    // it.
    if (reason == SyncReason::TimeMark && !taken && machine.Now() >= at) {
      picture = machine.display.pixels;
      taken = true;
    }
    // A limit for a run whose Enter does not end the input.
    if (machine.Now() >= Seconds(10)) machine.Stop();
  }
  // The test sets this once it knows when the typing ends, before it starts the read.
  VirtualTime at = Seconds(10);
  bool taken = false;
  decltype(Display::pixels) picture{};
};

TEST(ReadLineWithPrompt, MarksTheInputPositionByInvertingItsCellWhileWaiting) {
  struct Case {
    const char* name;
    int mode;
    bool inserting;
    int inverted_from_line;  // first pixel line of the cell that is inverted
  };
  const Case cases[] = {
      {"overwrite, 8 x 16 cells", 12, false, 0},
      {"insert, 8 x 16 cells", 12, true, 8},
      {"overwrite, 8 x 8 cells", 13, false, 0},
      {"insert, 8 x 8 cells", 13, true, 4},
  };
  for (const Case& c : cases) {
    SnapshotHost host;
    // The host is declared before the machine that points to it, so it is destroyed after it.
    Machine machine({}, &host);
    SetScreenMode(machine, c.mode);
    const ColorIndex fill = 9;
    const ColorIndex color = 14;
    FillBox(machine, 0, 0, static_cast<float>(machine.display.width - 1),
            static_cast<float>(machine.display.height - 1), fill);
    SetTextColor(machine, color);
    SetTextCursor(machine, 3, 1);
    // Filling the screen took its time; the keys come after it, Enter half a second later.
    const VirtualTime typed = Deliver(machine, c.inserting ? Script({kInsert, "ab", kLeft}) : Script({"ab", kLeft}));
    // Halfway between the end of the typing and Enter: the keys have been worked off and the input
    // is doing nothing but wait.
    host.at = typed + Seconds(0.25);
    DeliverKey(machine, typed + Seconds(0.5), kEnter);
    std::string line;
    ReadLineWithPrompt(machine, "> ", line);
    // The comparison below reads the picture, so the test must not go on without one.
    ASSERT_TRUE(host.taken) << c.name;
    EXPECT_EQ(line, "ab") << c.name;
    EXPECT_GE(machine.Now(), typed + Seconds(0.5)) << c.name;

    // The mark sat on the 'b' at column 4 of row 3; the final picture is the same
    // without it.
    const Display& display = machine.display;
    const int cell_height = display.grid.cell_height;
    int differing = 0;
    for (int y = 0; y < display.height; ++y) {
      for (int x = 0; x < display.width; ++x) {
        const bool in_mark = x >= 24 && x < 32 && y >= 2 * cell_height + c.inverted_from_line && y < 3 * cell_height;
        const std::size_t at = static_cast<std::size_t>(y) * display.width + x;
        // Inverting is an exclusive or with the text colour: 14 becomes 0 and 0 becomes 14.
        // Outside the mark the picture must already equal the final one.
        const std::uint8_t expected = in_mark ? display.pixels[at] ^ color : display.pixels[at];
        // Counted instead of checked one by one, so a misplaced mark gives one failure and not one
        // for each of up to 307200 pixels.
        if (host.picture[at] != expected) ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << c.name;
  }
}

}  // namespace
}  // namespace vingurkas
