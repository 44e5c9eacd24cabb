#pragma once
// A file's bytes sent on a socket by the system, straight from the file (sendfile): the
// relay copies none of them through its own memory, and each turn of its loop moves at
// most one piece, so that the session's own work never waits behind a download.
#include <chrono>
#include <cstdint>
#include <functional>

#include "server/beast.h"

namespace vingurkas::server {

// Sends `size` bytes of `file` from its start on `socket` as the socket takes them, then
// calls `done` with no error; with one if the socket fails, the file ends short or
// `deadline` passes first. `socket` must outlive the call of `done`.
void SendFile(tcp::socket& socket, beast::file_posix file, std::uint64_t size,
              std::chrono::steady_clock::time_point deadline, std::function<void(beast::error_code)> done);

}  // namespace vingurkas::server
