// The relay's rules without a network: the frontier is the least horizon of the seats
// that hold it, keys get max(asked, frontier) and enter the log in stamp and seat order,
// and the fingerprints of one second must agree.
#include <gtest/gtest.h>

#include <algorithm>

#include "online/session.h"

namespace vingurkas::online {
namespace {

constexpr VirtualTime kMs = kBaseRateHz / 1000;
const TimeOfDay kNoon{12, 0, 0, 0};

SessionOptions Seats(int seats, bool wait = false, VirtualTime delay = kDefaultInputDelay) {
  SessionOptions options;
  options.seats = seats;
  options.wait = wait;
  options.delay = delay;
  return options;
}

struct Fixture {
  explicit Fixture(SessionOptions options = {}) : session(options) {}
  PeerId Seat() { return session.Join(Role::Seat, kNoon); }
  void Horizon(PeerId peer, VirtualTime at) { EXPECT_FALSE(session.Take(peer, online::Horizon{at})); }
  Session session;
};

TEST(Session, FrontierIsTheLeastHorizonAndKeysAreLoggedInStampAndSeatOrder) {
  Fixture f;
  const PeerId one = f.Seat(), two = f.Seat(), three = f.Seat();
  f.Horizon(one, 100 * kMs);
  f.Horizon(two, 50 * kMs);
  f.Horizon(three, 80 * kMs);
  EXPECT_EQ(f.session.Advance().frontier->at, 50 * kMs);
  EXPECT_EQ(f.session.CurrentFrontier().waiting_for, 0b010);

  // Seat 3 asks before seat 1 for the same stamp: the log still puts seat 1 first. A key
  // asked for behind the frontier gets the frontier.
  EXPECT_FALSE(f.session.Take(three, AskKey{90 * kMs, Key::Ordinary('c')}));
  EXPECT_FALSE(f.session.Take(one, AskKey{90 * kMs, Key::Ordinary('a')}));
  EXPECT_FALSE(f.session.Take(two, AskKey{10 * kMs, Key::Ordinary('b')}));
  const Broadcast held = f.session.Advance();
  EXPECT_TRUE(held.keys.empty()) << "no key is final before the frontier passes it";

  f.Horizon(two, 200 * kMs);
  f.Horizon(three, 200 * kMs);
  const Broadcast passed = f.session.Advance();
  EXPECT_EQ(passed.frontier->at, 100 * kMs);
  const std::vector<LoggedKey> expected = {
      {50 * kMs, 2, Key::Ordinary('b')}, {90 * kMs, 1, Key::Ordinary('a')}, {90 * kMs, 3, Key::Ordinary('c')}};
  EXPECT_EQ(passed.keys, expected);
  EXPECT_EQ(f.session.Log(), expected);
  EXPECT_FALSE(f.session.Advance().frontier) << "nothing new, nothing sent";
}

TEST(Session, WaitHoldsTheStartUntilEverySeatHasJoined) {
  Fixture f(Seats(2, true, kBaseRateHz));
  const PeerId one = f.Seat();
  f.Horizon(one, 500 * kMs);
  EXPECT_EQ(f.session.Advance().frontier->at, 0u);
  EXPECT_EQ(f.session.CurrentFrontier().waiting_for, 0b10) << "it waits for the empty seat";
  const PeerId two = f.Seat();
  f.Horizon(two, 300 * kMs);
  EXPECT_EQ(f.session.Advance().frontier->at, 300 * kMs);
}

TEST(Session, AGoneSeatHoldsOnlyThroughItsGraceAndNoSeatPauses) {
  Fixture f(Seats(2, false, kBaseRateHz));
  const PeerId one = f.Seat(), two = f.Seat();
  f.Horizon(one, 100 * kMs);
  f.Horizon(two, 400 * kMs);
  f.session.Advance();
  const std::uint64_t token = f.session.Leave(one);
  f.session.Advance();
  EXPECT_EQ(f.session.FrontierAt(), 100 * kMs) << "within the grace it still holds";
  f.session.SeatExpired(1, token);
  f.session.Advance();
  EXPECT_EQ(f.session.FrontierAt(), 400 * kMs);

  const std::uint64_t last = f.session.Leave(two);
  f.session.SeatExpired(2, last);
  f.session.Advance();
  EXPECT_EQ(f.session.FrontierAt(), 400 * kMs) << "no seat: the session pauses";

  // A newcomer takes seat 1 and holds from where the frontier stands; the old grace
  // timer of that seat does not let it go.
  const PeerId newcomer = f.Seat();
  EXPECT_EQ(f.session.SeatOf(newcomer), 1);
  f.session.SeatExpired(1, token);
  f.Horizon(newcomer, 450 * kMs);
  f.session.Advance();
  EXPECT_EQ(f.session.FrontierAt(), 450 * kMs);
}

TEST(Session, ASeatComesBackToItsPlayerAndToNobodyElse) {
  Fixture f(Seats(2));
  const PeerId one = f.Seat(), two = f.Seat();
  const std::uint64_t token = f.session.WelcomeFor(one).rejoin;
  ASSERT_NE(token, 0u);
  EXPECT_NE(f.session.WelcomeFor(two).rejoin, token);
  f.Horizon(one, 100 * kMs);
  f.Horizon(two, 400 * kMs);
  f.session.Advance();
  EXPECT_FALSE(f.session.Take(one, AskKey{150 * kMs, Key::Ordinary('a')}));

  // Its link drops: the key it asked for and that is not final goes with it, and within
  // the grace its seat is kept for it, from a newcomer and from a made-up token.
  f.session.Leave(one);
  EXPECT_EQ(f.session.SeatOf(f.Seat()), 0);
  EXPECT_EQ(f.session.SeatOf(f.session.Join(Role::Seat, kNoon, token + 1)), 0);
  const PeerId back = f.session.Join(Role::Seat, kNoon, token);
  EXPECT_EQ(f.session.SeatOf(back), 1);
  EXPECT_EQ(f.session.WelcomeFor(back).rejoin, token);
  f.session.Advance();
  EXPECT_EQ(f.session.FrontierAt(), 100 * kMs) << "its horizon still stands";

  // Back again while the relay still holds the link it left: that link's peer is forgotten.
  const PeerId again = f.session.Join(Role::Seat, kNoon, token);
  EXPECT_EQ(f.session.SeatOf(again), 1);
  EXPECT_FALSE(f.session.Knows(back));
  EXPECT_TRUE(f.session.Knows(two));
  f.Horizon(again, 500 * kMs);
  EXPECT_TRUE(f.session.Advance().keys.empty()) << "the dropped key never comes";

  // Once its grace is over, the seat is free for a newcomer, and the old token is no
  // longer a seat's.
  f.session.SeatExpired(1, f.session.Leave(again));
  const PeerId newcomer = f.Seat();
  EXPECT_EQ(f.session.SeatOf(newcomer), 1);
  EXPECT_NE(f.session.WelcomeFor(newcomer).rejoin, token);
  EXPECT_EQ(f.session.SeatOf(f.session.Join(Role::Seat, kNoon, token)), 0);

  // A rule breaker's seat is not kept for it: a newcomer may have it at once.
  f.session.Expel(newcomer);
  f.session.Leave(newcomer);
  EXPECT_EQ(f.session.SeatOf(f.Seat()), 1);
}

TEST(Session, SeatsThatFinishedHoldNobodyBack) {
  Fixture f(Seats(2));
  const PeerId one = f.Seat(), two = f.Seat();
  f.Horizon(one, 100 * kMs);
  f.Horizon(two, 100 * kMs);
  EXPECT_FALSE(f.session.Take(one, Done{90 * kMs, true}));
  f.session.Advance();
  EXPECT_EQ(f.session.FrontierAt(), 100 * kMs);
  EXPECT_FALSE(f.session.Take(two, Done{90 * kMs, true}));
  f.session.Advance();
  EXPECT_EQ(f.session.FrontierAt(), kNoFrontier) << "watchers still behind may run to the end";
  EXPECT_EQ(f.session.EndAt(), 90 * kMs);
}

TEST(Session, TheRosterFollowsJoinsLeavesTheGraceAndTheEnd) {
  using enum SeatState;
  Fixture f(Seats(3));
  const auto roster = [&f] { return f.session.CurrentRoster(); };
  EXPECT_EQ(roster(), (Roster{{Open, Open, Open}, 0}));
  const PeerId one = f.Seat(), two = f.Seat();
  const PeerId watcher = f.session.Join(Role::Watcher, kNoon);
  EXPECT_EQ(roster(), (Roster{{Playing, Playing, Open}, 1}));

  const std::uint64_t token = f.session.Leave(one);
  EXPECT_EQ(roster(), (Roster{{Away, Playing, Open}, 1})) << "within the grace";
  f.session.SeatExpired(1, token);
  EXPECT_EQ(roster(), (Roster{{Gone, Playing, Open}, 1}));

  // A seat no one has had comes first: the player of the one gone may still come back.
  EXPECT_EQ(f.session.SeatOf(f.Seat()), 3);
  EXPECT_EQ(f.session.SeatOf(f.Seat()), 1);
  const PeerId overflow = f.Seat();  // every seat taken: it watches
  EXPECT_EQ(roster(), (Roster{{Playing, Playing, Playing}, 2}));

  EXPECT_FALSE(f.session.Take(two, Done{90 * kMs, true}));
  EXPECT_EQ(roster(), (Roster{{Playing, Finished, Playing}, 2}));
  f.session.Leave(two);
  EXPECT_EQ(roster(), (Roster{{Playing, Finished, Playing}, 2})) << "a seat that finished has not gone away";
  f.session.Leave(watcher);
  f.session.Leave(overflow);
  EXPECT_EQ(roster().watchers, 0);
}

TEST(Session, PeersPastTheSeatsWatchAndMayNotType) {
  Fixture f(Seats(1));
  f.Seat();
  const PeerId late = f.Seat();
  EXPECT_EQ(f.session.SeatOf(late), 0);
  EXPECT_EQ(f.session.WelcomeFor(late).seat, 0);
  EXPECT_TRUE(f.session.Take(late, AskKey{0, Key::Ordinary('a')}));
  EXPECT_TRUE(f.session.Take(late, online::Horizon{0}));
}

TEST(Session, RefusesKeysNoKeyboardSendsAndDropsThoseOverTheRate) {
  struct Case {
    const char* name;
    std::vector<AskKey> asks;
    const char* refusal;
    std::size_t least_logged, most_logged;
    bool horizon_follows = true;  // the seat's horizon keeps up with its keys
  };
  const auto held = [](int per_second, int seconds, VirtualTime from = 0) {
    std::vector<AskKey> asks;
    for (int i = 0; i < per_second * seconds; ++i) {
      asks.push_back({from + VirtualTime(i) * kBaseRateHz / VirtualTime(per_second), Key::Extended(0x4b)});
    }
    return asks;
  };
  std::vector<AskKey> word(40, AskKey{100 * kMs, Key::Ordinary('a')});
  std::vector<AskKey> flood(41, AskKey{100 * kMs, Key::Ordinary('a')});
  // Left held at 30 a second for a minute, and a name typed in one go while it is held.
  std::vector<AskKey> held_and_typing = held(30, 60);
  for (int i = 0; i < 10; ++i) held_and_typing.push_back({30 * kBaseRateHz + VirtualTime(i) * kMs, Key::Ordinary('n')});
  std::stable_sort(held_and_typing.begin(), held_and_typing.end(), [](const AskKey& a, const AskKey& b) { return a.at < b.at; });
  const Case cases[] = {
      {"a word typed in one go", word, nullptr, 40, 40},
      {"one key more than that at once is dropped", flood, nullptr, 40, 40},
      {"a key held at 30 a second, with typing", held_and_typing, nullptr, held_and_typing.size(), held_and_typing.size()},
      {"a key held at 60 a second keeps the rate's worth", held(60, 20), nullptr, 40 * 20, 40 + 40 * 20},
      {"a key the keyboard cannot deliver", {{0, Key::Extended(0xee)}}, "key code 0:238 cannot come from a keyboard", 0, 0},
      {"a key asked for a minute ahead", {{60 * kBaseRateHz, Key::Ordinary('a')}}, "a key asked for too far ahead", 0, 0, false},
  };
  for (const Case& c : cases) {
    Fixture f(Seats(1));
    const PeerId seat = f.Seat();
    std::optional<std::string> refusal;
    std::size_t logged = 0;
    for (const AskKey& ask : c.asks) {
      if (c.horizon_follows) f.Horizon(seat, ask.at);
      refusal = f.session.Take(seat, ask);
      if (refusal) break;
      logged += f.session.Advance().keys.size();
    }
    EXPECT_EQ(refusal.value_or(""), c.refusal ? c.refusal : "") << c.name;
    // The relay expels a seat it refuses: what it typed and is not final goes with it.
    if (refusal) f.session.Expel(seat);
    for (int step = 0; step < 10; ++step) {
      f.Horizon(seat, kNoFrontier - 1);
      logged += f.session.Advance().keys.size();
    }
    EXPECT_GE(logged, c.least_logged) << c.name;
    EXPECT_LE(logged, c.most_logged) << c.name;
  }
}

TEST(Session, FingerprintsComeInTurnAndOnlyUpToASecondPastTheFrontier) {
  Fixture f(Seats(1, false, 10 * kBaseRateHz));
  const PeerId one = f.Seat();
  f.Horizon(one, 2 * kBaseRateHz);
  f.session.Advance();
  EXPECT_EQ(f.session.Take(one, Fingerprint{2, 22}).value_or(""), "a fingerprint out of turn");
  EXPECT_FALSE(f.session.Take(one, Fingerprint{1, 11}));
  EXPECT_FALSE(f.session.Take(one, Fingerprint{2, 22}));
  EXPECT_FALSE(f.session.Take(one, Fingerprint{3, 33}));
  EXPECT_EQ(f.session.Take(one, Fingerprint{4, 44}).value_or(""), "a fingerprint from past the frontier");
}

// Only the seats decide which picture a second had: by a majority of those still
// playing. A peer that differs leaves alone; seats with no majority end the session.
TEST(Session, TheSeatsFingerprintsDecideAndWhoeverDiffersIsOutOfStep) {
  struct Event {
    int actor;  // seats first, then watchers, in the order they joined
    std::uint32_t second = 0;
    std::uint64_t hash = 0;
    bool leaves = false;
  };
  struct Case {
    const char* name;
    int seats, watchers;
    std::vector<Event> events;
    std::vector<int> out_of_step;  // actors, in the order they are found
    const char* session_out_of_step;
  };
  std::vector<Event> silent_seat = {{2, 1, 0xb}};
  for (std::uint32_t second = 1; second <= 1 + FingerprintJury::kPatienceSeconds; ++second) {
    silent_seat.push_back({0, second, 0xa + second - 1});
  }
  const Case cases[] = {
      {"a watcher that differs", 1, 1, {{0, 1, 0xa}, {1, 1, 0xb}}, {1}, nullptr},
      {"a watcher that differs before the seat speaks", 1, 1, {{1, 1, 0xb}, {0, 1, 0xa}}, {1}, nullptr},
      {"a watcher that agrees", 1, 1, {{1, 1, 0xa}, {0, 1, 0xa}}, {}, nullptr},
      {"one seat of three", 3, 0, {{0, 1, 0xa}, {1, 1, 0xb}, {2, 1, 0xa}}, {1}, nullptr},
      {"one seat of three, after the two agreed", 3, 0, {{0, 1, 0xa}, {2, 1, 0xa}, {1, 1, 0xb}}, {1}, nullptr},
      {"two seats that disagree", 2, 1, {{0, 1, 0xa}, {1, 1, 0xb}}, {},
       "the game went out of step at second 1: the pictures of seats 1 and 2 differ"},
      {"three seats that all disagree", 3, 0, {{0, 1, 0xa}, {1, 1, 0xb}, {2, 1, 0xc}}, {},
       "the game went out of step at second 1: the pictures of seats 1, 2 and 3 differ"},
      {"a seat that left before it spoke", 2, 1, {{0, 1, 0xa}, {1, 0, 0, true}, {2, 1, 0xb}}, {2}, nullptr},
      {"a seat that never speaks", 2, 1, silent_seat, {2}, nullptr},
  };
  for (const Case& c : cases) {
    Fixture f(Seats(c.seats, false, 100 * kBaseRateHz));
    std::vector<PeerId> actors;
    for (int i = 0; i < c.seats; ++i) actors.push_back(f.Seat());
    for (int i = 0; i < c.watchers; ++i) actors.push_back(f.session.Join(Role::Watcher, kNoon));
    for (int i = 0; i < c.seats; ++i) f.Horizon(actors[static_cast<std::size_t>(i)], 50 * kBaseRateHz);
    f.session.Advance();
    std::vector<int> out;
    for (const Event& event : c.events) {
      const PeerId peer = actors[static_cast<std::size_t>(event.actor)];
      if (event.leaves) {
        f.session.Leave(peer);
      } else {
        EXPECT_FALSE(f.session.Take(peer, Fingerprint{event.second, event.hash})) << c.name;
      }
      for (const OutOfStepPeer& found : f.session.TakeOutOfStep()) {
        out.push_back(static_cast<int>(std::find(actors.begin(), actors.end(), found.peer) - actors.begin()));
        EXPECT_EQ(found.reason, "this computer went out of step at second 1: its picture differs from the one the seats agree on")
            << c.name;
      }
    }
    EXPECT_EQ(out, c.out_of_step) << c.name;
    EXPECT_EQ(f.session.OutOfStep().value_or(""), c.session_out_of_step ? c.session_out_of_step : "") << c.name;
  }
}

// A link that comes back sends every second's fingerprint again: the same pictures are
// no fault, another is.
TEST(Session, ASeatBackOnANewLinkIsHeldToTheSecondsAlreadyDecided) {
  Fixture f(Seats(2, false, 100 * kBaseRateHz));
  const PeerId one = f.Seat(), two = f.Seat();
  f.Horizon(one, 50 * kBaseRateHz);
  f.Horizon(two, 50 * kBaseRateHz);
  f.session.Advance();
  for (const PeerId peer : {one, two}) {
    EXPECT_FALSE(f.session.Take(peer, Fingerprint{1, 0xa}));
    EXPECT_FALSE(f.session.Take(peer, Fingerprint{2, 0xb}));
  }
  const PeerId back = f.session.Join(Role::Seat, kNoon, f.session.WelcomeFor(one).rejoin);
  EXPECT_FALSE(f.session.Take(back, Fingerprint{1, 0xa}));
  EXPECT_TRUE(f.session.TakeOutOfStep().empty());
  EXPECT_FALSE(f.session.Take(back, Fingerprint{2, 0xc}));
  const std::vector<OutOfStepPeer> out = f.session.TakeOutOfStep();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].peer, back);
  EXPECT_EQ(out[0].second, 2u);
  EXPECT_FALSE(f.session.OutOfStep());
}

