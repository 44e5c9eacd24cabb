// Key to picture in play, on the seat that pressed it and on another peer, measured on
// this computer (not a Google Benchmark: it runs at play pace, in wall time). It starts
// the relay program (the input delay D fixed by --delay) and runs two seats in this
// process, each the whole game on a host that keeps the window's pace and its rule for
// showing (a changed picture at most once a refresh, 60 Hz), over the native link. The
// seats play the whole dialogue into a match, each key pressed when its wall time has
// come (as a player presses it, not at the game's next look); then seat 1 types a
// steering key every 0.3 s. For each such key the figures are the wall time from the
// press to the first picture seat 1 shows, and seat 2 shows, that was drawn at or past
// the key's stamp: the first pictures in which each computer's game can show what the
// key did. Part of that time is the game's own (a screen that draws nothing new for a
// while); the rest, press to picture less the virtual time from the stamp to that
// picture's drawing, is what the session and the showing add, to be compared with D
// plus one refresh (and, on the other seat, the path's one-way time).
//
//     key_to_picture PROGRAM [KEYS [DELAY_MS]]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/game_run.h"
#include "host/key_script.h"
#include "host/paced_host.h"
#include "host/shown_picture.h"
#include "online/peer_driver.h"
#include "online/relay_link.h"
#include "relay_process.h"

namespace vingurkas::online {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t kRefreshNanoseconds = 1'000'000'000 / 60;
constexpr double kFirstMeasuredKey = 22;  // seconds: the match is on
constexpr double kKeyEvery = 0.3;

// What the bench sees of a peer: its presses (wall time, the stamp asked for) and its
// pictures (wall time, the virtual time it was drawn at).
struct Moment {
  Clock::time_point wall;
  VirtualTime virtual_time;
  bool in_play = false;   // a press made while the play field was up
  bool measured = false;  // a steering key of the measurement
};

// A seat on the window's pace and showing rule, typing each of its keys once that many
// seconds of wall time have passed since `start`, as a player pressing it then would.
class PacedSeat final : public PacedHost {
 public:
  PacedSeat(PeerDriver& driver, std::vector<StampedKey> keys, VirtualTime delay, Clock::time_point start,
            const std::atomic<bool>& stop)
      : PacedHost({}, false, &driver), keys_(std::move(keys)), delay_(delay), start_(start), stop_(stop) {}

  RunReport Finish(const ProgramResult& result) override {
    RunReport report;
    FinishSession(result, report);
    return report;
  }

  std::vector<Moment> presses;
  std::vector<Moment> pictures;

 private:
  std::int64_t WallNanoseconds() const override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  }
  void AtSyncPoint(Machine& machine) override {
    if (stop_) machine.Stop();
  }
  // A wait ends early when a key's time comes, as a press cuts a window's wait short.
  bool TakeLiveKeys(Machine& machine, std::int64_t wait_ns) override {
    const Clock::time_point until = Clock::now() + std::chrono::nanoseconds(std::max<std::int64_t>(wait_ns, 0));
    const bool due_within = next_ < keys_.size() && DueAt(keys_[next_]) <= until;
    std::this_thread::sleep_until(due_within ? DueAt(keys_[next_]) : until);
    bool typed = false;
    for (; next_ < keys_.size() && DueAt(keys_[next_]) <= Clock::now(); ++next_) {
      presses.push_back({Clock::now(), PressedAt(machine) + delay_, InPlay(machine.display),
                         ToSeconds(keys_[next_].at) >= kFirstMeasuredKey});
      Typed(machine, keys_[next_].key);
      typed = true;
    }
    return typed;
  }
  Clock::time_point DueAt(const StampedKey& key) const {
    return start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(ToSeconds(key.at)));
  }
  // The play field's text grid, 80 x 60, stands only in play.
  static bool InPlay(const Display& display) {
    return display.mode == ScreenMode::Vga640x480 && display.grid.rows == 60;
  }
  void PassOnTones(Machine& machine) override { machine.TakeToneEvents(); }
  void TakeDueShots(Machine&) override {}
  std::optional<VirtualTime> NextShotDue() const override { return std::nullopt; }

  Activity ShowIfDue(Machine& machine, bool keys_arrived) override {
    const Activity nothing_new = keys_arrived ? Activity::Busy : Activity::Quiet;
    if (!machine.PictureChanged()) return nothing_new;
    const std::int64_t now = WallNanoseconds();
    if (now < next_show_ns_) return keys_arrived ? Activity::Busy : Activity::Steady;
    const Display& display = machine.TakePicture();
    if (shown_.Matches(display)) return nothing_new;
    shown_.Remember(display);
    pictures.push_back({Clock::now(), machine.Now()});
    next_show_ns_ = now + kRefreshNanoseconds;
    return Activity::Busy;
  }

  std::vector<StampedKey> keys_;
  std::size_t next_ = 0;
  VirtualTime delay_;
  Clock::time_point start_;
  const std::atomic<bool>& stop_;
  ShownPicture shown_;
  std::int64_t next_show_ns_ = 0;
};

struct Seat {
  std::unique_ptr<RelayLink> link;
  Welcome welcome;
};

std::optional<Seat> Join(const JoinLink& link) {
  std::string error;
  Seat seat{RelayLink::Connect(link, Role::Seat, error), {}};
  if (!seat.link) {
    std::cerr << error << '\n';
    return std::nullopt;
  }
  std::variant<Welcome, std::string> welcome = AwaitWelcome(*seat.link, {}, "program");
  if (const auto* why = std::get_if<std::string>(&welcome)) {
    std::cerr << *why << '\n';
    return std::nullopt;
  }
  seat.welcome = std::get<Welcome>(welcome);
  return seat;
}

