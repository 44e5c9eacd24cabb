#pragma once
// The log's refusals, which come as fast as anyone cares to cause them: each kind is
// written once a second at most. The first of a kind at once; while more follow, one line
// a second, the last of them, with how many refusals it stands for.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "server/beast.h"

namespace vingurkas::server {

class RefusalLog {
 public:
  // Writes `line` for `count` refusals of its kind (1 for a first one).
  using Write = std::function<void(const std::string& line, std::uint64_t count)>;
  RefusalLog(asio::io_context& io, Write write);
  RefusalLog(const RefusalLog&) = delete;
  RefusalLog& operator=(const RefusalLog&) = delete;

  void Refused(const std::string& kind, const std::string& line);
  // Writes what is counted and not yet written; from now on each refusal is written as it comes.
  void Close();

 private:
  using Clock = std::chrono::steady_clock;
  struct Kind {
    Clock::time_point second_ends;
    std::string last;
    std::uint64_t counted = 0;
  };
  void WriteCounted(Clock::time_point now);
  void WaitForNextSecond();

  asio::steady_timer timer_;
  Write write_;
  std::map<std::string, Kind> kinds_;  // those whose second is running
  bool waiting_ = false;
  bool closed_ = false;
};

}  // namespace vingurkas::server
