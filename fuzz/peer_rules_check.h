#pragma once
// A peer's rules under any relay at all: a driver on a small polling program, fed relay
// messages made from a fuzzer's bytes by a fake link, with its player pressing keys in
// between; and the rules it must keep whatever the relay sends. The fuzz target and the
// robustness tests share it.
//
// The bytes, in order:
//   4 bytes   the welcome: the seat (modulo 4, 0 watching), the seats (modulo 8, plus 1),
//             the input delay in milliseconds, the number of script keys (modulo 8);
//   2 bytes   each script key: the gap before it in milliseconds, its code;
//   then, until the bytes run out, one event after another, by its first byte modulo 8:
//   0 pause   the relay has sent nothing more for now
//   1 keys    n (modulo 4, plus 1), then n x (gap, seat, code): the gap in quarter
//             milliseconds after the later of the last key and the frontier, or before
//             the frontier when the gap byte's top bit is set
//   2 frontier  its advance in milliseconds (255: nothing holds the peer back any more),
//             and the seats it waits for
//   3 welcome again  the seat (modulo 4), its token (the same as the first welcome's, 1,
//             gives the seat back to its peer), and a byte whose low bit changes the delay
//   4 roster  a byte whose low bit gives it one seat too many
//   5 press   the player presses the key of the next byte
//   6 end     the relay ends the session
//   7 raw     n (modulo 32) bytes read as one relay message, if they are one
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "online/protocol.h"

namespace vingurkas::fuzz {

// An event of a fuzzed relay, as a recipe writes it.
struct RelayEvent {
  enum Kind : std::uint8_t { Pause, Keys, Frontier, WelcomeAgain, Roster, Press, End, Raw };
  Kind kind = Pause;
  std::vector<std::uint8_t> bytes;  // what follows the kind, as the layout above has it
};

struct PeerRun {
  online::Welcome welcome;
  std::vector<StampedKey> script;
  std::vector<RelayEvent> events;
};

PeerRun DecodePeerRun(std::span<const std::uint8_t> bytes);
// The bytes that DecodePeerRun reads as this welcome's seat, seats and delay (in whole
// milliseconds), these script keys (gaps in milliseconds) and these events.
std::vector<std::uint8_t> EncodePeerRun(int seat, int seats, int delay_ms,
                                        const std::vector<std::pair<std::uint8_t, std::uint8_t>>& script,
                                        const std::vector<RelayEvent>& events);

struct PeerReport {
  std::optional<std::string> fault;  // the first rule broken, if any
  std::optional<std::string> stopped;  // why the driver stopped the program, if it did
                                       // (else it ran to the longest run, 60 s)
  std::size_t asks = 0;                // keys the peer asked for
  std::size_t keys_delivered = 0;      // keys of the log handed to the program
  std::size_t welcomes_again = 0;
  VirtualTime ran_to = 0;
};

// Runs the peer on the fuzzed relay. The rules: the program never polls at or past the
// frontier it knows; no key of the log reaches the keyboard at or before a poll that has
// happened; asks and horizons never go back (nor an ask behind a horizon told); a
// watcher asks for nothing; fingerprints go 1, 2, 3, ..., again from 1 after a welcome
// again, each second's the same every time; the end is told at most once; nothing else
// is thrown.
PeerReport RunPeerRules(const PeerRun& run);

}  // namespace vingurkas::fuzz
