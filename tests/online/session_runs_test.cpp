// Whole sessions on this computer: a relay and headless peers as separate programs. Every
// peer must see the one game a lone headless run of the relay's recording shows.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "host/key_script.h"
#include "online/join_link.h"
#include "delay_proxy.h"
#include "online/relay_link.h"
#include "support/processes_test_support.h"
#include "support/raw_peer_test_support.h"

namespace vingurkas::online {
namespace {

using testing::DelayProxy;
using testing::LastLineOf;
using testing::Program;
using testing::ReadWholeFile;
using testing::RelayProgram;
using testing::ScratchDir;

constexpr const char* kStart = "10:00:00.00";

std::string Format(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", seconds);
  return text;
}

// Three players through the title and the whole dialogue (with sound, so that hits
// sound), then steering at a steady pace, often two or three at one stamp.
std::vector<std::string> SeatScripts() {
  std::ostringstream one, two, three;
  one << "2 Space\n4 Enter\n5.5 t\n8 Enter\n9 q\n9.5 a\n";
  two << "10.5 Enter\n11 w\n11.5 s\n16.5 n\n17.5 n\n";
  three << "12.5 Enter\n13 e\n13.5 d\n14.5 1\n15.5 Enter\n";
  for (int i = 0; i < 60; ++i) {
    const double at = 20 + i * 0.7;
    one << Format(at) << ' ' << "qa"[i % 2] << '\n';
    two << Format(i % 3 ? at + 0.35 : at) << ' ' << "ws"[i % 2] << '\n';
    three << Format(i % 4 ? at + 0.2 : at) << ' ' << "ed"[(i / 2) % 2] << '\n';
  }
  return {one.str(), two.str(), three.str()};
}

// The seats' keys as the relay must log them: by stamp, equal stamps in seat order.
std::vector<StampedKey> Merged(const std::vector<std::string>& scripts) {
  std::vector<std::pair<int, StampedKey>> keys;
  for (std::size_t seat = 0; seat < scripts.size(); ++seat) {
    for (const StampedKey& key : ParseKeyScript(scripts[seat], "seat").keys) keys.push_back({int(seat), key});
  }
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    return a.second.at != b.second.at ? a.second.at < b.second.at : a.first < b.first;
  });
  std::vector<StampedKey> merged;
  for (const auto& [seat, key] : keys) merged.push_back(key);
  return merged;
}

// The relay logged exactly the seats' keys, each at the stamp its script gave it.
void ExpectEveryKeyAtItsTime(const KeyScript& recording, const std::vector<std::string>& scripts) {
  const std::vector<StampedKey> expected = Merged(scripts);
  ASSERT_EQ(recording.keys.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(recording.keys[i].at, expected[i].at) << i;
    EXPECT_EQ(recording.keys[i].key, expected[i].key) << i;
  }
}

// Every key of the scripts is in the recording once: none went with a link that broke or
// a program that was killed, none was asked for twice.
void ExpectEveryKeyOnce(const KeyScript& recording, const std::vector<std::string>& scripts) {
  std::vector<std::uint16_t> logged, typed;
  for (const StampedKey& key : recording.keys) logged.push_back(key.key.code << 8 | key.key.scan);
  for (const StampedKey& key : Merged(scripts)) typed.push_back(key.key.code << 8 | key.key.scan);
  std::sort(logged.begin(), logged.end());
  std::sort(typed.begin(), typed.end());
  EXPECT_EQ(logged, typed);
}

// The shots NAME-30.png and NAME-40.png, the tones NAME.tones and the last line of each
// peer's run (of `--until 40`) are those of a lone headless replay of the relay's recording.
void ExpectThePeersSeeTheRecordedGame(const ScratchDir& dir, const std::vector<std::string>& peers) {
  Program lone(dir, "lone", {"--headless", "--keys", dir / "session.keys", "--until", "40", "--shot",
                             "30=" + dir / "lone-30.png", "--shot", "40=" + dir / "lone-40.png", "--tones",
                             dir / "lone.tones"});
  ASSERT_EQ(lone.Wait(), 0) << lone.Err();
  for (const std::string& peer : peers) {
    EXPECT_EQ(LastLineOf(ReadWholeFile(dir / (peer + ".out"))), LastLineOf(lone.Out())) << peer;
    for (const std::string shot : {"-30.png", "-40.png"}) {
      EXPECT_FALSE(ReadWholeFile(dir / (peer + shot)).empty()) << peer << shot;
      EXPECT_TRUE(ReadWholeFile(dir / (peer + shot)) == ReadWholeFile(dir / ("lone" + shot))) << peer << shot;
    }
    EXPECT_EQ(ReadWholeFile(dir / (peer + ".tones")), ReadWholeFile(dir / "lone.tones")) << peer;
  }
}

