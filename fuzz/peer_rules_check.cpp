/*
 * Plays a decoded list of relay events to a real peer driver and records the first rule the peer
 * breaks. FuzzedLink stands on the driver's relay side: it checks what the peer sends and makes
 * the relay's messages. PeerHost stands on the program's side and checks the keys that reach the
 * keyboard, while the polling loop in RunPeerRules holds each poll to the frontier. All of them
 * write to one Watch, and PeerHost stops the machine at the next sync point once a fault is there.
 */
#include "fuzz/peer_rules_check.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <functional>
#include <map>

#include "host/headless/headless_host.h"
#include "host/host.h"
#include "online/peer_driver.h"
#include "services/machine.h"
#include "services/program.h"

namespace vingurkas::fuzz {
namespace {

using online::RelayMessage;

constexpr VirtualTime kMs = kBaseRateHz / 1000;
constexpr VirtualTime kQuarterMs = kBaseRateHz / 4000;
constexpr std::uint64_t kFirstToken = 1;
// Takes 255 out of the plain advances, so the longest finite step of the frontier is 254 ms.
constexpr std::uint8_t kNoLimitAdvance = 255;
// The program: a little work, then a poll, over and over; each stretch of work passes a
// sync point, where the relay's next event comes.
constexpr VirtualTime kWorkBetweenPolls = 10 * kMs;
// The polling loop has no end of its own, so this limit bounds a run that nothing else stops, to
// about 6000 polls at one per 10 ms.
constexpr VirtualTime kLongestPeerRun = 60 * kBaseRateHz;

std::string At(VirtualTime at) { return FormatReportSeconds(at) + " s"; }

// What the peer has done so far, and the first rule it broke.
struct Watch {
  std::optional<std::string> fault;
  // 0 while watching. It follows the latest welcome handed to the driver, so the watcher rules in
  // Send apply from that moment.
  int seat = 0;
  std::optional<VirtualTime> last_poll;
  std::optional<VirtualTime> last_ask;
  // Like last_ask, this is kept through a welcome again: coming back does not allow the peer to
  // step behind what it told before.
  std::optional<VirtualTime> last_horizon;
  std::uint32_t next_second = 1;
  // Also kept through a welcome again, although next_second restarts at 1: the seconds sent a
  // second time are compared with these.
  std::map<std::uint32_t, std::uint64_t> fingerprints;
  int dones = 0;
  std::size_t asks = 0;

  // Later faults are dropped, so the report names the rule that broke first and not one of its
  // consequences.
  void Fault(std::string what) {
    if (!fault) fault = std::move(what);
  }
};

// The relay, as the fuzzer's events make it: it keeps the log it has sent, so that a
// welcome again resends it from the start as a relay does, and hands the messages over
// as the events say, a pause at a time.
class FuzzedLink final : public online::PeerLink {
 public:
  FuzzedLink(const PeerRun& run, Watch& watch) : run_(run), watch_(watch) {}

  void Send(const online::PeerMessage& message) override {
    if (const auto* ask = std::get_if<online::AskKey>(&message)) {
      ++watch_.asks;
      if (watch_.seat == 0) watch_.Fault("a watcher asked for a key");
      // Only a strict step back is a fault: two asks may share a stamp, and an ask may stand
      // exactly at the horizon.
      if (watch_.last_ask && ask->at < *watch_.last_ask) watch_.Fault("an ask went back to " + At(ask->at));
      if (watch_.last_horizon && ask->at < *watch_.last_horizon) {
        watch_.Fault("a key asked for at " + At(ask->at) + ", behind the horizon told, " + At(*watch_.last_horizon));
      }
      watch_.last_ask = ask->at;
    } else if (const auto* horizon = std::get_if<online::Horizon>(&message)) {
      if (watch_.seat == 0) watch_.Fault("a watcher told a horizon");
      if (watch_.last_horizon && horizon->at < *watch_.last_horizon) watch_.Fault("a horizon went back to " + At(horizon->at));
      watch_.last_horizon = horizon->at;
    } else if (const auto* print = std::get_if<online::Fingerprint>(&message)) {
      if (print->second != watch_.next_second) {
        watch_.Fault("fingerprint of second " + std::to_string(print->second) + " where " +
                     std::to_string(watch_.next_second) + " was next");
      }
      watch_.next_second = print->second + 1;
      // try_emplace leaves an earlier hash in place and reports fresh as false, so a repeated
      // second is compared with the first hash sent for it.
      const auto [known, fresh] = watch_.fingerprints.try_emplace(print->second, print->hash);
      if (!fresh && known->second != print->hash) {
        watch_.Fault("second " + std::to_string(print->second) + "'s fingerprint differs from the one sent before");
      }
    } else if (std::holds_alternative<online::Done>(message)) {
      if (++watch_.dones > 1) watch_.Fault("the end told twice");
    }
  }

