/*
 * Thins out repeated log lines kind by kind. Refused writes a kind's first line and opens its
 * second in kinds_; later ones only replace the last line and raise the count. One timer serves
 * all kinds: it waits for the earliest end, lets WriteCounted settle what is due and is set again
 * until the map is empty.
 */
#include "server/refusal_log.h"

#include <algorithm>

namespace vingurkas::server {
namespace {

constexpr auto kSecond = std::chrono::seconds(1);

}  // namespace

RefusalLog::RefusalLog(asio::io_context& io, Write write) : timer_(io), write_(std::move(write)) {}

void RefusalLog::Refused(const std::string& kind, const std::string& line) {
  if (closed_) return write_(line, 1);
  const auto running = kinds_.find(kind);
  if (running != kinds_.end()) {
    // Of five refusals within a second, the first is written at once and the fifth at the end,
    // with a count of 4.
    running->second.last = line;
    ++running->second.counted;
    return;
  }
  write_(line, 1);
  kinds_[kind] = Kind{Clock::now() + kSecond, std::string(), 0};
  WaitForNextSecond();
}

void RefusalLog::Close() {
  if (closed_) return;
  // Set before the cancel, so that a wait already due to run also returns without writing.
  closed_ = true;
  timer_.cancel();
  for (const auto& [kind, counted] : kinds_) {
    if (counted.counted > 0) write_(counted.last, counted.counted);
  }
  kinds_.clear();
}

// A kind whose second has ended writes what it counted and begins another second, or,
// having counted nothing, is done.
void RefusalLog::WriteCounted(Clock::time_point now) {
  for (auto kind = kinds_.begin(); kind != kinds_.end();) {
    Kind& counted = kind->second;
    if (counted.second_ends > now) {
      ++kind;
    } else if (counted.counted == 0) {
      kind = kinds_.erase(kind);
    } else {
      write_(counted.last, counted.counted);
      counted = Kind{now + kSecond, std::string(), 0};
      ++kind;
    }
  }
}

void RefusalLog::WaitForNextSecond() {
  // One wait is enough: a kind added later ends no sooner than those already running.
  if (waiting_ || kinds_.empty()) return;
  const auto next = std::min_element(kinds_.begin(), kinds_.end(), [](const auto& a, const auto& b) {
    return a.second.second_ends < b.second.second_ends;
  });
  waiting_ = true;
  timer_.expires_at(next->second.second_ends);
  timer_.async_wait([this](beast::error_code error) {
    waiting_ = false;
    if (error || closed_) return;
    WriteCounted(Clock::now());
    WaitForNextSecond();
  });
}

}  // namespace vingurkas::server
