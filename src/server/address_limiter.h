#pragma once
// How often one address may ask for something costly (a new session): a bucket per
// address that holds `burst` requests and fills again at `per_minute`. An address whose
// bucket is full again is forgotten, and the table has a bound, so that a crowd of
// addresses cannot make it grow without end; when it is full of addresses that asked
// just now, a new address waits too.
#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>

namespace vingurkas::server {

class AddressLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  AddressLimiter(double per_minute, double burst, std::size_t max_addresses = 65536);
  // Whether `address` may ask now; a yes takes one request from its bucket.
  bool Allow(const std::string& address, Clock::time_point now);
  std::size_t Tracked() const { return buckets_.size(); }

 private:
  struct Bucket {
    double tokens;
    Clock::time_point at;
  };
  double Refilled(const Bucket& bucket, Clock::time_point now) const;
  void ForgetFull(Clock::time_point now);

  double per_second_;
  double burst_;
  std::size_t max_addresses_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace vingurkas::server
