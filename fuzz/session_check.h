#pragma once
// The relay's session rules driven by any run of events from several made-up peers:
// joins (with a seat's secret, a made-up one or none), leaves, graces running out,
// expulsions, horizons, keys, fingerprints, ends, advances and the wall clock moving. The
// fuzz target and the robustness tests share it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vingurkas::fuzz {

// What the session did wrong on the events these bytes make, if anything: a log that
// changes what it already held, keys out of stamp order or final before a frontier
// already sent, a key in the log that its seat's peers did not type (a watcher's or
// another seat's), a frontier that goes back, a message of a watcher or of a forgotten
// peer taken, or more keys pending than the seats' caps.
std::optional<std::string> SessionFaultOf(const std::uint8_t* data, std::size_t size);

}  // namespace vingurkas::fuzz
