#include "fuzz/message_check.h"

#include <algorithm>
#include <variant>

#include "online/protocol.h"

namespace vingurkas::fuzz {

std::optional<std::string> MessageFaultOf(const std::uint8_t* data, std::size_t size) {
  const auto same = [&](const online::Bytes& bytes) { return std::equal(bytes.begin(), bytes.end(), data, data + size); };
  if (const std::optional<online::PeerMessage> message = online::DecodePeerMessage(data, size)) {
    const online::Bytes bytes = online::Encode(*message);
    // A hello of another protocol is read only as far as its version and program, so
    // that its peer learns which one the relay speaks: its rejoin secret may be missing.
    const auto* hello = std::get_if<online::Hello>(&*message);
    const bool short_hello = hello != nullptr && hello->protocol != online::kProtocolVersion && hello->rejoin == 0 &&
                             bytes.size() == size + sizeof hello->rejoin && std::equal(data, data + size, bytes.begin());
    if (!same(bytes) && !short_hello) return "a peer's message that encodes to other bytes";
  }
  if (const std::optional<online::RelayMessage> message = online::DecodeRelayMessage(data, size)) {
    if (!same(online::Encode(*message))) return "a relay's message that encodes to other bytes";
  }
  return std::nullopt;
}

}  // namespace vingurkas::fuzz