// A watcher inside the test: it follows the frontier, so a test can act on where the
// session stands.
class Probe {
 public:
  explicit Probe(const std::string& link_text) {
    std::string error;
    const std::optional<JoinLink> link = ParseJoinLink(link_text, error);
    if (link) link_ = RelayLink::Connect(*link, Role::Watcher, error);
    EXPECT_TRUE(link_) << error;
  }
  ~Probe() {
    if (link_) link_->Close();
  }
  // Waits until the frontier reaches `seconds`; false once the link is lost.
  bool AwaitFrontier(double seconds) {
    const auto give_up = std::chrono::steady_clock::now() + testing::kHangGuard;
    while (link_ && std::chrono::steady_clock::now() < give_up) {
      while (const std::optional<RelayMessage> message = link_->Next(std::chrono::milliseconds(50))) {
        if (const auto* frontier = std::get_if<Frontier>(&*message)) frontier_ = frontier->at;
        if (ToSeconds(frontier_) >= seconds) return true;
      }
      if (link_->Lost()) return false;
    }
    return false;
  }
  void Leave() {
    if (link_) link_->Close();
    link_.reset();
  }

 private:
  std::unique_ptr<RelayLink> link_;
  VirtualTime frontier_ = 0;
};

std::vector<std::string> PeerArguments(const std::string& role, const std::string& link, const ScratchDir& dir,
                                       const std::string& name) {
  return {"--headless", role, link, "--until", "70", "--shot", "40=" + dir / (name + "-40.png"),
          "--shot", "60=" + dir / (name + "-60.png"), "--tones", dir / (name + ".tones")};
}

TEST(SessionRuns, ThreeSeatsAndALateWatcherSeeTheGameTheRecordingReplays) {
  ScratchDir dir;
  const std::vector<std::string> scripts = SeatScripts();
  RelayProgram relay(dir, {"--seats", "3", "--wait", "--start", kStart, "--record", dir / "session.keys"});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  Probe probe(relay.Link());

  std::vector<std::unique_ptr<Program>> seats;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "seat" + std::to_string(i + 1);
    std::vector<std::string> arguments = PeerArguments("--join", relay.Link(), dir, name);
    arguments.insert(arguments.end(), {"--keys", dir.Write(name + ".keys", scripts[static_cast<std::size_t>(i)])});
    seats.push_back(std::make_unique<Program>(dir, name, arguments));
    // Seats are numbered in the order they join.
    ASSERT_TRUE(relay.Shows("seat " + std::to_string(i + 1) + " (", true)) << relay.Err();
  }

  // The watcher comes once the session is past 30 s; seat 1 is held still meanwhile, so
  // that the game cannot end before the watcher is in.
  ASSERT_TRUE(probe.AwaitFrontier(30)) << relay.Err();
  seats[0]->Signal(SIGSTOP);
  Program watcher(dir, "watcher", PeerArguments("--watch", relay.Link(), dir, "watcher"));
  // The probe is a watcher too: the second watcher's line is this one's.
  ASSERT_TRUE(relay.Shows("a watcher (", true, 2));
  seats[0]->Signal(SIGCONT);

  for (auto& seat : seats) {
    ASSERT_EQ(seat->Wait(), 0) << seat->Err();
    EXPECT_EQ(LastLineOf(seat->Out()), "stopped at 70.000024");
  }
  ASSERT_EQ(watcher.Wait(), 0) << watcher.Err();
  probe.Leave();
  ASSERT_EQ(relay.Wait(), 0) << relay.Err();
  EXPECT_EQ(LastLineOf(relay.Out()), "session ended at 70.000024");

  const KeyScript recording = ReadKeyScript(dir / "session.keys");
  ASSERT_TRUE(recording.start);
  EXPECT_EQ(FormatTimeOfDay(*recording.start), kStart);
  ExpectEveryKeyAtItsTime(recording, scripts);

  Program lone(dir, "lone", {"--headless", "--keys", dir / "session.keys", "--until", "70", "--shot",
                             "40=" + dir / "lone-40.png", "--shot", "60=" + dir / "lone-60.png", "--tones",
                             dir / "lone.tones"});
  ASSERT_EQ(lone.Wait(), 0) << lone.Err();
  const std::string lone_tones = ReadWholeFile(dir / "lone.tones");
  EXPECT_NE(lone_tones, "") << "the match sounds";
  for (const std::string peer : {"seat1", "seat2", "seat3", "watcher"}) {
    for (const std::string shot : {"-40.png", "-60.png"}) {
      const std::string picture = ReadWholeFile(dir / (peer + shot));
      EXPECT_FALSE(picture.empty()) << peer << shot;
      EXPECT_TRUE(picture == ReadWholeFile(dir / ("lone" + shot))) << peer << shot;
    }
    EXPECT_EQ(ReadWholeFile(dir / (peer + ".tones")), lone_tones) << peer;
  }
}