  // Works through events until a message is queued. The loop is needed because raw bytes that do
  // not decode queue nothing, while a welcome again queues several messages, handed out one a
  // call. The wait asked for is ignored, so no real time passes.
  std::optional<RelayMessage> Next(std::chrono::milliseconds) override {
    while (queued_.empty()) {
      if (next_event_ == run_.events.size()) return std::nullopt;
      const RelayEvent& event = run_.events[next_event_++];
      // The player types between two looks at the link, as at a window.
      if (event.kind == RelayEvent::Press && press_) press_(Key::Ordinary(event.bytes.at(0)));
      if (event.kind == RelayEvent::Pause || event.kind == RelayEvent::Press) return std::nullopt;
      Make(event);
    }
    RelayMessage message = std::move(queued_.front());
    queued_.pop_front();
    // The switch happens when the welcome is handed over and not when Make queues it, since until
    // then the peer still acts under its old seat. A welcome decoded from raw bytes counts here
    // too; the run's first one does not pass through this queue.
    if (const auto* welcome = std::get_if<online::Welcome>(&message)) {
      watch_.seat = welcome->seat;
      watch_.next_second = 1;
      ++welcomes_again_;
    }
    return message;
  }

  // A pause is not a loss: the link is lost only when the events are used up and the last queued
  // message has been taken.
  bool Lost() const override { return queued_.empty() && next_event_ == run_.events.size(); }
  bool Away() const override { return false; }

  void OnPress(std::function<void(Key)> press) { press_ = std::move(press); }

  std::size_t WelcomesAgain() const { return welcomes_again_; }

 private:
  void Make(const RelayEvent& event) {
    const std::vector<std::uint8_t>& b = event.bytes;
    switch (event.kind) {
      case RelayEvent::Keys: {
        online::Keys keys;
        for (std::size_t i = 0; i + 2 < b.size(); i += 3) {
          const VirtualTime base = std::max(last_key_at_, frontier_);
          const VirtualTime gap = VirtualTime{static_cast<std::uint8_t>(b[i] & 0x7f)} * kQuarterMs;
          // With the last key at 10 ms and the frontier at 8 ms, gap byte 0x04 (four quarters, 1
          // ms) gives 11 ms, and 0x84 gives 7 ms. The min stops a key before the frontier at time
          // 0.
          const VirtualTime at = (b[i] & 0x80) != 0 ? frontier_ - std::min(frontier_, gap) : SaturatingAdd(base, gap);
          // The modulus is one more than the seats, so seat 0, which is no player's, turns up in
          // the log as well.
          const int seat = b[i + 1] % (run_.welcome.seats + 1);
          keys.keys.push_back({at, seat, Key::Ordinary(b[i + 2])});
          // A key put before the frontier must not pull this back, or the next ordinary gap would
          // start too early.
          last_key_at_ = std::max(last_key_at_, at);
        }
        // Copied into the log before the move below empties the message.
        log_.insert(log_.end(), keys.keys.begin(), keys.keys.end());
        queued_.push_back(std::move(keys));
        break;
      }
      case RelayEvent::Frontier:
        // An advance is added to the old frontier, so these events cannot move it back; a byte of
        // 0 tells the same one again.
        frontier_ = b[0] == kNoLimitAdvance ? online::kNoFrontier : SaturatingAdd(frontier_, VirtualTime{b[0]} * kMs);
        queued_.push_back(online::Frontier{frontier_, b[1]});
        break;
      case RelayEvent::WelcomeAgain: {
        online::Welcome welcome = run_.welcome;
        welcome.seat = b[0] % 4;
        welcome.rejoin = b[1];
        if ((b[2] & 1) != 0) welcome.delay += kMs;
        queued_.push_back(welcome);
        // Cuts the log into messages within the protocol's limit: with a limit of 2, five keys
        // would go as 2, 2 and 1.
        for (std::size_t i = 0; i < log_.size(); i += online::kMaxKeysPerMessage) {
          const std::size_t end = std::min(log_.size(), i + online::kMaxKeysPerMessage);
          queued_.push_back(online::Keys{{log_.begin() + static_cast<std::ptrdiff_t>(i),
                                          log_.begin() + static_cast<std::ptrdiff_t>(end)}});
        }
        // Goes last, so that the peer has the whole log again before it hears how far it may run.
        queued_.push_back(online::Frontier{frontier_, 0});
        break;
      }
      case RelayEvent::Roster: {
        online::Roster roster;
        roster.seats.assign(static_cast<std::size_t>(run_.welcome.seats + (b[0] & 1)), online::SeatState::Playing);
        queued_.push_back(roster);
        break;
      }
      case RelayEvent::End:
        queued_.push_back(online::End{"the fuzzed relay ended the session"});
        break;
      case RelayEvent::Raw:
        // Bytes that are no message are dropped. Those that are go out without touching log_ or
        // frontier_, so a later welcome again does not repeat them.
        if (std::optional<RelayMessage> message = online::DecodeRelayMessage(b.data(), b.size())) {
          queued_.push_back(std::move(*message));
        }
        break;
      // Next deals with both before it would call Make; they stand here to complete the switch.
      case RelayEvent::Pause:
      case RelayEvent::Press:
        break;
    }
  }

