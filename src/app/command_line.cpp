/*
 * Turns the program's arguments into a CommandLine, or throws CommandLineError with a message for
 * the user. One table drives both halves: the parser looks each option up there and calls its
 * function to check and store the value, and the help text is printed from the same rows. A value
 * is checked alone as it is read; how options combine is checked only after the last argument,
 * since they may come in any order. Settings that several modes share are copied to their mode at
 * the very end. Asking for help or the version cuts all this short.
 */
#include "app/command_line.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "host/shown_text.h"
#include "host/headless/wav_writer.h"
#include "online/join_link.h"
#include "online/protocol.h"
#include "server/new_session.h"

namespace vingurkas {

namespace {

// Written and broken by hand, apart from the option table: a new option has to be added here as
// well to appear in the usage lines.
constexpr std::string_view kUsage =
    "Usage: vingurkas [--scale N] [--fullscreen] [--record FILE] [--keys FILE] [--shot TIME=FILE.png]...\n"
    "       vingurkas --headless --keys FILE [--start HH:MM:SS.cc] [--until SECONDS]\n"
    "                 [--shot TIME=FILE.png]... [--tones FILE] [--wav FILE]\n"
    "       vingurkas --relay [--listen HOST:PORT] [--seats N] [--wait] [--delay MS]\n"
    "                 [--start HH:MM:SS.cc] [--record FILE] [--site [DIR]]\n"
    "       vingurkas --server [--listen HOST:PORT] [--site [DIR]] [--public-url URL] [--records DIR]\n"
    "                 [--max-sessions N] [--metrics-listen HOST:PORT] [--instance NAME]\n"
    "                 [--trust-proxy ADDRESS]... [--drain-for SECONDS] [--delay MS]\n"
    "       vingurkas --new URL [--seats N] [--wait] [--scale N] [--fullscreen] [--record FILE]\n"
    "       vingurkas --headless --new URL --keys FILE [--seats N] [--wait] [--until SECONDS]\n"
    "                 [--shot TIME=FILE.png]... [--tones FILE]\n"
    "       vingurkas --join LINK [--scale N] [--fullscreen] [--record FILE] [--rejoin-for SECONDS]\n"
    "       vingurkas --watch LINK [--scale N] [--fullscreen] [--record FILE] [--rejoin-for SECONDS]\n"
    "       vingurkas --headless --join LINK --keys FILE [--until SECONDS] [--shot TIME=FILE.png]...\n"
    "                 [--tones FILE] [--rejoin-for SECONDS]\n"
    "       vingurkas --headless --watch LINK [--until SECONDS] [--shot TIME=FILE.png]... [--tones FILE]\n"
    "                 [--rejoin-for SECONDS]\n"
    "       vingurkas --help | --version\n";

constexpr std::string_view kAbout =
    "A three-player arcade game for one keyboard. Each player steers a runner with two keys\n"
    "and scores by hitting the targets on the play field.\n"
    "\n"
    "Game controllers play as extra keyboards, in the window and in the web page. Each one gets\n"
    "a number in the order it is found, shown for a moment beside the picture (over its corner\n"
    "when there is no room beside it). A and B of controller N give keys that no keyboard has,\n"
    "Pad1A and Pad1B for controller 1 up to Pad8A and Pad8B for 8; pressed at the steering-key\n"
    "prompts, they make that controller steer the runner, and no key chosen at the keyboard\n"
    "steers it too. The d-pad's left and right give the Left and Right arrows (repeated while\n"
    "held, as held keys are), Start gives Enter, Back (Select) gives Esc, Y gives t (yes) and X\n"
    "gives n (no). The web page's two steering buttons for a phone give such keys too, a pair\n"
    "for each seat online: Touch1.1 and Touch1.2 for seat 1 (and a page playing alone) up to\n"
    "Touch8.1 and Touch8.2. Key scripts and recordings name these keys, so a game played on\n"
    "controllers or phones replays like any other.\n";

std::string Quoted(std::string_view text) { return QuotedToken(text); }

// A link that can never be joined is a wrong command line, refused before anything runs.
std::string JoinLinkOption(std::string_view option, std::string_view value) {
  // Parsed only for the verdict and its message: the link is kept as typed, and whoever joins by
  // it has to parse it again.
  std::string error;
  if (!online::ParseJoinLink(value, error)) throw CommandLineError(std::string(option) + ": " + error);
  return std::string(value);
}

// A server address no link could be made from, or reached by, is refused the same way.
std::string PublicUrlOption(std::string_view option, std::string_view value) {
  // Shared by --public-url and --new; the option's name is passed in so that the message names the
  // one the user typed.
  std::string error;
  if (!server::ParsePublicUrl(value, error)) throw CommandLineError(std::string(option) + ": " + error);
  return std::string(value);
}

// HOST:PORT, an IPv6 address in brackets or not; the port may be 0 (a free one).
std::pair<std::string, std::uint16_t> HostAndPort(std::string_view option, std::string_view value) {
  // The last colon divides host from port, so an IPv6 address keeps its own: ::1:7723 gives the
  // host ::1 and the port 7723.
  const std::size_t colon = value.rfind(':');
  unsigned port = 0;
  const std::string_view digits = colon == std::string_view::npos ? std::string_view{} : value.substr(colon + 1);
  // Digits are checked before the conversion because stoul by itself would take leading spaces, a
  // sign or trailing text. At most five of them keep the number at 99999 or below, so it cannot
  // overflow and the range check on the port can be made afterwards.
  const bool number = !digits.empty() && digits.size() <= 5 &&
                      std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; });
  if (number) port = static_cast<unsigned>(std::stoul(std::string(digits)));
  // A value without a colon has left the digits empty and fails here as no number; a colon in
  // first place means an empty host, so :7723 is refused too.
  if (colon == 0 || colon == std::string_view::npos || !number || port > 65535) {
    throw CommandLineError(std::string(option) + ": " + Quoted(value) + " is not HOST:PORT");
  }
  std::string host(value.substr(0, colon));
  // The brackets are taken off so that [::1]:7723 and ::1:7723 give the same host. The size test
  // leaves a bare [] as it is instead of making it an empty host.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return {host, static_cast<std::uint16_t>(port)};
}