TEST(SessionRuns, AKilledSeatHoldsTheOthersOnlyThroughItsGrace) {
  ScratchDir dir;
  const std::vector<std::string> scripts = SeatScripts();
  RelayProgram relay(dir, {"--seats", "2", "--wait", "--start", kStart, "--record", dir / "session.keys"});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  Probe probe(relay.Link());
  Program one(dir, "one", {"--headless", "--join", relay.Link(), "--keys", dir.Write("one.keys", scripts[0]), "--until",
                           "40", "--shot", "40=" + dir / "one.png"});
  ASSERT_TRUE(relay.Shows("seat 1 (", true));
  Program two(dir, "two", {"--headless", "--join", relay.Link(), "--keys", dir.Write("two.keys", scripts[1]), "--until",
                           "40"});
  ASSERT_TRUE(probe.AwaitFrontier(25));
  two.Signal(SIGKILL);
  ASSERT_EQ(one.Wait(), 0) << one.Err();
  EXPECT_TRUE(relay.Shows("seat 2 (", true));
  probe.Leave();
  ASSERT_EQ(relay.Wait(), 0) << relay.Err();

  // The game went on without seat 2's later keys, as the recording has it.
  Program lone(dir, "lone", {"--headless", "--keys", dir / "session.keys", "--until", "40", "--shot",
                             "40=" + dir / "lone.png"});
  ASSERT_EQ(lone.Wait(), 0) << lone.Err();
  EXPECT_EQ(LastLineOf(one.Out()), LastLineOf(lone.Out()));
  EXPECT_TRUE(ReadWholeFile(dir / "one.png") == ReadWholeFile(dir / "lone.png"));
  EXPECT_LT(ReadKeyScript(dir / "session.keys").keys.size(), Merged({scripts[0], scripts[1]}).size())
      << "seat 2's later keys never came";
}

// A watcher that stays connected and reports an end of its own keeps nothing open: once
// the seat is done the relay tells the watcher the session has ended, and its last line
// names the seat's end.
TEST(SessionRuns, TheRelayEndsWhenTheSeatsAreDoneAndTellsTheWatchers) {
  ScratchDir dir;
  RelayProgram relay(dir, {"--seats", "1", "--start", kStart});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  testing::RawPeer watcher(relay.Port(), "/" + relay.Key());
  watcher.Send(testing::HelloFrom(Role::Watcher));
  watcher.Send(Encode(PeerMessage{Done{kNoFrontier, false}}));
  ASSERT_TRUE(relay.Shows("a watcher (", true));
  Program seat(dir, "seat", {"--headless", "--join", relay.Link(), "--keys", dir.Write("seat.keys", "1 Space\n"), "--until", "2"});
  ASSERT_EQ(seat.Wait(), 0) << seat.Err();
  EXPECT_EQ(watcher.LastWord(), "the session has ended");
  ASSERT_EQ(relay.Wait(), 0) << relay.Err();
  const std::string stopped = LastLineOf(seat.Out());
  ASSERT_TRUE(stopped.starts_with("stopped at ")) << seat.Out();
  EXPECT_EQ(LastLineOf(relay.Out()), "session ended at " + stopped.substr(std::string("stopped at ").size()));
}