// The session is over once the game has ended on a seat and every other seat has ended
// too or is gone past its grace: a seat dropped for a moment after another has left holds
// it open, a watcher does not, and the end is the seats' own.
TEST(Session, EndsWhenEverySeatHasEndedOrIsGonePastItsGrace) {
  Fixture f(Seats(3));
  const PeerId early = f.Seat(), late = f.Seat();
  const PeerId watcher = f.session.Join(Role::Watcher, kNoon);
  const std::uint64_t secret = f.session.WelcomeFor(late).rejoin;
  EXPECT_FALSE(f.session.Over()) << "nobody has finished";
  EXPECT_FALSE(f.session.Take(early, Done{20 * kBaseRateHz, false}));
  f.session.Leave(early);
  EXPECT_FALSE(f.session.Over()) << "one seat plays on";
  const std::uint64_t generation = f.session.Leave(late);
  EXPECT_FALSE(f.session.Over()) << "its link dropped: within its grace it may come back";
  const PeerId back = f.session.Join(Role::Seat, kNoon, secret);
  f.session.SeatExpired(2, generation);
  EXPECT_FALSE(f.session.Over()) << "it came back";
  EXPECT_FALSE(f.session.Take(watcher, Done{kNoFrontier, false}));
  EXPECT_FALSE(f.session.Over()) << "a watcher's end is its own";
  EXPECT_FALSE(f.session.Take(back, Done{31 * kBaseRateHz, true}));
  EXPECT_TRUE(f.session.Over()) << "every seat has ended or never had a player; the watcher holds nothing";
  EXPECT_EQ(f.session.EndAt(), 31 * kBaseRateHz);

  Fixture gone(Seats(2));
  const PeerId done = gone.Seat(), away = gone.Seat();
  EXPECT_FALSE(gone.session.Take(done, Done{5 * kBaseRateHz, true}));
  const std::uint64_t away_generation = gone.session.Leave(away);
  EXPECT_FALSE(gone.session.Over());
  gone.session.SeatExpired(2, away_generation);
  EXPECT_TRUE(gone.session.Over()) << "the other seat is gone past its grace";

  Fixture left(Seats(2));
  left.session.SeatExpired(1, left.session.Leave(left.Seat()));
  EXPECT_FALSE(left.session.Over()) << "no seat has ended the game: the session waits for a seat";
}

