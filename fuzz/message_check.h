#pragma once
// The messages' decoders on any bytes: what either side decodes, its encoder gives back
// byte for byte, so no message means two things and none is read past its fields. The
// fuzz target and the robustness tests share it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vingurkas::fuzz {

// What is wrong with the decoders' answer to these bytes, if anything.
std::optional<std::string> MessageFaultOf(const std::uint8_t* data, std::size_t size);

}  // namespace vingurkas::fuzz
