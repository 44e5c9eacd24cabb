#pragma once
// What the page's files make of any request path whatever: a file named by plain names
// below the folder, or a refusal; and what is opened, in a folder whose links lead out
// of it and back in, is a regular file inside it. The fuzz target and the robustness
// tests share it.
#include <optional>
#include <string>
#include <string_view>

namespace vingurkas::fuzz {

// What is wrong with SitePathOf's and OpenSiteFile's answers to `path`, if anything: a
// name that is empty, absolute or holds an empty, "." or ".." name; a path refused by
// one and read by the other; a file opened that is not a regular file inside the folder,
// as the system names it once it is open; any exception.
std::optional<std::string> SitePathFaultOf(std::string_view path);

}  // namespace vingurkas::fuzz