// Time near its end and horizons far past the frontier: the one "no limit" frontier and a
// made-up horizon may neither wrap an addition nor move the frontier further than a seat's
// own time could.
TEST(Session, StampsNearTheEndOfTimeNeitherWrapNorJumpTheFrontier) {
  {
    Fixture f(Seats(2));
    const PeerId one = f.Seat(), two = f.Seat();
    const std::uint64_t secret = f.session.WelcomeFor(one).rejoin;
    EXPECT_FALSE(f.session.Take(one, Done{90 * kMs, true}));
    EXPECT_FALSE(f.session.Take(two, Done{90 * kMs, true}));
    f.session.Advance();
    ASSERT_EQ(f.session.FrontierAt(), kNoFrontier);
    f.session.Leave(one);
    const PeerId back = f.session.Join(Role::Seat, kNoon, secret);
    ASSERT_EQ(f.session.SeatOf(back), 1);
    EXPECT_FALSE(f.session.Take(back, AskKey{0, Key::Ordinary('a')})) << "a key of a seat back after the end";
    EXPECT_FALSE(f.session.Take(back, Fingerprint{1, 1})) << "a fingerprint after the end";
  }
  {
    Fixture f(Seats(1));
    const PeerId one = f.Seat();
    f.Horizon(one, kNoFrontier - 1);
    f.session.Advance();
    EXPECT_EQ(f.session.FrontierAt(), kDefaultInputDelay + kHorizonSlack) << "a horizon counts up to the delay ahead";
    EXPECT_FALSE(f.session.Take(one, AskKey{200 * kMs, Key::Ordinary('a')})) << "a key after a horizon at the top";
    EXPECT_FALSE(f.session.Take(one, Fingerprint{1, 1})) << "a fingerprint after a horizon at the top";
  }
}