// The relay gone for good: each peer tries to come back for its --rejoin-for, finds
// nothing there, and stops as its link's loss says.
TEST(SessionRuns, EveryPeerStopsWhenTheRelayIsKilledAndLeavesItsFiles) {
  ScratchDir dir;
  const std::vector<std::string> scripts = SeatScripts();
  RelayProgram relay(dir, {"--seats", "2", "--wait", "--start", kStart});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  std::vector<std::unique_ptr<Program>> peers;
  for (int i = 0; i < 2; ++i) {
    const std::string name = "seat" + std::to_string(i + 1);
    peers.push_back(std::make_unique<Program>(
        dir, name,
        std::vector<std::string>{"--headless", "--join", relay.Link(), "--keys",
                                 dir.Write(name + ".keys", scripts[static_cast<std::size_t>(i)]), "--rejoin-for", "2",
                                 "--shot", "end=" + dir / (name + ".png"), "--tones", dir / (name + ".tones")}));
  }
  peers.push_back(std::make_unique<Program>(dir, "watcher",
                                            std::vector<std::string>{"--headless", "--watch", relay.Link(), "--rejoin-for",
                                                                     "2", "--shot", "end=" + dir / "watcher.png"}));
  // The probe comes once the watcher is in: it is a watcher too, and its own line in the
  // relay's log would not say that the other has joined.
  ASSERT_TRUE(relay.Shows("a watcher (", true));
  Probe probe(relay.Link());
  ASSERT_TRUE(probe.AwaitFrontier(10));
  relay.Signal(SIGKILL);
  for (const std::string name : {"seat1", "seat2", "watcher"}) {
    Program& peer = *peers[name == "seat1" ? 0 : name == "seat2" ? 1 : 2];
    ASSERT_EQ(peer.Wait(), 1) << name << ": " << peer.Out() << peer.Err();
    const std::string err = peer.Err();
    EXPECT_TRUE(err.starts_with("vingurkas: lost the relay at ")) << name << ": " << err;
    EXPECT_TRUE(LastLineOf(peer.Out()).starts_with("stopped at ")) << name << ": " << peer.Out();
    EXPECT_FALSE(ReadWholeFile(dir / (name + ".png")).empty()) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "seat1.tones"));
}

TEST(SessionRuns, APeerWaitingOnTheFrontierStopsOnASignalWithItsFiles) {
  ScratchDir dir;
  RelayProgram relay(dir, {"--seats", "2", "--wait"});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  Program seat(dir, "seat", {"--headless", "--join", relay.Link(), "--keys", dir.Write("seat.keys", "1 Space\n"),
                             "--shot", "end=" + dir / "end.png"});
  // Alone of two seats under --wait, it waits at the start until the signal.
  ASSERT_TRUE(relay.Shows("seat 1 (", true));
  seat.Signal(SIGTERM);
  ASSERT_EQ(seat.Wait(), 0) << seat.Err();
  EXPECT_TRUE(LastLineOf(seat.Out()).starts_with("stopped at ")) << seat.Out();
  EXPECT_FALSE(ReadWholeFile(dir / "end.png").empty());
  relay.Signal(SIGHUP);
  EXPECT_EQ(relay.Wait(), 0);
}

