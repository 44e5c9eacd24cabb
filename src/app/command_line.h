#pragma once
// The command line. Every option is documented beside its parsing, in one table that
// --help prints (and the man page is made from).
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/host.h"
#include "host/window/window_host.h"
#include "online/relay_link.h"
#include "server/game_server.h"
#include "server/relay.h"

namespace vingurkas {

struct CommandLine {
  enum class Action { Run, Help, Version };
  Action action = Action::Run;
  bool headless = false;
  HostOptions host;
  HeadlessOptions headless_options;  // with --headless
  WindowHostOptions window;  // without --headless
  // Online play: a relay, or a peer joining (as a seat, or watching) the relay's link.
  bool relay = false;
  server::RelayOptions relay_options;
  bool installed_site = false;  // --site without a folder: the page installed with the program
  // The game server, and a new session on one (played in the window as seat 1).
  bool server = false;
  server::ServerOptions server_options;
  std::string new_game_url;
  std::string join_link;
  bool watch = false;
  std::chrono::seconds rejoin_for = online::kDefaultRejoinFor;
};

// A bad argument; what() names it.
class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `arguments` without the program's name. Every argument is checked before anything
// runs; --help and --version end the parsing where they stand.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string HelpText();
// The usage lines that --help starts with, shown again after a bad command line.
std::string UsageText();
std::string VersionText();

}  // namespace vingurkas
