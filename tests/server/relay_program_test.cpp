// The relay as its operator runs it, a program whose output goes where the operator
// sends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "host/key_script.h"
#include "support/processes_test_support.h"
#include "support/relay_in_process_test_support.h"

namespace vingurkas::server {
namespace {

using online::PeerMessage;
using testing::ChildProcess;
using testing::Program;
using testing::ScratchDir;

// `vingurkas --relay | head -1`, or a log reader that restarts: the relay's output
// goes nowhere, and the session plays on to its end with its record written.
TEST(RelayProgram, AnOutputThatIsClosedLeavesTheSessionToPlayOnAndItsRecordWritten) {
  ScratchDir dir;
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  ChildProcess relay({VINGURKAS_BINARY, "--relay", "--listen", "127.0.0.1:0", "--seats", "1", "--start",
                      "08:30:00.00", "--record", dir / "session.keys"},
                     ChildProcess::Options().OutToDescriptor(out[1]).ErrTo(dir / "relay.err"));
  close(out[1]);
  std::string first_line;
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') first_line += c;
  close(out[0]);
  ASSERT_TRUE(first_line.starts_with("join ")) << first_line;

  Program seat(dir, "seat", {"--headless", "--join", first_line.substr(5), "--until", "2", "--keys",
                             dir.Write("seat.keys", "1 q\n")});
  EXPECT_EQ(seat.Wait(), 0) << seat.Err();
  const std::optional<int> status = relay.Wait();
  ASSERT_TRUE(status) << "the relay ends with its session";
  EXPECT_NE(*status, 128 + SIGPIPE) << testing::ReadWholeFile(dir / "relay.err");
  const KeyScript record = ReadKeyScript(dir / "session.keys");
  ASSERT_EQ(record.keys.size(), 1u);
  EXPECT_EQ(record.keys[0].key, Key::Ordinary('q'));
}

// A record that goes to a FIFO is written at the session's end, all at once: the session
// plays on while nobody reads it, past the second after which a file's record is written.
TEST(RelayProgram, ARecordToAFifoGoesToItsReaderAtTheEndWithoutHoldingTheSession) {
  ScratchDir dir;
  const std::string fifo = dir / "record.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  testing::RelayProgram relay(dir, {"--seats", "1", "--start", "08:30:00.00", "--record", fifo});
  ASSERT_FALSE(relay.Link().empty()) << relay.Err();
  testing::RawPeer seat(relay.Port(), "/" + relay.Key());
  seat.Send(testing::HelloFrom(online::Role::Seat));
  ASSERT_TRUE(testing::NextOf<online::Welcome>(seat));
  for (int i = 1; i <= 2; ++i) {
    if (i == 2) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    seat.Send(Encode(PeerMessage{online::AskKey{i * kBaseRateHz / 20, Key::Ordinary('a')}}));
    seat.Send(Encode(PeerMessage{online::Horizon{i * kBaseRateHz / 10}}));
    ASSERT_TRUE(testing::NextOf<online::Keys>(seat)) << "the session plays on with nobody reading the FIFO";
  }
  seat.Send(Encode(PeerMessage{online::Done{kBaseRateHz / 5, true}}));
  const int reader = open(fifo.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  std::string record;
  char buffer[256];
  for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;) record.append(buffer, static_cast<std::size_t>(got));
  close(reader);
  EXPECT_EQ(record, "start 08:30:00.00\n0.05 a\n0.1 a\n");
  EXPECT_EQ(relay.Wait(), 0) << relay.Err();
}

}  // namespace
}  // namespace vingurkas::server
