// What watchers that never read cost the relay (not a Google Benchmark: it runs in wall
// time). It starts the relay program, has one seat type a log of KEYS keys, then opens
// WATCHERS watchers that say hello and never read a byte (a receive window of 4 KiB),
// while the seat goes on at play pace for SECONDS; it prints the relay's memory before
// the watchers came and at its peak, and its CPU while they were there.
//
//     sleeping_watchers PROGRAM [WATCHERS] [KEYS] [SECONDS]
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "process_figures.h"
#include "relay_process.h"
#include "support/raw_peer_test_support.h"

namespace vingurkas::online {
namespace {

using Clock = std::chrono::steady_clock;

int Run(const std::string& program, int watchers, std::size_t keys, int seconds) {
  const RelayProcess relay_process(program, {"--seats", "1", "--start", "12:00:00.00"});
  const std::optional<JoinLink>& link = relay_process.Link();
  if (!link) return 1;
  const pid_t relay = relay_process.Pid();
  const std::string port = std::to_string(link->port);
  const std::string target = "/" + link->key;

  testing::RawPeer seat(port, target);
  seat.Send(testing::HelloFrom(Role::Seat));
  const std::vector<LoggedKey> typed = testing::TypeKeys(seat, keys);
  std::size_t log_bytes = 0;
  for (std::size_t at = 0; at < typed.size(); at += kMaxKeysPerMessage) {
    const std::size_t end = std::min(typed.size(), at + kMaxKeysPerMessage);
    log_bytes += Encode(RelayMessage{Keys{{typed.begin() + static_cast<std::ptrdiff_t>(at),
                                           typed.begin() + static_cast<std::ptrdiff_t>(end)}}})
                     .size();
  }
  const long rss_before = ResidentKibOf(relay);
  const double cpu_before = CpuSecondsOf(relay);
  const Clock::time_point start = Clock::now();

  std::vector<std::unique_ptr<testing::RawPeer>> sleepers;
  for (int i = 0; i < watchers; ++i) {
    sleepers.push_back(std::make_unique<testing::RawPeer>(port, target, std::chrono::seconds(5), 4096));
    sleepers.back()->Send(testing::HelloFrom(Role::Watcher));
  }
  // The seat plays on in step with the wall clock, a horizon every ten milliseconds, from
  // the one it gave last (a twentieth of a second past its last key).
  const VirtualTime from = typed.back().at + kBaseRateHz / 20;
  long rss_peak = rss_before;
  for (int tick = 1; Clock::now() < start + std::chrono::seconds(seconds); ++tick) {
    seat.Send(Encode(PeerMessage{Horizon{from + VirtualTime(tick) * kBaseRateHz / 100}}));
    // The frontier it moves comes within a refresh; reading it answers the relay's pings too.
    if (!seat.Next()) {
      std::cerr << "the seat lost the relay at tick " << tick << ": " << seat.LastWord() << "\n";
      return 1;
    }
    rss_peak = std::max(rss_peak, ResidentKibOf(relay));
    std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * tick));
  }
  const double cpu = CpuSecondsOf(relay) - cpu_before;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("log of %zu keys, %.2f MiB of Keys messages; %d watchers that never read, for %.1f s:\n", typed.size(),
              static_cast<double>(log_bytes) / (1 << 20), watchers, wall);
  std::printf("relay RSS %.1f MB before them, %.1f MB at the peak (sampled every 10 ms); CPU %.2f s, %.1f%% of one core\n",
              static_cast<double>(rss_before) * 1024 / 1e6, static_cast<double>(rss_peak) * 1024 / 1e6, cpu,
              100 * cpu / wall);
  return 0;
}

}  // namespace
}  // namespace vingurkas::online

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: sleeping_watchers PROGRAM [WATCHERS] [KEYS] [SECONDS]\n";
    return 2;
  }
  return vingurkas::online::Run(argv[1], argc > 2 ? std::stoi(argv[2]) : 95,
                                argc > 3 ? std::stoul(argv[3]) : 85'000, argc > 4 ? std::stoi(argv[4]) : 40);
}
