// The relay as its operator runs it, a program whose output goes where the operator
// sends it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "host/key_script.h"
#include "support/processes_test_support.h"

namespace vingurkas::server {
namespace {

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

}  // namespace
}  // namespace vingurkas::server
