// The game server as its players and its operator meet it: sessions made by POST /new,
// each played by its own peers to the game its record replays; the requests it refuses,
// each with a clear status while it serves on; its metrics apart from the public port;
// and a stop signal that drains.
#include <gtest/gtest.h>

#include <regex>

#include "support/nginx_front_test_support.h"
#include "support/raw_peer_test_support.h"
#include "support/relay_in_process_test_support.h"
#include "support/server_program_test_support.h"

namespace vingurkas::server {
namespace {

using boost::beast::http::verb;
using testing::Ask;
using testing::FilesIn;
using testing::HelloFrom;
using testing::NextOf;
using testing::Program;
using testing::RawPeer;
using testing::ReadWholeFile;
using testing::ScratchDir;
using testing::ServerProgram;

// Through the title and the dialogue into the match, then steering: one seat's script,
// and two seats' (seat 2 says its name and keys after seat 1).
constexpr const char* kOneSeat = "2 Space\n4 Enter\n5.5 t\n7.5 o\n7.7 n\n7.9 a\n8 Enter\n9 q\n9.5 a\n";
constexpr const char* kFirstOfTwo = "2 Space\n4 Enter\n5.5 t\n8 Enter\n9 q\n9.5 a\n";
constexpr const char* kSecondOfTwo = "10.5 Enter\n11 w\n11.5 s\n";

std::vector<std::string> PeerArguments(const std::string& role, const std::string& link, const ScratchDir& dir,
                                       const std::string& name) {
  return {"--headless", role,   link, "--until", "12", "--shot",
          "12=" + dir / (name + ".png"), "--tones", dir / (name + ".tones")};
}

std::unique_ptr<Program> Seat(const ScratchDir& dir, const std::string& link, const std::string& name,
                              const std::string& script) {
  std::vector<std::string> arguments = PeerArguments("--join", link, dir, name);
  arguments.insert(arguments.end(), {"--keys", dir.Write(name + ".keys", script)});
  return std::make_unique<Program>(dir, name, arguments);
}

TEST(GameServer, SessionsMadeByPostNewEachPlayTheGameTheirRecordReplays) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "records");
  ServerProgram server(dir, {"--records", dir / "records", "--metrics-listen", "127.0.0.1:0"});
  ASSERT_NE(server.Port(), 0) << server.Err();
  const ServerProgram::Links one = server.New("seats=1&wait=1");
  const ServerProgram::Links two = server.New("seats=2&wait=1");
  ASSERT_FALSE(one.join.empty()) << server.Err();
  ASSERT_FALSE(two.join.empty()) << server.Err();
  EXPECT_NE(one.Key(), two.Key());
  EXPECT_EQ(one.join, "ws://127.0.0.1:" + std::to_string(server.Port()) + "/" + one.Key());
  EXPECT_EQ(one.page, "http://127.0.0.1:" + std::to_string(server.Port()) + "/" + one.Key() + "/");

  std::vector<std::unique_ptr<Program>> peers;
  peers.push_back(Seat(dir, one.join, "one-seat", kOneSeat));
  peers.push_back(std::make_unique<Program>(dir, "one-watcher", PeerArguments("--watch", one.join, dir, "one-watcher")));
  peers.push_back(Seat(dir, two.join, "two-seat1", kFirstOfTwo));
  peers.push_back(Seat(dir, two.join, "two-seat2", kSecondOfTwo));
  for (auto& peer : peers) ASSERT_EQ(peer->Wait(), 0) << peer->Err();
  ASSERT_TRUE(server.Shows("event=session_ended", true, 2)) << server.Err();

