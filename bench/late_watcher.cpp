// A late watcher's catch-up, measured (not a Google Benchmark: it runs the program). It
// starts the relay program with one seat, which types a key script's keys as fast as
// the relay takes them (each at its own stamp), so that the session's log is the whole
// script; then, RUNS times one after the other, a headless watcher joins the session,
// replays the log and stops at the last key's second. It prints the watcher's wall time
// and CPU (user + system) as min / median / max, with the load average, and how long the
// seat took to make the log.
//
//     late_watcher PROGRAM SCRIPT [RUNS]
#include <sys/resource.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host/key_script.h"
#include "online/peer_driver.h"
#include "relay_process.h"
#include "support/raw_peer_test_support.h"

namespace vingurkas::online {
namespace {

using Clock = std::chrono::steady_clock;

// The relay counts a seat's horizon up to the frontier plus the input delay: the longest
// delay it takes lets the seat make the log in the fewest round trips.
constexpr int kDelayMs = 1000;
constexpr VirtualTime kDelay = kBaseRateHz * kDelayMs / 1000;

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one;
  file >> one;
  return one;
}

// Types every key of `keys` at its own stamp, a delay's worth at a time, each lot made
// final (the frontier past it) before the next. False when the relay would not take them.
// Each message goes out at once (the raw peer's socket does not wait for the one before
// to be acknowledged), so a lot costs one round trip.
bool TypeLog(testing::RawPeer& seat, const std::vector<StampedKey>& keys) {
  VirtualTime frontier = 0;
  std::size_t next = 0;
  const VirtualTime end = keys.empty() ? 0 : keys.back().at + 1;
  while (frontier < end) {
    const VirtualTime horizon = std::min(frontier + kDelay, end);
    for (; next < keys.size() && keys[next].at < horizon; ++next) {
      seat.Send(Encode(PeerMessage{AskKey{keys[next].at, keys[next].key}}));
    }
    seat.Send(Encode(PeerMessage{Horizon{horizon}}));
    while (frontier < horizon) {
      const std::optional<RelayMessage> message = seat.Next();
      if (!message) return false;
      if (const auto* moved = std::get_if<Frontier>(&*message)) frontier = moved->at;
    }
  }
  return true;
}

struct Spread {
  double least, median, most;
};
Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2], values.back()};
}

int Run(const std::string& program, const std::string& script_path, int runs) {
  const KeyScript script = ReadKeyScript(script_path);
  if (script.keys.empty()) {
    std::cerr << script_path << ": no keys\n";
    return 2;
  }
  const std::string start = FormatTimeOfDay(script.start.value_or(TimeOfDay{12, 0, 0, 0}));
  const RelayProcess relay(program, {"--seats", "1", "--delay", std::to_string(kDelayMs), "--start", start});
  if (!relay.Link()) return 1;
  testing::RawPeer seat(std::to_string(relay.Link()->port), relay.Link()->Target());
  seat.Send(Encode(PeerMessage{Hello{kProtocolVersion, Role::Seat, VINGURKAS_VERSION}}));
  const std::optional<RelayMessage> welcome = seat.Next();
  if (!seat.Upgraded() || !welcome || !std::holds_alternative<Welcome>(*welcome)) {
    std::cerr << "the seat was not welcomed\n";
    return 1;
  }
  const Clock::time_point typing = Clock::now();
  if (!TypeLog(seat, script.keys)) {
    std::cerr << "the relay did not take the log\n";
    return 1;
  }
  std::printf("the seat made a log of %zu keys (%.0f s of virtual time) in %.2f s\n", script.keys.size(),
              ToSeconds(script.keys.back().at), std::chrono::duration<double>(Clock::now() - typing).count());

  const std::string until = FormatSeconds(script.keys.back().at + 1);
  const std::string output =
      (std::filesystem::temp_directory_path() / ("late-watcher-" + std::to_string(getpid()) + ".out")).string();
  std::vector<double> walls, cpus;
  std::string loads;
  for (int run = 0; run < runs; ++run) {
    loads += (run == 0 ? "" : " ") + LoadAverage();
    const double cpu_before = ChildrenCpuSeconds();
    const Clock::time_point began = Clock::now();
    testing::ChildProcess watcher({program, "--headless", "--watch", FormatJoinLink(*relay.Link()), "--until", until},
                                  testing::ChildProcess::Options().OutputTo(output));
    const std::optional<int> status = watcher.Wait();
    walls.push_back(std::chrono::duration<double>(Clock::now() - began).count());
    cpus.push_back(ChildrenCpuSeconds() - cpu_before);
    std::ifstream said(output);
    const std::string text((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    std::filesystem::remove(output);
    if (status != 0 || !text.starts_with("stopped at ")) {
      std::cerr << "the watcher did not replay the log to its end (status " << status.value_or(-1) << "): " << text;
      return 1;
    }
  }
  const Spread wall = SpreadOf(walls), cpu = SpreadOf(cpus);
  std::printf("a late watcher joined, replayed and stopped at %s s: wall %.2f / %.2f / %.2f s, CPU %.2f / %.2f / %.2f s "
              "(min / median / max of %d; load %s)\n",
              until.c_str(), wall.least, wall.median, wall.most, cpu.least, cpu.median, cpu.most, runs, loads.c_str());
  seat.Close();
  return 0;
}

}  // namespace
}  // namespace vingurkas::online

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: late_watcher PROGRAM SCRIPT [RUNS]\n";
    return 2;
  }
  try {
    return vingurkas::online::Run(argv[1], argv[2], argc > 3 ? std::max(1, std::stoi(argv[3])) : 3);
  } catch (const std::exception& e) {
    std::cerr << "late_watcher: " << e.what() << "\n";
    return 2;
  }
}
