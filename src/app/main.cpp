#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/command_line_files.h"
#include "app/game_run.h"
#include "app/new_game.h"
#include "host/headless/headless_host.h"
#include "host/host.h"
#include "host/key_script.h"
#include "host/stop_signals.h"
#include "host/window/window_host.h"
#include "online/headless_peer.h"
#include "online/window_peer.h"
#include "server/game_server.h"
#include "server/relay.h"
#include "services/program.h"

namespace vingurkas {
namespace {

constexpr int kExitFailed = 1;
constexpr int kExitBadArguments = 2;

int ExitStatusOf(const ProgramResult& result) {
  switch (result.kind) {
    case EndKind::Ended:
    case EndKind::UserBreak:
    case EndKind::Stopped:
      return 0;
    case EndKind::ArgumentError:
      break;
  }
  return result.exit_status;
}

// Whether standard output was closed when the program started. Its number is taken by
// /dev/null then, so that no file the run opens can take it and receive the last line.
bool standard_output_closed = false;

void HoldClosedStandardStreams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    if (fd == STDOUT_FILENO) standard_output_closed = true;
    const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

// The script of --keys, its warnings said; none, after saying why, when it cannot be
// read. No --keys is an empty script.
std::optional<KeyScript> ReadScriptOption(const HostOptions& options) {
  if (options.keys_path.empty()) return KeyScript{};
  try {
    KeyScript script = ReadKeyScript(options.keys_path);
    for (const std::string& warning : script.warnings) std::cerr << "vingurkas: warning: " << warning << '\n';
    return script;
  } catch (const KeyScriptError& error) {
    std::cerr << "vingurkas: " << error.what() << '\n';
    return std::nullopt;
  }
}

// The run's last line; false, after saying so on standard error, when standard output
// cannot take it.
bool WriteLastLine(const std::string& line) {
  if (standard_output_closed) {
    std::cerr << "vingurkas: cannot write '" << line << "' to standard output: it is closed\n";
    return false;
  }
  std::cout << line << '\n';
  std::cout.flush();
  if (std::cout) return true;
  std::cerr << "vingurkas: cannot write '" << line << "' to standard output: " << std::strerror(errno) << '\n';
  return false;
}

// Runs the game on `host` from `start`; reports the end and returns the exit status.
int RunAndReport(Host& host, TimeOfDay start) {
  GameRun run;
  run.RunOn(host, start);
  const ProgramResult& result = run.result;
  const RunReport& report = run.report;

  int status = ExitStatusOf(result);
  if (result.kind == EndKind::ArgumentError) std::cerr << "vingurkas: the program stopped on " << result.error << '\n';
  for (const std::string& problem : report.problems) std::cerr << "vingurkas: " << problem << '\n';
  if (!report.problems.empty() && status == 0) status = kExitFailed;
  const std::string last_line = (report.stopped ? "stopped at " : "ended at ") + FormatReportSeconds(result.at);
  if (!WriteLastLine(last_line)) status = kExitFailed;
  return status;
}

int RunHeadless(const HostOptions& options, const HeadlessOptions& headless) {
  const std::optional<KeyScript> script = ReadScriptOption(options);
  if (!script) return kExitBadArguments;
  const std::unique_ptr<Host> host = MakeHeadlessHost(options, headless, *script);
  return RunAndReport(*host, StartTimeOf(options, *script));
}

int RunWindow(const HostOptions& options, const WindowHostOptions& window) {
  const std::optional<KeyScript> script = ReadScriptOption(options);
  if (!script) return kExitBadArguments;
  std::string error;
  const std::unique_ptr<Host> host = MakeWindowHost(options, window, *script, error);
  if (!host) {
    std::cerr << "vingurkas: " << error << '\n';
    return kExitFailed;
  }
  return RunAndReport(*host, WindowStartTime(options, *script));
}

int RunPeer(const CommandLine& command_line) {
  const std::optional<KeyScript> script = ReadScriptOption(command_line.host);
  if (!script) return kExitBadArguments;
  std::string error;
  const online::Role role = command_line.watch ? online::Role::Watcher : online::Role::Seat;
  const std::string& link = command_line.join_link;
  std::optional<online::JoinedSession> joined =
      command_line.headless
          ? online::JoinHeadless(command_line.host, command_line.headless_options, *script, link, role,
                                 command_line.rejoin_for, error)
          : online::JoinInWindow(command_line.host, command_line.window, link, role, command_line.rejoin_for, error);
  if (!joined) {
    std::cerr << "vingurkas: " << error << '\n';
    return kExitFailed;
  }
  if (!error.empty()) std::cerr << "vingurkas: " << error << '\n';
  return RunAndReport(*joined->host, joined->start);
}

// Runs `serve` (a relay or a server, on `io`) with the stop signals calling `stop`.
template <class Serve, class Stop>
int ServeUntilStopped(server::asio::io_context& io, Serve serve, Stop stop) {
  server::asio::signal_set signals(io, SIGINT, SIGTERM, SIGHUP);
  signals.async_wait([&stop](server::beast::error_code error, int) {
    if (!error) stop();
  });
  const int status = serve();
  // The work is over, and Asio gives the signals their default action back as the
  // signal set goes: one that arrives now would kill the program on its way out.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop_signals, signal_number);
  sigprocmask(SIG_BLOCK, &stop_signals, nullptr);
  return status;
}

// A relay until its session ends. A stop signal ends the session as its end does: the
// peers are told, the record written.
int RunRelay(server::RelayOptions options) {
  // A QR code only where someone sees it: a log file would get the codes' escapes.
  options.qr_code = isatty(STDOUT_FILENO) == 1;
  server::Relay relay(options, std::cout, std::cerr);
  if (const std::optional<int> failed = relay.Listen()) return *failed;
  return ServeUntilStopped(relay.Io(), [&relay] { return relay.Run(); }, [&relay] { relay.Stop(); });
}

// A game server until it has drained, which a stop signal begins.
int RunServer(const CommandLine& command_line) {
  server::ServerOptions options = command_line.server_options;
  options.host = command_line.relay_options.host;
  options.port = command_line.relay_options.port;
  options.site = command_line.relay_options.site;
  server::GameServer game_server(options, std::cout, std::cerr);
  if (const std::optional<int> failed = game_server.Listen()) return *failed;
  return ServeUntilStopped(game_server.Io(), [&game_server] { return game_server.Run(); },
                           [&game_server] { game_server.Drain(); });
}

// A new session on a game server, its links printed for the others, then seat 1 in the
// window.
int RunNewGame(CommandLine command_line) {
  std::string error;
  const server::NewSessionRequest request{command_line.relay_options.session.seats,
                                          command_line.relay_options.session.wait};
  const std::optional<server::NewSessionLinks> links = AskForNewGame(command_line.new_game_url, request, error);
  if (!links) {
    std::cerr << "vingurkas: " << error << '\n';
    return kExitFailed;
  }
  std::cout << server::NewSessionText(*links) << std::flush;
  command_line.join_link = links->join;
  return RunPeer(command_line);
}

// --help and --version; 1 when standard output cannot take the text.
int WriteHelp(const std::string& text) {
  std::cout << text << std::flush;
  if (std::cout && !standard_output_closed) return 0;
  std::cerr << "vingurkas: cannot write to standard output\n";
  return kExitFailed;
}

}  // namespace
}  // namespace vingurkas

