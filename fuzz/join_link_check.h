#pragma once
// What reading a join link must do with any text whatever: lead to a relay's WebSocket
// that can be asked for safely, or refuse the text with a message that names it without
// passing on its raw bytes. The fuzz target and the robustness tests share it.
#include <optional>
#include <string>
#include <string_view>

namespace vingurkas::fuzz {

// What is wrong with ParseJoinLink's answer to `text`, if anything: a refusal that does
// not start with the quoted text or holds bytes a terminal would act on, any exception,
// a link whose host, path or key holds what a Host field, a greeting's name or a request
// target may not (spaces, line ends, '?', '#', '@', '%'), a port of 0, or a link that
// FormatJoinLink does not write so that it reads back the same.
std::optional<std::string> JoinLinkFaultOf(std::string_view text);

}  // namespace vingurkas::fuzz
