/*
 * Merges the key requests of several seats into one ordered log that the peers can share. Join
 * gives a peer a seat or leaves it a watcher, and the Take overloads record what peers report,
 * returning a reason when they reject it. Advance then moves the frontier to the least horizon of
 * the seats still holding and releases the pending keys before it, so it has to run after changes
 * for their effect to reach a broadcast. A separate pacer spaces out roster updates.
 */
#include "online/session.h"

#include <algorithm>
#include <random>

namespace vingurkas::online {

Session::Session(const SessionOptions& options) : options_(options), seats_(static_cast<std::size_t>(options.seats)) {}

// Hands out a fresh id in every case. A peer that wants a seat when none can be had is entered
// with seat 0, just as a watcher is.
PeerId Session::Join(Role wanted, const TimeOfDay& time_of_day, std::uint64_t rejoin) {
  const PeerId id = next_peer_++;
  Peer peer;
  if (wanted == Role::Seat) {
    // Zero stands for no token, so a newcomer that brings 0 must not match a seat whose own token
    // is still 0.
    const auto own = std::find_if(seats_.begin(), seats_.end(),
                                  [rejoin](const Seat& s) { return rejoin != 0 && s.rejoin == rejoin; });
    auto seat = own;
    if (own != seats_.end()) {
      // The same player, back: its horizon still stands, its keys in the log are its own.
      if (own->occupant) {
        DropPending(static_cast<int>(own - seats_.begin()) + 1);
        // The old link's id is forgotten here, so a later Leave for it finds nothing and cannot
        // empty the seat its successor now occupies.
        peers_.erase(*own->occupant);
      }
      own->holding = !own->finished;
      own->horizon = std::max(own->horizon, frontier_);
    } else {
      seat = std::find_if(seats_.begin(), seats_.end(), [](const Seat& s) { return !s.occupant && s.rejoin == 0; });
      if (seat == seats_.end()) {
        // Only when no seat is without a token is one taken over whose player has left and no
        // longer holds the frontier. The new token drawn below ends that player's claim to it.
        seat = std::find_if(seats_.begin(), seats_.end(), [](const Seat& s) { return !s.occupant && !s.holding; });
      }
      if (seat != seats_.end()) {
        // A newcomer holds the frontier from where it stands.
        seat->holding = true;
        seat->finished = false;
        seat->horizon = frontier_;
        seat->tokens = kKeyBurst;
        seat->last_key_at = frontier_;
        std::random_device device;  // the kernel's generator on Linux
        do {
          seat->rejoin = std::uint64_t{device()} << 32 | device();
        } while (seat->rejoin == 0);
      }
    }
    if (seat != seats_.end()) {
      seat->occupant = id;
      ++seat->token;
      peer.seat = static_cast<int>(seat - seats_.begin()) + 1;
      // The first peer to get a seat fixes the start for the whole session; Advance does nothing
      // until then.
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
  // Hundredths since midnight: 01:02:03.04 gives (62 * 60 + 3) * 100 + 4 = 372304.
  welcome.start_hundredths =
      static_cast<std::uint32_t>(((start.hours * 60 + start.minutes) * 60 + start.seconds) * 100 + start.hundredths);
  welcome.delay = options_.delay;
  if (welcome.seat > 0) welcome.rejoin = seats_[static_cast<std::size_t>(welcome.seat - 1)].rejoin;
  return welcome;
}

// Returns the token to pass to SeatExpired later, or 0 when no seat was vacated. An unfinished
// seat goes on holding the frontier until then. Join raises the token too: a seat left at token 2
// and retaken at 3 ignores an expiry that carries 2.
std::uint64_t Session::Leave(PeerId peer) {
  const auto found = peers_.find(peer);
  if (found == peers_.end()) return 0;
  const Peer gone = found->second;
  peers_.erase(found);
  if (gone.seat == 0) return 0;
  DropPending(gone.seat);
  Seat& seat = seats_[static_cast<std::size_t>(gone.seat - 1)];
  seat.occupant.reset();
  if (gone.finished) seat.holding = false;
  return ++seat.token;
}

void Session::SeatExpired(int seat_number, std::uint64_t token) {
  if (seat_number < 1 || seat_number > options_.seats) return;
  Seat& seat = seats_[static_cast<std::size_t>(seat_number - 1)];
  if (seat.token == token && !seat.occupant) seat.holding = false;
}

void Session::Expel(PeerId peer) {
  const int seat = SeatOf(peer);
  if (seat == 0) return;
  DropPending(seat);
  // It may not come back, and its seat is free for a newcomer once its link is gone.
  seats_[static_cast<std::size_t>(seat - 1)].rejoin = 0;
}

// Touches only keys not yet released; those already in the log stay there, since they have been
// handed out for broadcast.
void Session::DropPending(int seat) {
  if (seat != 0) std::erase_if(pending_, [seat](const LoggedKey& key) { return key.seat == seat; });
}

std::optional<std::string> Session::Take(PeerId peer, const Horizon& horizon) {
  const int seat_number = SeatOf(peer);
  if (seat_number == 0) return "a watcher sent a horizon";
  Seat& seat = seats_[static_cast<std::size_t>(seat_number - 1)];
  // A horizon never comes back: the seat has said it asks for nothing earlier.
  seat.horizon = std::max(seat.horizon, horizon.at);
  return std::nullopt;
}

std::optional<std::string> Session::Take(PeerId peer, const AskKey& ask) {
  const int seat_number = SeatOf(peer);
  if (seat_number == 0) return "a watcher sent a key";
  if (!IsDeliverableKey(ask.key)) {
    return "key code " + std::to_string(ask.key.code) + ":" + std::to_string(ask.key.scan) +
           " cannot come from a keyboard";
  }
  Seat& seat = seats_[static_cast<std::size_t>(seat_number - 1)];
  // A key asked for in the past is moved up to the frontier, because everything before it has
  // already been released.
  const VirtualTime at = std::max(ask.at, frontier_);
  if (at > std::max(seat.horizon, frontier_) + kFarthestAsk) return "a key asked for too far ahead";
  if (at > seat.last_key_at) {
    // The allowance refills by the virtual time between requested keys, not by when messages
    // arrive, and is capped at kKeyBurst. A key no later than the last one earns nothing and just
    // spends.
    seat.tokens = std::min(kKeyBurst, seat.tokens + ToSeconds(at - seat.last_key_at) * kKeysPerSecond);
    seat.last_key_at = at;
  }
  if (seat.tokens < 1) return "keys faster than a person types";
  seat.tokens -= 1;
  pending_.push_back({at, seat_number, ask.key});
  return std::nullopt;
}

// Each peer reports its seconds in sequence, at most one second past the frontier. The peer must
// have joined: peers_.at throws for an unknown id.
std::optional<std::string> Session::Take(PeerId peer, const Fingerprint& fingerprint) {
  Peer& sender = peers_.at(peer);
  if (fingerprint.second != sender.next_second) return "a fingerprint out of turn";
  const VirtualTime at = VirtualTime{fingerprint.second} * kBaseRateHz;
  if (frontier_ != kNoFrontier && at > frontier_ + kBaseRateHz) return "a fingerprint from past the frontier";
  ++sender.next_second;
  // The first hash reported for a second becomes the reference for that second. A differing one is
  // kept in out_of_step_, where the first mismatch stays, and is not returned as an error of this
  // peer.
  const auto [known, fresh] = fingerprints_.try_emplace(fingerprint.second, fingerprint.hash);
  if (!fresh && known->second != fingerprint.hash && !out_of_step_) {
    out_of_step_ = "the game went out of step at second " + std::to_string(fingerprint.second) +
                   ": the computers' pictures differ";
  }
  return std::nullopt;
}

std::optional<std::string> Session::Take(PeerId peer, const Done& done) {
  Peer& sender = peers_.at(peer);
  if (sender.finished) return "the end reported twice";
  sender.finished = true;
  if (sender.seat != 0) {
    Seat& seat = seats_[static_cast<std::size_t>(sender.seat - 1)];
    seat.holding = false;
    seat.finished = true;
  }
  // An end with `ended` set outranks one without, and between equals the later time wins. Reports
  // of 500 without, 400 with, 900 without and 450 with give 500, 400, 400 and 450.
  if (!finished_at_ || (done.ended && !program_ended_) || (done.ended == program_ended_ && done.at > *finished_at_)) {
    finished_at_ = done.at;
    program_ended_ = program_ended_ || done.ended;
  }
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
      // The frontier never moves back, since keys before it are already out.
      frontier_ = std::max(frontier_, *least);
    } else if (std::any_of(seats_.begin(), seats_.end(), [](const Seat& s) { return s.finished; })) {
      // Every seat has finished: nothing anyone could still ask for holds the others.
      frontier_ = kNoFrontier;
    }
    // No seat at all: the session pauses where it stands.
  }
  // Equal times are ordered by seat, and the stable sort keeps one seat's keys in the order they
  // were asked for.
  std::stable_sort(pending_.begin(), pending_.end(), [](const LoggedKey& a, const LoggedKey& b) {
    return a.at != b.at ? a.at < b.at : a.seat < b.seat;
  });
  // A key exactly at the frontier stays pending, as another seat may still ask for that same time.
  // With horizons 150 and 120 the frontier is 120: a key at 110 goes out, one at 120 waits.
  const auto passed = std::find_if(pending_.begin(), pending_.end(), [&](const LoggedKey& k) { return k.at >= frontier_; });
  broadcast.keys.assign(pending_.begin(), passed);
  pending_.erase(pending_.begin(), passed);
  log_.insert(log_.end(), broadcast.keys.begin(), broadcast.keys.end());
  const std::uint8_t waiting = WaitingFor();
  // The frontier is left out when neither it nor the waiting mask has changed and no keys go out,
  // so repeated calls cause no repeated broadcasts.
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
    // Finished is tested first, so a seat keeps that state after its player leaves. A token above
    // 0 tells a vacated seat from one nobody has taken yet.
    if (seat.finished) {
      state = SeatState::Finished;
    } else if (seat.occupant) {
      state = SeatState::Playing;
    } else if (seat.token > 0) {
      state = seat.holding ? SeatState::Away : SeatState::Gone;
    }
    roster.seats.push_back(state);
  }
  const auto watchers = std::count_if(peers_.begin(), peers_.end(), [](const auto& p) { return p.second.seat == 0; });
  roster.watchers = static_cast<std::uint16_t>(std::min<std::ptrdiff_t>(watchers, UINT16_MAX));
  return roster;
}

// The first roster goes out at once; a changed one inside the interval is held back. The held
// roster is not stored, so the caller asks again at HeldUntil with the current one, and changes
// that cancelled out meanwhile send nothing.
std::optional<Roster> RosterPacer::Due(const Roster& current, Clock::time_point now) {
  held_ = false;
  if (sent_ == current) return std::nullopt;
  if (sent_ && now < sent_at_ + interval_) {
    held_ = true;
    return std::nullopt;
  }
  sent_ = current;
  sent_at_ = now;
  return current;
}

std::optional<RosterPacer::Clock::time_point> RosterPacer::HeldUntil() const {
  if (!held_) return std::nullopt;
  return sent_at_ + interval_;
}

VirtualTime Session::EndAt() const {
  if (finished_at_) return *finished_at_;
  // kNoFrontier marks the absence of a limit and is no time to report, so it becomes 0.
  return frontier_ == kNoFrontier ? 0 : frontier_;
}

}  // namespace vingurkas::online