// A whole number from `least` to `most`, in decimal digits alone.
unsigned WholeNumberArgument(std::string_view option, std::string_view value, unsigned least, unsigned most) {
  // Nine digits reach 999999999 at most, which fits an unsigned of 32 bits; a longer number is
  // refused before stoul sees it. Leading zeros pass, so 007 is 7.
  const bool digits = !value.empty() && value.size() <= 9 &&
                      std::all_of(value.begin(), value.end(), [](char d) { return d >= '0' && d <= '9'; });
  const unsigned number = digits ? static_cast<unsigned>(std::stoul(std::string(value))) : 0;
  // The 0 put in for a malformed value is not enough to refuse it where `least` is 0, as for
  // --drain-for, so the digits are tested again here.
  if (!digits || number < least || number > most) {
    throw CommandLineError(std::string(option) + ": " + Quoted(value) + " is not a whole number from " +
                           std::to_string(least) + " to " + std::to_string(most));
  }
  return number;
}

// The help of --seats names the most seats as a number.
static_assert(online::kMaxSeats == 8);

// Used for --until and for the time in --shot; the message quotes the parser's own rule, so it
// follows when that rule changes.
VirtualTime SecondsArgument(std::string_view option, std::string_view value) {
  const std::optional<VirtualTime> at = ParseSeconds(value);
  if (!at) {
    throw CommandLineError(std::string(option) + ": " + Quoted(value) + " is not a number of seconds (" +
                           std::string(SecondsRule()) + ")");
  }
  return *at;
}

// A row of the option table. The rows are constants built from string literals, and `apply` is a
// plain function pointer, so a row's lambda can capture nothing: it has to spell its option's name
// itself when it reports a wrong value.
struct Option {
  // With its dashes, as typed; it is compared whole with the argument.
  std::string_view name;
  std::string_view argument;  // empty when the option takes none
  // When false, a second appearance on the command line is an error.
  bool repeatable;
  std::string_view help;
  // Stores the value in the command line or throws. `value` is a view into the caller's arguments,
  // empty when the option got none, so whatever is kept must be copied.
  void (*apply)(CommandLine& command_line, std::string_view value);
};

