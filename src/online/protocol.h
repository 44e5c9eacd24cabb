#pragma once
// The messages between the relay and its peers: binary WebSocket messages, one message
// per frame, little-endian, first byte the kind. Every message has a fixed layout (or a
// count that fixes it); anything else is malformed and refused. The browser's peer
// runs this same code in its program; its page only carries the bytes.
//
//   peer -> relay
//     1 Hello        u16 protocol, u8 role (0 seat, 1 watcher), u8 n, n bytes program version,
//                    u64 rejoin: the token of the seat this peer held before its link
//                    dropped (0 on a first join)
//     2 Horizon      u64 earliest stamp this seat may still ask for (its own time plus the
//                    input delay: the relay counts no more than a little past frontier + delay)
//     3 AskKey       u64 asked stamp, u8 code, u8 scan
//     4 Fingerprint  u32 virtual second (1, 2, 3, ... in turn), u64 hash
//     5 Done         u64 virtual time of the end, u8 ended (1) or stopped (0)
//   relay -> peer
//     65 Welcome     u16 protocol, u8 seat (0 watcher, 1..8), u8 seats, u32 start in
//                    hundredths since midnight, u64 input delay, u64 the seat's rejoin
//                    token (0 for a watcher)
//     66 Keys        u8 n (1..kMaxKeysPerMessage), n x (u64 stamp, u8 seat, u8 code, u8 scan)
//     67 Frontier    u64 frontier, u8 the seats it waits for (bit s-1 for seat s); sent
//                    when it has moved, paced (a seat: once a refresh, and with keys)
//     68 End         u8 n, n bytes: why the session ended for this peer (refused, out of step)
//     69 Roster      u8 n (the seats, 1..8), n x u8 seat state (0 open, 1 playing, 2 away,
//                    3 gone, 4 finished), u16 watchers connected
//
// Times are virtual time in units of 1/1193180 s since program start. The frontier
// UINT64_MAX means "nothing holds you back".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "services/keyboard.h"
#include "services/scan_codes.h"
#include "services/virtual_time.h"

namespace vingurkas::online {

// 2: the relay also sends who is connected (Roster), which a peer of protocol 1 would
// take for a malformed message.
// 3: the hello and the welcome carry the seat's rejoin token.
inline constexpr std::uint16_t kProtocolVersion = 3;
// No message is longer; a frame over this is refused before it is read.
inline constexpr std::size_t kMaxMessageBytes = 1024;
inline constexpr std::size_t kMaxKeysPerMessage = 64;
inline constexpr std::size_t kMaxTextBytes = 200;
inline constexpr VirtualTime kNoFrontier = UINT64_MAX;
inline constexpr int kMaxSeats = 8;
// Each seat's phone steers with a pair of keys of its own.
static_assert(kMaxSeats <= scan::kButtonPairs);

enum class Role : std::uint8_t { Seat = 0, Watcher = 1 };

struct Hello {
  std::uint16_t protocol = kProtocolVersion;
  Role role = Role::Seat;
  std::string program;
  std::uint64_t rejoin = 0;
};
struct Horizon {
  VirtualTime at = 0;
};
struct AskKey {
  VirtualTime at = 0;
  Key key;
};
struct Fingerprint {
  std::uint32_t second = 0;
  std::uint64_t hash = 0;
};
struct Done {
  VirtualTime at = 0;
  bool ended = true;
};

struct Welcome {
  std::uint16_t protocol = kProtocolVersion;
  int seat = 0;  // 0 for a watcher
  int seats = 0;
  std::uint32_t start_hundredths = 0;
  VirtualTime delay = 0;
  // Given back in the hello of a link that comes back, it returns the seat to its peer.
  std::uint64_t rejoin = 0;
};
// A key of the session's log: final, in log order.
struct LoggedKey {
  VirtualTime at = 0;
  int seat = 1;
  Key key;
  friend bool operator==(const LoggedKey&, const LoggedKey&) = default;
};
struct Keys {
  std::vector<LoggedKey> keys;
};
struct Frontier {
  VirtualTime at = 0;
  std::uint8_t waiting_for = 0;
  friend bool operator==(const Frontier&, const Frontier&) = default;
};
struct End {
  std::string reason;
};
// Who is in the session, for the players to see; it changes nothing in the game.
enum class SeatState : std::uint8_t {
  Open = 0,      // nobody has taken it yet
  Playing = 1,   // its peer is connected
  Away = 2,      // its peer's link has gone; the seat still holds the others through the grace
  Gone = 3,      // its peer has gone and the game goes on without it
  Finished = 4,  // its peer has seen the program end
};
inline constexpr std::uint8_t kLastSeatState = 4;
struct Roster {
  std::vector<SeatState> seats;  // seat s at s - 1
  std::uint16_t watchers = 0;
  friend bool operator==(const Roster&, const Roster&) = default;
};

using PeerMessage = std::variant<Hello, Horizon, AskKey, Fingerprint, Done>;
using RelayMessage = std::variant<Welcome, Keys, Frontier, End, Roster>;

using Bytes = std::vector<std::uint8_t>;

Bytes Encode(const PeerMessage& message);
Bytes Encode(const RelayMessage& message);
// None when the bytes are not exactly one well-formed message of that side.
std::optional<PeerMessage> DecodePeerMessage(const std::uint8_t* data, std::size_t size);
std::optional<RelayMessage> DecodeRelayMessage(const std::uint8_t* data, std::size_t size);

// Whether the keyboard can deliver this key to the game.
bool IsDeliverableKey(Key key);

}  // namespace vingurkas::online