// A file size limit the record outgrows: the relay says so once, plays the session on
// and fails, the record it would have replaced is there as it was, and beside it the new
// one's part that fitted, whole lines of the seat's first keys, named in the message.
TEST(SessionRuns, ARelayWhoseRecordOutgrowsTheFileSizeLimitSaysSoAndKeepsTheOldRecord) {
  ScratchDir dir;
  const std::string old_record = dir.Write("session.keys", "start 09:00:00.00\n1 Space\n");
  std::string script = "1 Space\n";
  for (int i = 0; i < 300; ++i) script += Format(5 + i * 0.03) + " q\n";
  const std::string keys = dir.Write("seat.keys", script);
  // Room for the relay's few lines on standard output and error, not for its record of
  // the seat's 300 keys (7 bytes a line). The relay inherits the limit; the test has it
  // only meanwhile.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limited = before;
  limited.rlim_cur = 1536;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  RelayProgram relay(dir, {"--seats", "1", "--start", kStart, "--record", old_record});
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  Program seat(dir, "seat", {"--headless", "--join", relay.Link(), "--keys", keys, "--until", "15"});
  ASSERT_EQ(seat.Wait(), 0) << seat.Err();
  EXPECT_EQ(relay.Wait(), 1) << relay.Err();
  const std::string err = relay.Err();
  const std::string failed = "cannot write recording " + old_record + ": File too large";
  int told = 0;
  for (std::size_t at = err.find(failed); at != std::string::npos; at = err.find(failed, at + 1)) ++told;
  EXPECT_EQ(told, 2) << "once while the session went on, once at its end: " << err;
  EXPECT_NE(err.find("relay: " + failed + "; the session plays on without its record, and "), std::string::npos) << err;
  EXPECT_NE(err.find("relay: the record is incomplete: " + failed + "; "), std::string::npos) << err;
  EXPECT_EQ(ReadWholeFile(old_record), "start 09:00:00.00\n1 Space\n");

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 7u) << err;
  const std::string part = names.front();
  EXPECT_TRUE(part.starts_with(".session.keys.")) << part;
  names.erase(names.begin());
  EXPECT_EQ(names, (std::vector<std::string>{"relay.err", "relay.out", "seat.err", "seat.keys", "seat.out",
                                             "session.keys"}));
  const KeyScript kept = ReadKeyScript(dir / part);
  const std::vector<StampedKey> typed = ParseKeyScript(script, "seat").keys;
  ASSERT_TRUE(kept.start);
  EXPECT_EQ(FormatTimeOfDay(*kept.start), kStart);
  ASSERT_GE(kept.keys.size(), 2u);
  ASSERT_LT(kept.keys.size(), typed.size());
  const auto same = [](const StampedKey& a, const StampedKey& b) { return a.at == b.at && a.key == b.key; };
  EXPECT_TRUE(std::equal(kept.keys.begin(), kept.keys.end(), typed.begin(), same)) << ReadWholeFile(dir / part);
  EXPECT_NE(err.find(dir / part + " holds its keys up to second " + FormatSeconds(kept.keys.back().at)), std::string::npos)
      << err;
}

// Seats and a watcher that reach the relay only over a slow, uneven path, with a round
// trip below the input delay and one above it. However late the messages come, no peer
// may run a key the others do not, and no key may lose its time.
struct SlowPath {
  const char* name;
  DelayProxy::Lag lag;  // each way
  const char* delay_ms;
};

void PrintTo(const SlowPath& path, std::ostream* out) { *out << path.name; }

class SessionsOverASlowPath : public ::testing::TestWithParam<SlowPath> {};

// The seats' keys before `seconds`, so that all of them fall inside a run that long.
std::string KeysBefore(const std::string& script, double seconds) {
  std::istringstream lines(script);
  std::string kept, line;
  while (std::getline(lines, line)) {
    if (std::stod(line) < seconds) kept += line + '\n';
  }
  return kept;
}

// A seat whose link dropped after the relay seated it but before its welcome came never
// had that seat, nor its token: its peer joins anew. It takes one seat, the one the relay
// gives it then; every key of its script lands in the log once, at its stamp; and the
// seat it was never told of holds the game through its grace only.
TEST(SessionRuns, ASeatWhoseLinkDropsBeforeItsWelcomeJoinsAnewOnOneSeatWithAllItsKeys) {
  ScratchDir dir;
  const std::string script = KeysBefore(SeatScripts()[0], 12);
  RelayProgram relay(dir, {"--seats", "2", "--start", kStart, "--record", dir / "session.keys"});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  {
    // The hello the relay seats, on a link that goes before the welcome is read.
    testing::RawPeer unwelcomed(relay.Port(), "/" + relay.Key());
    unwelcomed.Send(testing::HelloFrom(Role::Seat));
    ASSERT_TRUE(relay.Shows("seat 1 (", true)) << relay.Err();
  }
  Program seat(dir, "seat", {"--headless", "--join", relay.Link(), "--keys", dir.Write("seat.keys", script), "--until",
                             "12", "--shot", "12=" + dir / "seat.png"});
  ASSERT_TRUE(relay.Shows("seat 2 (", true)) << relay.Err();
  ASSERT_EQ(seat.Wait(), 0) << seat.Err();
  ASSERT_EQ(relay.Wait(), 0) << relay.Err();
  EXPECT_EQ(seat.Err().find("watching"), std::string::npos) << seat.Err();
  // One seat each: the hello the relay seated, and the peer's, anew.
  std::istringstream lines(relay.Err());
  std::vector<std::string> joined;
  for (std::string line; std::getline(lines, line);) {
    if (line.ends_with(" joined") || line.ends_with(" rejoined")) joined.push_back(line.substr(0, line.find(" (")));
  }
  EXPECT_EQ(joined, (std::vector<std::string>{"relay: seat 1", "relay: seat 2"})) << relay.Err();

  ExpectEveryKeyAtItsTime(ReadKeyScript(dir / "session.keys"), {script});
  Program lone(dir, "lone", {"--headless", "--keys", dir / "session.keys", "--until", "12", "--shot",
                             "12=" + dir / "lone.png"});
  ASSERT_EQ(lone.Wait(), 0) << lone.Err();
  EXPECT_EQ(LastLineOf(seat.Out()), LastLineOf(lone.Out()));
  EXPECT_TRUE(ReadWholeFile(dir / "seat.png") == ReadWholeFile(dir / "lone.png"));
}

