#pragma once
// The relay's session, without any network: the seats and their horizons, the frontier,
// the one log of stamped keys, and the fingerprints every peer reports. The relay feeds
// it what the peers send and broadcasts what it returns; the rules that keep every
// computer on one game live here.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "online/fingerprint_jury.h"
#include "online/protocol.h"
#include "services/virtual_time.h"

namespace vingurkas::online {

inline constexpr VirtualTime kDefaultInputDelay = kBaseRateHz * 60 / 1000;
// Keys per virtual second a seat may keep up, and how many it may type at once (a word
// typed in one go): room for a key held at any common auto-repeat rate (up to 30 a
// second) with typing besides. Keys past it are dropped, as a full keyboard buffer
// drops them: a held key is not a reason to lose a seat.
inline constexpr double kKeysPerSecond = 40;
inline constexpr double kKeyBurst = 40;
// A seat may not ask for a stamp further than this past its own horizon.
inline constexpr VirtualTime kFarthestAsk = 10 * kBaseRateHz;
// A seat's horizon is its own virtual time plus the input delay, and its virtual time
// never passes the frontier: a horizon further ahead than the delay and this slack
// counts only up to there.
inline constexpr VirtualTime kHorizonSlack = kBaseRateHz * 50 / 1000;
// The keys a seat may have asked for that the frontier has not yet passed; past them a
// key is dropped as one typed over a full keyboard buffer.
inline constexpr std::size_t kMaxPendingKeysPerSeat = 64;

// Wall time, as the relay's clock gives it, for the one rule that is about people
// waiting: the session itself never reads a clock.
using WallClock = std::chrono::steady_clock;

struct SessionOptions {
  int seats = 3;
  bool wait = false;  // the frontier stays at 0 until every seat has joined
  VirtualTime delay = kDefaultInputDelay;
  std::optional<TimeOfDay> start;  // else the time of day the first seat joins
};

// What the relay broadcasts after a change: keys that have become final, in log order,
// and the frontier, when it has moved.
struct Broadcast {
  std::vector<LoggedKey> keys;
  std::optional<Frontier> frontier;
};

class Session {
 public:
  explicit Session(const SessionOptions& options);

  // A peer has said hello. A peer that gives its seat's rejoin secret has that seat
  // again, even from a link of its own the relay still thinks open (the session then
  // forgets that link's peer). Else a seat is given when one is free and asked for: one
  // no peer has had, then one whose peer has gone and whose grace is over; else the
  // peer watches. The first seat starts the session at `time_of_day` unless the options
  // fix the start.
  PeerId Join(Role wanted, const TimeOfDay& time_of_day, std::uint64_t rejoin_secret = 0);
  bool Knows(PeerId peer) const { return peers_.contains(peer); }
  int SeatOf(PeerId peer) const;
  bool Started() const { return start_.has_value(); }
  // Valid once started: what a peer needs to run the program.
  Welcome WelcomeFor(PeerId peer) const;

  // The peer's link has gone, and with it the keys it asked for that are not final yet
  // (a peer that comes back asks again for what is not in the log). A seat keeps holding
  // the frontier until SeatExpired with the returned generation (which counts the
  // seat's comings and goings), unless the peer had finished.
  std::uint64_t Leave(PeerId peer);
  void SeatExpired(int seat, std::uint64_t generation);

  // A seat that holds the frontier while another seat waits at it, and has not let it
  // move on by the input delay within `grace` of wall time by `now` (a frozen program,
  // a lid closed, a peer that never sends its horizon), is away: the game goes on
  // without its keys. Its link still open, it holds the frontier again once its horizon
  // has caught up with it, as a seat back from a dropped link does. The relay calls this
  // after each Advance and at the time it returns; when `released`, Advance again.
  struct StallCheck {
    bool released = false;
    std::optional<WallClock::time_point> next;  // when a seat holding the others would pass its grace
  };
  StallCheck CheckStalls(WallClock::time_point now, WallClock::duration grace);
  // Whether a seat that holds the frontier waits at it: its own time has reached it. Not
  // before the game has begun (a session that waits for every seat holds them all).
  bool ASeatWaits() const;

  // A peer that broke the rules: the keys it asked for that are not final yet are
  // dropped with it, and its seat does not come back to it nor holds the others for it.
  void Expel(PeerId peer);

  // Each returns why the peer is to be disconnected, or nothing when all is well (a key
  // over the rate or over a full buffer of pending keys is dropped, not refused).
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
  // Keys asked for that the frontier has not yet passed, of every seat: what the seats'
  // caps bound.
  std::size_t PendingKeys() const { return pending_.size(); }
  // The peers whose fingerprint differs from the one the seats agree on, since the last
  // call: each is told why and leaves; the others play on.
  std::vector<OutOfStepPeer> TakeOutOfStep() { return jury_.TakeOutOfStep(); }
  // Set when the seats' fingerprints of one second differ with no majority: the session
  // is over.
  const std::optional<std::string>& OutOfStep() const { return jury_.SessionOutOfStep(); }
  // The game has ended (or stopped) on a seat, and every other seat has ended too, is
  // gone past its grace or never had a player: the session is over. Watchers never
  // hold it open.
  bool Over() const;
  // The session's end for the relay's last line: the program's end as the seats report
  // it, else where the frontier stands.
  VirtualTime EndAt() const;
  std::optional<TimeOfDay> Start() const { return start_; }

 private:
  struct Seat {
    std::optional<PeerId> occupant;
    bool holding = false;  // its horizon holds the frontier back
    bool finished = false;  // its peer has reported the end: it will ask for nothing more
    bool stalled = false;  // away while its link stays open, until its horizon catches up
    VirtualTime horizon = 0;
    std::uint64_t generation = 0;  // counts its peers' comings and goings, for the grace
    std::uint64_t rejoin_secret = 0;  // given to its peer; 0 while no peer has had the seat
    // Keys it may still type now, refilled as its own time moves on; the seat's, not a
    // link's: a peer that comes back on a new link finds what it left.
    double key_allowance = kKeyBurst;
    VirtualTime allowance_at = 0;
    std::size_t pending = 0;  // its keys in pending_
    // Since when, and from which frontier on, it has held a waiting seat back.
    std::optional<WallClock::time_point> holding_since;
    VirtualTime held_from = 0;
  };
  struct Peer {
    int seat = 0;
    std::uint32_t next_second = 1;
    bool finished = false;
  };

  void DropPending(int seat);
  // The seats whose fingerprints a second still waits for.
  SeatMask Playing() const;
  Seat& SeatNumbered(int seat) { return seats_[static_cast<std::size_t>(seat - 1)]; }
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
  std::vector<LoggedKey> pending_;  // asked for, not yet passed by the frontier; in log order
  std::vector<LoggedKey> log_;
  FingerprintJury jury_;
  std::optional<VirtualTime> finished_at_;
  bool program_ended_ = false;
};

}  // namespace vingurkas::online
