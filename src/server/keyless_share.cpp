/*
 * Keeps the connections in arrival order beside a count per address, and closes old ones to admit
 * new. The list and the counts must change together: Enter, Attribute, Leave and GiveUpEntry pair
 * a change to an entry with Count, and the trims then read the counts to choose whom to drop.
 */
#include "server/keyless_share.h"

#include <algorithm>
#include <stdexcept>

namespace vingurkas::server {

KeylessShare::KeylessShare(KeylessLimits limits) : limits_(limits) {
  // With a limit of 0 the trims could find no entry but the newcomer, and GiveUpEntry would be
  // handed end().
  if (limits.share < 1 || limits.per_address < 1) throw std::invalid_argument("a share that lets no connection in");
}

int KeylessShare::From(const std::string& address) const {
  const auto found = per_address_.find(address);
  return found == per_address_.end() ? 0 : found->second;
}

void KeylessShare::Count(const std::string& address, int change) {
  if ((per_address_[address] += change) == 0) per_address_.erase(address);
}

KeylessShare::Place KeylessShare::Enter(const std::string& address, bool no_ones_yet, GiveUp give_up) {
  const Place place = next_place_++;
  // Connections that are no one's yet are counted together under the empty address, which
  // TrimShare weighs like any other.
  entries_.push_back({place, no_ones_yet ? std::string() : address, std::move(give_up)});
  Count(entries_.back().address, 1);
  if (!no_ones_yet) TrimAddress(address, place);
  TrimShare(place);
  return place;
}

void KeylessShare::Attribute(Place place, const std::string& client) {
  const auto entry = std::find_if(entries_.begin(), entries_.end(), [place](const Entry& e) { return e.place == place; });
  if (entry == entries_.end() || client.empty() || entry->address == client) return;
  Count(entry->address, -1);
  entry->address = client;
  Count(client, 1);
  TrimAddress(client, place);
}

void KeylessShare::Leave(Place place) {
  const auto entry = std::find_if(entries_.begin(), entries_.end(), [place](const Entry& e) { return e.place == place; });
  if (entry == entries_.end()) return;
  Count(entry->address, -1);
  entries_.erase(entry);
}

void KeylessShare::GiveUpAll() {
  while (!entries_.empty()) GiveUpEntry(entries_.begin(), Why::closing);
}

void KeylessShare::GiveUpEntry(Entries::iterator entry, Why why) {
  // The entry goes before the callback runs, so a Leave that follows from it finds nothing and the
  // count is not lowered twice.
  const GiveUp give_up = std::move(entry->give_up);
  Count(entry->address, -1);
  entries_.erase(entry);
  if (give_up) give_up(why);
}

void KeylessShare::TrimAddress(const std::string& address, Place keep) {
  while (From(address) > limits_.per_address) {
    GiveUpEntry(std::find_if(entries_.begin(), entries_.end(),
                             [&](const Entry& e) { return e.address == address && e.place != keep; }),
                Why::room);
  }
}

void KeylessShare::TrimShare(Place keep) {
  while (entries_.size() > static_cast<std::size_t>(limits_.share)) {
    // With a share of 4, a holding 3, b 1 and c arriving, the total is 5 and most is 3, so a's
    // oldest goes. If each holds 1, the oldest of all goes.
    int most = 0;
    for (const auto& [address, count] : per_address_) most = std::max(most, count);
    // Of the addresses that hold the most, the one whose oldest came first.
    GiveUpEntry(std::find_if(entries_.begin(), entries_.end(),
                             [&](const Entry& e) { return e.place != keep && From(e.address) == most; }),
                Why::room);
  }
}

std::string AddressOf(const tcp::socket& socket) {
  beast::error_code error;
  const tcp::endpoint remote = socket.remote_endpoint(error);
  return error ? std::string() : remote.address().to_string();
}

}  // namespace vingurkas::server
