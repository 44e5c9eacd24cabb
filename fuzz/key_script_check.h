#pragma once
// What the key-script parser must do with any text whatever: parse it, or refuse it
// with a message that names the script and the line. The fuzz target and the
// robustness tests share it.
#include <optional>
#include <string>
#include <string_view>

namespace vingurkas::fuzz {

// What is wrong with the parser's answer to `text`, if anything: a refusal that names
// no line of the text or a token that is not on it, any other exception, keys out of
// stamp order, or a script that FormatKeyScript does not give back unchanged.
std::optional<std::string> KeyScriptFaultOf(std::string_view text);

}  // namespace vingurkas::fuzz