// Each option, its documentation and its parsing.
constexpr Option kOptions[] = {
    {"--headless", "", false,
     "Run without a window and without sound, as fast as the computer allows, typing the keys "
     "of the --keys script.",
     [](CommandLine& c, std::string_view) { c.headless = true; }},

    {"--keys", "FILE", false,
     "The key script: lines of '<seconds> <key>...' with the seconds since program start, an "
     "optional 'start HH:MM:SS.cc' line before them, and '#' comment lines. Keys are single "
     "characters, \"text\", names (Enter Esc Tab Backspace Space Up Down Left Right Home End "
     "PgUp PgDn Ins Del F1..F12 Shift+Tab Ctrl+A..Ctrl+Z Ctrl+Left Ctrl+Right Ctrl+Home "
     "Ctrl+End Ctrl+PgUp Ctrl+PgDn Ctrl+Enter Alt+A..Alt+Z, and the buttons Pad1A..Pad8B "
     "Touch1.1..Touch8.2), byte:N and scan:N. The keyboard holds 15 "
     "keys: more at one time are lost, as on a real keyboard, and a warning names the line.",
     [](CommandLine& c, std::string_view value) { c.host.keys_path = value; }},

    {"--start", "HH:MM:SS.cc", false,
     "The time of day at program start. Default: the script's start line, else 12:00:00.00. With "
     "--relay: the session's start, for every peer (default: the time of day the first seat joins).",
     [](CommandLine& c, std::string_view value) {
       // Stored here whatever the mode, since --relay may still follow; ParseCommandLine passes it
       // on to the relay's session at the end.
       c.host.start = ParseTimeOfDay(value);
       if (!c.host.start) throw CommandLineError("--start: " + Quoted(value) + " is not a time of day HH:MM:SS.cc");
     }},

    {"--until", "SECONDS", false,
     "Stop the headless run when virtual time reaches SECONDS since program start. Default: 3600.",
     [](CommandLine& c, std::string_view value) { c.headless_options.until = SecondsArgument("--until", value); }},

    {"--shot", "TIME=FILE.png", true,
     "Save the picture shown at TIME seconds of virtual time as an 8-bit indexed PNG with the "
     "palette of the mode (16 or 256 entries). TIME 'end' is the last picture before the program "
     "ended or was stopped. May be given several times.",
     [](CommandLine& c, std::string_view value) {
       // The first equals sign divides the two, so a file name may hold more of them: end=a=b.png
       // saves the last picture as a=b.png.
       const std::size_t equals = value.find('=');
       if (equals == std::string_view::npos || equals + 1 == value.size()) {
         throw CommandLineError("--shot: " + Quoted(value) + " is not TIME=FILE.png");
       }
       const std::string_view time = value.substr(0, equals);
       ShotRequest request{std::nullopt, std::string(value.substr(equals + 1))};
       // A request without a time stands for the last picture, which is how 'end' gets past the
       // later comparison with --until.
       if (time != "end") request.at = SecondsArgument("--shot", time);
       c.host.shots.push_back(request);
     }},

    {"--tones", "FILE", false,
     "Write one line per tone that starts sounding: its start in virtual seconds (6 decimals), "
     "its frequency in Hz and its length in periods of 2048/1193180 s. Headless only.",
     [](CommandLine& c, std::string_view value) { c.headless_options.tones_path = value; }},

    {"--wav", "FILE", false,
     "Write the sound of the run as a mono 16-bit PCM WAV at 44100 Hz: a square wave of each "
     "tone's pitch; a run of at most about 13.5 hours. Headless only.",
     [](CommandLine& c, std::string_view value) { c.headless_options.wav_path = value; }},

    {"--scale", "N", false,
     "The window's size as a multiple of 640 x 480 (1 to 8). Default: 2, or 1 when the desktop is "
     "smaller than 1280 x 960.",
     [](CommandLine& c, std::string_view value) {
       // One character only, so 10 and 08 are both refused, and the subtraction below gives 1 to
       // 8. The scale therefore cannot become 0 here, and CheckTogether reads 0 as not given.
       const bool digits = value.size() == 1 && value[0] >= '1' && value[0] <= '8';
       if (!digits) throw CommandLineError("--scale: " + Quoted(value) + " is not a whole number from 1 to 8");
       c.window.window.scale = value[0] - '0';
     }},

    {"--fullscreen", "", false, "Start in full screen. Alt+Enter switches between full screen and the window.",
     [](CommandLine& c, std::string_view) { c.window.window.fullscreen = true; }},

    {"--record", "FILE", false,
     "Write every key of the window run with its virtual time, and the start time of day, as a "
     "key script. Replaying it (with --keys, headless or in the window) gives the same run. With "
     "--relay: every key of the session, from every seat, at the stamp the session gave it, written as "
     "the session goes into .FILE.XXXXXX beside FILE and renamed onto FILE at its end; after a crash "
     "that file replays the session up to a second before it.",
     [](CommandLine& c, std::string_view value) { c.window.record_path = value; }},

    {"--relay", "", false,
     "Host a game for several computers: run the relay that the players join, and print the link "
     "to give them ('join ws://HOST:PORT/KEY', with a fresh access key). It runs no game itself; it "
     "ends when the program has ended on the players' computers and they have left, or on a signal, "
     "printing 'session ended at T'. With --record it writes the whole session as a key script.",
     [](CommandLine& c, std::string_view) { c.relay = true; }},

    {"--listen", "HOST:PORT", false,
     "Where the relay listens: an IP address of this computer (0.0.0.0 for every network, :: for "
     "IPv6 too) and a port (0 picks a free one). On every network the relay prints a link for each "
     "address of this computer's networks, and one with the computer's name where that name leads "
     "to one of them. Default: 127.0.0.1:7723, this computer only.",
     [](CommandLine& c, std::string_view value) {
       // HostAndPort throws before anything is assigned, so host and port change together or not
       // at all.
       std::tie(c.relay_options.host, c.relay_options.port) = HostAndPort("--listen", value);
     }},

    {"--seats", "N", false,
     "How many players the relay seats (1 to 8), in the order they join; later peers watch. Default: 3.",
     [](CommandLine& c, std::string_view value) {
       // The upper limit comes from the protocol, while the help above says 8 in words; the
       // static_assert stops the build when the two part.
       c.relay_options.session.seats = static_cast<int>(WholeNumberArgument("--seats", value, 1, online::kMaxSeats));
     }},

    {"--wait", "", false, "The relay holds the game at its start until every seat has joined.",
     [](CommandLine& c, std::string_view) { c.relay_options.session.wait = true; }},

    {"--delay", "MS", false,
     "The input delay in milliseconds of virtual time (1 to 1000): a key pressed at time t counts "
     "at t + MS on every computer. Raise it when the players' round trip to the relay is longer. "
     "Default: 60.",
     [](CommandLine& c, std::string_view value) {
       // Milliseconds become ticks of kBaseRateHz to the second. The multiplication has to come
       // first: in whole numbers 60 / 1000 is 0, and any delay below a second would vanish.
       c.relay_options.session.delay = kBaseRateHz * WholeNumberArgument("--delay", value, 1, 1000) / 1000;
     }},

    {"--site", "[DIR]", false,
     "The relay also serves the web page on its port, and prints the address to open it at "
     "('open http://HOST:PORT/KEY/'): a page opened there joins the game by itself. In a terminal, "
     "a QR code of the first of those addresses follows, for a phone's camera. DIR is a "
     "built page (make web builds one into build-web/site); without DIR, the page installed with "
     "the program (" VINGURKAS_INSTALLED_SITE " from the program's folder).",
     [](CommandLine& c, std::string_view value) {
       c.relay_options.site = value;
       // An empty value can only mean that DIR was left out, because ParseCommandLine refuses an
       // empty argument before it gets here.
       c.installed_site = value.empty();
     }},

    {"--server", "", false,
     "Run a game server for everyone: many sessions in one process, each with the rules of a "
     "relay's session. POST /new (seats=N, wait=1) makes a session and answers its links ('join "
     "LINK' and 'open PAGE', or JSON when asked for application/json); with --site the page at / "
     "has a 'New online game' button that does it, and each session's page is below its key. /healthz answers 200 while the server takes "
     "new sessions, 503 while it drains. A session nobody joins within 10 minutes is dropped; "
     "none lasts more than a day. SIGTERM, SIGINT or SIGHUP drains: no new sessions, the running "
     "ones go on for --drain-for, then end with every record written; the server exits 0. One "
     "log line per event, key=value, on standard error.",
     [](CommandLine& c, std::string_view) { c.server = true; }},

    {"--public-url", "URL", false,
     "--server: the address the links carry, where players reach the server: http://HOST[:PORT][/PATH] "
     "or, behind a web server that adds TLS, https://HOST[:PORT][/PATH] (the join links are then "
     "wss://). Default: http:// and the address listened on.",
     [](CommandLine& c, std::string_view value) {
       c.server_options.public_url = PublicUrlOption("--public-url", value);
     }},

    {"--records", "DIR", false,
     "--server: write each session's record into DIR as a key script, named by its start time "
     "(UTC) and a short id that is not its key (20270101-183532-k3Zq9aPw.keys), as it goes, as "
     "--relay writes --record; a page downloads its own session's record at its address + record.",
     [](CommandLine& c, std::string_view value) { c.server_options.records = value; }},

    {"--max-sessions", "N", false, "--server: the most sessions it holds at once (1 to 100000). Default: 1000.",
     [](CommandLine& c, std::string_view value) {
       c.server_options.max_sessions = static_cast<int>(WholeNumberArgument("--max-sessions", value, 1, 100000));
     }},

    {"--metrics-listen", "HOST:PORT", false,
     "--server: serve the metrics (Prometheus's text format, at /metrics) there, apart from the "
     "public port. Default: no metrics.",
     [](CommandLine& c, std::string_view value) {
       std::tie(c.server_options.metrics_host, c.server_options.metrics_port) = HostAndPort("--metrics-listen", value);
     }},

    {"--instance", "NAME", false,
     "--server: one of several servers behind one web server: its sessions' paths begin with "
     "/NAME/ (1 to 32 of a-z, 0-9 and -), and its metrics carry NAME.",
     [](CommandLine& c, std::string_view value) {
       // all_of is true of an empty string; the lower bound of one character is kept by
       // ParseCommandLine, which lets no empty value through.
       const bool name = value.size() <= 32 && std::all_of(value.begin(), value.end(), [](char d) {
         return (d >= 'a' && d <= 'z') || (d >= '0' && d <= '9') || d == '-';
       });
       if (!name) throw CommandLineError("--instance: " + Quoted(value) + " is not 1 to 32 of a-z, 0-9 and -");
       c.server_options.instance = value;
     }},

    {"--trust-proxy", "ADDRESS", true,
     "--server: a web server before this one, by its IP address; on its connections alone the "
     "client's address is read from X-Real-IP, for the limit on new sessions per address. May be "
     "given more than once. Default: none, every connection is its own client.",
     [](CommandLine& c, std::string_view value) {
       // The form with an error code is used so that a wrong address ends as a CommandLineError
       // naming the option, not as an exception of the library.
       server::beast::error_code error;
       const auto address = server::asio::ip::make_address(std::string(value), error);
       if (error) throw CommandLineError("--trust-proxy: " + Quoted(value) + " is not an IP address");
       // Added to the list, not assigned: the option may be repeated, and each address counts.
       c.server_options.trusted_proxies.push_back(address);
     }},

    {"--drain-for", "SECONDS", false,
     "--server: how long running sessions go on after a stop signal, in whole seconds (0 to 86400). "
     "Default: 600.",
     [](CommandLine& c, std::string_view value) {
       // 0 is a valid answer here: running sessions then get no extra time after the stop signal.
       c.server_options.drain_for_seconds = static_cast<int>(WholeNumberArgument("--drain-for", value, 0, 86400));
     }},

    {"--new", "URL", false,
     "Make a new session on the game server at URL (its address: http://HOST:PORT or "
     "https://HOST[/PATH]), print its links for the others ('join LINK', 'open PAGE'), then play "
     "seat 1 in the window, or headless with --headless --keys FILE as --join does. --seats and "
     "--wait are the session's.",
     [](CommandLine& c, std::string_view value) { c.new_game_url = PublicUrlOption("--new", value); }},

    {"--join", "LINK", false,
     "Join the game a relay hosts, as a player, by the link it printed (ws://HOST:PORT/KEY), or "
     "by a wss:// link through a web server that adds TLS (wss://HOST[:PORT]/[PATH/]KEY, port 443 "
     "by default), or by a link the page gives the others: the page the relay serves "
     "(http://HOST:PORT/KEY/, or https:// for its wss://), or a page's address with #join=LINK. The server's certificate must be one this computer trusts, for that HOST: the "
     "system's certificates, or those of the file SSL_CERT_FILE or the folder SSL_CERT_DIR names "
     "(a private authority's). In the window the player plays from the keyboard, and the window "
     "says beside the picture which seat it plays and its runner's colour (or that it watches), "
     "whom the game waits for, and who comes and goes; headless, the player types the keys of the "
     "--keys script at their times. Until the session ends, the seat is kept in "
     "$XDG_STATE_HOME/vingurkas/ (~/.local/state/vingurkas/ by default), readable by this user alone, "
     "so that the program started again with the same link has it back. A player made a watcher "
     "because every seat was taken takes the first seat that comes free.",
     [](CommandLine& c, std::string_view value) { c.join_link = JoinLinkOption("--join", value); }},

    {"--watch", "LINK", false,
     "Watch the game a relay hosts, by any of the links --join takes.",
     [](CommandLine& c, std::string_view value) {
       // Shares its field with --join, and only the flag below tells the two apart. Given both,
       // the later link would replace the earlier one, so CheckTogether refuses the pair.
       c.join_link = JoinLinkOption("--watch", value);
       c.watch = true;
     }},

    {"--rejoin-for", "SECONDS", false,
     "How long a peer whose link to the relay has dropped tries to open it again, in whole "
     "seconds of wall time (0 to 600; 0 gives up at once). Back within it, the peer has its seat "
     "again and goes on where it stood; after it, the peer stops with 'lost the relay at T'. "
     "Default: 60.",
     [](CommandLine& c, std::string_view value) {
       c.rejoin_for = std::chrono::seconds(WholeNumberArgument("--rejoin-for", value, 0, 600));
     }},

    {"--help", "", false, "Show this help and exit.",
     [](CommandLine& c, std::string_view) { c.action = CommandLine::Action::Help; }},

    {"--version", "", false, "Show the version and exit.",
     [](CommandLine& c, std::string_view) { c.action = CommandLine::Action::Version; }},
};

