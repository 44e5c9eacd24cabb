/*
 * Connects the session's rules, the link and the machine. Take drains the link into the session
 * and passes final keys on; Report sends what the session has to say and the fingerprints that are
 * due. Sync blocks in a loop until the frontier is ahead, while WaitForMore makes one bounded wait
 * and leaves the looping to its caller. A broken rule, an End or a lost link goes through
 * StopWith, which does not return.
 */
#include "online/peer_driver.h"

#include <algorithm>

#include "host/host.h"
#include "online/fingerprint.h"
#include "services/machine.h"

namespace vingurkas::online {
namespace {

constexpr std::chrono::milliseconds kWaitStep{100};

}  // namespace

TimeOfDay StartOf(const Welcome& welcome) { return TimeOfDayFromHundredths(welcome.start_hundredths); }

void PeerDriver::Begin(Machine& machine) {
  Report(machine);
  ScheduleNextSync(machine, machine.SyncMark());
}

bool PeerDriver::Sync(Machine& machine, const std::function<void()>& before_wait) {
  Take(machine, std::chrono::milliseconds(0));
  Report(machine);
  bool waited = false;
  // A key stamped exactly at the frontier may still come, so with the frontier at 500 the program
  // is held at 500 and may run at 499.
  while (session_.FrontierAt() <= machine.Now()) {
    before_wait();
    // Waiting sends even a small gain in the horizon, which may be what others are held up by.
    Report(machine, true);
    Take(machine, kWaitStep);
    waited = true;
  }
  return waited;
}

VirtualTime PeerDriver::Limit() const {
  VirtualTime limit = std::min(session_.FrontierAt(), VirtualTime{next_second_} * kBaseRateHz);
  // There is no machine to ask for the time, so 0 is passed and a report already due gives a limit
  // in the past.
  return std::min(limit, session_.NextReportAt(0));
}

void PeerDriver::WaitForMore(Machine& machine, std::int64_t wait_ns) {
  Take(machine, std::chrono::milliseconds(0));
  Report(machine);
  if (session_.FrontierAt() > machine.Now()) return;
  Report(machine, true);
  // While the link is away nobody is waited for but the relay.
  if (waiting_) waiting_(link_->Away() ? 0 : session_.WaitingFor());
  // Whole milliseconds, at least one: 2,500,000 ns waits 2 ms, and 300,000 ns waits 1 ms instead
  // of none.
  Take(machine, std::chrono::milliseconds(std::max<std::int64_t>(1, wait_ns / 1'000'000)));
}

void PeerDriver::Press(const Machine& machine, Key key) {
  if (!session_.IsSeat() || problem_) return;
  session_.Press(machine.Now(), key);
  // Sent at once instead of at the next sync point, so the relay has as much of the delay as
  // possible to place the key.
  SendSeatReport(machine.Now(), false);
}

std::optional<std::string> PeerDriver::Finish(VirtualTime at, bool ended) {
  if (!problem_) link_->Send(Done{at, ended});
  return problem_;
}

void PeerDriver::Rejoin(const Welcome& welcome, Machine& machine) {
  // Must come first: the session's Rejoin clears its final keys, and those from the old link
  // belong in had_ before the new log is checked against it.
  DeliverFinalKeys(machine);
  session_.Rejoin(welcome);
  skip_ = 0;
  // To the relay this is a new peer: it hears every second's fingerprint from the first.
  for (std::size_t i = 0; i < fingerprints_.size(); ++i) {
    link_->Send(Fingerprint{static_cast<std::uint32_t>(i + 1), fingerprints_[i]});
  }
  Report(machine);
}

void PeerDriver::Take(Machine& machine, std::chrono::milliseconds wait) {
  // Only the first message is waited for; the rest are taken as long as they are there.
  for (std::optional<RelayMessage> message = link_->Next(wait); message; message = link_->Next({})) {
    bool sound = true;
    if (const auto* keys = std::get_if<Keys>(&*message)) sound = session_.Take(*keys);
    if (const auto* frontier = std::get_if<Frontier>(&*message)) sound = session_.Take(*frontier);
    if (const auto* end = std::get_if<End>(&*message)) StopWith(machine, end->reason);
    if (const auto* roster = std::get_if<Roster>(&*message)) {
      sound = static_cast<int>(roster->seats.size()) == session_.WelcomeMessage().seats;
      if (sound && roster_) roster_(*roster);
    }
    if (const auto* welcome = std::get_if<Welcome>(&*message)) {
      // Only a link that came back is welcomed again, and only into the same session.
      const Welcome& first = session_.WelcomeMessage();
      sound = welcome->protocol == first.protocol && welcome->seats == first.seats &&
              welcome->start_hundredths == first.start_hundredths && welcome->delay == first.delay;
      if (sound) Rejoin(*welcome, machine);
    }
    if (!sound) StopWith(machine, "the relay broke the session's rules at " + FormatReportSeconds(machine.Now()));
  }
  // Keys are handed over before the link is tested, so those that came before a loss still count.
  DeliverFinalKeys(machine);
  if (link_->Lost()) StopWith(machine, "lost the relay at " + FormatReportSeconds(machine.Now()));
}

void PeerDriver::DeliverFinalKeys(Machine& machine) {
  for (const StampedKey& key : session_.TakeFinalKeys()) {
    // A log resent after a rejoin begins with the keys this peer already has.
    if (skip_ < had_.size()) {
      // With three keys in had_, the first three of the resent log are compared and the fourth is
      // delivered.
      const StampedKey& had = had_[skip_++];
      if (had.at != key.at || !(had.key == key.key)) {
        StopWith(machine, "the relay's log after the rejoin differs from the one before");
      }
      continue;
    }
    DeliverKey(machine, key.at, key.key);
    had_.push_back(key);
    // Keeps skip_ at the end of had_, or the next new key would be compared with this one.
    skip_ = had_.size();
  }
}

void PeerDriver::StopWith(Machine& machine, const std::string& problem) {
  // Set before the machine stops, since nothing after that runs; Finish returns it and Press
  // ignores keys from then on.
  problem_ = problem;
  machine.Stop();
}

void PeerDriver::SendSeatReport(VirtualTime now, bool waiting) {
  const SeatReport report = session_.Report(now, waiting);
  // Asks go before the horizon, which reaches at least as far as their stamps.
  for (const AskKey& ask : report.asks) link_->Send(ask);
  if (report.horizon) link_->Send(*report.horizon);
}

void PeerDriver::Report(Machine& machine, bool waiting) {
  SendSeatReport(machine.Now(), waiting);
  // One call may pass several seconds: with next_second_ at 3 and the time at 5.2 seconds, 3, 4
  // and 5 are each sent, with the same state.
  while (machine.Now() >= VirtualTime{next_second_} * kBaseRateHz) {
    fingerprints_.push_back(FingerprintOf(machine));
    link_->Send(Fingerprint{next_second_, fingerprints_.back()});
    ++next_second_;
  }
}

void PeerDriver::ScheduleNextSync(Machine& machine, VirtualTime wanted) {
  // The fingerprint of a second is taken right after the service call that passes it,
  // the same call on every peer, whatever else brings a sync point.
  VirtualTime mark = std::min(wanted, session_.FrontierAt());
  mark = std::min(mark, VirtualTime{next_second_} * kBaseRateHz);
  mark = std::min(mark, session_.NextReportAt(machine.Now()));
  // A mark already due becomes the next unit of time, so the mark always lies ahead.
  machine.SetSyncMark(std::max(mark, machine.Now() + 1));
}

}  // namespace vingurkas::online
