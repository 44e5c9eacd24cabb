/*
 * Grants or refuses requests by a token bucket per address. Buckets are topped up only when looked
 * at, from the time gone since their last stamp, so no timer is needed; the caller passes in the
 * time.
 */
#include "server/address_limiter.h"

#include <algorithm>
#include <stdexcept>

namespace vingurkas::server {

AddressLimiter::AddressLimiter(double per_minute, double burst, std::size_t max_addresses)
    : per_second_(per_minute / 60), burst_(burst), max_addresses_(max_addresses) {
  if (per_minute <= 0 || burst < 1 || max_addresses == 0) throw std::invalid_argument("a limiter that allows nothing");
}

double AddressLimiter::Refilled(const Bucket& bucket, Clock::time_point now) const {
  const double seconds = std::chrono::duration<double>(now - bucket.at).count();
  // At 6 a minute, 5 seconds add 0.5 of a token; a `now` before the stamp adds nothing.
  return std::min(burst_, bucket.tokens + std::max(0.0, seconds) * per_second_);
}

void AddressLimiter::ForgetFull(Clock::time_point now) {
  // A full bucket answers as a new one would, so dropping it changes no later verdict.
  std::erase_if(buckets_, [&](const auto& entry) { return Refilled(entry.second, now) >= burst_; });
}

bool AddressLimiter::Allow(const std::string& address, Clock::time_point now) {
  auto found = buckets_.find(address);
  if (found == buckets_.end()) {
    if (buckets_.size() >= max_addresses_) ForgetFull(now);
    if (buckets_.size() >= max_addresses_) return false;
    found = buckets_.emplace(address, Bucket{burst_, now}).first;
  }
  Bucket& bucket = found->second;
  bucket.tokens = Refilled(bucket, now);
  bucket.at = now;
  if (bucket.tokens < 1) return false;
  bucket.tokens -= 1;
  return true;
}

}  // namespace vingurkas::server