// Matches the whole name, with no abbreviations and no --scale=2 form: such a word is not found
// and is reported as unknown. The pointer leads into the constant table, so it stays valid for the
// whole run; null means no such option.
const Option* FindOption(std::string_view name) {
  const auto found = std::find_if(std::begin(kOptions), std::end(kOptions),
                                  [&](const Option& option) { return option.name == name; });
  return found == std::end(kOptions) ? nullptr : found;
}

// What the options say together, once all of them are known.
void CheckTogether(const CommandLine& command_line, const std::set<std::string_view>& given) {
  // The order of the checks matters. --server and --relay are settled first and return, so the
  // code after them deals only with runs of the game: alone, as a peer, or with a new session. The
  // first conflict found is thrown and the others go unreported.
  const HostOptions& host = command_line.host;
  // Gives the first match in the order of the list, not of the command line, or an empty string
  // when there is none; that name goes into the message.
  const auto any_of = [&](std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
      if (given.contains(name)) return std::string(name);
    }
    return std::string();
  };
  // Looked for before the modes part, because the --relay branch returns early and its own list
  // does not name these.
  const std::string server_only = any_of({"--public-url", "--records", "--max-sessions", "--metrics-listen",
                                            "--instance", "--trust-proxy", "--drain-for"});
  if (!server_only.empty() && !command_line.server) throw CommandLineError(server_only + " is for --server");
  if (command_line.server) {
    // --listen, --site and --delay are missing from this list on purpose of the mode: the server
    // takes them as the relay does. --seats and --wait are refused, since each POST /new chooses
    // its own.
    const std::string other =
        any_of({"--relay", "--new", "--headless", "--keys", "--until", "--shot", "--tones", "--wav", "--scale",
                "--fullscreen", "--join", "--watch", "--rejoin-for", "--seats", "--wait", "--start", "--record"});
    if (!other.empty()) throw CommandLineError(other + " is not for --server");
    return;
  }
  if (command_line.relay) {
    // Left out of the list are the options the relay does use: --listen, --seats, --wait, --delay,
    // --start, --record and --site.
    const std::string other = any_of({"--headless", "--keys", "--until", "--shot", "--tones", "--wav", "--scale",
                                      "--fullscreen", "--join", "--watch", "--rejoin-for", "--new"});
    if (!other.empty()) throw CommandLineError(other + " is not for --relay");
    return;
  }
  // --new makes a session, then joins it as seat 1 as --join does.
  const bool new_game = !command_line.new_game_url.empty();
  if (new_game) {
    // --seats and --wait are not named, since they describe the session to be made; the other
    // settings of a session are the server's to fix.
    const std::string other = any_of({"--join", "--watch", "--listen", "--delay", "--site", "--start"});
    if (!other.empty()) throw CommandLineError(other + " is not for --new");
  } else {
    // Neither a relay, a server nor a new session is asked for here, so options that shape or host
    // a session would have no effect; they are refused instead of being ignored.
    const std::string listening = any_of({"--listen", "--delay", "--site"});
    if (!listening.empty()) throw CommandLineError(listening + " is for --relay or --server");
    const std::string session = any_of({"--seats", "--wait"});
    if (!session.empty()) throw CommandLineError(session + " is for --relay or --new");
  }
  if (given.contains("--join") && given.contains("--watch")) throw CommandLineError("--join and --watch do not go together");
  // A run alone has no link that could drop.
  if (command_line.join_link.empty() && !new_game && given.contains("--rejoin-for")) {
    throw CommandLineError("--rejoin-for is for --join, --watch and --new");
  }
  // From here to the end of the block the run is a peer, whether it joins, watches or makes the
  // session first.
  if (!command_line.join_link.empty() || new_game) {
    if (given.contains("--start")) throw CommandLineError("--start is not for a peer: the relay fixes the start");
    // A watcher holds no seat, so a script's keys would have nowhere to go.
    if (command_line.watch && given.contains("--keys")) throw CommandLineError("--keys is not for --watch");
    // A window's seat is played by hand; a script plays a session headless.
    if (!command_line.headless && given.contains("--keys")) throw CommandLineError("--keys is for --headless peers, not the window");
  }
  // A headless player has no keyboard and needs a script; a watcher types nothing and is let off,
  // having been refused --keys just above.
  if (command_line.headless && !command_line.watch && host.keys_path.empty()) throw CommandLineError("--headless needs --keys FILE");
  const WindowHostOptions& window = command_line.window;
  // Reads the stored values instead of the names given: 0, false and empty are what these fields
  // hold when the option is absent, and none of the three options can store such a value.
  if (command_line.headless && (window.window.scale != 0 || window.window.fullscreen || !window.record_path.empty())) {
    throw CommandLineError("--scale, --fullscreen and --record are for the window, not --headless");
  }
  // A window has no end time to measure the shots against, so it leaves before the checks of
  // --until below. --shot itself stays allowed in a window.
  if (!command_line.headless) {
    // The window runs until it is closed, and its sound goes to the sound device.
    for (const std::string_view option : {"--until", "--tones", "--wav"}) {
      if (given.contains(option)) throw CommandLineError(std::string(option) + " is for --headless runs, not the window");
    }
    return;
  }
  const HeadlessOptions& headless = command_line.headless_options;
  for (const ShotRequest& shot : host.shots) {
    // A shot exactly at the end is accepted: with --until 10, 10=a.png passes and 12=a.png is
    // refused. This has to wait until all arguments are read, because --until may come after
    // --shot.
    if (shot.at && *shot.at > headless.until) {
      throw CommandLineError("--shot: '" + FormatSeconds(*shot.at) + "=" + Escaped(shot.path) +
                             "' comes after the end of the run at --until " + FormatSeconds(headless.until));
    }
  }
  // Judged by the limit, not by how long the run turns out to be: a program that might end itself
  // early is refused too. At 44100 samples of 2 bytes a second takes 88200 bytes, and the 32-bit
  // size in a WAV header is used up after about 48700 seconds, or 13.5 hours.
  if (!headless.wav_path.empty() && !WavHolds(headless.until)) {
    throw CommandLineError("--wav: a run until --until " + FormatSeconds(headless.until) +
                           " is too long for a WAV file, which holds at most about 13.5 hours");
  }
}

