// Key to picture on another peer, measured on this computer (not a Google Benchmark: it
// runs at play pace, in wall time). It starts the relay program and runs two seats in
// this process, each the whole game on a host that keeps the window's pace and its rule
// for showing (a changed picture at most once a refresh, 60 Hz), over the native link.
// The seats play the dialogue into a match; then seat 1 types a steering key every
// 0.3 s. For each such key the figure is the wall time from the press to the first
// picture seat 2 shows that was drawn at or past the key's stamp: the first picture in
// which the other computer's game can show what the key did. Part of that time is the
// game's own (a screen that draws nothing new for a while); the rest, press to picture
// less the virtual time from the stamp to that picture's drawing, is what the session
// and the showing add, to be compared with the input delay D plus one refresh.
//
//     key_to_picture PROGRAM [KEYS]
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
constexpr double kFirstMeasuredKey = 20;  // seconds: the match is on
constexpr double kKeyEvery = 0.3;

// What the bench sees of a peer: its presses (wall time, the stamp asked for) and its
// pictures (wall time, the virtual time it was drawn at).
struct Moment {
  Clock::time_point wall;
  VirtualTime virtual_time;
};

// A seat on the window's pace and showing rule, typing its keys when its game reaches
// their times, as a player pressing them then would.
class PacedSeat final : public PacedHost {
 public:
  PacedSeat(PeerDriver& driver, std::vector<StampedKey> keys, VirtualTime delay, const std::atomic<bool>& stop)
      : PacedHost({}, false, &driver), keys_(std::move(keys)), delay_(delay), stop_(stop) {}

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
  bool TakeLiveKeys(Machine& machine, std::int64_t wait_ns) override {
    if (wait_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
    bool typed = false;
    for (; next_ < keys_.size() && keys_[next_].at <= machine.Now(); ++next_) {
      Typed(machine, keys_[next_].key);
      presses.push_back({Clock::now(), machine.Now() + delay_});
      typed = true;
    }
    return typed;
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

int Run(const std::string& program, int measured) {
  const RelayProcess relay(program, {"--seats", "2", "--wait", "--start", "12:00:00.00"});
  if (!relay.Link()) return 1;
  // The dialogue of two players into a match, then seat 1 steers.
  std::string one = "2 Space\n4 Enter\n5.5 t\n8 Enter\n9 q\n9.5 a\n";
  const std::string two = "10.5 Enter\n11 w\n11.5 s\n16.5 n\n17.5 n\n";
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
  PacedSeat typist(first_driver, ParseKeyScript(one, "seat 1").keys, first->welcome.delay, stop);
  PacedSeat watched(second_driver, ParseKeyScript(two, "seat 2").keys, second->welcome.delay, stop);
  const TimeOfDay start = StartOf(first->welcome);
  std::thread first_run([&] { GameRun().RunOn(typist, start); });
  std::thread second_run([&] { GameRun().RunOn(watched, start); });
  std::this_thread::sleep_for(std::chrono::duration<double>(end_seconds));
  stop = true;
  first_run.join();
  second_run.join();
  first->link->Close();
  second->link->Close();

  // Wall time from the press to the picture, and the part of it that is the game's own:
  // virtual time from the key's stamp to the moment that picture was drawn.
  std::vector<double> latencies_ms, game_ms, session_ms;
  for (const Moment& press : typist.presses) {
    if (ToSeconds(press.virtual_time) < kFirstMeasuredKey) continue;
    const auto shown = std::find_if(watched.pictures.begin(), watched.pictures.end(),
                                    [&](const Moment& picture) { return picture.virtual_time >= press.virtual_time; });
    if (shown == watched.pictures.end()) continue;
    latencies_ms.push_back(std::chrono::duration<double, std::milli>(shown->wall - press.wall).count());
    game_ms.push_back(ToSeconds(shown->virtual_time - press.virtual_time) * 1000);
    session_ms.push_back(latencies_ms.back() - game_ms.back());
  }
  if (latencies_ms.empty()) {
    std::cerr << "no key reached a picture on the other seat\n";
    return 1;
  }
  const auto figures = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    char text[160];
    std::snprintf(text, sizeof text, "median %.1f ms, 99%% %.1f ms, max %.1f ms, min %.1f ms", values[values.size() / 2],
                  values[values.size() * 99 / 100], values.back(), values.front());
    return std::string(text);
  };
  const double delay_ms = ToSeconds(first->welcome.delay) * 1000;
  std::printf("key on seat 1 -> first picture on seat 2 drawn at or past its stamp: %s (%zu of %d keys; the others "
              "came after the last picture)\n",
              figures(latencies_ms).c_str(), latencies_ms.size(), measured);
  std::printf("of which the game's own, from the stamp to that picture in virtual time: %s\n", figures(game_ms).c_str());
  std::printf("and the rest, the session's and the showing's: %s\n", figures(session_ms).c_str());
  std::printf("against D + one refresh = %.0f + %.1f = %.1f ms; pictures shown by seat 2: %zu in %.0f s\n", delay_ms,
              kRefreshNanoseconds / 1e6, delay_ms + kRefreshNanoseconds / 1e6, watched.pictures.size(), end_seconds);
  return 0;
}

}  // namespace
}  // namespace vingurkas::online

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: key_to_picture PROGRAM [KEYS]\n";
    return 2;
  }
  return vingurkas::online::Run(argv[1], argc > 2 ? std::stoi(argv[2]) : 300);
}
