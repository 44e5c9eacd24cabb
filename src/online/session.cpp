#include "online/session.h"

#include <algorithm>
#include <random>

namespace vingurkas::online {
namespace {

// A link whose seat came back on another, or that has gone: whatever it still sends is
// refused, as from any peer that is not in the session.
const char* const kForgotten = "a peer the session no longer knows";

bool InLogOrder(const LoggedKey& a, const LoggedKey& b) { return a.at != b.at ? a.at < b.at : a.seat < b.seat; }

}  // namespace

Session::Session(const SessionOptions& options) : options_(options), seats_(static_cast<std::size_t>(options.seats)) {}

PeerId Session::Join(Role wanted, const TimeOfDay& time_of_day, std::uint64_t rejoin_secret) {
  const PeerId id = next_peer_++;
  Peer peer;
  if (wanted == Role::Seat) {
    const auto own = std::find_if(seats_.begin(), seats_.end(),
                                  [rejoin_secret](const Seat& s) { return rejoin_secret != 0 && s.rejoin_secret == rejoin_secret; });
    auto seat = own;
    if (own != seats_.end()) {
      // The same player, back: its horizon still stands, its keys in the log are its own.
      if (own->occupant) {
        DropPending(static_cast<int>(own - seats_.begin()) + 1);
        peers_.erase(*own->occupant);
      }
      own->holding = !own->finished;
      own->stalled = false;
      own->horizon = std::max(own->horizon, frontier_);
    } else {
      seat = std::find_if(seats_.begin(), seats_.end(), [](const Seat& s) { return !s.occupant && s.rejoin_secret == 0; });
      if (seat == seats_.end()) {
        seat = std::find_if(seats_.begin(), seats_.end(), [](const Seat& s) { return !s.occupant && !s.holding; });
      }
      if (seat != seats_.end()) {
        // A newcomer holds the frontier from where it stands; the seat's key allowance
        // stays as it was, so a peer expelled and back at once has no fresh one.
        seat->holding = true;
        seat->finished = false;
        seat->stalled = false;
        seat->horizon = frontier_;
        std::random_device device;  // the kernel's generator on Linux
        do {
          seat->rejoin_secret = std::uint64_t{device()} << 32 | device();
        } while (seat->rejoin_secret == 0);
      }
    }
    if (seat != seats_.end()) {
      seat->occupant = id;
      seat->holding_since.reset();
      ++seat->generation;
      peer.seat = static_cast<int>(seat - seats_.begin()) + 1;
      if (!start_) start_ = options_.start.value_or(time_of_day);
      if (std::all_of(seats_.begin(), seats_.end(), [](const Seat& s) { return s.occupant.has_value(); })) {
        all_joined_ = true;
      }
    }
  }
  peers_[id] = peer;
  return id;
}

int Session::SeatOf(PeerId peer) const {
  const auto found = peers_.find(peer);
  return found == peers_.end() ? 0 : found->second.seat;
}

Welcome Session::WelcomeFor(PeerId peer) const {
  Welcome welcome;
  welcome.seat = SeatOf(peer);
  welcome.seats = options_.seats;
  const TimeOfDay& start = start_.value_or(TimeOfDay{});
  welcome.start_hundredths =
      static_cast<std::uint32_t>(((start.hours * 60 + start.minutes) * 60 + start.seconds) * 100 + start.hundredths);
  welcome.delay = options_.delay;
  if (welcome.seat > 0) welcome.rejoin = seats_[static_cast<std::size_t>(welcome.seat - 1)].rejoin_secret;
  return welcome;
}

std::uint64_t Session::Leave(PeerId peer) {
  const auto found = peers_.find(peer);
  if (found == peers_.end()) return 0;
  const Peer gone = found->second;
  peers_.erase(found);
  if (gone.seat == 0) return 0;
  DropPending(gone.seat);
  Seat& seat = SeatNumbered(gone.seat);
  seat.occupant.reset();
  seat.holding_since.reset();
  if (gone.finished) seat.holding = false;
  jury_.Reconsider(Playing());
  return ++seat.generation;
}

void Session::SeatExpired(int seat_number, std::uint64_t generation) {
  if (seat_number < 1 || seat_number > options_.seats) return;
  Seat& seat = SeatNumbered(seat_number);
  if (seat.generation == generation && !seat.occupant) seat.holding = false;
}

bool Session::ASeatWaits() const {
  if (!start_ || (options_.wait && !all_joined_)) return false;
  // A seat waits when its own time has reached the frontier: its horizon is the delay past it.
  const VirtualTime waiting_at = SaturatingAdd(frontier_, options_.delay);
  return std::any_of(seats_.begin(), seats_.end(), [&](const Seat& s) { return s.holding && s.horizon >= waiting_at; });
}

Session::StallCheck Session::CheckStalls(WallClock::time_point now, WallClock::duration grace) {
  StallCheck check;
  if (!start_ || (options_.wait && !all_joined_)) return check;
  const bool someone_waits = ASeatWaits();
  for (Seat& seat : seats_) {
    const bool at_frontier = seat.occupant && seat.holding && seat.horizon <= frontier_;
    if (!at_frontier) {
      seat.holding_since.reset();
      continue;
    }
    // The frontier moving on by the delay is the game going on: the count starts again.
    if (seat.holding_since && frontier_ >= SaturatingAdd(seat.held_from, options_.delay)) seat.holding_since.reset();
    if (!seat.holding_since) {
      if (!someone_waits) continue;
      seat.holding_since = now;
      seat.held_from = frontier_;
    }
    if (now - *seat.holding_since >= grace) {
      seat.holding = false;
      seat.stalled = true;
      seat.holding_since.reset();
      check.released = true;
      jury_.Reconsider(Playing());
    } else if (!check.next || *seat.holding_since + grace < *check.next) {
      check.next = *seat.holding_since + grace;
    }
  }
  return check;
}

void Session::Expel(PeerId peer) {
  const int seat = SeatOf(peer);
  if (seat == 0) return;
  DropPending(seat);
  // It may not come back, and its seat is free for a newcomer once its link is gone.
  SeatNumbered(seat).rejoin_secret = 0;
  SeatNumbered(seat).holding = false;
}

void Session::DropPending(int seat) {
  if (seat == 0) return;
  std::erase_if(pending_, [seat](const LoggedKey& key) { return key.seat == seat; });
  SeatNumbered(seat).pending = 0;
}

std::optional<std::string> Session::Take(PeerId peer, const Horizon& horizon) {
  if (!Knows(peer)) return kForgotten;
  const int seat_number = SeatOf(peer);
  if (seat_number == 0) return "a watcher sent a horizon";
  Seat& seat = SeatNumbered(seat_number);
  // A horizon never comes back: the seat has said it asks for nothing earlier.
  const VirtualTime farthest = SaturatingAdd(frontier_, SaturatingAdd(options_.delay, kHorizonSlack));
  seat.horizon = std::max(seat.horizon, std::min(horizon.at, farthest));
  if (seat.stalled && seat.horizon >= frontier_) {
    seat.stalled = false;
    seat.holding = true;
  }
  return std::nullopt;
}

std::optional<std::string> Session::Take(PeerId peer, const AskKey& ask) {
  if (!Knows(peer)) return kForgotten;
  const int seat_number = SeatOf(peer);
  if (seat_number == 0) return "a watcher sent a key";
  if (!IsDeliverableKey(ask.key)) {
    return "key code " + std::to_string(ask.key.code) + ":" + std::to_string(ask.key.scan) +
           " cannot come from a keyboard";
  }
  Seat& seat = SeatNumbered(seat_number);
  const VirtualTime at = std::max(ask.at, frontier_);
  const VirtualTime seat_time = std::max(seat.horizon, frontier_);
  if (at > SaturatingAdd(seat_time, kFarthestAsk)) return "a key asked for too far ahead";
  // The allowance refills with the seat's own time, which its horizon bounds, and not
  // with the stamps it asks for: keys asked far apart in the future earn nothing.
  if (seat_time > seat.allowance_at) {
    seat.key_allowance = std::min(kKeyBurst, seat.key_allowance + ToSeconds(seat_time - seat.allowance_at) * kKeysPerSecond);
    seat.allowance_at = seat_time;
  }
  if (seat.key_allowance < 1 || seat.pending >= kMaxPendingKeysPerSeat) return std::nullopt;
  seat.key_allowance -= 1;
  ++seat.pending;
  // In log order from the start: after the keys of an earlier stamp, or of the same
  // stamp and a seat not after this one, so keys of one seat and stamp keep their order.
  const LoggedKey key{at, seat_number, ask.key};
  pending_.insert(std::upper_bound(pending_.begin(), pending_.end(), key, InLogOrder), key);
  return std::nullopt;
}

std::optional<std::string> Session::Take(PeerId peer, const Fingerprint& fingerprint) {
  const auto found = peers_.find(peer);
  if (found == peers_.end()) return kForgotten;
  Peer& sender = found->second;
  if (fingerprint.second != sender.next_second) return "a fingerprint out of turn";
  const VirtualTime at = VirtualTime{fingerprint.second} * kBaseRateHz;
  if (at > SaturatingAdd(frontier_, kBaseRateHz)) return "a fingerprint from past the frontier";
  ++sender.next_second;
  jury_.Take(peer, sender.seat, fingerprint.second, fingerprint.hash, Playing());
  return std::nullopt;
}

std::optional<std::string> Session::Take(PeerId peer, const Done& done) {
  const auto found = peers_.find(peer);
  if (found == peers_.end()) return kForgotten;
  Peer& sender = found->second;
  if (sender.finished) return "the end reported twice";
  sender.finished = true;
  // A watcher's end is its own: it stops where it likes, and the game's end is the seats'.
  if (sender.seat == 0) return std::nullopt;
  Seat& seat = SeatNumbered(sender.seat);
  seat.holding = false;
  seat.stalled = false;
  seat.finished = true;
  if (!finished_at_ || (done.ended && !program_ended_) || (done.ended == program_ended_ && done.at > *finished_at_)) {
    finished_at_ = done.at;
    program_ended_ = program_ended_ || done.ended;
  }
  jury_.Reconsider(Playing());
  return std::nullopt;
}

// Empty when no seat is holding, which Advance must tell apart from a horizon of zero.
std::optional<VirtualTime> Session::LeastHorizon() const {
  std::optional<VirtualTime> least;
  for (const Seat& seat : seats_) {
    if (seat.holding && (!least || seat.horizon < *least)) least = seat.horizon;
  }
  return least;
}

std::uint8_t Session::WaitingFor() const {
  std::uint8_t mask = 0;
  const std::optional<VirtualTime> least = LeastHorizon();
  for (std::size_t i = 0; i < seats_.size(); ++i) {
    const Seat& seat = seats_[i];
    // While the session waits for its players, the empty seats are the awaited ones; afterwards it
    // is the holding seats that share the least horizon. Seat 1 is the lowest bit, so seats 1 and
    // 3 give 5.
    const bool awaited = options_.wait && !all_joined_ ? !seat.occupant : seat.holding && seat.horizon == least;
    if (awaited) mask = static_cast<std::uint8_t>(mask | (1u << i));
  }
  return mask;
}

Broadcast Session::Advance() {
  Broadcast broadcast;
  if (!start_) return broadcast;
  if (!options_.wait || all_joined_) {
    if (const std::optional<VirtualTime> least = LeastHorizon()) {
      frontier_ = std::max(frontier_, *least);
    } else if (std::any_of(seats_.begin(), seats_.end(), [](const Seat& s) { return s.finished; })) {
      // Every seat has finished: nothing anyone could still ask for holds the others.
      frontier_ = kNoFrontier;
    }
    // No seat at all: the session pauses where it stands.
  }
  const auto passed = std::find_if(pending_.begin(), pending_.end(), [&](const LoggedKey& k) { return k.at >= frontier_; });
  broadcast.keys.assign(pending_.begin(), passed);
  pending_.erase(pending_.begin(), passed);
  for (const LoggedKey& key : broadcast.keys) --SeatNumbered(key.seat).pending;
  log_.insert(log_.end(), broadcast.keys.begin(), broadcast.keys.end());
  const std::uint8_t waiting = WaitingFor();
  if (sent_frontier_ != frontier_ || sent_waiting_ != waiting || !broadcast.keys.empty()) {
    broadcast.frontier = Frontier{frontier_, waiting};
    sent_frontier_ = frontier_;
    sent_waiting_ = waiting;
  }
  return broadcast;
}

Roster Session::CurrentRoster() const {
  Roster roster;
  for (const Seat& seat : seats_) {
    SeatState state = SeatState::Open;
    if (seat.finished) {
      state = SeatState::Finished;
    } else if (seat.occupant) {
      state = seat.stalled ? SeatState::Away : SeatState::Playing;
    } else if (seat.generation > 0) {
      state = seat.holding ? SeatState::Away : SeatState::Gone;
    }
    roster.seats.push_back(state);
  }
  const auto watchers = std::count_if(peers_.begin(), peers_.end(), [](const auto& p) { return p.second.seat == 0; });
  roster.watchers = static_cast<std::uint16_t>(std::min<std::ptrdiff_t>(watchers, UINT16_MAX));
  return roster;
}

SeatMask Session::Playing() const {
  SeatMask playing = 0;
  for (std::size_t i = 0; i < seats_.size(); ++i) {
    const Seat& seat = seats_[i];
    if (seat.occupant && !seat.finished && !seat.stalled) playing |= SeatMask{1} << i;
  }
  return playing;
}

bool Session::Over() const {
  const auto done = [](const Seat& s) { return s.finished || (!s.occupant && !s.holding); };
  return std::any_of(seats_.begin(), seats_.end(), [](const Seat& s) { return s.finished; }) &&
         std::all_of(seats_.begin(), seats_.end(), done);
}

VirtualTime Session::EndAt() const {
  if (finished_at_) return *finished_at_;
  // kNoFrontier marks the absence of a limit and is no time to report, so it becomes 0.
  return frontier_ == kNoFrontier ? 0 : frontier_;
}

}  // namespace vingurkas::online