TEST_P(SessionsOverASlowPath, EveryPeerSeesTheRecordedGameAndEveryKeyKeepsItsTime) {
  const SlowPath& path = GetParam();
  ScratchDir dir;
  const std::vector<std::string> all = SeatScripts();
  const std::vector<std::string> scripts = {KeysBefore(all[0], 23), KeysBefore(all[1], 23)};
  RelayProgram relay(dir, {"--seats", "2", "--wait", "--start", kStart, "--delay", path.delay_ms, "--record",
                           dir / "session.keys"});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  DelayProxy proxy(static_cast<std::uint16_t>(std::stoi(relay.Port())), path.lag, 16);
  const std::string link = proxy.Through(relay.Link());

  std::vector<std::unique_ptr<Program>> peers;
  for (int i = 0; i < 2; ++i) {
    const std::string name = "seat" + std::to_string(i + 1);
    peers.push_back(std::make_unique<Program>(
        dir, name,
        std::vector<std::string>{"--headless", "--join", link, "--keys",
                                 dir.Write(name + ".keys", scripts[static_cast<std::size_t>(i)]), "--until", "24",
                                 "--shot", "24=" + dir / (name + ".png"), "--tones", dir / (name + ".tones")}));
    ASSERT_TRUE(relay.Shows("seat " + std::to_string(i + 1) + " (", true)) << relay.Err();
  }
  peers.push_back(std::make_unique<Program>(
      dir, "watcher",
      std::vector<std::string>{"--headless", "--watch", link, "--until", "24", "--shot", "24=" + dir / "watcher.png",
                               "--tones", dir / "watcher.tones"}));
  for (auto& peer : peers) {
    ASSERT_EQ(peer->Wait(), 0) << peer->Err();
  }
  ASSERT_EQ(relay.Wait(), 0) << relay.Err();

  // Each key the seats asked for is in the log at the very time it was asked for.
  ExpectEveryKeyAtItsTime(ReadKeyScript(dir / "session.keys"), scripts);

  Program lone(dir, "lone", {"--headless", "--keys", dir / "session.keys", "--until", "24", "--shot",
                             "24=" + dir / "lone.png", "--tones", dir / "lone.tones"});
  ASSERT_EQ(lone.Wait(), 0) << lone.Err();
  const std::string lone_tones = ReadWholeFile(dir / "lone.tones");
  EXPECT_NE(lone_tones, "") << "the match sounds";
  for (const auto& peer : peers) EXPECT_EQ(LastLineOf(peer->Out()), LastLineOf(lone.Out()));
  for (const std::string peer : {"seat1", "seat2", "watcher"}) {
    EXPECT_FALSE(ReadWholeFile(dir / (peer + ".png")).empty()) << peer;
    EXPECT_TRUE(ReadWholeFile(dir / (peer + ".png")) == ReadWholeFile(dir / "lone.png")) << peer;
    EXPECT_EQ(ReadWholeFile(dir / (peer + ".tones")), lone_tones) << peer;
  }
}

// A seat whose link breaks mid-match comes back to its seat by itself, whether the relay
// saw the link go or still holds it; its script goes on where the log stands, and every
// peer sees the game the relay's recording replays.
class ASeatsLinkBreaks : public ::testing::TestWithParam<bool> {};

