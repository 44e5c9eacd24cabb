/*
 * Drives one relay session with joins, departures, keys, horizons and clock steps made from the
 * input, and checks its answers against a small model. The first byte sets the options; after that
 * Step turns each event into calls on the session, and Advance compares the log, the broadcast and
 * the frontier with what was kept from the advance before. The first fault ends the run.
 */
#include "fuzz/session_check.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

#include "online/session.h"

namespace vingurkas::fuzz {
namespace {

using namespace online;

constexpr VirtualTime kMs = kBaseRateHz / 1000;
const TimeOfDay kNoon{12, 0, 0, 0};

// Reads the event bytes; past the end, every read gives 0.
class Events {
 public:
  Events(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Each seat types only its own letter and watchers only 'w': a key in the log shows
// whose it was.
Key LetterOf(int seat) { return Key::Ordinary(static_cast<std::uint8_t>(seat == 0 ? 'w' : 'a' + seat - 1)); }

class Run {
 public:
  explicit Run(Events& events) : events_(events), session_(OptionsFrom(events)) {}

  std::optional<std::string> Play() {
    // More is asked only between steps, so the last step may run out of bytes and finish on zeros.
    for (int step = 0; step < 4000 && events_.More() && !fault_; ++step) Step();
    // Keys taken since the last advance have not reached the log yet; this puts them through the
    // checks as well.
    if (!fault_) Advance();
    return fault_;
  }

 private:
  static SessionOptions OptionsFrom(Events& events) {
    const std::uint8_t byte = events.Byte();
    SessionOptions options;
    options.seats = 1 + byte % 4;
    options.wait = (byte & 0x10) != 0;
    const VirtualTime delays[] = {kDefaultInputDelay, 10 * kMs, 250 * kMs, 4 * kBaseRateHz};
    // For example, first byte 0x52 gives 3 seats (0x52 % 4 = 2, plus 1), waiting on (bit 0x10 set)
    // and the third delay, 250 ms (0x52 >> 5 = 2).
    options.delay = delays[byte >> 5 & 3];
    return options;
  }

  // A stamp near the frontier, or one at the edges of time.
  VirtualTime Stamp() {
    const std::uint8_t mode = events_.Byte();
    const VirtualTime word = events_.Word();
    const VirtualTime frontier = session_.FrontierAt();
    switch (mode % 8) {
      case 0: return word * kMs;
      case 1: return frontier > word * kMs ? frontier - word * kMs : 0;
      case 6: return kNoFrontier - word;
      case 7: return word * kBaseRateHz * 1000;
      // Modes 2 to 5 land here, half of all stamps: sixteenths of a millisecond past the frontier,
      // so a word of 16 is 1 ms and the largest about 4.1 s.
      default: return SaturatingAdd(frontier, word * kMs / 16);
    }
  }

  // Peers stay in the list after they leave or are expelled, so this also draws ids the session
  // may have forgotten. Before the first join it gives a fixed id and reads no byte.
  PeerId AnyPeer() { return peers_.empty() ? 9999 : peers_[events_.Byte() % peers_.size()]; }

  void Step() {
    switch (events_.Byte() % 12) {
      case 0: {
        const std::uint8_t how = events_.Byte();
        std::uint64_t secret = 0;
        // Offers a secret taken from an earlier peer's welcome, to try a rejoin; remainder 0
        // offers none, and remainder 2 a made-up one.
        if (how % 3 == 1 && !peers_.empty()) secret = session_.WelcomeFor(AnyPeer()).rejoin;
        if (how % 3 == 2) secret = 0x5eed0000u + how;
        peers_.push_back(session_.Join(Role::Seat, kNoon, secret));
        break;
      }
      case 1: peers_.push_back(session_.Join(Role::Watcher, kNoon)); break;
      case 2: {
        const PeerId peer = AnyPeer();
        // Read before Leave, which may change the answer. The seat's expiry is stored with its
        // generation, so that a later event can deliver it after others have come between.
        const int seat = session_.SeatOf(peer);
        const std::uint64_t generation = session_.Leave(peer);
        if (seat > 0) expiries_.push_back({seat, generation});
        break;
      }
      case 3:
        if (!expiries_.empty()) {
          const std::size_t which = events_.Byte() % expiries_.size();
          session_.SeatExpired(expiries_[which].first, expiries_[which].second);
          // Removed once delivered, so each departure expires at most once.
          expiries_.erase(expiries_.begin() + static_cast<std::ptrdiff_t>(which));
        }
        break;
      case 4: session_.Expel(AnyPeer()); break;
      case 5: {
        const PeerId peer = AnyPeer();
        const bool refusable = session_.SeatOf(peer) == 0;
        // Take returns a value when it refuses. A refusal is due exactly when the peer holds no
        // seat, whatever the stamp.
        if (session_.Take(peer, Horizon{Stamp()}).has_value() != refusable) Fault("a horizon of a watcher or a forgotten peer, or a seat's horizon refused");
        break;
      }
      case 6: {
        const PeerId peer = AnyPeer();
        const int seat = session_.SeatOf(peer);
        const bool known = session_.Knows(peer);
        const std::size_t logged_before = session_.Log().size();
        const std::optional<std::string> refusal = session_.Take(peer, AskKey{Stamp(), LetterOf(seat)});
        // A seat's key may be refused for one reason only, and it is recognised by its text:
        // rewording that message in the session makes this report a fault.
        if ((seat == 0) != refusal.has_value() && (seat == 0 || refusal != "a key asked for too far ahead")) {
          Fault(known ? "a key of a watcher taken, or a seat's key refused: " + refusal.value_or("")
                      : "a key of a forgotten peer taken");
        }
        if (session_.Log().size() != logged_before) Fault("a key asked for is in the log before an advance");
        if (refusal && seat > 0) session_.Expel(peer);
        break;
      }
      case 7: {
        const PeerId peer = AnyPeer();
        const std::uint8_t byte = events_.Byte();
        std::uint32_t& next = next_second_[peer];
        // A peer new to the map starts at 0, which is turned into 1, the first second.
        if (next == 0) next = 1;
        // With the top bit set the low seven bits name the second, in or out of turn: 0x85 sends
        // second 5 with hash 1. Hashes have just four values, so peers both agree and differ
        // often.
        const std::uint32_t second = byte & 0x80 ? byte & 0x7f : next;
        if (!session_.Take(peer, Fingerprint{second, byte & 3u})) ++next;
        break;
      }
      case 8: {
        const PeerId peer = AnyPeer();
        const bool known = session_.Knows(peer);
        // Only an end accepted from a forgotten peer is a fault; a known peer's may be taken or
        // refused.
        if (!session_.Take(peer, Done{Stamp(), (events_.Byte() & 1) != 0}) && !known) Fault("the end of a forgotten peer taken");
        break;
      }
      case 9: Advance(); break;
      case 10: {
        // The clock only moves forward, by 0 to 6.3 s, which falls on both sides of the 3 s stall
        // limit.
        now_ += std::chrono::milliseconds(100 * (events_.Byte() % 64));
        if (session_.CheckStalls(now_, std::chrono::seconds(3)).released) Advance();
        break;
      }
      default: {
        for (const PeerId peer : peers_) {
          // Puts the horizon of every seated peer past the frontier, so that the advance below has
          // room to move.
          if (session_.SeatOf(peer) > 0) session_.Take(peer, Horizon{SaturatingAdd(session_.FrontierAt(), 5 * kMs)});
        }
        Advance();
        break;
      }
    }
    for (const OutOfStepPeer& out : session_.TakeOutOfStep()) session_.Expel(out.peer);
  }

  void Advance() {
    const VirtualTime frontier_before = session_.FrontierAt();
    const Broadcast broadcast = session_.Advance();
    const std::vector<LoggedKey>& log = session_.Log();
    // The size is compared first, because equal would otherwise read past the end of a log that
    // had shrunk.
    if (log.size() < kept_.size() || !std::equal(kept_.begin(), kept_.end(), log.begin())) {
      return Fault("the log changed what it already held");
    }
    if (log.size() - kept_.size() != broadcast.keys.size() ||
        !std::equal(broadcast.keys.begin(), broadcast.keys.end(), log.begin() + static_cast<std::ptrdiff_t>(kept_.size()))) {
      return Fault("the keys sent are not the ones the log gained");
    }
    if (session_.FrontierAt() < frontier_before) return Fault("the frontier went back");
    for (const LoggedKey& key : broadcast.keys) {
      // sent_frontier_ still holds the frontier of an earlier broadcast here; it is updated only
      // after these checks, since peers may already have run up to it.
      if (key.at < sent_frontier_) return Fault("a key final before a frontier already sent");
      if (key.at >= session_.FrontierAt()) return Fault("a key final at or past the frontier");
      if (key.seat < 1 || !(key.key == LetterOf(key.seat))) return Fault("a key in the log that its seat did not type");
    }
    // Starts at the first new key, so it is also compared with the last old one: with 3 kept and 5
    // now, the pairs are 2-3 and 3-4. The lower bound of 1 keeps log[i - 1] valid when nothing was
    // kept.
    for (std::size_t i = std::max<std::size_t>(kept_.size(), 1); i < log.size(); ++i) {
      const LoggedKey& a = log[i - 1];
      const LoggedKey& b = log[i];
      if (b.at < a.at || (b.at == a.at && b.seat < a.seat)) return Fault("keys out of stamp and seat order");
    }
    // A broadcast may carry no frontier; the last one sent then still counts.
    if (broadcast.frontier) sent_frontier_ = broadcast.frontier->at;
    kept_ = log;
    if (session_.PendingKeys() > kMaxPendingKeysPerSeat * kMaxSeats) Fault("more keys pending than the seats may have");
  }

  void Fault(const std::string& what) {
    if (!fault_) fault_ = what;
  }

  Events& events_;
  Session session_;
  std::vector<PeerId> peers_;
  std::vector<std::pair<int, std::uint64_t>> expiries_;
  std::map<PeerId, std::uint32_t> next_second_;
  std::vector<LoggedKey> kept_;
  VirtualTime sent_frontier_ = 0;
  WallClock::time_point now_{};
  std::optional<std::string> fault_;
};

}  // namespace

std::optional<std::string> SessionFaultOf(const std::uint8_t* data, std::size_t size) {
  // Run keeps a reference to this reader, so it must outlive the run.
  Events events(data, size);
  return Run(events).Play();
}

}  // namespace vingurkas::fuzz
