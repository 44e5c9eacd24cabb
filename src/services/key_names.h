#pragma once
// The keys' names as a player writes them ("Up", "Ctrl+PgDn", "Alt+Q"): key scripts read
// and write keys by them, and a message can name a key the same way.
#include <optional>
#include <string>
#include <string_view>

#include "services/keyboard.h"

namespace vingurkas {

// The key a name stands for; nothing for a name that is not in the table.
std::optional<Key> KeyNamed(std::string_view name);

// The name a key is written as. Where two names give the same key (Ctrl+M is Enter,
// Ctrl+H is Backspace), the first one listed; nothing for a key without a name.
std::optional<std::string> NameOfKey(const Key& key);

}  // namespace vingurkas