TEST_P(ASeatsLinkBreaks, ItComesBackToItsSeatAndEveryPeerSeesTheRecordedGame) {
  const bool relay_hears = GetParam();
  ScratchDir dir;
  const std::vector<std::string> all = SeatScripts();
  const std::vector<std::string> scripts = {KeysBefore(all[0], 39), KeysBefore(all[1], 39)};
  RelayProgram relay(dir, {"--seats", "2", "--wait", "--start", kStart, "--record", dir / "session.keys"});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  DelayProxy proxy(static_cast<std::uint16_t>(std::stoi(relay.Port())), {}, 7);
  Probe probe(relay.Link());
  const auto arguments = [&](const std::string& role, const std::string& link, const std::string& name) {
    return std::vector<std::string>{"--headless", role,  link, "--until", "40", "--shot", "30=" + dir / (name + "-30.png"),
                                    "--shot", "40=" + dir / (name + "-40.png"), "--tones", dir / (name + ".tones")};
  };
  std::vector<std::unique_ptr<Program>> peers;
  for (int i = 0; i < 2; ++i) {
    const std::string name = "seat" + std::to_string(i + 1);
    std::vector<std::string> seat = arguments("--join", i == 0 ? proxy.Through(relay.Link()) : relay.Link(), name);
    seat.insert(seat.end(), {"--keys", dir.Write(name + ".keys", scripts[static_cast<std::size_t>(i)])});
    peers.push_back(std::make_unique<Program>(dir, name, seat));
    ASSERT_TRUE(relay.Shows("seat " + std::to_string(i + 1) + " (", true)) << relay.Err();
  }
  peers.push_back(std::make_unique<Program>(dir, "watcher", arguments("--watch", relay.Link(), "watcher")));

  ASSERT_TRUE(probe.AwaitFrontier(15)) << relay.Err();
  proxy.Cut(relay_hears);
  for (auto& peer : peers) ASSERT_EQ(peer->Wait(), 0) << peer->Err();
  probe.Leave();
  ASSERT_EQ(relay.Wait(), 0) << relay.Err();
  EXPECT_NE(relay.Err().find(" rejoined"), std::string::npos) << relay.Err();
  if (!relay_hears) {
    EXPECT_NE(relay.Err().find("its seat came back on another link"), std::string::npos) << relay.Err();
  }

  ExpectEveryKeyOnce(ReadKeyScript(dir / "session.keys"), scripts);
  ExpectThePeersSeeTheRecordedGame(dir, {"seat1", "seat2", "watcher"});
}

// The relay's log line that says `seat` came back with its token.
bool SaysRejoined(const std::string& relay_log, int seat) {
  std::istringstream lines(relay_log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("seat " + std::to_string(seat) + " (") != std::string::npos && line.ends_with(") rejoined")) return true;
  }
  return false;
}

// A headless seat of the session at `link` typing `script`, with the shots and tones
// ExpectThePeersSeeTheRecordedGame compares.
std::vector<std::string> SeatArguments(const ScratchDir& dir, const std::string& link, const std::string& name,
                                       const std::string& script) {
  return {"--headless", "--join", link, "--keys", dir.Write(name + ".keys", script), "--until", "40",
          "--shot", "30=" + dir / (name + "-30.png"), "--shot", "40=" + dir / (name + "-40.png"), "--tones",
          dir / (name + ".tones")};
}

