// A session's record as the relay writes it while the session goes: keys wait at most a
// second and go out together, the record's name holds the old file until the end, and a
// write that fails is told once, leaves whole lines behind and ends the record incomplete.
#include "server/session_record.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <vector>

#include "host/key_script.h"
#include "support/scratch_dir_test_support.h"
#include "support/whole_file_test_support.h"

namespace vingurkas::server {
namespace {

using online::LoggedKey;
using testing::ReadWholeFile;
using testing::ScratchDir;

constexpr TimeOfDay kStart{9, 15, 0, 0};

// The files beside the record that are not it: its temporary file, while it is written.
std::vector<std::filesystem::path> Others(const ScratchDir& dir, const std::string& record) {
  std::vector<std::filesystem::path> others;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "")) {
    if (entry.path().filename() != record) others.push_back(entry.path());
  }
  return others;
}

LoggedKey At(double seconds, Key key, int seat = 1) {
  return {static_cast<VirtualTime>(seconds * kBaseRateHz), seat, key};
}

struct Told {
  std::vector<RecordTrouble> troubles;
  std::function<void(const RecordTrouble&)> Teller() {
    return [this](const RecordTrouble& trouble) { troubles.push_back(trouble); };
  }
};

// Keys that become final in several batches (one stamp's typed text among them) wait
// for one write; the file then holds them as the whole session's record would, and the
// end puts exactly that in place of the old file.
TEST(SessionRecord, FinalKeysGoOutTogetherWithinASecondAndTheEndPutsTheWholeRecordInPlace) {
  ScratchDir dir;
  const std::string path = dir.Write("session.keys", "old record\n");
  asio::io_context io;
  Told told;
  SessionRecord record(io, path, told.Teller());
  const std::vector<LoggedKey> first = {At(1, Key::Ordinary('h')), At(1, Key::Ordinary('i')), At(1, Key::Ordinary('!'), 2)};
  const std::vector<LoggedKey> second = {At(2.5, Key::Extended(scan::kLeft))};
  record.Add(kStart, first);
  record.Add(kStart, second);
  EXPECT_TRUE(Others(dir, "session.keys").empty()) << "nothing is written before the second is up";

  ASSERT_EQ(io.run_one(), 1u);
  const std::vector<std::filesystem::path> temporary = Others(dir, "session.keys");
  ASSERT_EQ(temporary.size(), 1u);
  EXPECT_TRUE(temporary[0].filename().string().starts_with(".session.keys.")) << temporary[0];
  std::vector<LoggedKey> all = first;
  all.insert(all.end(), second.begin(), second.end());
  const std::string whole = RecordLines(kStart, all);
  EXPECT_EQ(ReadWholeFile(temporary[0]), whole);
  EXPECT_EQ(ReadWholeFile(path), "old record\n");

  const std::vector<LoggedKey> last = {At(3, Key::Ordinary('q'))};
  io.restart();
  record.Add(kStart, last);
  all.insert(all.end(), last.begin(), last.end());
  ASSERT_TRUE(record.Finish());
  EXPECT_EQ(ReadWholeFile(path), RecordLines(kStart, all));
  EXPECT_EQ(ReadWholeFile(path), "start 09:15:00.00\n1 \"hi!\"\n2.5 Left\n3 q\n");
  EXPECT_TRUE(Others(dir, "session.keys").empty());
  EXPECT_TRUE(told.troubles.empty());
}

// A session that never started has the empty record it had when it was kept whole.
TEST(SessionRecord, ASessionThatNeverStartedEndsWithAnEmptyRecord) {
  ScratchDir dir;
  asio::io_context io;
  Told told;
  SessionRecord record(io, dir / "session.keys", told.Teller());
  record.Add(std::nullopt, {});
  ASSERT_TRUE(record.Finish());
  EXPECT_EQ(ReadWholeFile(dir / "session.keys"), "");
  EXPECT_TRUE(told.troubles.empty());
}

// A file size limit the second batch crosses: the part of it that got out is cut off, so
// the temporary file ends on the first batch's last line; the failure is told once, later
// keys are not tried, and the end says the record is incomplete and where its part is,
// the old file untouched.
TEST(SessionRecord, AWriteThatFailsIsToldOnceAndLeavesWholeLinesBesideTheUntouchedOldRecord) {
  ScratchDir dir;
  const std::string path = dir.Write("session.keys", "old record\n");
  asio::io_context io;
  Told told;
  SessionRecord record(io, path, told.Teller());
  const std::vector<LoggedKey> first = {At(1, Key::Ordinary('a')), At(1.5, Key::Ordinary('b'))};
  const std::string first_text = RecordLines(kStart, first);
  record.Add(kStart, first);
  ASSERT_EQ(io.run_one(), 1u);
  ASSERT_EQ(Others(dir, "session.keys").size(), 1u);
  const std::filesystem::path temporary = Others(dir, "session.keys")[0];

  std::vector<LoggedKey> second;
  for (int i = 0; i < 40; ++i) second.push_back(At(2 + i * 0.25, Key::Ordinary('c')));
  {
    // The limit as `ulimit -f` sets it, with its signal ignored as the program ignores it.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = first_text.size() + 20;
    const auto signal_before = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    record.Add(kStart, second);
    io.restart();
    const std::size_t ran = io.run_one();
    record.Add(kStart, {At(20, Key::Ordinary('d'))});
    const bool finished = record.Finish();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, signal_before);
    ASSERT_EQ(ran, 1u);
    EXPECT_FALSE(finished);
  }

  ASSERT_EQ(told.troubles.size(), 2u);
  for (const RecordTrouble& trouble : told.troubles) {
    EXPECT_EQ(trouble.reason, "cannot write recording " + path + ": File too large");
    EXPECT_EQ(trouble.kept, temporary.string());
    EXPECT_EQ(trouble.through, first.back().at);
  }
  EXPECT_FALSE(told.troubles[0].at_end);
  EXPECT_TRUE(told.troubles[1].at_end);
  EXPECT_EQ(RecordTroubleText(told.troubles[1]),
            "the record is incomplete: cannot write recording " + path + ": File too large; " + temporary.string() +
                " holds its keys up to second 1.5");
  EXPECT_EQ(ReadWholeFile(path), "old record\n");
  EXPECT_EQ(ReadWholeFile(temporary), first_text);
}

// A record whose file cannot even be made: told, and at the end nothing is kept.
TEST(SessionRecord, ARecordThatCannotBeMadeEndsIncompleteWithNothingKept) {
  ScratchDir dir;
  asio::io_context io;
  Told told;
  SessionRecord record(io, dir / "gone/session.keys", told.Teller());
  record.Add(kStart, {At(1, Key::Ordinary('a'))});
  ASSERT_EQ(io.run_one(), 1u);
  EXPECT_FALSE(record.Finish());
  ASSERT_EQ(told.troubles.size(), 2u);
  EXPECT_EQ(RecordTroubleText(told.troubles[0]), "cannot write recording " + dir / "gone/session.keys" +
                                                     ": No such file or directory; the session plays on without its record");
  EXPECT_EQ(RecordTroubleText(told.troubles[1]), "the record is incomplete: cannot write recording " +
                                                     dir / "gone/session.keys" +
                                                     ": No such file or directory; nothing of it was kept");
}

}  // namespace
}  // namespace vingurkas::server