int main(int argc, char** argv) {
  using namespace vingurkas;
  HoldClosedStandardStreams();
  CommandLine command_line;
  try {
    command_line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const CommandLineError& error) {
    std::cerr << "vingurkas: " << error.what() << " (see vingurkas --help)\n" << UsageText();
    return kExitBadArguments;
  }
  switch (command_line.action) {
    case CommandLine::Action::Help:
      return WriteHelp(HelpText());
    case CommandLine::Action::Version:
      return WriteHelp(VersionText());
    case CommandLine::Action::Run:
      break;
  }
  std::optional<std::string> problem = FindInstalledSite(command_line);
  if (!problem) problem = CheckCommandLineFiles(command_line);
  if (problem) {
    std::cerr << "vingurkas: " << *problem << '\n';
    return kExitBadArguments;
  }
  FailWritesAsErrors();
  // The relay takes its stop signals in its own event loop.
  if (command_line.relay) return RunRelay(command_line.relay_options);
  if (command_line.server) return RunServer(command_line);
  // Before the window opens: SDL leaves signals alone that the program already handles.
  StopOnSignals();
  if (!command_line.new_game_url.empty()) return RunNewGame(command_line);
  if (!command_line.join_link.empty()) return RunPeer(command_line);
  if (!command_line.headless) return RunWindow(command_line.host, command_line.window);
  return RunHeadless(command_line.host, command_line.headless_options);
}
