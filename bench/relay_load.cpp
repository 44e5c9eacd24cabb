// The relay under a session's load, measured (not a Google Benchmark: it runs at play
// pace, in wall time). It starts the relay program, seats three players that report
// horizons and type at a person's pace in step with the wall clock, adds watchers, and
// prints the relay's CPU share, the bytes each watcher receives per second, and how long
// after a key is asked for it reaches the watchers, against the input delay, and the
// messages a seat and a watcher receive per second, by kind.
//
//     relay_load PROGRAM [WATCHERS] [SECONDS] [HORIZON_STEP_MS] [KEYS 1|0]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/relay_link.h"
#include "online/session.h"
#include "process_figures.h"
#include "relay_process.h"

namespace vingurkas::online {
namespace {

using Clock = std::chrono::steady_clock;

const char* KindName(const RelayMessage& message) {
  static const char* const names[] = {"Welcome", "Keys", "Frontier", "End", "Roster"};
  return names[message.index()];
}

void PrintKinds(const char* who, const std::map<std::string, std::uint64_t>& kinds, double wall) {
  std::uint64_t total = 0;
  for (const auto& [kind, count] : kinds) total += count;
  std::printf("messages per second to %s: %.1f", who, static_cast<double>(total) / wall);
  for (const auto& [kind, count] : kinds) std::printf(", %s %.1f", kind.c_str(), static_cast<double>(count) / wall);
  std::printf("\n");
}

int Run(const std::string& program, int watchers, int seconds, int step_ms, bool typing) {
  const RelayProcess relay_process(program, {"--seats", "3", "--wait", "--start", "12:00:00.00"});
  const std::optional<JoinLink>& link = relay_process.Link();
  if (!link) return 1;
  const pid_t relay = relay_process.Pid();
  std::string error;

  std::atomic<bool> running{true};
  std::mutex mutex;
  std::map<VirtualTime, Clock::time_point> asked;  // by stamp
  std::vector<double> delays_ms;
  std::vector<std::uint64_t> received(static_cast<std::size_t>(watchers), 0);
  std::map<std::string, std::uint64_t> seat_kinds, watcher_kinds;  // of seat 1 and the first watcher
  std::atomic<bool> counting{false};

  std::vector<std::unique_ptr<RelayLink>> watcher_links;
  for (int i = 0; i < watchers; ++i) watcher_links.push_back(RelayLink::Connect(*link, Role::Watcher, error));
  std::vector<std::unique_ptr<RelayLink>> seat_links;
  for (int i = 0; i < 3; ++i) seat_links.push_back(RelayLink::Connect(*link, Role::Seat, error));
  for (const auto& l : watcher_links) {
    if (!l) return 1;
  }
  for (const auto& l : seat_links) {
    if (!l) return 1;
  }

  std::vector<std::thread> threads;
  for (int w = 0; w < watchers; ++w) {
    threads.emplace_back([&, w] {
      while (running) {
        const std::optional<RelayMessage> message = watcher_links[static_cast<std::size_t>(w)]->Next(std::chrono::milliseconds(50));
        if (!message) continue;
        received[static_cast<std::size_t>(w)] += Encode(*message).size();
        if (w != 0) continue;
        if (counting) ++watcher_kinds[KindName(*message)];
        if (const auto* keys = std::get_if<Keys>(&*message)) {
          const std::lock_guard lock(mutex);
          for (const LoggedKey& key : keys->keys) {
            const auto found = asked.find(key.at);
            if (found != asked.end()) {
              delays_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - found->second).count());
            }
          }
        }
      }
    });
  }

  threads.emplace_back([&] {
    while (running) {
      const std::optional<RelayMessage> message = seat_links[0]->Next(std::chrono::milliseconds(50));
      if (message && counting) ++seat_kinds[KindName(*message)];
    }
  });

  const VirtualTime delay = kDefaultInputDelay;
  const Clock::time_point start = Clock::now();
  const double cpu_before = CpuSecondsOf(relay);
  counting = true;
  threads.emplace_back([&] {
    // Three players in step with the wall clock, out of phase by a millisecond each:
    // horizons every step, four keys a second each (or none: a still prompt), a
    // fingerprint every second.
    for (int tick = 0; running; ++tick) {
      const VirtualTime now = VirtualTime(tick) * kBaseRateHz / 1000;
      for (int s = 0; s < 3; ++s) {
        RelayLink& seat = *seat_links[static_cast<std::size_t>(s)];
        if (typing && tick % 250 == s * 80) {
          const VirtualTime at = now + delay + static_cast<VirtualTime>(s);
          {
            const std::lock_guard lock(mutex);
            asked[at] = Clock::now();
          }
          seat.Send(AskKey{at, Key::Ordinary(static_cast<std::uint8_t>("qwe"[s]))});
        }
        if (tick % step_ms == s % step_ms) seat.Send(Horizon{now + delay});
        if (tick % 1000 == 0 && tick > 0) seat.Send(Fingerprint{static_cast<std::uint32_t>(tick / 1000), 1});
      }
      for (const auto& w : watcher_links) {
        if (tick % 1000 == 0 && tick > 0) w->Send(Fingerprint{static_cast<std::uint32_t>(tick / 1000), 1});
      }
      std::this_thread::sleep_until(start + std::chrono::milliseconds(tick + 1));
    }
  });
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double cpu = CpuSecondsOf(relay) - cpu_before;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  counting = false;
  running = false;
  for (std::thread& t : threads) t.join();

  std::sort(delays_ms.begin(), delays_ms.end());
  std::uint64_t total = 0;
  for (const std::uint64_t bytes : received) total += bytes;
  std::printf("relay CPU with 3 seats and %d watchers at play pace: %.1f%% of one core (%.2f s in %.1f s)\n", watchers,
              100 * cpu / wall, cpu, wall);
  std::printf("payload received per watcher: %.0f bytes/s (WebSocket framing adds 2 bytes a message)\n",
              static_cast<double>(total) / watchers / wall);
  if (!delays_ms.empty()) {
    std::printf("key asked -> in a watcher's log: median %.2f ms, 99%% %.2f ms, max %.2f ms (%zu keys); D = %.0f ms\n",
                delays_ms[delays_ms.size() / 2], delays_ms[delays_ms.size() * 99 / 100], delays_ms.back(),
                delays_ms.size(), ToSeconds(delay) * 1000);
  }
  PrintKinds("seat 1", seat_kinds, wall);
  PrintKinds("a watcher", watcher_kinds, wall);
  for (auto& l : seat_links) l->Close();
  for (auto& l : watcher_links) l->Close();
  return 0;
}

}  // namespace
}  // namespace vingurkas::online

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: relay_load PROGRAM [WATCHERS] [SECONDS]\n";
    return 2;
  }
  return vingurkas::online::Run(argv[1], argc > 2 ? std::stoi(argv[2]) : 50, argc > 3 ? std::stoi(argv[3]) : 20,
                                std::max(1, argc > 4 ? std::stoi(argv[4]) : 10), argc > 5 ? std::stoi(argv[5]) != 0 : true);
}
