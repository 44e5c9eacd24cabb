#pragma once
// The relay's session, without any network: the seats and their horizons, the frontier,
// the one log of stamped keys, and the fingerprints every peer reports. The relay feeds
// it what the peers send and broadcasts what it returns; the rules that keep every
// computer on one game live here.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "online/protocol.h"
#include "services/virtual_time.h"

namespace vingurkas::online {

inline constexpr VirtualTime kDefaultInputDelay = kBaseRateHz * 60 / 1000;
// Keys per virtual second a seat may keep up, and how many it may type at once (a word
// typed in one go); more is a flood, not a person typing.
inline constexpr double kKeysPerSecond = 20;
inline constexpr double kKeyBurst = 40;
// A seat may not ask for a stamp further than this past its own horizon.
inline constexpr VirtualTime kFarthestAsk = 10 * kBaseRateHz;

struct SessionOptions {
  int seats = 3;
  bool wait = false;  // the frontier stays at 0 until every seat has joined
  VirtualTime delay = kDefaultInputDelay;
  std::optional<TimeOfDay> start;  // else the time of day the first seat joins
};

using PeerId = int;

// What the relay broadcasts after a change: keys that have become final, in log order,
// and the frontier, when it has moved.
struct Broadcast {
  std::vector<LoggedKey> keys;
  std::optional<Frontier> frontier;
};

class Session {
 public:
  explicit Session(const SessionOptions& options);

  // A peer has said hello. A peer that gives its seat's rejoin token has that seat
  // again, even from a link of its own the relay still thinks open (the session then
  // forgets that link's peer). Else a seat is given when one is free and asked for: one
  // no peer has had, then one whose peer has gone and whose grace is over; else the
  // peer watches. The first seat starts the session at `time_of_day` unless the options
  // fix the start.
  PeerId Join(Role wanted, const TimeOfDay& time_of_day, std::uint64_t rejoin = 0);
  bool Knows(PeerId peer) const { return peers_.contains(peer); }
  int SeatOf(PeerId peer) const;
  bool Started() const { return start_.has_value(); }
  // Valid once started: what a peer needs to run the program.
  Welcome WelcomeFor(PeerId peer) const;

  // The peer's link has gone, and with it the keys it asked for that are not final yet
  // (a peer that comes back asks again for what is not in the log). A seat keeps holding
  // the frontier until SeatExpired with the returned token, unless the peer had finished.
  std::uint64_t Leave(PeerId peer);
  void SeatExpired(int seat, std::uint64_t token);

  // A peer that broke the rules: the keys it asked for that are not final yet are
  // dropped with it, and its seat does not come back to it.
  void Expel(PeerId peer);

  // Each returns why the peer is to be disconnected, or nothing when all is well.
  std::optional<std::string> Take(PeerId peer, const Horizon& horizon);
  std::optional<std::string> Take(PeerId peer, const AskKey& ask);
  std::optional<std::string> Take(PeerId peer, const Fingerprint& fingerprint);
  std::optional<std::string> Take(PeerId peer, const Done& done);

  // Moves the frontier and the keys it has passed into the log.
  Broadcast Advance();

  // Who is connected, for the players to see.
  Roster CurrentRoster() const;

  VirtualTime FrontierAt() const { return frontier_; }
  Frontier CurrentFrontier() const { return Frontier{frontier_, WaitingFor()}; }
  const std::vector<LoggedKey>& Log() const { return log_; }
  // Set when two peers' fingerprints of one second differ: the session is over.
  const std::optional<std::string>& OutOfStep() const { return out_of_step_; }
  // Whether a peer has reported the program's end (or its own stop).
  bool AnyFinished() const { return finished_at_.has_value(); }
  // The session's end for the relay's last line: the program's end as the peers
  // report it, else where the frontier stands.
  VirtualTime EndAt() const;
  std::optional<TimeOfDay> Start() const { return start_; }

 private:
  struct Seat {
    std::optional<PeerId> occupant;
    bool holding = false;  // its horizon holds the frontier back
    bool finished = false;  // its peer has reported the end: it will ask for nothing more
    VirtualTime horizon = 0;
    std::uint64_t token = 0;
    std::uint64_t rejoin = 0;  // given to its peer; 0 while no peer has had the seat
    double tokens = kKeyBurst;
    VirtualTime last_key_at = 0;
  };
  struct Peer {
    int seat = 0;
    std::uint32_t next_second = 1;
    bool finished = false;
  };

  void DropPending(int seat);
  std::optional<VirtualTime> LeastHorizon() const;
  std::uint8_t WaitingFor() const;

  SessionOptions options_;
  std::optional<TimeOfDay> start_;
  std::vector<Seat> seats_;  // seat s at s - 1
  std::map<PeerId, Peer> peers_;
  PeerId next_peer_ = 1;
  bool all_joined_ = false;
  VirtualTime frontier_ = 0;
  std::optional<std::uint8_t> sent_waiting_;
  std::optional<VirtualTime> sent_frontier_;
  std::vector<LoggedKey> pending_;  // asked for, not yet passed by the frontier
  std::vector<LoggedKey> log_;
  std::map<std::uint32_t, std::uint64_t> fingerprints_;
  std::optional<std::string> out_of_step_;
  std::optional<VirtualTime> finished_at_;
  bool program_ended_ = false;
};

// The roster goes to every peer when it changes, but at most once an interval: when a
// hundred watchers come and go, the peers hear where it ends, not every step on the way.
class RosterPacer {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RosterPacer(Clock::duration interval) : interval_(interval) {}
  // The roster to send now: `current`, when it is not the one last sent and the
  // interval since that send has passed.
  std::optional<Roster> Due(const Roster& current, Clock::time_point now);
  // When to look again, while a changed roster is held back.
  std::optional<Clock::time_point> HeldUntil() const;

 private:
  Clock::duration interval_;
  std::optional<Roster> sent_;
  Clock::time_point sent_at_;
  bool held_ = false;
};

}  // namespace vingurkas::online