// A seat that claims its horizon is far ahead and asks for keys a twentieth of a second
// apart: the keys get no allowance from stamps it only names, and a seat expelled and back
// at once, with a fresh hello, finds the allowance it left.
TEST(Session, TheKeyAllowanceFollowsTheSeatsOwnTimeAndStaysWithTheSeat) {
  Fixture f(Seats(1));
  const PeerId cheat = f.Seat();
  f.Horizon(cheat, VirtualTime{10'000'000} * kBaseRateHz);
  for (int i = 0; i < 190; ++i) {
    EXPECT_FALSE(f.session.Take(cheat, AskKey{VirtualTime(i) * kBaseRateHz / 20, Key::Ordinary('x')}));
  }
  f.session.Advance();
  EXPECT_LE(f.session.FrontierAt(), kDefaultInputDelay + kHorizonSlack);
  f.session.Expel(cheat);
  f.session.Leave(cheat);
  const PeerId again = f.Seat();
  ASSERT_EQ(f.session.SeatOf(again), 1);
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(f.session.Take(again, AskKey{100 * kMs, Key::Ordinary('y')}));
  f.Horizon(again, 100 * kMs);
  for (int step = 1; step <= 300; ++step) {
    f.session.Advance();
    f.Horizon(again, VirtualTime(step) * 100 * kMs);
  }
  const std::size_t expected_most = static_cast<std::size_t>(kKeyBurst + 1 + (kDefaultInputDelay + kHorizonSlack) * kKeysPerSecond / kBaseRateHz);
  EXPECT_LE(f.session.Log().size(), expected_most) << "the first link's keys and the second's share one allowance";
  EXPECT_GE(f.session.Log().size(), 1u);
}