// Breaks `text` into lines of at most `width` characters, each after `indent`.
std::string Wrapped(std::string_view text, std::size_t indent, std::size_t width) {
  std::string out;
  // Counts the text of the current line without its indent. The first line gets no indent here,
  // because the caller has already brought it to the right column.
  std::size_t line_length = 0;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    // The 1 is the space that would join the word to the line. With a width of 66 and 60
    // characters on the line, a word of 5 still fits and one of 6 starts a new line. A word longer
    // than the width is not cut: it stands alone on a line that runs over.
    if (line_length > 0 && line_length + 1 + word.size() > width) {
      // The newline takes the place of the space between the words, so no line ends in a blank.
      out += '\n' + std::string(indent, ' ');
      line_length = 0;
    } else if (line_length > 0) {
      out += ' ';
      ++line_length;
    }
    out += word;
    line_length += word.size();
  }
  return out;
}

}  // namespace

// Expects the arguments without the program's name, since the first one is already looked up as an
// option. Arguments are handled from left to right and the first mistake throws, so a caller never
// sees a half-filled result.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine command_line;
  // Holds views of the names in the constant table, not of the arguments, so they cannot dangle.
  std::set<std::string_view> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const Option* option = FindOption(argument);
    if (option == nullptr) {
      // Values are consumed together with their option, so a word without a dash that arrives here
      // belongs to none; the two messages tell a misspelt option from a stray word.
      if (argument.starts_with("-")) throw CommandLineError("unknown option " + Quoted(argument));
      throw CommandLineError("unexpected argument " + Quoted(argument));
    }
    if (!option->repeatable && !given.insert(option->name).second) {
      throw CommandLineError(std::string(option->name) + " is given twice");
    }
    std::string_view value;
    // An argument in brackets may be left out: the next word is an option, or there is none.
    const bool optional = option->argument.starts_with('[');
    // Only matters for an argument in brackets: --site --wait leaves DIR out, --site web takes it,
    // and a folder whose name begins with a dash has to be written ./-name. An option that must
    // have an argument takes the next word whatever it looks like, so --keys --wait reads a file
    // named --wait.
    const bool left_out = i + 1 == arguments.size() || arguments[i + 1].starts_with("-");
    if (!option->argument.empty() && !(optional && left_out)) {
      if (i + 1 == arguments.size()) {
        throw CommandLineError(std::string(option->name) + " needs " + std::string(option->argument));
      }
      // Moves the index past the value, so that the loop does not take it for the next option.
      value = arguments[++i];
      // An empty string would look like an option not given: CheckTogether tests the link, the URL
      // and the script's path by whether they are empty, and --site reads an empty value as the
      // installed page.
      if (value.empty()) {
        throw CommandLineError(std::string(option->name) + " needs " + std::string(option->argument) +
                               ", not an empty argument");
      }
    }
    option->apply(command_line, value);
    // Help and version win over what follows them but not over what came before: --help --bogus
    // shows the help, --bogus --help is an error. The checks of combinations are skipped.
    if (command_line.action != CommandLine::Action::Run) return command_line;
  }
  CheckTogether(command_line, given);
  // --delay writes to the relay's settings even for a server, because --server may come later on
  // the command line; the default delay reaches the server by the same copy.
  if (command_line.server) command_line.server_options.delay = command_line.relay_options.session.delay;
  if (command_line.relay) {
    // --start and --record also serve runs of the game and are stored in those settings first;
    // only now is it certain that they are meant for the relay. A start that was not given stays
    // empty.
    command_line.relay_options.session.start = command_line.host.start;
    command_line.relay_options.record_path = command_line.window.record_path;
  }
  return command_line;
}

