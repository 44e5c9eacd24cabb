#include "services/key_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "services/scan_codes.h"

namespace vingurkas {
namespace {

// A name and the key it must stand for; a name that is an alias also names its written form.
TEST(KeyNames, NamesGiveTheirKeysAndAKeyIsWrittenWithItsFirstName) {
  struct Case {
    std::string_view name;
    Key key;
    std::string_view written;
  };
  const Case cases[] = {
      {"Enter", Key::Ordinary(13), "Enter"},
      {"Ctrl+M", Key::Ordinary(13), "Enter"},
      {"Ctrl+H", Key::Ordinary(8), "Backspace"},
      {"Ctrl+A", Key::Ordinary(1), "Ctrl+A"},
      {"Ctrl+Enter", Key::Ordinary(10), "Ctrl+Enter"},
      {"Up", Key::Extended(scan::kUp), "Up"},
      {"Ctrl+PgDn", Key::Extended(scan::kCtrlPageDown), "Ctrl+PgDn"},
      {"F1", Key::Extended(scan::kF1), "F1"},
      {"F10", Key::Extended(68), "F10"},
      {"F11", Key::Extended(scan::kF11), "F11"},
      // The last letter of each row: a slip in the numbering along the rows shows here.
      {"Alt+P", Key::Extended(25), "Alt+P"},
      {"Alt+L", Key::Extended(38), "Alt+L"},
      {"Alt+M", Key::Extended(50), "Alt+M"},
      // The buttons' keys, first and last of each kind.
      {"Pad1A", Key::Extended(192), "Pad1A"},
      {"Pad1B", Key::Extended(193), "Pad1B"},
      {"Pad8B", Key::Extended(207), "Pad8B"},
      {"Touch1.1", Key::Extended(208), "Touch1.1"},
      {"Touch1.2", Key::Extended(209), "Touch1.2"},
      {"Touch8.2", Key::Extended(223), "Touch8.2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyNamed(c.name), std::optional<Key>(c.key)) << c.name;
    EXPECT_EQ(NameOfKey(c.key), std::optional<std::string>(c.written)) << c.name;
  }
}

TEST(KeyNames, WhatIsNotInTheTableHasNoName) {
  for (std::string_view name : {"", "up", "Ctrl+1", "Alt+1", "F13", "Enter ", "Pad0A", "Pad9A", "Pad1C", "Touch9.1", "Touch1.3"}) {
    EXPECT_EQ(KeyNamed(name), std::nullopt) << "'" << name << "'";
  }
  EXPECT_EQ(NameOfKey(Key::Ordinary('a')), std::nullopt);
  EXPECT_EQ(NameOfKey(Key::Extended(scan::kAlt1)), std::nullopt);
  EXPECT_EQ(NameOfKey(Key::Extended(224)), std::nullopt);
}

}  // namespace
}  // namespace vingurkas