  // Each record by its start and an id that is not the key; each session's peers saw the
  // game one of them replays, and the two sessions' games differ.
  const std::vector<std::string> records = FilesIn(dir / "records");
  ASSERT_EQ(records.size(), 2u);
  for (const std::string& record : records) {
    EXPECT_TRUE(std::regex_match(record, std::regex(R"(20[0-9]{6}-[0-9]{6}-[A-Za-z0-9_-]{8}\.keys)"))) << record;
    for (const std::string& key : {one.Key(), two.Key()}) EXPECT_EQ(record.find(key.substr(0, 8)), std::string::npos);
    Program lone(dir, "lone-" + record, PeerArguments("--keys", dir / ("records/" + record), dir, "lone-" + record));
    ASSERT_EQ(lone.Wait(), 0) << lone.Err();
  }
  const auto replay_of = [&](const std::string& peer) {
    std::vector<std::string> matching;
    for (const std::string& record : records) {
      if (ReadWholeFile(dir / (peer + ".png")) == ReadWholeFile(dir / ("lone-" + record + ".png")) &&
          ReadWholeFile(dir / (peer + ".tones")) == ReadWholeFile(dir / ("lone-" + record + ".tones"))) {
        matching.push_back(record);
      }
    }
    return matching;
  };
  const std::vector<std::string> first = replay_of("one-seat");
  ASSERT_EQ(first.size(), 1u) << "session one's seat saw the game of exactly one record";
  EXPECT_EQ(replay_of("one-watcher"), first);
  const std::vector<std::string> second = replay_of("two-seat1");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(replay_of("two-seat2"), second);
  EXPECT_NE(first, second);

  // A page downloads its own session's record after the session has ended.
  const testing::HttpAnswer downloaded = Ask(server.Port(), verb::get, "/" + one.Key() + "/record");
  EXPECT_EQ(downloaded.status, 200u);
  EXPECT_EQ(downloaded.body, ReadWholeFile(dir / ("records/" + first[0])));