std::string HelpText() {
  // The column where the descriptions begin; together with the width of 92 it leaves 66 characters
  // for their text.
  constexpr std::size_t kIndent = 26;
  constexpr std::size_t kWidth = 92;
  std::string text(kUsage);
  text += '\n';
  text += kAbout;
  text += "\nOptions:\n";
  for (const Option& option : kOptions) {
    std::string head = "  ";
    head += option.name;
    if (!option.argument.empty()) head.append(1, ' ').append(option.argument);
    // Keeps at least two blanks between an option and its description. "  --fullscreen" has 14
    // characters and is padded with 12; "  --metrics-listen HOST:PORT" has 28, so its description
    // starts on the next line, at the same column.
    if (head.size() + 1 < kIndent) {
      head.append(kIndent - head.size(), ' ');
    } else {
      head.append(1, '\n').append(kIndent, ' ');
    }
    text += head + Wrapped(option.help, kIndent, kWidth - kIndent) + '\n';
  }
  // Broken by hand and not run through Wrapped, so an edit has to set its own line ends. It states
  // the exit statuses and last lines that scripts may rely on; a change to either has to be made
  // here too.
  text +=
      "\nThe last line on standard output is 'ended at T' when the program ended itself, or\n"
      "'stopped at T' when --until was reached, the window was closed or SIGINT, SIGTERM or SIGHUP\n"
      "stopped the run (T in virtual seconds); every output is written either way. Outputs replace\n"
      "a file only once complete. Exit status: 0 for either; 1 when the program stopped on an error,\n"
      "a shot or file could not be written, the display was lost or standard output could not take\n"
      "the last line; 2 for bad arguments, a file that cannot be used as named (a folder, a missing\n"
      "or read-only folder, an output on the key script or on another output) or an unreadable or\n"
      "malformed key script, in which case nothing is run and no file is touched.\n";
  return text;
}

std::string UsageText() { return std::string(kUsage); }

// Ends its own line, as the help and usage texts do, so a caller can write any of the three
// without adding one.
std::string VersionText() { return std::string("vingurkas ") + VINGURKAS_VERSION + "\n"; }

}  // namespace vingurkas
