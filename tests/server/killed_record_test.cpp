// What a relay or a game server killed mid-session (kill -9, the out-of-memory killer)
// leaves: its record is written as the session goes, so the file beside the record's
// name replays the session up to the keys that were final a second before the kill.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <memory>
#include <thread>

#include "host/key_script.h"
#include "support/raw_peer_test_support.h"
#include "support/relay_in_process_test_support.h"
#include "support/server_program_test_support.h"

namespace vingurkas::server {
namespace {

using online::PeerMessage;
using testing::HelloFrom;
using testing::NextOf;
using testing::Program;
using testing::RawPeer;
using testing::ReadWholeFile;
using testing::ScratchDir;

// Far beyond the second a final key may wait: only there so that a record that never
// comes fails the test.
constexpr auto kRecordGuard = std::chrono::seconds(30);

// The program killed, where its record goes and how a seat reaches it.
struct Killed {
  std::shared_ptr<Program> program;  // shared, so that it goes as the type it was made
  std::string folder;  // where the record and its temporary file are
  std::string record;  // the record's name in it, once known; empty for a server's
  std::string port;
  std::string target;
};

Killed Relay(const ScratchDir& dir) {
  auto relay = std::make_shared<testing::RelayProgram>(
      dir, std::vector<std::string>{"--seats", "1", "--start", "08:30:00.00", "--record", dir / "session.keys"});
  Killed killed{nullptr, dir / "", "session.keys", relay->Port(), "/" + relay->Key()};
  killed.program = std::move(relay);
  return killed;
}

Killed Server(const ScratchDir& dir) {
  std::filesystem::create_directories(dir / "records");
  auto server = std::make_shared<testing::ServerProgram>(dir, std::vector<std::string>{"--records", dir / "records"});
  const testing::ServerProgram::Links links = server->New("seats=1");
  Killed killed{nullptr, dir / "records", "", std::to_string(server->Port()), "/" + links.Key()};
  killed.program = std::move(server);
  return killed;
}

// The one file in `folder` whose name starts with a dot and that holds a key, once there is one.
std::optional<std::filesystem::path> RecordWithAKey(const std::string& folder) {
  const auto give_up = std::chrono::steady_clock::now() + kRecordGuard;
  while (std::chrono::steady_clock::now() < give_up) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (!entry.path().filename().string().starts_with(".")) continue;
      try {
        if (!ParseKeyScript(ReadWholeFile(entry.path()), "record").keys.empty()) return entry.path();
      } catch (const KeyScriptError&) {
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

struct Way {
  const char* name;
  Killed (*start)(const ScratchDir&);
  friend void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }
};

class KilledMidSession : public ::testing::TestWithParam<Way> {};

TEST_P(KilledMidSession, LeavesARecordThatReplaysTheKeysFinalBeforeTheKill) {
  ScratchDir dir;
  Killed killed = GetParam().start(dir);
  ASSERT_FALSE(killed.target.empty()) << killed.program->Err();
  RawPeer seat(killed.port, killed.target);
  ASSERT_TRUE(seat.Upgraded());
  seat.Send(HelloFrom(online::Role::Seat));
  const std::optional<online::Welcome> welcome = NextOf<online::Welcome>(seat);
  ASSERT_TRUE(welcome);
  // Within the input delay of the frontier at 0, as far as a seat's horizon may go.
  const VirtualTime at = kBaseRateHz / 20;
  seat.Send(Encode(PeerMessage{online::AskKey{at, Key::Ordinary('q')}}));
  seat.Send(Encode(PeerMessage{online::Horizon{kBaseRateHz / 10}}));
  ASSERT_TRUE(NextOf<online::Keys>(seat)) << "the key is final";

  const std::optional<std::filesystem::path> record = RecordWithAKey(killed.folder);
  ASSERT_TRUE(record) << "the key is on the disk a second after it became final";
  killed.program->Signal(SIGKILL);
  EXPECT_EQ(killed.program->Wait(), 128 + SIGKILL);

  if (!killed.record.empty()) {
    EXPECT_TRUE(record->filename().string().starts_with("." + killed.record + ".")) << *record;
    EXPECT_FALSE(std::filesystem::exists(killed.folder + "/" + killed.record)) << "the record's name waits for the end";
  }
  const KeyScript replayed = ReadKeyScript(record->string());
  ASSERT_TRUE(replayed.start);
  EXPECT_EQ(FormatTimeOfDay(*replayed.start), FormatTimeOfDay(TimeOfDayFromHundredths(welcome->start_hundredths)));
  ASSERT_EQ(replayed.keys.size(), 1u);
  EXPECT_EQ(replayed.keys[0].at, at);
  EXPECT_EQ(replayed.keys[0].key, Key::Ordinary('q'));
  Program lone(dir, "lone", {"--headless", "--keys", record->string(), "--until", "2"});
  EXPECT_EQ(lone.Wait(), 0) << lone.Err();
}

INSTANTIATE_TEST_SUITE_P(Programs, KilledMidSession, ::testing::Values(Way{"Relay", Relay}, Way{"Server", Server}),
                         [](const ::testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vingurkas::server
