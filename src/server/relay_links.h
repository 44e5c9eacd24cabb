#pragma once
// The links the relay prints for the players: one for each way another computer can
// reach this one. A relay that listens on every network has no one address of its own,
// and the computer's bare name is often one that a phone on the same Wi-Fi cannot look
// up, so each address of the computer's networks gets its link, and the name one only
// where it leads to one of them.
#include <string>
#include <vector>

#include "server/beast.h"

namespace vingurkas::server {

// The hosts the links name, in the order they are printed. `listened` is the address the
// relay listens on, as given (`listen_host`). A given address is the only one. For every
// network (0.0.0.0; :: for IPv6 too): each of `networks` that another computer can reach
// (not loopback; for IPv6 not link-local, which needs the interface named), each once,
// then `name` when it resolves to one of them (`name_resolves_to`); a computer with no
// such address gets the loopback address, so that it can at least join itself.
std::vector<std::string> LinkHosts(const std::string& listen_host, const asio::ip::address& listened,
                                   const std::vector<asio::ip::address>& networks, const std::string& name,
                                   const std::vector<asio::ip::address>& name_resolves_to);

// The addresses of this computer's networks that are up, as the system lists them.
std::vector<asio::ip::address> NetworkAddresses();

// The addresses `name` resolves to; none when it does not.
std::vector<asio::ip::address> ResolvedAddresses(const std::string& name);

}  // namespace vingurkas::server
