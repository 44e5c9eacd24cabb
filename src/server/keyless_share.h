#pragma once
// Room for the connections that have not shown a session's key: those still sending
// their request, and those being answered a page's file or a refusal. Anyone who can
// reach the port can open them by the hundred, so they have a small share of their own,
// apart from the links of the peers who have shown the key, and each address a part of
// it. A newcomer is always let in, to be read: when its address holds more than its part,
// that address's oldest other connection is given up; when all of them together are more
// than the share, the oldest of the address that holds the most. So a crowd of idle
// connections only pushes out its own, and a player's request, which comes at once, is read.
//
// A connection from a proxy the operator trusts is no one's until its request says whose
// it is: until then it counts only in the share.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <memory>
#include <unordered_map>

#include "server/beast.h"

namespace vingurkas::server {

struct KeylessLimits {
  int share = 64;        // all of them together
  int per_address = 16;  // of them from one address; a browser opens six at a time
};

class KeylessShare {
 public:
  enum class Why { room, closing };
  // Closes a connection that is given up, to make room for others or as the listener
  // closes; called once, after it has left.
  using GiveUp = std::function<void(Why)>;
  using Place = std::uint64_t;

  explicit KeylessShare(KeylessLimits limits);
  KeylessShare(const KeylessShare&) = delete;
  KeylessShare& operator=(const KeylessShare&) = delete;

  // A connection from `address` (no one's yet, for a trusted proxy's) has come; those
  // given up for it are closed before this returns.
  Place Enter(const std::string& address, bool no_ones_yet, GiveUp give_up);
  // Its request has said whose it is (a trusted proxy's word): it counts for `client` now.
  void Attribute(Place place, const std::string& client);
  // It has shown the key, or it has ended; nothing for a place already given up.
  void Leave(Place place);
  // Gives every connection up, as the listener closes.
  void GiveUpAll();

  std::size_t Size() const { return entries_.size(); }
  int From(const std::string& address) const;

 private:
  struct Entry {
    Place place;
    std::string address;  // empty while it is no one's
    GiveUp give_up;
  };
  using Entries = std::list<Entry>;
  void Count(const std::string& address, int change);
  void GiveUpEntry(Entries::iterator entry, Why why);
  // The address's oldest connection other than `keep`, given up while the address holds more than its part.
  void TrimAddress(const std::string& address, Place keep);
  void TrimShare(Place keep);

  KeylessLimits limits_;
  Entries entries_;  // oldest first
  std::unordered_map<std::string, int> per_address_;
  Place next_place_ = 1;
};

// What the log says of a connection given up to make room.
inline constexpr const char* kMadeRoom = "it had shown no key when newer connections needed the room";

// The address a connection counts for: its other end's, without the port.
std::string AddressOf(const tcp::socket& socket);

// Gives `session` its place in `share`; should it be given up, `session->GiveUp(why)`
// closes it, if it is still there.
template <class Session>
KeylessShare::Place EnterKeyless(KeylessShare& share, const std::shared_ptr<Session>& session, const std::string& address,
                                 bool no_ones_yet) {
  return share.Enter(address, no_ones_yet, [weak = std::weak_ptr<Session>(session)](KeylessShare::Why why) {
    if (const auto self = weak.lock()) self->GiveUp(why);
  });
}

}  // namespace vingurkas::server
