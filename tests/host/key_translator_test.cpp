/*
 * Checks how SDL key presses and typed text become the key codes of a PC keyboard. A press goes to
 * KeyDown, which gives a key at once for editing keys, arrows, function keys and Ctrl or Alt
 * combinations, and gives nothing for a press that types a character. The character then comes
 * through Text, as UTF-8, and turns into its code page 437 byte. The translator remembers between
 * the two calls whether the press has been dealt with, so the order of calls matters and the table
 * tests take a fresh translator for every case.
 */
#include "host/key_translator.h"

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "host/controller_keys.h"

namespace vingurkas {
namespace {

// The macro sets a marker bit on the scancode, so the keycode made here is not a character, even
// for Enter or a digit. That suits keys known by their position; a case that depends on the letter
// typed needs Letter instead.
KeyPress Press(SDL_Scancode scancode, std::uint16_t modifiers = KMOD_NONE) {
  return {scancode, static_cast<std::int32_t>(SDL_SCANCODE_TO_KEYCODE(scancode)), modifiers};
}

// A letter key as a layout places it: `keycode` is what the layout makes of it.
KeyPress Letter(SDL_Scancode scancode, char letter, std::uint16_t modifiers = KMOD_NONE) {
  // Scancode and letter are independent, so a test can put 'a' on the key at the Q position, as a
  // French layout does.
  return {scancode, letter, modifiers};
}

// An empty key means that KeyDown must give nothing for the press; the name appears in the failure
// message.
struct KeyDownCase {
  const char* name;
  KeyPress press;
  std::optional<Key> key;
};

TEST(KeyTranslator, KeyDownsGiveTheCodesOfThePcKeyboard) {
  // Ctrl+letter goes by the character and Alt+letter by the position: the Q key that types 'a'
  // gives 1 with Ctrl but 16 with Alt. Shift undoes Num Lock on the keypad, so keypad 6 with both
  // is Right, 77. Function keys move to another block with each modifier: F1 is 59 plain and 84
  // with Shift, Ctrl+F5 is 98 and Alt+F10 is 113. F11 and F12 lie outside those blocks, from 133
  // to 140.
  const KeyDownCase cases[] = {
      {"Enter", Press(SDL_SCANCODE_RETURN), Key::Ordinary(13)},
      {"keypad Enter", Press(SDL_SCANCODE_KP_ENTER, KMOD_NUM), Key::Ordinary(13)},
      {"Shift+Enter", Press(SDL_SCANCODE_RETURN, KMOD_LSHIFT), Key::Ordinary(13)},
      {"Ctrl+Enter is the line feed", Press(SDL_SCANCODE_RETURN, KMOD_LCTRL), Key::Ordinary(10)},
      {"Esc", Press(SDL_SCANCODE_ESCAPE), Key::Ordinary(27)},
      {"Backspace", Press(SDL_SCANCODE_BACKSPACE), Key::Ordinary(8)},
      {"Tab", Press(SDL_SCANCODE_TAB), Key::Ordinary(9)},
      {"Shift+Tab", Press(SDL_SCANCODE_TAB, KMOD_RSHIFT), Key::Extended(15)},
      {"Ctrl+A", Letter(SDL_SCANCODE_A, 'a', KMOD_LCTRL), Key::Ordinary(1)},
      {"Ctrl+C", Letter(SDL_SCANCODE_C, 'c', KMOD_RCTRL), Key::Ordinary(3)},
      {"Ctrl+Shift+Z", Letter(SDL_SCANCODE_Z, 'z', KMOD_LCTRL | KMOD_LSHIFT), Key::Ordinary(26)},
      {"Ctrl+letter follows the layout", Letter(SDL_SCANCODE_Q, 'a', KMOD_LCTRL), Key::Ordinary(1)},
      {"Ctrl+2", Press(SDL_SCANCODE_2, KMOD_LCTRL), Key::Extended(3)},
      {"Up", Press(SDL_SCANCODE_UP), Key::Extended(72)},
      {"Down", Press(SDL_SCANCODE_DOWN), Key::Extended(80)},
      {"Left", Press(SDL_SCANCODE_LEFT), Key::Extended(75)},
      {"Right", Press(SDL_SCANCODE_RIGHT), Key::Extended(77)},
      {"Shift+Right is Right", Press(SDL_SCANCODE_RIGHT, KMOD_LSHIFT), Key::Extended(77)},
      {"Home", Press(SDL_SCANCODE_HOME), Key::Extended(71)},
      {"End", Press(SDL_SCANCODE_END), Key::Extended(79)},
      {"Page Up", Press(SDL_SCANCODE_PAGEUP), Key::Extended(73)},
      {"Page Down", Press(SDL_SCANCODE_PAGEDOWN), Key::Extended(81)},
      {"Insert", Press(SDL_SCANCODE_INSERT), Key::Extended(82)},
      {"Delete", Press(SDL_SCANCODE_DELETE), Key::Extended(83)},
      {"keypad 8 without Num Lock", Press(SDL_SCANCODE_KP_8), Key::Extended(72)},
      {"keypad 6 with Num Lock and Shift", Press(SDL_SCANCODE_KP_6, KMOD_NUM | KMOD_LSHIFT), Key::Extended(77)},
      {"keypad 7 without Num Lock", Press(SDL_SCANCODE_KP_7), Key::Extended(71)},
      {"keypad 3 without Num Lock", Press(SDL_SCANCODE_KP_3), Key::Extended(81)},
      {"keypad 0 without Num Lock", Press(SDL_SCANCODE_KP_0), Key::Extended(82)},
      {"keypad point without Num Lock", Press(SDL_SCANCODE_KP_PERIOD), Key::Extended(83)},
      {"Ctrl+Left", Press(SDL_SCANCODE_LEFT, KMOD_LCTRL), Key::Extended(115)},
      {"Ctrl+Right", Press(SDL_SCANCODE_RIGHT, KMOD_RCTRL), Key::Extended(116)},
      {"Ctrl+End", Press(SDL_SCANCODE_END, KMOD_LCTRL), Key::Extended(117)},
      {"Ctrl+Page Down", Press(SDL_SCANCODE_PAGEDOWN, KMOD_LCTRL), Key::Extended(118)},
      {"Ctrl+Home", Press(SDL_SCANCODE_HOME, KMOD_LCTRL), Key::Extended(119)},
      {"Ctrl+Page Up", Press(SDL_SCANCODE_PAGEUP, KMOD_LCTRL), Key::Extended(132)},
      {"Ctrl+keypad 4 without Num Lock", Press(SDL_SCANCODE_KP_4, KMOD_LCTRL), Key::Extended(115)},
      {"F1", Press(SDL_SCANCODE_F1), Key::Extended(59)},
      {"F10", Press(SDL_SCANCODE_F10), Key::Extended(68)},
      {"Shift+F1", Press(SDL_SCANCODE_F1, KMOD_LSHIFT), Key::Extended(84)},
      {"Ctrl+F5", Press(SDL_SCANCODE_F5, KMOD_LCTRL), Key::Extended(98)},
      {"Alt+F10", Press(SDL_SCANCODE_F10, KMOD_LALT), Key::Extended(113)},
      {"F11", Press(SDL_SCANCODE_F11), Key::Extended(133)},
      {"F12", Press(SDL_SCANCODE_F12), Key::Extended(134)},
      {"Shift+F12", Press(SDL_SCANCODE_F12, KMOD_LSHIFT), Key::Extended(136)},
      {"Ctrl+F11", Press(SDL_SCANCODE_F11, KMOD_LCTRL), Key::Extended(137)},
      {"Alt+F12", Press(SDL_SCANCODE_F12, KMOD_RALT), Key::Extended(140)},
      {"Alt+Q", Letter(SDL_SCANCODE_Q, 'q', KMOD_LALT), Key::Extended(16)},
      {"Alt+P", Letter(SDL_SCANCODE_P, 'p', KMOD_LALT), Key::Extended(25)},
      {"Alt+A", Letter(SDL_SCANCODE_A, 'a', KMOD_LALT), Key::Extended(30)},
      {"Alt+L", Letter(SDL_SCANCODE_L, 'l', KMOD_LALT), Key::Extended(38)},
      {"Alt+Z", Letter(SDL_SCANCODE_Z, 'z', KMOD_LALT), Key::Extended(44)},
      {"Alt+M", Letter(SDL_SCANCODE_M, 'm', KMOD_RALT), Key::Extended(50)},
      {"Alt+letter is where the key sits", Letter(SDL_SCANCODE_Q, 'a', KMOD_LALT), Key::Extended(16)},
      {"Alt+1", Press(SDL_SCANCODE_1, KMOD_LALT), Key::Extended(120)},
      {"Alt+0", Press(SDL_SCANCODE_0, KMOD_LALT), Key::Extended(129)},
      {"Alt+-", Press(SDL_SCANCODE_MINUS, KMOD_LALT), Key::Extended(130)},
      {"Alt+=", Press(SDL_SCANCODE_EQUALS, KMOD_LALT), Key::Extended(131)},
      {"Ctrl+Print Screen", Press(SDL_SCANCODE_PRINTSCREEN, KMOD_LCTRL), Key::Extended(114)},
  };
  for (const KeyDownCase& c : cases) {
    // A new translator for each case, so that nothing remembered from one press can affect the
    // next.
    KeyTranslator translator;
    EXPECT_EQ(translator.KeyDown(c.press), c.key) << c.name;
  }
}

TEST(KeyTranslator, KeysWithoutACodeGiveNothing) {
  // Two kinds of press share the empty result: those whose character is still to come as text,
  // such as a plain letter or keypad 8 with Num Lock, and those without any code, such as Ctrl+Up
  // or Pause. Ctrl and Alt held together count as AltGr, so that press must not give the code of
  // Alt+Q or of Ctrl+Q.
  const KeyDownCase cases[] = {
      {"a plain letter waits for its text", Letter(SDL_SCANCODE_A, 'a'), std::nullopt},
      {"Shift+letter waits for its text", Letter(SDL_SCANCODE_A, 'a', KMOD_LSHIFT), std::nullopt},
      {"AltGr types characters", Letter(SDL_SCANCODE_Q, 'q', KMOD_MODE), std::nullopt},
      {"keypad 8 with Num Lock types a digit", Press(SDL_SCANCODE_KP_8, KMOD_NUM), std::nullopt},
      {"keypad 5 without Num Lock", Press(SDL_SCANCODE_KP_5), std::nullopt},
      {"Shift alone", Press(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT), std::nullopt},
      {"Alt+Up", Press(SDL_SCANCODE_UP, KMOD_LALT), std::nullopt},
      {"Ctrl+Up", Press(SDL_SCANCODE_UP, KMOD_LCTRL), std::nullopt},
      {"Ctrl+Insert", Press(SDL_SCANCODE_INSERT, KMOD_LCTRL), std::nullopt},
      {"Alt+Enter is the window's", Press(SDL_SCANCODE_RETURN, KMOD_LALT), std::nullopt},
      {"Ctrl+Tab", Press(SDL_SCANCODE_TAB, KMOD_LCTRL), std::nullopt},
      {"Alt+Esc", Press(SDL_SCANCODE_ESCAPE, KMOD_LALT), std::nullopt},
      {"Ctrl+3", Press(SDL_SCANCODE_3, KMOD_LCTRL), std::nullopt},
      {"Alt+comma", Press(SDL_SCANCODE_COMMA, KMOD_LALT), std::nullopt},
      {"Ctrl+Alt+letter (AltGr on some systems)", Letter(SDL_SCANCODE_Q, 'q', KMOD_LCTRL | KMOD_RALT),
       std::nullopt},
      {"Print Screen", Press(SDL_SCANCODE_PRINTSCREEN), std::nullopt},
      {"Pause", Press(SDL_SCANCODE_PAUSE), std::nullopt},
  };
  for (const KeyDownCase& c : cases) {
    KeyTranslator translator;
    EXPECT_EQ(translator.KeyDown(c.press), c.key) << c.name;
  }
}

// The controllers' and phones' buttons steer with keys of their own, which no key-down
// of any key with any modifiers may give, so no key a player picks at the keyboard is a
// button's too. Text gives ordinary keys only.
TEST(KeyTranslator, NoKeyboardPressGivesAButtonsKey) {
  // Scan codes of the buttons' keys. A set suffices, since the question below is just whether a
  // code is among them.
  std::set<std::uint8_t> buttons;
  for (int pair = 1; pair <= kControllersWithOwnKeys; ++pair) {
    // The result is dereferenced unchecked, so the pair must stay within 1 to
    // kControllersWithOwnKeys.
    for (ControllerButton button : {ControllerButton::A, ControllerButton::B}) buttons.insert(ControllerKey(pair, button)->scan);
    for (int button : {1, 2}) buttons.insert(TouchSteeringKey(pair, button).scan);
  }
  // Single modifiers plus the pairs that could select another table: Shift with Num Lock reverses
  // the keypad, and Ctrl with Alt acts as AltGr.
  const std::uint16_t modifiers[] = {KMOD_NONE, KMOD_LSHIFT, KMOD_LCTRL, KMOD_LALT, KMOD_RALT, KMOD_MODE,
                                     KMOD_NUM, KMOD_CAPS, KMOD_LCTRL | KMOD_LSHIFT, KMOD_LALT | KMOD_LSHIFT,
                                     KMOD_LCTRL | KMOD_LALT, KMOD_NUM | KMOD_LSHIFT};
  int extended = 0;
  // Walks the whole scancode range, including numbers that no key has, so a key added to the
  // translator later is covered without a change here.
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    for (std::uint16_t modifier : modifiers) {
      KeyTranslator translator;
      const std::optional<Key> key = translator.KeyDown(Press(static_cast<SDL_Scancode>(scancode), modifier));
      // The buttons' keys are extended ones, so an ordinary key cannot clash with them and is
      // passed over.
      if (!key || !key->IsExtended()) continue;
      ++extended;
      EXPECT_EQ(buttons.count(key->scan), 0u) << "scancode " << scancode << ", modifiers " << modifier;
    }
  }
  // Without this the test would also pass if KeyDown gave no extended key at all and nothing had
  // been compared.
  EXPECT_GT(extended, 100) << "the keyboard's extended keys were tried";
}

TEST(KeyTranslator, AltEnterTogglesFullScreenAndNothingElseDoes) {
  // Either Alt works with either Enter. The question is put to the press alone, without a
  // translator, and KeyDown gives no key for the same press, so the game does not see an Enter as
  // well.
  EXPECT_TRUE(IsFullScreenToggle(Press(SDL_SCANCODE_RETURN, KMOD_LALT)));
  EXPECT_TRUE(IsFullScreenToggle(Press(SDL_SCANCODE_KP_ENTER, KMOD_RALT)));
  EXPECT_FALSE(IsFullScreenToggle(Press(SDL_SCANCODE_RETURN)));
  // KMOD_MODE is AltGr, which does not count as Alt here, just as it does not in KeyDown.
  EXPECT_FALSE(IsFullScreenToggle(Press(SDL_SCANCODE_RETURN, KMOD_MODE)));
  EXPECT_FALSE(IsFullScreenToggle(Letter(SDL_SCANCODE_A, 'a', KMOD_LALT)));
}

TEST(KeyTranslator, TextGivesCodePage437Characters) {
  // No key-down comes before these texts, so nothing is held back and a single translator can
  // serve them all.
  KeyTranslator translator;
  EXPECT_EQ(translator.Text("A"), std::vector<Key>{Key::Ordinary(65)});
  EXPECT_EQ(translator.Text(" "), std::vector<Key>{Key::Ordinary(32)});
  // Two bytes of UTF-8 make one character and so one key: C3 A9 is 130, not a key for each byte.
  EXPECT_EQ(translator.Text("\xc3\xa9"), std::vector<Key>{Key::Ordinary(130)});      // é
  EXPECT_EQ(translator.Text("\xc3\x9c"), std::vector<Key>{Key::Ordinary(154)});      // Ü
  EXPECT_EQ(translator.Text("\xe2\x96\x91"), std::vector<Key>{Key::Ordinary(176)});  // ░
  // Lithuanian letters are not in code page 437; the euro sign neither.
  EXPECT_TRUE(translator.Text("\xc4\x85").empty());      // ą
  // A character without a code page 437 byte is dropped; no substitute such as a question mark is
  // typed.
  EXPECT_TRUE(translator.Text("\xe2\x82\xac").empty());  // €
  // Text composed at once by an input method: every character in order.
  EXPECT_EQ(translator.Text("a\xc3\xb1z"), (std::vector<Key>{Key::Ordinary(97), Key::Ordinary(164), Key::Ordinary(122)}));
}

TEST(KeyTranslator, MalformedTextLosesOnlyTheBrokenCharacter) {
  KeyTranslator translator;
  // C3 announces one more byte, but '(' cannot continue a character. Just the C3 is lost, and
  // reading resumes at '(' itself rather than after it.
  EXPECT_EQ(translator.Text("\xc3(b"), (std::vector<Key>{Key::Ordinary('('), Key::Ordinary('b')}));
  // E2 96 is the beginning of a three-byte character that the text cuts off. The incomplete tail
  // gives nothing, and reading must stop at the end of the text.
  EXPECT_EQ(translator.Text("x\xe2\x96"), std::vector<Key>{Key::Ordinary('x')});
  // FF cannot begin a character in UTF-8. The literal is in two parts because c is a hex digit and
  // would become part of the escape.
  EXPECT_EQ(translator.Text("\xff" "c"), std::vector<Key>{Key::Ordinary('c')});
}

TEST(KeyTranslator, EachPressGivesOneKey) {
  // One translator for the whole sequence, since what it remembers is the thing tested: each
  // KeyDown decides whether the text after it counts. The steps build on one another, so their
  // order matters.
  KeyTranslator translator;
  // A letter: nothing from the key-down, the character from its text.
  EXPECT_EQ(translator.KeyDown(Letter(SDL_SCANCODE_T, 't')), std::nullopt);
  EXPECT_EQ(translator.Text("t"), std::vector<Key>{Key::Ordinary('t')});
  // Alt+letter: the key-down gives the key; the text that some systems send with it does not.
  EXPECT_EQ(translator.KeyDown(Letter(SDL_SCANCODE_T, 't', KMOD_LALT)), Key::Extended(20));
  // The same text gave a key three lines earlier; the difference is the Alt press in between,
  // which has already been answered with 20.
  EXPECT_TRUE(translator.Text("t").empty());
  // Ctrl with a key that has no code: nothing at all, though the system may type it.
  EXPECT_EQ(translator.KeyDown(Press(SDL_SCANCODE_SEMICOLON, KMOD_LCTRL)), std::nullopt);
  // An empty result from KeyDown does not by itself mean that text is awaited: with Ctrl held the
  // character is discarded too, or Ctrl+; would type a semicolon.
  EXPECT_TRUE(translator.Text(";").empty());
  // Alt+Enter: the window's, and no key.
  EXPECT_EQ(translator.KeyDown(Press(SDL_SCANCODE_RETURN, KMOD_LALT)), std::nullopt);
  EXPECT_TRUE(translator.Text("\r").empty());
  // The next plain press types again, and a repeat of it types once more.
  EXPECT_EQ(translator.KeyDown(Letter(SDL_SCANCODE_K, 'k')), std::nullopt);
  // The discarding ends with the next key-down, so a plain letter after Alt+Enter is not lost.
  EXPECT_EQ(translator.Text("k"), std::vector<Key>{Key::Ordinary('k')});
  EXPECT_EQ(translator.KeyDown(Letter(SDL_SCANCODE_K, 'k')), std::nullopt);
  // A held key arrives as another key-down and another text, and the pair again makes exactly one
  // key.
  EXPECT_EQ(translator.Text("k"), std::vector<Key>{Key::Ordinary('k')});
  // AltGr: the character it types is the key.
  EXPECT_EQ(translator.KeyDown(Press(SDL_SCANCODE_1, KMOD_MODE)), std::nullopt);
  // AltGr has to be kept apart from Alt here. Treated as Alt it would give Alt+1, code 120, and
  // swallow the character.
  EXPECT_EQ(translator.Text("1"), std::vector<Key>{Key::Ordinary('1')});
  // A dead key then a letter: the composed character arrives once.
  EXPECT_EQ(translator.KeyDown(Press(SDL_SCANCODE_APOSTROPHE)), std::nullopt);
  EXPECT_EQ(translator.KeyDown(Letter(SDL_SCANCODE_E, 'e')), std::nullopt);
  // Two key-downs led to a single text. Keys must therefore be counted by the characters that
  // arrive and not by the presses before them, or the accent would type a key of its own.
  EXPECT_EQ(translator.Text("\xc3\xa9"), std::vector<Key>{Key::Ordinary(130)});
  // Enter gives its key on the key-down; a text the system might add is not a second one.
  EXPECT_EQ(translator.KeyDown(Press(SDL_SCANCODE_RETURN)), Key::Ordinary(13));
  // Control characters in text would otherwise be a second route to Enter, and one press would
  // confirm twice.
  EXPECT_TRUE(translator.Text("\r").empty());
}

}  // namespace
}  // namespace vingurkas