// With a long input delay a seat may have more keys waiting for the frontier than a person
// could mean; past a keyboard buffer's worth a few times over they are dropped, not kept.
TEST(Session, ASeatsPendingKeysAreCapped) {
  Fixture f(Seats(2, false, 4 * kBaseRateHz));
  const PeerId typist = f.Seat();
  f.Seat();  // holds the frontier at 0
  // A key a millisecond from each second of the seat's own time on: forty a second is
  // within the rate, and four seconds of them are more than the cap.
  for (VirtualTime second = 1; second <= 4; ++second) {
    f.Horizon(typist, second * kBaseRateHz);
    for (int i = 0; i < 40; ++i) {
      EXPECT_FALSE(f.session.Take(typist, AskKey{second * kBaseRateHz + VirtualTime(i) * kMs, Key::Ordinary('z')}));
    }
  }
  std::size_t logged = 0;
  for (int step = 0; step < 3; ++step) {
    for (PeerId peer : {typist, typist + 1}) f.Horizon(peer, kNoFrontier - 1);
    logged += f.session.Advance().keys.size();
  }
  EXPECT_EQ(logged, kMaxPendingKeysPerSeat);
  const auto in_order = [](const LoggedKey& a, const LoggedKey& b) { return a.at < b.at; };
  EXPECT_TRUE(std::is_sorted(f.session.Log().begin(), f.session.Log().end(), in_order));
}

