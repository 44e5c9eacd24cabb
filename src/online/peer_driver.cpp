#include "online/peer_driver.h"

#include <algorithm>

#include "host/host.h"
#include "host/shown_text.h"
#include "online/fingerprint.h"
#include "services/machine.h"

namespace vingurkas::online {
namespace {

// How long one wait for the welcome lasts before the peer looks whether it was stopped.
constexpr std::chrono::milliseconds kWelcomeWaitStep{100};

SeatPresence PresenceOf(SeatState state) {
  switch (state) {
    case SeatState::Open: return SeatPresence::Open;
    case SeatState::Playing: return SeatPresence::Playing;
    case SeatState::Away: return SeatPresence::Away;
    case SeatState::Gone: return SeatPresence::Gone;
    case SeatState::Finished: return SeatPresence::Finished;
  }
  return SeatPresence::Open;
}

}  // namespace

TimeOfDay StartOf(const Welcome& welcome) { return TimeOfDayFromHundredths(welcome.start_hundredths); }

std::variant<Welcome, std::string> AwaitWelcome(PeerLink& link, const std::function<bool()>& stopped,
                                                const std::string& self) {
  for (;;) {
    const std::optional<RelayMessage> message = link.Next(kWelcomeWaitStep);
    if (!message) {
      if (stopped && stopped()) return "stopped before the session started";
      if (link.Lost()) {
        const std::string why = link.Unreached();
        return why.empty() ? "lost the relay before the session started" : why;
      }
      continue;
    }
    // The relay's words reach a terminal: none of their bytes may act on it.
    if (const auto* end = std::get_if<End>(&*message)) return "the relay refused: " + Escaped(end->reason);
    const auto* welcome = std::get_if<Welcome>(&*message);
    if (welcome == nullptr || welcome->protocol != kProtocolVersion) {
      return "the relay does not speak this " + self + "'s protocol";
    }
    return *welcome;
  }
}

void PeerDriver::Begin(Machine& machine) { Report(machine); }

VirtualTime PeerDriver::Limit() const {
  VirtualTime limit = std::min(session_.FrontierAt(), VirtualTime{NextSecond()} * kBaseRateHz);
  return std::min(limit, session_.NextReportAt(0));
}

std::optional<VirtualTime> PeerDriver::SeatsReached() const {
  if (HasEveryKey()) return std::nullopt;
  // The frontier is the least horizon, a seat's time plus D as it passed a step. A key
  // typed while a game waits for wall time reports from the sync point it waits at, up
  // to a step past its wall time: that step is not taken as come.
  const VirtualTime behind = SaturatingAdd(session_.WelcomeMessage().delay, kHorizonStep);
  return session_.FrontierAt() - std::min(session_.FrontierAt(), behind);
}

bool PeerDriver::Look(Machine& machine) {
  if (!Take(machine, std::chrono::milliseconds(0))) return false;
  Report(machine);
  return true;
}

bool PeerDriver::WaitForMore(Machine& machine, std::int64_t wait_ns) {
  Report(machine, true);
  return Take(machine, std::chrono::milliseconds(std::max<std::int64_t>(1, wait_ns / 1'000'000)));
}

void PeerDriver::Press(const Machine& machine, VirtualTime at, Key key) {
  if (!session_.IsSeat() || problem_) return;
  session_.Press(at, key);
  SendSeatReport(machine.Now(), false);
}

std::optional<std::string> PeerDriver::Finish(VirtualTime at, bool ended) {
  if (!problem_) link_->Send(Done{at, ended});
  return problem_;
}

bool PeerDriver::Rejoin(const Welcome& welcome, Machine& machine) {
  if (!DeliverFinalKeys(machine)) return false;
  session_.Rejoin(welcome);
  skip_ = 0;
  // To the relay this is a new peer: it hears every second's fingerprint from the first.
  for (std::size_t i = 0; i < fingerprints_.size(); ++i) {
    link_->Send(Fingerprint{static_cast<std::uint32_t>(i + 1), fingerprints_[i]});
  }
  Report(machine);
  return true;
}

bool PeerDriver::Take(Machine& machine, std::chrono::milliseconds wait) {
  for (std::optional<RelayMessage> message = link_->Next(wait); message; message = link_->Next({})) {
    bool sound = true;
    if (const auto* keys = std::get_if<Keys>(&*message)) sound = session_.Take(*keys);
    if (const auto* frontier = std::get_if<Frontier>(&*message)) sound = session_.Take(*frontier);
    // With every key final (the seats are done), the session's end stops nothing: this
    // peer runs on to the program's end by itself.
    if (const auto* end = std::get_if<End>(&*message); end && !HasEveryKey()) return StopWith(Escaped(end->reason));
    if (const auto* roster = std::get_if<Roster>(&*message)) {
      sound = static_cast<int>(roster->seats.size()) == session_.WelcomeMessage().seats;
      if (sound) TakeRoster(*roster);
    }
    if (const auto* welcome = std::get_if<Welcome>(&*message)) {
      // Only a link that came back is welcomed again, and only into the same session.
      const Welcome& first = session_.WelcomeMessage();
      sound = welcome->protocol == first.protocol && welcome->seats == first.seats &&
              welcome->start_hundredths == first.start_hundredths && welcome->delay == first.delay;
      if (sound && !Rejoin(*welcome, machine)) return false;
    }
    if (!sound) return StopWith("the relay broke the session's rules at " + FormatReportSeconds(machine.Now()));
  }
  if (!DeliverFinalKeys(machine)) return false;
  if (link_->Lost() && !HasEveryKey()) return StopWith("lost the relay at " + FormatReportSeconds(machine.Now()));
  return true;
}

void PeerDriver::TakeRoster(const online::Roster& roster) {
  roster_.seats.clear();
  for (const SeatState state : roster.seats) roster_.seats.push_back(PresenceOf(state));
  roster_.watchers = roster.watchers;
  if (on_roster_) on_roster_(roster);
}

bool PeerDriver::DeliverFinalKeys(Machine& machine) {
  for (const StampedKey& key : session_.TakeFinalKeys()) {
    // A log resent after a rejoin begins with the keys this peer already has.
    if (skip_ < had_.size()) {
      const StampedKey& had = had_[skip_++];
      if (had.at != key.at || !(had.key == key.key)) {
        return StopWith("the relay's log after the rejoin differs from the one before");
      }
      continue;
    }
    DeliverKey(machine, key.at, key.key);
    had_.push_back(key);
    skip_ = had_.size();
  }
  return true;
}

bool PeerDriver::StopWith(const std::string& problem) {
  problem_ = problem;
  return false;
}

void PeerDriver::SendSeatReport(VirtualTime now, bool waiting) {
  const SeatReport report = session_.Report(now, waiting);
  // Asks go before the horizon, which reaches at least as far as their stamps.
  for (const AskKey& ask : report.asks) link_->Send(ask);
  if (report.horizon) link_->Send(*report.horizon);
}

void PeerDriver::Report(const Machine& machine, bool waiting) {
  SendSeatReport(machine.Now(), waiting);
  while (machine.Now() >= VirtualTime{NextSecond()} * kBaseRateHz) {
    const std::uint32_t second = NextSecond();
    fingerprints_.push_back(FingerprintOf(machine));
    link_->Send(Fingerprint{second, fingerprints_.back()});
  }
}

}  // namespace vingurkas::online