// A seat's program killed mid-match and started again with the same link on the same
// computer: the token it kept gives it its seat back, its script goes on where the log
// stands (what the log holds is not asked for again), and every peer sees the game the
// relay's recording replays. The session's end takes the kept seat away.
TEST(SessionRuns, ASeatsProgramKilledAndStartedAgainHasItsSeatBack) {
  ScratchDir dir;
  const std::vector<std::string> all = SeatScripts();
  const std::vector<std::string> scripts = {KeysBefore(all[0], 39), KeysBefore(all[1], 39)};
  RelayProgram relay(dir, {"--seats", "2", "--wait", "--start", kStart, "--record", dir / "session.keys"});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  Probe probe(relay.Link());
  Program one(dir, "one", SeatArguments(dir, relay.Link(), "one", scripts[0]));
  ASSERT_TRUE(relay.Shows("seat 1 (", true)) << relay.Err();
  // Both runs of seat 2 are one computer's.
  const std::vector<std::string> two_computer = {"XDG_STATE_HOME=" + dir.StateHome("two")};
  auto two = std::make_unique<Program>(dir, "two", SeatArguments(dir, relay.Link(), "two", scripts[1]), two_computer);
  ASSERT_TRUE(relay.Shows("seat 2 (", true)) << relay.Err();
  ASSERT_TRUE(probe.AwaitFrontier(15)) << relay.Err();
  two->Signal(SIGKILL);
  two->Wait();
  Program again(dir, "again", SeatArguments(dir, relay.Link(), "again", scripts[1]), two_computer);
  ASSERT_EQ(one.Wait(), 0) << one.Err();
  ASSERT_EQ(again.Wait(), 0) << again.Err();
  EXPECT_EQ(again.Err(), "") << "neither watching nor a kept file in doubt";
  probe.Leave();
  ASSERT_EQ(relay.Wait(), 0) << relay.Err();
  EXPECT_TRUE(SaysRejoined(relay.Err(), 2)) << relay.Err();

  ExpectEveryKeyOnce(ReadKeyScript(dir / "session.keys"), scripts);
  ExpectThePeersSeeTheRecordedGame(dir, {"one", "again"});
  EXPECT_TRUE(std::filesystem::is_empty(dir.StateHome("two") + "/vingurkas")) << "the session is over: no seat is kept";
}

// A newcomer that asks for a seat while every seat is taken watches; once the seat's
// player has gone past the grace it takes that seat by itself, says so, and types the
// rest of its script there. The session paused while it had no seat.
TEST(SessionRuns, APeerMadeAWatcherTakesTheFirstSeatThatComesFree) {
  ScratchDir dir;
  const std::string late = "26 w\n27.5 s\n29 w\n31.5 s\n";
  RelayProgram relay(dir, {"--seats", "1", "--start", kStart, "--record", dir / "session.keys"});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  Probe probe(relay.Link());
  Program first(dir, "first", SeatArguments(dir, relay.Link(), "first", KeysBefore(SeatScripts()[0], 39)));
  ASSERT_TRUE(relay.Shows("seat 1 (", true)) << relay.Err();
  ASSERT_TRUE(probe.AwaitFrontier(15)) << relay.Err();
  // Held still, the seat is still taken when the newcomer comes; killed, it is gone once
  // its grace is over.
  first.Signal(SIGSTOP);
  Program newcomer(dir, "newcomer", SeatArguments(dir, relay.Link(), "newcomer", late));
  ASSERT_TRUE(newcomer.Shows("vingurkas: every seat is taken: watching until one comes free\n", true)) << newcomer.Err();
  first.Signal(SIGKILL);
  ASSERT_TRUE(newcomer.Shows("vingurkas: seat 1 came free: playing in it\n", true)) << newcomer.Err();
  ASSERT_EQ(newcomer.Wait(), 0) << newcomer.Err();
  probe.Leave();
  ASSERT_EQ(relay.Wait(), 0) << relay.Err();

  // The newcomer's keys are the seat's now, each at its own time.
  const KeyScript recording = ReadKeyScript(dir / "session.keys");
  for (const StampedKey& key : ParseKeyScript(late, "late").keys) {
    EXPECT_TRUE(std::any_of(recording.keys.begin(), recording.keys.end(),
                            [&](const StampedKey& logged) { return logged.at == key.at && logged.key == key.key; }))
        << ToSeconds(key.at);
  }
  ExpectThePeersSeeTheRecordedGame(dir, {"newcomer"});
}

INSTANTIATE_TEST_SUITE_P(Rejoins, ASeatsLinkBreaks, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "TheRelayHearsIt" : "TheRelayDoesNotHearIt");
});

using std::chrono::milliseconds;
INSTANTIATE_TEST_SUITE_P(
    RoundTrips, SessionsOverASlowPath,
    ::testing::Values(SlowPath{"BelowTheInputDelay", {milliseconds(4), milliseconds(6)}, "60"},
                      SlowPath{"AboveTheInputDelay", {milliseconds(30), milliseconds(15)}, "50"}),
    [](const ::testing::TestParamInfo<SlowPath>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vingurkas::online