  // Held by reference, as the watch is: both must outlive the link.
  const PeerRun& run_;
  Watch& watch_;
  std::size_t next_event_ = 0;
  std::deque<RelayMessage> queued_;
  std::vector<online::LoggedKey> log_;
  VirtualTime last_key_at_ = 0;
  VirtualTime frontier_ = 0;
  std::size_t welcomes_again_ = 0;
  std::function<void(Key)> press_;
};

// A peer's host: the headless host with its sync points held to the driver, as the
// program's own, and each key of the log checked as it reaches the keyboard.
class PeerHost final : public HostLink {
 public:
  // The inner host gets an empty key script; the player's presses come through the link's callback
  // instead.
  PeerHost(online::PeerDriver& driver, Watch& watch)
      : inner_(HostOptions{}, RunLimit(), KeyScript{}), driver_(driver), watch_(watch) {
    inner_.LimitSyncPoints(&driver_);
  }

  void Begin(Machine& machine) {
    driver_.Begin(machine);
    inner_.Begin(machine);
  }

  void Sync(Machine& machine, SyncReason reason) override {
    // Keys that arrive during the sync are appended, so this count marks where the new ones begin.
    const std::size_t before = machine.keyboard.arriving.size();
    try {
      inner_.Sync(machine, reason);
    } catch (const ProgramEnd&) {
      CheckArrived(machine, before);
      throw;
    }
    CheckArrived(machine, before);
    if (watch_.fault) machine.Stop();
  }

 private:
  // A peer that has every key runs on by itself; it stops where the longest fuzzed run does.
  static HeadlessOptions RunLimit() {
    HeadlessOptions options;
    options.until = kLongestPeerRun;
    return options;
  }

  void CheckArrived(const Machine& machine, std::size_t before) {
    const auto& arriving = machine.keyboard.arriving;
    for (std::size_t i = before; i < arriving.size(); ++i) {
      // A key stamped exactly at the last poll is late too, since that poll has already looked.
      // Before the first poll there is nothing to be late for.
      if (watch_.last_poll && arriving[i].at <= *watch_.last_poll) {
        watch_.Fault("a key at " + At(arriving[i].at) + " reached the keyboard after a poll at " + At(*watch_.last_poll));
      }
    }
  }

