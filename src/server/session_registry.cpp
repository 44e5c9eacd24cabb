/*
 * Decides when a session has outlived its limits and words the reason, and makes the random id and
 * the UTC-stamped file name for a record.
 */
#include "server/session_registry.h"

#include <ctime>
#include <random>

namespace vingurkas::server {
namespace {

constexpr std::string_view kIdAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::size_t kIdCharacters = 8;

}  // namespace

std::optional<Overstay> LifetimeOver(ServerClock::time_point made, std::optional<ServerClock::time_point> joined,
                                    ServerClock::time_point now) {
  // Both limits count from `made`; joining only lifts the first. A session made at 0:00 and joined
  // at 0:09 is over at 24:00.
  if (!joined && now - made >= kUnjoinedLifetime) return Overstay::unjoined;
  if (now - made >= kLongestSession) return Overstay::day_over;
  return std::nullopt;
}

std::string_view OverstayReason(Overstay overstay) {
  return overstay == Overstay::unjoined ? "nobody joined the session within 10 minutes"
                                      : "the session has lasted a day, the longest a session may";
}

std::string MakeSessionId() {
  std::random_device device;  // the kernel's generator, drawn anew for each id
  std::uint64_t bits = (std::uint64_t{device()} << 32) | device();
  std::string id;
  // Six bits pick one of 64 characters, so the index cannot run past the alphabet; eight picks use
  // 48 of the 64 bits drawn. Low bits of 26 give 'a'.
  for (std::size_t i = 0; i < kIdCharacters; ++i, bits >>= 6) id += kIdAlphabet[bits & 63];
  return id;
}

std::string RecordFileName(std::chrono::system_clock::time_point start, std::string_view id) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(start);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  return std::string(stamp) + "-" + std::string(id) + ".keys";
}

}  // namespace vingurkas::server
