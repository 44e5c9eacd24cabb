#pragma once
// The files a command line names, checked before anything runs, so that a mistake costs
// no run and touches no file: every output can be written where it is named, and none
// of them is the key script or another output.
#include <optional>
#include <string>

#include "app/command_line.h"

namespace vingurkas {

// The first problem, naming the option, the file and the reason; none when all is well.
std::optional<std::string> CheckCommandLineFiles(const CommandLine& command_line);

// --site without a folder: the relay is given the page installed with the program, found
// from the program's own folder. The problem when no page is installed there.
std::optional<std::string> FindInstalledSite(CommandLine& command_line);

}  // namespace vingurkas