  HeadlessHost inner_;
  online::PeerDriver& driver_;
  Watch& watch_;
};

// With 0 past the end even an empty input gives a whole welcome: watching, one seat, no delay and
// no script.
std::uint8_t ByteOr(std::span<const std::uint8_t> bytes, std::size_t at) { return at < bytes.size() ? bytes[at] : 0; }

// The bytes each kind of event takes after its first, or the count byte that says.
std::size_t EventLength(RelayEvent::Kind kind, std::span<const std::uint8_t> rest) {
  switch (kind) {
    case RelayEvent::Keys:
      // A count byte of 6 means 6 % 4 + 1 = 3 keys, so 10 bytes with the count. With no count byte
      // left, the 1 returned exceeds what remains and ends the decoding.
      return rest.empty() ? 1 : 1 + (rest[0] % 4 + 1) * 3;
    case RelayEvent::Frontier:
      return 2;
    case RelayEvent::WelcomeAgain:
      return 3;
    case RelayEvent::Roster:
    case RelayEvent::Press:
      return 1;
    case RelayEvent::Raw:
      return rest.empty() ? 1 : 1 + rest[0] % 32;
    case RelayEvent::Pause:
    case RelayEvent::End:
      break;
  }
  return 0;
}

}  // namespace

PeerRun DecodePeerRun(std::span<const std::uint8_t> bytes) {
  PeerRun run;
  run.welcome.seat = ByteOr(bytes, 0) % 4;
  run.welcome.seats = ByteOr(bytes, 1) % online::kMaxSeats + 1;
  run.welcome.delay = VirtualTime{ByteOr(bytes, 2)} * kMs;
  run.welcome.rejoin = run.welcome.seat == 0 ? 0 : kFirstToken;
  const std::size_t script_keys = ByteOr(bytes, 3) % 8;
  std::size_t at = 4;
  VirtualTime stamp = 0;
  for (std::size_t i = 0; i < script_keys && at + 1 < bytes.size(); ++i, at += 2) {
    // Gaps add up: 5 and then 7 give stamps of 5 ms and 12 ms, so the script is in stamp order.
    stamp += VirtualTime{bytes[at]} * kMs;
    run.script.push_back({stamp, Key::Ordinary(bytes[at + 1])});
  }
  while (at < bytes.size()) {
    // The remainder is used directly as the enumerator, so reordering RelayEvent::Kind changes
    // what stored inputs mean.
    const auto kind = static_cast<RelayEvent::Kind>(bytes[at] % 8);
    const std::span<const std::uint8_t> rest = bytes.subspan(at + 1);
    const std::size_t length = EventLength(kind, rest);
    // An event cut short is dropped whole and ends the list.
    if (length > rest.size()) break;
    RelayEvent event{kind, {rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(length)}};
    // The counts go; what is left is the event's own bytes.
    if (kind == RelayEvent::Keys || kind == RelayEvent::Raw) event.bytes.erase(event.bytes.begin());
    run.events.push_back(std::move(event));
    at += 1 + length;
  }
  return run;
}

std::vector<std::uint8_t> EncodePeerRun(int seat, int seats, int delay_ms,
                                        const std::vector<std::pair<std::uint8_t, std::uint8_t>>& script,
                                        const std::vector<RelayEvent>& events) {
  // The casts and the decoder's moduli wrap silently: the seat must be 0 to 3, the delay 0 to 255
  // and the script at most 7 keys to read back the same.
  std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(seat), static_cast<std::uint8_t>(seats - 1),
                                     static_cast<std::uint8_t>(delay_ms), static_cast<std::uint8_t>(script.size())};
  for (const auto& [gap_ms, code] : script) bytes.insert(bytes.end(), {gap_ms, code});
  for (const RelayEvent& event : events) {
    bytes.push_back(event.kind);
    // Stored less one: 9 bytes are 3 keys, written as 2. The event must hold 3, 6, 9 or 12 bytes.
    if (event.kind == RelayEvent::Keys) bytes.push_back(static_cast<std::uint8_t>(event.bytes.size() / 3 - 1));
    // At most 31 bytes read back, since a count of 32 is taken as 0.
    if (event.kind == RelayEvent::Raw) bytes.push_back(static_cast<std::uint8_t>(event.bytes.size()));
    bytes.insert(bytes.end(), event.bytes.begin(), event.bytes.end());
  }
  return bytes;
}

PeerReport RunPeerRules(const PeerRun& run) {
  Watch watch;
  // The first welcome goes straight to the session and not through Next, so its seat is noted
  // here.
  watch.seat = run.welcome.seat;
  FuzzedLink link(run, watch);
  online::PeerDriver driver(link, online::PeerSession(run.welcome, run.script));
  PeerHost host(driver, watch);
  Machine machine(online::StartOf(run.welcome), &host);
  // Set before the host begins, so that no press event finds the callback empty.
  link.OnPress([&](Key key) { driver.Press(machine, machine.Now(), key); });
  PeerReport report;
  try {
    host.Begin(machine);
    const ProgramResult result = RunProgram(machine, [&](Machine& m) {
      for (;;) {
        m.Charge(kWorkBetweenPolls);
        // Checked before the poll: the frontier itself is already too late, because keys stamped
        // there may still come.
        if (m.Now() >= driver.FrontierAt()) {
          watch.Fault("a poll at " + At(m.Now()) + ", at or past the frontier " + At(driver.FrontierAt()));
          m.Stop();
        }
        // Noted ahead of the poll, so that any key arriving from here on is held to it.
        watch.last_poll = m.Now();
        PollKey(m);
      }
    });
    report.stopped = driver.Finish(result.at, result.kind != EndKind::Stopped);
    report.ran_to = result.at;
  } catch (const std::exception& error) {
    // After an exception, stopped and ran_to keep their defaults, while the counts below are still
    // filled in.
    watch.Fault(std::string("the peer threw: ") + error.what());
  }
  report.fault = watch.fault;
  report.asks = watch.asks;
  report.keys_delivered = driver.LogKeys().size();
  report.welcomes_again = link.WelcomesAgain();
  return report;
}

}  // namespace vingurkas::fuzz
