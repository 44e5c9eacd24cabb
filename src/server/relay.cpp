#include "server/relay.h"

#include <filesystem>
#include <ostream>

#include "host/shown_text.h"
#include "online/join_link.h"

namespace vingurkas::server {
namespace {

BridgeOptions BridgeOptionsOf(const RelayOptions& options) {
  BridgeOptions bridge;
  bridge.session = options.session;
  bridge.record_path = options.record_path;
  bridge.max_connections = options.max_connections;
  bridge.grace_ms = options.grace_ms;
  return bridge;
}

}  // namespace

Relay::Relay(const RelayOptions& options, std::ostream& out, std::ostream& log)
    : options_(options),
      out_(out),
      log_(log),
      bridge_(io_, BridgeOptionsOf(options), out, log, [this] { listener_.Close(); }),
      listener_(io_, bridge_) {}

std::optional<int> Relay::Listen() {
  beast::error_code error;
  const asio::ip::address address = asio::ip::make_address(options_.host, error);
  if (error) {
    log_ << "vingurkas: --listen: '" << options_.host << "' is not an IP address\n";
    return 2;
  }
  if (!options_.site.empty()) {
    std::error_code site_error;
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
  online::JoinLink link{options_.host, Port(), AccessKey()};
  if (address.is_unspecified()) link.host = asio::ip::host_name();
  out_ << "join " << FormatJoinLink(link) << std::endl;
  if (!bridge_.Site().empty()) out_ << "open http://" << link.Authority() << "/" << AccessKey() << "/" << std::endl;
  listener_.Accept();
  return std::nullopt;
}

int Relay::Run() {
  io_.run();
  return bridge_.Status();
}

void Relay::Stop() {
  asio::post(io_, [this] { bridge_.Stop(); });
}

}  // namespace vingurkas::server