// Each measured press of `typist` to the first picture of `seat` drawn at or past its
// stamp, in wall time, and the part of that which is the game's own.
struct Latencies {
  std::vector<double> total_ms, game_ms, session_ms;
};
Latencies Measure(const PacedSeat& typist, const PacedSeat& seat) {
  Latencies measured;
  for (const Moment& press : typist.presses) {
    if (!press.in_play || !press.measured) continue;
    const auto shown = std::find_if(seat.pictures.begin(), seat.pictures.end(),
                                    [&](const Moment& picture) { return picture.virtual_time >= press.virtual_time; });
    if (shown == seat.pictures.end()) continue;
    measured.total_ms.push_back(std::chrono::duration<double, std::milli>(shown->wall - press.wall).count());
    measured.game_ms.push_back(ToSeconds(shown->virtual_time - press.virtual_time) * 1000);
    measured.session_ms.push_back(measured.total_ms.back() - measured.game_ms.back());
  }
  return measured;
}

std::string Figures(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  char text[160];
  std::snprintf(text, sizeof text, "median %.1f ms, 99%% %.1f ms, max %.1f ms, min %.1f ms", values[values.size() / 2],
                values[values.size() * 99 / 100], values.back(), values.front());
  return text;
}

int Run(const std::string& program, int measured, int delay_ms) {
  const RelayProcess relay(program, {"--seats", "2", "--wait", "--start", "12:00:00.00", "--delay",
                                     std::to_string(delay_ms)});
  if (!relay.Link()) return 1;
  // The whole dialogue into a match, without sound: seat 1 the title, the speed, the
  // sound and player 1 (q a); seat 2 players 2 (w s) and 3 (e d), 500 to reach (so that
  // no match ends while keys are measured), short runners, no change. Then seat 1 steers.
  std::string one = "2 Space\n4 Enter\n5 n\n6 Enter\n6.5 q\n7 a\n";
  const std::string two = "8 Enter\n8.5 w\n9 s\n10 Enter\n10.5 e\n11 d\n12 5\n12.3 0\n12.6 0\n13 Enter\n14 n\n15 n\n";
  for (int i = 0; i < measured; ++i) {
    one += std::to_string(kFirstMeasuredKey + kKeyEvery * i) + (i % 2 ? " a\n" : " q\n");
  }
  const double end_seconds = kFirstMeasuredKey + kKeyEvery * measured + 1;

  std::optional<Seat> first = Join(*relay.Link());
  std::optional<Seat> second = Join(*relay.Link());
  if (!first || !second) return 1;
  PeerDriver first_driver(*first->link, PeerSession(first->welcome, {}));
  PeerDriver second_driver(*second->link, PeerSession(second->welcome, {}));
  std::atomic<bool> stop{false};
  const Clock::time_point start_wall = Clock::now();
  PacedSeat typist(first_driver, ParseKeyScript(one, "seat 1").keys, first->welcome.delay, start_wall, stop);
  PacedSeat watched(second_driver, ParseKeyScript(two, "seat 2").keys, second->welcome.delay, start_wall, stop);
  const TimeOfDay start = StartOf(first->welcome);
  std::thread first_run([&] { GameRun().RunOn(typist, start); });
  std::thread second_run([&] { GameRun().RunOn(watched, start); });
  std::this_thread::sleep_until(start_wall + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(end_seconds)));
  stop = true;
  first_run.join();
  second_run.join();
  first->link->Close();
  second->link->Close();

  const auto in_play = std::count_if(typist.presses.begin(), typist.presses.end(), [](const Moment& press) {
    return press.in_play && press.measured;
  });
  if (in_play == 0) {
    std::cerr << "none of the steering keys came in play: the dialogue did not reach a match\n";
    return 1;
  }
  const Latencies own = Measure(typist, typist);
  const Latencies other = Measure(typist, watched);
  if (own.total_ms.empty() || other.total_ms.empty()) {
    std::cerr << "no key reached a picture\n";
    return 1;
  }
  const double delay = ToSeconds(first->welcome.delay) * 1000;
  std::printf("%d steering keys of seat 1, %d of them in play; D = %.0f ms, D + one refresh = %.1f ms\n", measured,
              static_cast<int>(in_play), delay, delay + kRefreshNanoseconds / 1e6);
  const auto report = [&](const char* whose, const Latencies& latencies, std::size_t pictures) {
    std::printf("key -> first picture on %s drawn at or past its stamp: %s (%zu keys)\n", whose,
                Figures(latencies.total_ms).c_str(), latencies.total_ms.size());
    std::printf("  the game's own, stamp to that picture in virtual time: %s\n", Figures(latencies.game_ms).c_str());
    std::printf("  the rest, the session's and the showing's: %s\n", Figures(latencies.session_ms).c_str());
    std::printf("  pictures shown: %zu in %.0f s\n", pictures, end_seconds);
  };
  report("seat 1 (its own)", own, typist.pictures.size());
  report("seat 2 (another)", other, watched.pictures.size());
  return 0;
}

}  // namespace
}  // namespace vingurkas::online

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: key_to_picture PROGRAM [KEYS [DELAY_MS]]\n";
    return 2;
  }
  return vingurkas::online::Run(argv[1], argc > 2 ? std::stoi(argv[2]) : 300, argc > 3 ? std::stoi(argv[3]) : 60);
}