  // The figures on the metrics port, and not on the public one.
  const std::string metrics = Ask(server.MetricsPort(), verb::get, "/metrics").body;
  EXPECT_NE(metrics.find("vingurkas_sessions_created_total 2\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("vingurkas_sessions_ended_total{reason=\"done\"} 2\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("vingurkas_sessions_open 0\n"), std::string::npos) << metrics;
  EXPECT_EQ(metrics.find("vingurkas_bytes_sent_total 0\n"), std::string::npos) << metrics;
  EXPECT_EQ(Ask(server.Port(), verb::get, "/metrics").status, 404u);

  // The log names sessions by their ids, never by their keys.
  server.Signal(SIGTERM);
  ASSERT_EQ(server.Wait(), 0) << server.Err();
  for (const std::string& key : {one.Key(), two.Key()}) EXPECT_EQ(server.Err().find(key), std::string::npos);
  EXPECT_NE(server.Err().find("event=session_made session="), std::string::npos) << server.Err();
}

// Each row a request the server refuses, with the status that says why; the server
// serves on after all of them.
TEST(GameServer, RefusesBadRequestsWithAClearStatusAndServesOn) {
  ScratchDir dir;
  ServerProgram server(dir, {"--max-sessions", "2"});
  ASSERT_NE(server.Port(), 0) << server.Err();
  const std::string no_key(22, 'A');
  const struct {
    verb method;
    std::string target;
    std::string body;
    unsigned status;
    std::string says;
  } rows[] = {
      {verb::post, "/new?seats=9", "", 400, "seats='9': give a whole number from 1 to 8"},
      {verb::post, "/new", "seats=2&delay=1", 400, "unknown parameter 'delay'"},
      {verb::post, "/new", "wait=soon", 400, "wait='soon'"},
      {verb::post, "/new", std::string(2000, 'x'), 413, "the request's body is too long"},
      {verb::get, "/new", "", 405, "POST /new makes a new session"},
      {verb::put, "/healthz", "", 405, "only GET and HEAD"},
      {verb::get, "/" + no_key, "", 404, "no such session"},
      {verb::get, "/" + no_key + "/record", "", 404, "no such session"},
      {verb::get, "/" + std::string(5000, 'a'), "", 431, "too long"},
      {verb::get, "/index.html", "", 404, "serves no web page"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target.substr(0, 40));
    const testing::HttpAnswer answer = Ask(server.Port(), row.method, row.target, row.body);
    EXPECT_EQ(answer.status, row.status) << answer.body;
    EXPECT_NE(answer.body.find(row.says), std::string::npos) << answer.body;
  }
  EXPECT_EQ(Ask(server.Port(), verb::get, "/new").allow, "POST");
  // As many sessions as it may hold, then a clear no, and nothing made of the refused.
  EXPECT_FALSE(server.New("seats=1").join.empty());
  EXPECT_FALSE(server.New("").join.empty());
  const testing::HttpAnswer full = Ask(server.Port(), verb::post, "/new");
  EXPECT_EQ(full.status, 503u);
  EXPECT_NE(full.body.find("as many sessions as it may (2)"), std::string::npos) << full.body;
  const testing::HttpAnswer health = Ask(server.Port(), verb::get, "/healthz");
  EXPECT_EQ(health.status, 200u);
  EXPECT_EQ(health.body, "ok\n");
  EXPECT_NE(server.Err().find("event=refused reason=body_too_large"), std::string::npos) << server.Err();
}

// New sessions per address: a burst, then 429 with when to come back. A proxy's word on
// whose request it is counts only from a proxy the server trusts.
TEST(GameServer, LimitsNewSessionsPerAddressTrustingOnlyItsProxy) {
  ScratchDir dir;
  ServerProgram trusting(dir, {"--trust-proxy", "127.0.0.1"}, "trusting");
  ServerProgram distrusting(dir, {"--trust-proxy", "127.0.0.2"}, "distrusting");
  ASSERT_NE(trusting.Port(), 0) << trusting.Err();
  ASSERT_NE(distrusting.Port(), 0) << distrusting.Err();
  const testing::HttpHeaders first = {{"X-Real-IP", "203.0.113.1"}};
  const testing::HttpHeaders second = {{"X-Real-IP", "203.0.113.2"}};
  for (ServerProgram* server : {&trusting, &distrusting}) {
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(server->New("", first).join.empty()) << i;
    const testing::HttpAnswer refused = Ask(server->Port(), verb::post, "/new", "", first);
    EXPECT_EQ(refused.status, 429u);
    EXPECT_EQ(refused.retry_after, "60");
    EXPECT_NE(refused.body.find("too many new sessions from this address"), std::string::npos) << refused.body;
  }
  EXPECT_FALSE(trusting.New("", second).join.empty()) << "the trusted proxy's other client has a burst of its own";
  EXPECT_TRUE(distrusting.New("", second).join.empty()) << "an untrusted header is the client's own word";
}

// The metrics of what players wait for: a seat standing at a frontier another seat holds
// back, until that seat moves it on, is one frontier wait; a watcher that comes in once a
// key is in the log is one catch-up, and the seats, which came to an empty log, are none.
TEST(GameServer, MetricsCountTheFrontiersWaitsAndTheLateJoinersCatchUp) {
  ScratchDir dir;
  ServerProgram server(dir, {"--metrics-listen", "127.0.0.1:0"});
  ASSERT_NE(server.Port(), 0) << server.Err();
  const ServerProgram::Links links = server.New("seats=2&wait=1");
  ASSERT_FALSE(links.join.empty()) << server.Err();
  const std::string port = std::to_string(server.Port());
  const std::string target = "/" + links.Key();
  RawPeer ahead(port, target);
  RawPeer behind(port, target);
  VirtualTime delay = 0;
  for (RawPeer* seat : {&ahead, &behind}) {
    ASSERT_TRUE(seat->Upgraded());
    seat->Send(HelloFrom(online::Role::Seat));
    const std::optional<online::Welcome> welcome = NextOf<online::Welcome>(*seat);
    ASSERT_TRUE(welcome);
    delay = welcome->delay;
  }
  const VirtualTime ms = kBaseRateHz / 1000;
  const auto frontier_reaches = [](RawPeer& seat, VirtualTime at) {
    while (const std::optional<online::Frontier> frontier = NextOf<online::Frontier>(seat)) {
      if (frontier->at >= at) return frontier->at == at;
    }
    return false;
  };
  // `ahead` asks for a key and runs on to the frontier, where it waits for `behind`, which
  // holds the frontier near the start, then moves it on past ahead's time.
  ahead.Send(Encode(online::PeerMessage{online::AskKey{delay, Key::Ordinary('q')}}));
  ahead.Send(Encode(online::PeerMessage{online::Horizon{delay + 50 * ms}}));
  behind.Send(Encode(online::PeerMessage{online::Horizon{10 * ms}}));
  ASSERT_TRUE(frontier_reaches(ahead, 10 * ms));
  behind.Send(Encode(online::PeerMessage{online::Horizon{2 * kBaseRateHz}}));
  ASSERT_TRUE(frontier_reaches(ahead, delay + 50 * ms));

  RawPeer watcher(port, target);
  ASSERT_TRUE(watcher.Upgraded());
  watcher.Send(HelloFrom(online::Role::Watcher));
  const std::optional<online::Keys> log = NextOf<online::Keys>(watcher);
  ASSERT_TRUE(log);
  ASSERT_EQ(log->keys.size(), 1u);
  // The frontier comes after the whole log, once the catch-up is done.
  ASSERT_TRUE(NextOf<online::Frontier>(watcher));

  const std::string metrics = Ask(server.MetricsPort(), verb::get, "/metrics").body;
  EXPECT_NE(metrics.find("vingurkas_frontier_wait_seconds_count 1\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("vingurkas_catch_up_seconds_count 1\n"), std::string::npos) << metrics;
}

// SIGTERM: /healthz and POST /new say so at once, the running session goes on for
// --drain-for and then ends with the shutdown's reason, its record written; exit 0.
TEST(GameServer, AStopSignalDrainsThenEndsTheSessionsWithTheirRecords) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "records");
  ServerProgram server(dir, {"--records", dir / "records", "--drain-for", "2"});
  ASSERT_NE(server.Port(), 0) << server.Err();
  const ServerProgram::Links links = server.New("seats=2&wait=1");
  ASSERT_FALSE(links.join.empty()) << server.Err();
  // Seat 2 never comes: the game holds at its start until the server ends it.
  Program seat(dir, "seat", {"--headless", "--join", links.join, "--keys", dir.Write("seat.keys", "1 Space\n")});
  ASSERT_TRUE(server.Shows("joined", true)) << server.Err();
  server.Signal(SIGTERM);
  ASSERT_TRUE(server.Shows("event=draining", true)) << server.Err();
  const testing::HttpAnswer health = Ask(server.Port(), verb::get, "/healthz");
  EXPECT_EQ(health.status, 503u);
  const testing::HttpAnswer refused = Ask(server.Port(), verb::post, "/new");
  EXPECT_EQ(refused.status, 503u);
  EXPECT_NE(refused.body.find("shutting down"), std::string::npos) << refused.body;
  ASSERT_EQ(server.Wait(), 0) << server.Err();
  EXPECT_NE(server.Err().find("reason=shutdown"), std::string::npos) << server.Err();
  ASSERT_TRUE(seat.Wait().has_value());
  EXPECT_NE(seat.Err().find("the server is shutting down"), std::string::npos) << seat.Err();
  EXPECT_EQ(FilesIn(dir / "records").size(), 1u);
}

// A session whose record cannot be written (its folder gone) plays on to its end: the
// failure is one key=value line, and the end logs the record incomplete.
TEST(GameServer, ARecordThatCannotBeWrittenIsLoggedOnceAndTheSessionPlaysOn) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "records");
  ServerProgram server(dir, {"--records", dir / "records"});
  ASSERT_NE(server.Port(), 0) << server.Err();
  const ServerProgram::Links links = server.New("seats=1");
  ASSERT_FALSE(links.join.empty()) << server.Err();
  std::filesystem::remove(dir / "records");
  const std::unique_ptr<Program> seat = Seat(dir, links.join, "seat", kOneSeat);
  ASSERT_EQ(seat->Wait(), 0) << seat->Err();
  ASSERT_TRUE(server.Shows("event=session_ended", true)) << server.Err();
  const std::string log = server.Err();
  const std::regex failed(" event=record_failed session=[A-Za-z0-9_-]{8} reason=\"cannot write recording " + dir /
                          "records/20[0-9]{6}-[0-9]{6}-[A-Za-z0-9_-]{8}\\.keys: No such file or directory\"\n");
  EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), failed), std::sregex_iterator()), 1) << log;
  EXPECT_NE(log.find(" event=record_incomplete session="), std::string::npos) << log;
  EXPECT_LT(log.find("event=record_incomplete"), log.find("event=session_ended")) << log;
  EXPECT_EQ(log.find(links.Key()), std::string::npos) << "no line carries the key";
}