// What a link sends after its seat came back on another one (a read that completes late)
// is refused like any message from a peer the session does not know, never thrown on.
TEST(Session, MessagesOfAForgottenPeerAreRefused) {
  Fixture f(Seats(1));
  const PeerId old_link = f.Seat();
  const PeerId back = f.session.Join(Role::Seat, kNoon, f.session.WelcomeFor(old_link).rejoin);
  ASSERT_FALSE(f.session.Knows(old_link));
  const std::string forgotten = "a peer the session no longer knows";
  EXPECT_EQ(f.session.Take(old_link, online::Horizon{10}).value_or(""), forgotten);
  EXPECT_EQ(f.session.Take(old_link, AskKey{10, Key::Ordinary('a')}).value_or(""), forgotten);
  EXPECT_EQ(f.session.Take(old_link, Fingerprint{1, 5}).value_or(""), forgotten);
  EXPECT_EQ(f.session.Take(old_link, Done{10, true}).value_or(""), forgotten);
  EXPECT_EQ(f.session.Leave(old_link), 0u);
  EXPECT_EQ(f.session.SeatOf(back), 1) << "the seat stays with the link that came back";
}

// A seat that holds the frontier while another waits at it: a frozen program, or one that
// never sends a horizon, is let go after the grace in the relay's wall time; a seat whose
// horizon keeps the game going by the input delay within it, or that nobody waits for, is not.
TEST(Session, ASeatThatHoldsAWaitingSeatBackPastTheGraceIsAway) {
  using std::chrono::milliseconds;
  constexpr auto kGrace = milliseconds(3000);
  const WallClock::time_point t0{};
  struct Case {
    const char* name;
    VirtualTime step_a_second;  // how far the slow seat's horizon moves each wall second
    bool other_waits;
    bool away;
  };
  const Case cases[] = {
      {"a frozen seat", 0, true, true},
      {"a seat creeping a millisecond a second", kMs, true, true},
      {"a slow seat that keeps the game going", kDefaultInputDelay, true, false},
      {"a frozen seat nobody waits for", 0, false, false},
  };
  for (const Case& c : cases) {
    Fixture f(Seats(2));
    const PeerId slow = f.Seat(), other = f.Seat();
    VirtualTime slow_at = 0;
    bool released = false;
    for (int second = 0; second <= 10 && !released; ++second) {
      if (second > 0 && c.step_a_second > 0) {
        slow_at += c.step_a_second;
        f.Horizon(slow, slow_at);
      }
      f.session.Advance();
      f.Horizon(other, c.other_waits ? f.session.FrontierAt() + kDefaultInputDelay : f.session.FrontierAt() + 10 * kMs);
      f.session.Advance();
      const Session::StallCheck check = f.session.CheckStalls(t0 + milliseconds(1000 * second), kGrace);
      released = check.released;
      if (!released && c.away) {
        ASSERT_TRUE(check.next) << c.name;
      }
    }
    EXPECT_EQ(released, c.away) << c.name;
    if (!c.away) continue;
    f.session.Advance();
    EXPECT_EQ(f.session.CurrentRoster().seats[0], SeatState::Away) << c.name;
    EXPECT_EQ(f.session.CurrentFrontier().waiting_for, 0b10) << c.name << ": the game goes on without it";
    EXPECT_GT(f.session.FrontierAt(), slow_at) << c.name;

    // Awake again: its horizon behind the frontier holds nobody; once it has caught up,
    // it holds the frontier as before.
    const VirtualTime frontier = f.session.FrontierAt();
    f.Horizon(slow, frontier - 1);
    f.Horizon(other, frontier + kDefaultInputDelay + 10 * kMs);
    f.session.Advance();
    EXPECT_GT(f.session.FrontierAt(), frontier) << c.name;
    const VirtualTime caught_up = f.session.FrontierAt();
    f.Horizon(slow, caught_up);
    f.Horizon(other, caught_up + kDefaultInputDelay + 20 * kMs);
    f.session.Advance();
    EXPECT_EQ(f.session.FrontierAt(), caught_up) << c.name;
    EXPECT_EQ(f.session.CurrentRoster().seats[0], SeatState::Playing) << c.name;
  }
}

}  // namespace
}  // namespace vingurkas::online
