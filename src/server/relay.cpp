/*
 * Ties one session's bridge to a listening port and runs both on a single io_context. Listen
 * checks the options, opens the port, prints the links and starts accepting; Run then works the
 * loop until nothing is left to wait for and returns the bridge's status. Each accepted socket
 * becomes an HttpSession that shares the bridge, the keyless share and the refusal log.
 */
#include "server/relay.h"

#include <filesystem>
#include <memory>
#include <ostream>

#include "host/shown_text.h"
#include "online/join_link.h"
#include "server/relay_links.h"
#include "server/terminal_qr.h"
#include "server/http_session.h"

namespace vingurkas::server {
namespace {

BridgeOptions BridgeOptionsOf(const RelayOptions& options) {
  BridgeOptions bridge;
  bridge.session = options.session;
  bridge.record_path = options.record_path;
  bridge.max_links = options.max_links;
  bridge.grace_ms = options.grace_ms;
  bridge.max_waiting_bytes = options.max_waiting_bytes;
  return bridge;
}

}  // namespace

Relay::Relay(const RelayOptions& options, std::ostream& out, std::ostream& log)
    : options_(options),
      out_(out),
      log_(log),
      bridge_(io_, BridgeOptionsOf(options), out, log,
              [this] {
                // These members are declared after bridge_ and so are built after it; the bridge
                // must not call this from its constructor. Closing refusals_ can still write
                // counted lines through bridge_.Log.
                listener_.Close();
                keyless_.GiveUpAll();
                refusals_.Close();
              }),
      refusals_(io_,
                [this](const std::string& line, std::uint64_t count) {
                  bridge_.Log(count == 1 ? line : line + " (the last of " + std::to_string(count) + " in a second)");
                }),
      keyless_(options.keyless),
      listener_(io_, [this](tcp::socket socket) {
        std::make_shared<HttpSession>(bridge_, keyless_, refusals_, std::move(socket))->Start();
      }) {}

std::optional<int> Relay::Listen() {
  beast::error_code error;
  // Only a numeric address is taken; a host name ends here with status 2.
  const asio::ip::address address = asio::ip::make_address(options_.host, error);
  if (error) {
    log_ << "vingurkas: --listen: '" << options_.host << "' is not an IP address\n";
    return 2;
  }
  if (!options_.site.empty()) {
    std::error_code site_error;
    // canonical fails for a path that does not exist, and otherwise gives an absolute one with its
    // symbolic links resolved, so a later change of the working directory does not move the site.
    std::filesystem::path site = std::filesystem::canonical(options_.site, site_error);
    if (site_error || !std::filesystem::is_directory(site, site_error)) {
      log_ << "vingurkas: --site: '" << Escaped(options_.site) << "' is not a folder\n";
      return 2;
    }
    bridge_.ServeSite(std::move(site));
  }
  if (const std::optional<std::string> refused = listener_.Open(tcp::endpoint(address, options_.port))) {
    log_ << "vingurkas: cannot listen on " << options_.host << ":" << options_.port << ": " << *refused << '\n';
    return 1;
  }
  // Printed only after Open, since port 0 has no real number before it.
  PrintLinks(address);
  listener_.Accept();
  return std::nullopt;
}

void Relay::PrintLinks(const asio::ip::address& listened) {
  // Only a relay on every network needs the computer's name. Otherwise it is empty, and
  // ResolvedAddresses returns at once without a lookup.
  const std::string name = listened.is_unspecified() ? asio::ip::host_name() : std::string();
  const std::vector<std::string> hosts =
      LinkHosts(options_.host, listened, listened.is_unspecified() ? NetworkAddresses() : std::vector<asio::ip::address>{},
                name, ResolvedAddresses(name));
  std::vector<online::JoinLink> links;
  // LinkHosts gives at least one host and puts a numeric address first, which links.front() and
  // make_address below rely on.
  for (const std::string& host : hosts) links.push_back({host, Port(), AccessKey()});
  for (const online::JoinLink& link : links) out_ << "join " << FormatJoinLink(link) << '\n';
  if (bridge_.Site().empty()) {
    out_.flush();
    return;
  }
  const auto page = [this](const online::JoinLink& link) { return "http://" + link.Authority() + "/" + AccessKey() + "/"; };
  for (const online::JoinLink& link : links) out_ << "open " << page(link) << '\n';
  // A code of this computer's own address would lead a phone nowhere.
  const bool reachable = !asio::ip::make_address(links.front().host).is_loopback();
  if (options_.qr_code && reachable) {
    // The code is an extra: when none can be made, the links above still stand.
    if (const std::optional<std::vector<std::string>> code = TerminalQrCode(page(links.front()))) {
      out_ << "scan to open " << page(links.front()) << " on a phone:\n";
      for (const std::string& line : *code) out_ << line << '\n';
    }
  }
  out_.flush();
}

int Relay::Run() {
  io_.run();
  return bridge_.Status();
}

void Relay::Stop() {
  // Posted so that the bridge is stopped by the thread that runs the loop, not by the caller's;
  // Stop returns without waiting for it.
  asio::post(io_, [this] { bridge_.Stop(); });
}

}  // namespace vingurkas::server