// `vingurkas --new`: the session's links for the others, then seat 1, here headless on a
// script; the session's record replays what it saw. A server that makes no session is
// named with what it said.
TEST(GameServer, NewFromTheCommandLinePrintsTheLinksAndPlaysSeatOne) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "records");
  ServerProgram server(dir, {"--records", dir / "records"});
  ASSERT_NE(server.Port(), 0) << server.Err();
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port());
  std::vector<std::string> arguments = PeerArguments("--new", url, dir, "new");
  arguments.insert(arguments.end(), {"--seats", "1", "--keys", dir.Write("new.keys", kOneSeat)});
  Program newcomer(dir, "new", arguments);
  ASSERT_EQ(newcomer.Wait(), 0) << newcomer.Err();
  EXPECT_TRUE(std::regex_search(newcomer.Out(), std::regex("^join ws://127\\.0\\.0\\.1:" + std::to_string(server.Port()) +
                                                           "/[A-Za-z0-9_-]{22}\nopen http://127\\.0\\.0\\.1:[0-9]+/[A-Za-z0-9_-]{22}/\n")))
      << newcomer.Out();
  ASSERT_TRUE(server.Shows("event=session_ended", true)) << server.Err();
  const std::vector<std::string> records = FilesIn(dir / "records");
  ASSERT_EQ(records.size(), 1u);
  Program lone(dir, "lone", PeerArguments("--keys", dir / ("records/" + records[0]), dir, "lone"));
  ASSERT_EQ(lone.Wait(), 0) << lone.Err();
  EXPECT_TRUE(ReadWholeFile(dir / "new.png") == ReadWholeFile(dir / "lone.png"));
  EXPECT_EQ(ReadWholeFile(dir / "new.tones"), ReadWholeFile(dir / "lone.tones"));

  testing::RelayProgram relay(dir, {});
  const struct {
    std::string url;
    std::string says;
  } rows[] = {
      {"http://127.0.0.1:" + std::to_string(testing::FreeLoopbackPort()), ": cannot reach the server: "},
      {"http://127.0.0.1:" + relay.Port(), ": the server made no session: 400 bad request"},
  };
  for (const auto& row : rows) {
    Program refused(dir, "refused", {"--headless", "--new", row.url, "--keys", dir / "new.keys"});
    EXPECT_EQ(refused.Wait(), 1) << refused.Err();
    EXPECT_TRUE(refused.Err().starts_with("vingurkas: " + row.url + row.says)) << refused.Err();
    EXPECT_EQ(refused.Err().find('\n'), refused.Err().size() - 1) << "one line: " << refused.Err();
    EXPECT_EQ(refused.Out(), "");
  }
}

}  // namespace
}  // namespace vingurkas::server
