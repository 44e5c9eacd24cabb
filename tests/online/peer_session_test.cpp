// A peer's rules without a network: what a seat asks for and when, the horizon it
// reports, what it takes from the relay, and how it goes on after a welcome again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "online/peer_session.h"
#include "online/session.h"

namespace vingurkas::online {
namespace {

constexpr VirtualTime kMs = kBaseRateHz / 1000;
constexpr std::uint64_t kToken = 77;

Welcome SeatWelcome(int seat, VirtualTime delay = 50 * kMs, std::uint64_t token = kToken) {
  return Welcome{kProtocolVersion, seat, 3, 0, delay, token};
}

// A peer welcomed into a session that has just begun: the relay's first frontier is in.
PeerSession Begun(const Welcome& welcome, std::vector<StampedKey> script = {}) {
  PeerSession peer(welcome, std::move(script));
  EXPECT_TRUE(peer.Take(Frontier{0, 0}));
  return peer;
}

// What a seat asks for while its program runs from `from` to `to` with a sync point each
// `step`, checking on the way that neither its asks nor its horizons ever go back.
std::vector<AskKey> AsksWhileRunning(PeerSession& seat, VirtualTime from, VirtualTime to, VirtualTime step) {
  std::vector<AskKey> asks;
  VirtualTime horizon = 0;
  for (VirtualTime now = from; now <= to; now += step) {
    const SeatReport report = seat.Report(now);
    for (const AskKey& ask : report.asks) {
      EXPECT_GE(ask.at, asks.empty() ? 0 : asks.back().at) << "an ask went back at " << now;
      EXPECT_GE(ask.at, horizon) << "an ask behind the horizon told at " << now;
      asks.push_back(ask);
    }
    if (report.horizon) {
      EXPECT_GE(report.horizon->at, horizon) << "the horizon went back at " << now;
      horizon = report.horizon->at;
    }
  }
  return asks;
}

std::vector<StampedKey> ScriptOf(int keys, VirtualTime first, VirtualTime apart) {
  std::vector<StampedKey> script;
  for (int i = 0; i < keys; ++i) {
    script.push_back({first + static_cast<VirtualTime>(i) * apart, Key::Ordinary(static_cast<std::uint8_t>('a' + i))});
  }
  return script;
}

TEST(PeerSession, AScriptedSeatAsksForEachKeyADelayAheadAndKeepsItsHorizonAtTheNext) {
  const Welcome welcome{kProtocolVersion, 1, 3, 0, 60 * kMs};
  PeerSession seat(welcome, {{100 * kMs, Key::Ordinary('a')}, {500 * kMs, Key::Ordinary('b')}});
  EXPECT_FALSE(seat.Report(0).horizon) << "nothing said before the log that comes with the welcome is in";
  EXPECT_TRUE(seat.Take(Frontier{0, 0}));
  SeatReport first = seat.Report(0);
  EXPECT_TRUE(first.asks.empty());
  EXPECT_EQ(first.horizon->at, 60 * kMs);
  SeatReport due = seat.Report(40 * kMs);
  ASSERT_EQ(due.asks.size(), 1u);
  EXPECT_EQ(due.asks[0].at, 100 * kMs) << "a script's key keeps its own stamp";
  EXPECT_EQ(due.horizon->at, 100 * kMs);
  EXPECT_FALSE(seat.Report(45 * kMs).horizon) << "horizons go in steps";
  EXPECT_EQ(seat.Report(45 * kMs, true).horizon->at, 105 * kMs) << "but in full before a wait";
  EXPECT_EQ(seat.NextReportAt(45 * kMs), 45 * kMs + kHorizonStep);

  PeerSession watcher = Begun(Welcome{kProtocolVersion, 0, 3, 0, 60 * kMs}, {{1, Key::Ordinary('a')}});
  const SeatReport silent = watcher.Report(kBaseRateHz);
  EXPECT_TRUE(silent.asks.empty());
  EXPECT_FALSE(silent.horizon);
}

TEST(PeerSession, AScriptedSeatBackOnItsSeatAsksAgainForWhatTheLogDoesNotHold) {
  const Welcome welcome = SeatWelcome(1);
  const StampedKey a{100 * kMs, Key::Ordinary('a')}, b{200 * kMs, Key::Ordinary('b')}, c{300 * kMs, Key::Ordinary('c')};
  PeerSession seat = Begun(welcome, {a, b, c});
  EXPECT_EQ(seat.Report(60 * kMs).asks.size(), 1u);
  EXPECT_EQ(seat.Report(160 * kMs).asks.size(), 1u);
  EXPECT_TRUE(seat.Take(Keys{{{a.at, 1, a.key}}}));
  EXPECT_TRUE(seat.Take(Frontier{150 * kMs, 0}));

  // Its link dropped after it had asked for b: the relay resends the log, which holds a
  // and a key seat 2 asked for since, but not b.
  seat.Rejoin(welcome);
  EXPECT_EQ(seat.FrontierAt(), 150 * kMs) << "the program may run to where it was before";
  EXPECT_TRUE(seat.Report(160 * kMs).asks.empty()) << "held until the resent log is in";
  EXPECT_FALSE(seat.Report(160 * kMs).horizon);
  EXPECT_TRUE(seat.Take(Keys{{{a.at, 1, a.key}, {155 * kMs, 2, Key::Ordinary('z')}}}));
  EXPECT_TRUE(seat.Take(Frontier{160 * kMs, 0}));
  const SeatReport again = seat.Report(160 * kMs);
  ASSERT_EQ(again.asks.size(), 1u);
  EXPECT_EQ(again.asks[0].key, b.key);
  EXPECT_EQ(again.asks[0].at, 210 * kMs) << "not behind the horizon 160 + 50 it told before the drop";
  EXPECT_EQ(again.horizon->at, 210 * kMs);
  ASSERT_EQ(seat.Report(250 * kMs).asks.size(), 1u) << "c at its own stamp, far enough after b";

  // Welcomed back as a watcher, it types nothing more.
  PeerSession moved = Begun(welcome, {a, b, c});
  moved.Rejoin(Welcome{kProtocolVersion, 0, 3, 0, 50 * kMs});
  EXPECT_TRUE(moved.Take(Frontier{150 * kMs, 0}));
  EXPECT_TRUE(moved.Report(250 * kMs).asks.empty());
}

TEST(PeerSession, ALiveSeatBackOnItsSeatAsksAgainForWhatItsPlayerTyped) {
  const Welcome welcome = SeatWelcome(1);
  const Key a = Key::Ordinary('a'), b = Key::Ordinary('b'), c = Key::Ordinary('c');
  PeerSession seat = Begun(welcome);
  seat.Press(10 * kMs, a);
  seat.Press(20 * kMs, b);
  const SeatReport asked = seat.Report(20 * kMs);
  ASSERT_EQ(asked.asks.size(), 2u);
  EXPECT_EQ(asked.asks[0].at, 60 * kMs) << "asked for D after it was pressed";
  EXPECT_EQ(asked.asks[1].at, 70 * kMs);
  EXPECT_TRUE(seat.Take(Keys{{{60 * kMs, 1, a}}}));
  EXPECT_TRUE(seat.Take(Frontier{65 * kMs, 0}));

  // The link drops after b was asked for; where the game waits, the player types on, more
  // keys than a keyboard buffer holds. What is asked meanwhile never reaches the relay.
  for (int i = 0; i < 20; ++i) seat.Press(65 * kMs, c);
  EXPECT_EQ(seat.Report(65 * kMs).asks.size(), kKeyBufferCapacity - 1) << "b and the c's: a buffer's worth not in the log";

  seat.Rejoin(welcome);
  EXPECT_TRUE(seat.Report(65 * kMs).asks.empty()) << "held until the resent log is in";
  EXPECT_TRUE(seat.Take(Keys{{{60 * kMs, 1, a}}}));
  EXPECT_TRUE(seat.Take(Frontier{65 * kMs, 0}));
  const std::vector<AskKey> again = AsksWhileRunning(seat, 65 * kMs, 2 * kBaseRateHz, kMs);
  ASSERT_EQ(again.size(), kKeyBufferCapacity) << "each asked again once";
  EXPECT_EQ(again.front().key, b);
  EXPECT_EQ(again.front().at, 115 * kMs) << "where the horizon told before the drop stands";
  EXPECT_TRUE(std::all_of(again.begin() + 1, again.end(), [&](const AskKey& ask) { return ask.key == c; }));
}

TEST(PeerSession, RefusesALogThatRunsBackwards) {
  PeerSession peer = Begun(Welcome{kProtocolVersion, 0, 2, 0, 60 * kMs});
  EXPECT_TRUE(peer.Take(Keys{{{10, 2, Key::Ordinary('a')}, {10, 2, Key::Ordinary('b')}}}));
  EXPECT_TRUE(peer.Take(Frontier{20, 0}));
  EXPECT_EQ(peer.TakeFinalKeys().size(), 2u);
  EXPECT_FALSE(peer.Take(Keys{{{15, 1, Key::Ordinary('c')}}})) << "behind the frontier";
  EXPECT_FALSE(peer.Take(Frontier{19, 0}));
  PeerSession other = Begun(Welcome{kProtocolVersion, 0, 2, 0, 60 * kMs});
  EXPECT_FALSE(other.Take(Keys{{{10, 2, Key::Ordinary('a')}, {10, 1, Key::Ordinary('b')}}})) << "seats out of order";
  EXPECT_FALSE(other.Take(Keys{{{30, 3, Key::Ordinary('a')}}})) << "a seat past the session's seats";
  EXPECT_FALSE(other.Take(Keys{{{30, 0, Key::Ordinary('a')}}})) << "no seat at all";
}

TEST(PeerSession, AfterAWelcomeAgainTheRelayIsHeldToWhatThePeerKnewBefore) {
  // Before the drop the peer had two keys and the frontier at 100 ms: its program may
  // have polled anywhere below that.
  const LoggedKey first{10 * kMs, 2, Key::Ordinary('a')}, second{40 * kMs, 2, Key::Ordinary('b')};
  const struct {
    const char* what;
    std::vector<LoggedKey> after;  // sent after the resent log
    VirtualTime frontier;          // the frontier that follows
    bool sound;
  } rows[] = {
      {"the log goes on at the frontier it had", {{100 * kMs, 1, Key::Ordinary('c')}}, 150 * kMs, true},
      {"the log goes on behind the frontier it had", {{99 * kMs, 1, Key::Ordinary('c')}}, 150 * kMs, false},
      {"nothing new, the frontier where it was", {}, 100 * kMs, true},
      {"the frontier behind where it was", {}, 99 * kMs, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    PeerSession peer = Begun(SeatWelcome(1));
    ASSERT_TRUE(peer.Take(Keys{{first, second}}));
    ASSERT_TRUE(peer.Take(Frontier{100 * kMs, 0}));
    EXPECT_EQ(peer.TakeFinalKeys().size(), 2u);
    peer.Rejoin(SeatWelcome(1));
    EXPECT_TRUE(peer.Take(Keys{{first, second}})) << "the resent log starts from the beginning";
    EXPECT_EQ(peer.Take(Keys{row.after}) && peer.Take(Frontier{row.frontier, 0}), row.sound);
  }
}

TEST(PeerSession, AKeyPressedOnAnotherSeatBeforeItsLogIsInIsAskedOnceThere) {
  // Seat 3 asks for three keys; its peer, away past the grace, is welcomed again onto
  // seat 1 and its player types before that seat's log is in.
  PeerSession peer = Begun(SeatWelcome(3));
  for (int i = 0; i < 3; ++i) peer.Press(static_cast<VirtualTime>(i) * kMs, Key::Ordinary('x'));
  ASSERT_EQ(peer.Report(2 * kMs).asks.size(), 3u);
  peer.Rejoin(SeatWelcome(1, 50 * kMs, 88));
  peer.Press(5 * kMs, Key::Ordinary('y'));
  ASSERT_TRUE(peer.Take(Keys{{{1 * kMs, 1, Key::Ordinary('q')}}}));
  ASSERT_TRUE(peer.Take(Frontier{3 * kMs, 0}));
  const std::vector<AskKey> asks = AsksWhileRunning(peer, 5 * kMs, 200 * kMs, kMs);
  ASSERT_EQ(asks.size(), 1u) << "seat 3's keys stay behind";
  EXPECT_EQ(asks[0].key, Key::Ordinary('y'));
  EXPECT_EQ(asks[0].at, 55 * kMs);
}

TEST(PeerSession, KeysThatMissedTheirStampAreAskedPastTheFrontierInOrderAndApart) {
  // A scripted seat whose link went at the start; the others played on to 2 s without
  // it, past thirty keys of its script, 10 ms apart from 100 ms on.
  const std::vector<StampedKey> script = ScriptOf(40, 100 * kMs, 10 * kMs);
  PeerSession seat = Begun(SeatWelcome(1), script);
  EXPECT_TRUE(seat.Report(0).asks.empty());
  seat.Rejoin(SeatWelcome(1));
  ASSERT_TRUE(seat.Take(Frontier{2 * kBaseRateHz, 0}));

  // Its program catches up from where it stood, a sync point a millisecond.
  const std::vector<AskKey> asks = AsksWhileRunning(seat, 0, 6 * kBaseRateHz, kMs);
  ASSERT_EQ(asks.size(), script.size());
  const VirtualTime apart = kBaseRateHz / static_cast<VirtualTime>(kKeysPerSecond);
  for (std::size_t i = 0; i < asks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(asks[i].key, script[i].key) << "in the script's order";
    EXPECT_GE(asks[i].at, 2 * kBaseRateHz) << "none at a stamp the session has passed";
    if (i > 0) {
      EXPECT_GT(asks[i].at - asks[i - 1].at, apart) << "no faster than a seat may type";
    }
  }
}

TEST(PeerSession, AProgramStartedAgainOnItsSeatLeavesTheKeysOfItsScriptTheLogHolds) {
  const std::vector<StampedKey> script = ScriptOf(4, 100 * kMs, 100 * kMs);
  // The run before had a and b made final (b later than asked), and seat 2 typed a c.
  const Keys log{{{100 * kMs, 1, script[0].key}, {150 * kMs, 2, script[2].key}, {230 * kMs, 1, script[1].key}}};
  const struct {
    const char* what;
    std::uint64_t held;  // the token the program gave in its hello
    std::size_t asked;   // keys of the script asked for
  } rows[] = {
      {"back on its own seat", kToken, 2},
      {"a newcomer on a seat that had another player", 0, 4},
      {"a token the relay no longer knows", 99, 4},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    PeerSession seat(SeatWelcome(1), script, row.held);
    ASSERT_TRUE(seat.Take(log));
    ASSERT_TRUE(seat.Take(Frontier{250 * kMs, 0}));
    const std::vector<AskKey> asks = AsksWhileRunning(seat, 0, 2 * kBaseRateHz, kMs);
    ASSERT_EQ(asks.size(), row.asked);
    EXPECT_EQ(asks.front().key, script[script.size() - row.asked].key);
  }
}


// A scripted peer that asked for a seat and watched until one came free: on that seat it
// types the keys of its script whose time has not yet come, at their own stamps.
TEST(PeerSession, AScriptedWatcherGivenASeatTypesTheRestOfItsScriptThere) {
  const std::vector<StampedKey> script = ScriptOf(4, 100 * kMs, 100 * kMs);
  PeerSession peer = Begun(Welcome{kProtocolVersion, 0, 3, 0, 50 * kMs}, script);
  EXPECT_TRUE(peer.Take(Frontier{250 * kMs, 0}));
  EXPECT_TRUE(peer.Report(250 * kMs).asks.empty()) << "a watcher types nothing";
  peer.Rejoin(SeatWelcome(2));
  EXPECT_TRUE(peer.Take(Frontier{260 * kMs, 0}));
  const std::vector<AskKey> asks = AsksWhileRunning(peer, 260 * kMs, 2 * kBaseRateHz, kMs);
  ASSERT_EQ(asks.size(), 2u) << "the keys stamped before the frontier it watched to have gone by";
  EXPECT_EQ(asks[0].key, script[2].key);
  EXPECT_EQ(asks[0].at, script[2].at);
  EXPECT_EQ(asks[1].at, script[3].at);
}
TEST(PeerSession, AtTheEndOfTimeStampsStayThereRatherThanWrappingRound) {
  const VirtualTime top = UINT64_MAX;
  const struct {
    const char* what;
    VirtualTime delay;
    VirtualTime now;
  } rows[] = {
      {"a program near the end of time", 50 * kMs, top - kMs},
      {"a delay that reaches past it", top - 5, 10},
      {"both at the end", top, top},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    PeerSession seat = Begun(SeatWelcome(1, row.delay));
    ASSERT_TRUE(seat.Take(Frontier{kNoFrontier, 0}));
    seat.Press(row.now, Key::Ordinary('a'));
    const SeatReport report = seat.Report(row.now);
    ASSERT_EQ(report.asks.size(), 1u);
    EXPECT_EQ(report.asks[0].at, top);
    ASSERT_TRUE(report.horizon);
    EXPECT_EQ(report.horizon->at, top);
    EXPECT_GE(seat.NextReportAt(row.now), row.now);
    EXPECT_FALSE(seat.Report(row.now, true).horizon) << "nothing further to tell";
  }
}

}  // namespace
}  // namespace vingurkas::online
