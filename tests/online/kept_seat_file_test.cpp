// The seat a native peer keeps for a restart: where it lives, that the next run alone
// finds it, and that no file it finds there can make it trust a seat or stop it.
#include "online/kept_seat_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/scratch_dir_test_support.h"

namespace vingurkas::online {
namespace {

namespace fs = std::filesystem;
using testing::ReadWholeFile;
using testing::ScratchDir;

// Shared by the tests here; the tests that search names or reopen a store rely on this exact text
// as the link's last part.
constexpr const char* kKey = "3pZpDiooagR5F-SgWCO3K8";
// On disk a token is its sixteen lower-case hex digits and a newline, 17 bytes in all, so
// Keep(kToken) must write kTokenText exactly.
constexpr std::uint64_t kToken = 0x0123456789abcdef;
constexpr const char* kTokenText = "0123456789abcdef\n";

// Links made here differ only in their key, so whatever sets two stores apart comes from the key.
// A link that fails to parse marks the test failed and yields a default JoinLink, so that no empty
// optional is dereferenced.
JoinLink LinkWith(const std::string& key) {
  std::string error;
  const std::optional<JoinLink> link = ParseJoinLink("ws://192.168.1.20:7723/" + key, error);
  EXPECT_TRUE(link) << error;
  return link.value_or(JoinLink{});
}

// What a store says, line by line.
struct Heard {
  std::vector<std::string> lines;
  // The callback captures this object, so a Heard must outlive each store it is given to; the
  // tests declare it first.
  KeptSeatFile::Say Say() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

unsigned ModeOf(const fs::path& path) {
  // lstat looks at the name itself and does not follow a symbolic link, so a link left in place of
  // the token file cannot pass with its target's mode. The mask drops the file type and keeps the
  // permission and set-id bits.
  struct stat file {};
  EXPECT_EQ(::lstat(path.c_str(), &file), 0) << path;
  return file.st_mode & 07777;
}

TEST(StateFolder, FollowsTheXdgRulesAndIsNoneWithoutAnAbsolutePlace) {
  const struct {
    const char* xdg_state_home;
    const char* home;
    std::optional<fs::path> folder;
  } rows[] = {
      {"/srv/state", "/home/ona", fs::path("/srv/state/vingurkas")},
      {nullptr, "/home/ona", fs::path("/home/ona/.local/state/vingurkas")},
      {"", "/home/ona", fs::path("/home/ona/.local/state/vingurkas")},
      // A relative XDG_STATE_HOME is to be ignored, not read from wherever the program runs.
      {"state", "/home/ona", fs::path("/home/ona/.local/state/vingurkas")},
      {"state", "home/ona", std::nullopt},
      {nullptr, nullptr, std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(StateFolder(row.xdg_state_home, row.home), row.folder)
        << (row.xdg_state_home ? row.xdg_state_home : "unset") << ", " << (row.home ? row.home : "unset");
  }
}

TEST(KeptSeatFile, KeepsTheTokenForTheNextRunOfTheSameLinkAndForgetsItAtTheEnd) {
  ScratchDir dir;
  // None of these folders exists yet, so the store has to make the whole chain and the modes
  // checked below are its own choice.
  const fs::path folder = fs::path(dir / "state") / "nested" / "vingurkas";
  Heard heard;
  {
    // Each block stands for one run of a peer: the store's destructor ends the run, and what stays
    // in the folder is what the next run finds.
    KeptSeatFile first(folder, LinkWith(kKey), heard.Say());
    EXPECT_EQ(first.Token(), 0u) << "nothing kept yet";
    first.Keep(kToken);
    EXPECT_EQ(ReadWholeFile(first.TokenPath().string()), kTokenText);
    EXPECT_EQ(ModeOf(first.TokenPath()), 0600u);
  }
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_EQ(ModeOf(folder.parent_path()), 0700u) << "the folders made on the way are this user's alone too";
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename().string().find(kKey), std::string::npos) << "the key shows in no name";
  }
  {
    // Killed or lost its link, the run before left it: the next run of the link finds it.
    KeptSeatFile again(folder, LinkWith(kKey), heard.Say());
    EXPECT_EQ(again.Token(), kToken);
    // Open at the same time as the store before it, in the same folder: only a second store of the
    // same link is turned away, so nothing may be said here.
    KeptSeatFile other(folder, LinkWith("Zm9vYmFyYmF6cXV1eDEyMw"), heard.Say());
    EXPECT_EQ(other.Token(), 0u) << "another session's link keeps a seat of its own";
    again.Forget();
    EXPECT_FALSE(fs::exists(again.TokenPath()));
    // Forget is final for this store. A later Keep, such as one after another welcome, must not
    // bring the file back.
    again.Keep(kToken + 1);
    EXPECT_FALSE(fs::exists(again.TokenPath())) << "over for this peer: nothing is kept any more";
  }
  {
    KeptSeatFile after(folder, LinkWith(kKey), heard.Say());
    EXPECT_EQ(after.Token(), 0u);
  }
  // Covers whatever the stores may have put beside the token as well, not the token file alone.
  EXPECT_TRUE(fs::is_empty(folder)) << "a run that kept nothing leaves nothing";
  EXPECT_EQ(heard.lines, std::vector<std::string>{});
}

// Two windows of one session on one computer: the second must not take the first one's
// seat, nor leave its own token where the first one's restart would find it.
TEST(KeptSeatFile, ASecondProgramOfTheSameLinkNeitherTakesNorKeepsTheSeat) {
  ScratchDir dir;
  const fs::path folder = dir / "vingurkas";
  Heard heard;
  // Held by pointer so that reset() below can end this run at a chosen moment, after the second
  // store has come and gone.
  auto first = std::make_unique<KeptSeatFile>(folder, LinkWith(kKey), heard.Say());
  first->Keep(kToken);
  {
    KeptSeatFile second(folder, LinkWith(kKey), heard.Say());
    EXPECT_EQ(second.Token(), 0u);
    ASSERT_EQ(heard.lines.size(), 1u);
    EXPECT_EQ(heard.lines[0], "the seat is not kept for a restart: another vingurkas on this computer plays this link's seat");
    // A different token, so that an overwrite would show as ...cdf0 in the file; the Forget after
    // it would show as a missing file.
    second.Keep(kToken + 1);
    second.Forget();
    EXPECT_EQ(ReadWholeFile(first->TokenPath().string()), kTokenText);
  }
  // Ends without Forget, as a run that means to come back does: the token stays, while the hold on
  // the link must go, or the restarted store would read 0.
  first.reset();
  KeptSeatFile restarted(folder, LinkWith(kKey), heard.Say());
  EXPECT_EQ(restarted.Token(), kToken);
}

TEST(KeptSeatFile, AKeptFileThatCannotBeTrustedIsIgnoredWithOneLineAndReplacedAtTheWelcome) {
  const struct {
    const char* what;
    // Plants the bad file at the path the store will read; elsewhere is a spare path outside the
    // store's folder, used by the symbolic link row.
    std::function<void(const fs::path& file, const fs::path& elsewhere)> make;
    const char* why;
    bool root_only = false;  // only root may give a file away
  } rows[] = {
      {"open to others",
       [](const fs::path& file, const fs::path&) {
         // The content is a good token, so the mode alone is the reason to refuse it.
         std::ofstream(file) << kTokenText;
         fs::permissions(file, fs::perms(0644));
       },
       "other users may open it"},
      {"a symbolic link to a good token",
       [](const fs::path& file, const fs::path& elsewhere) {
         std::ofstream(elsewhere) << kTokenText;
         fs::permissions(elsewhere, fs::perms(0600));
         fs::create_symlink(elsewhere, file);
       },
       "it is a symbolic link"},
      {"too short",
       [](const fs::path& file, const fs::path&) {
         std::ofstream(file) << "0123\n";
         fs::permissions(file, fs::perms(0600));
       },
       "it is not the size of a kept seat"},
      {"garbage of the right size",
       [](const fs::path& file, const fs::path&) {
         // Also 17 bytes, so it passes the size check; the final z is no hex digit and fails the
         // reading.
         std::ofstream(file) << "0123456789abcdez\n";
         fs::permissions(file, fs::perms(0600));
       },
       "it holds no seat's token"},
      {"no token at all",
       [](const fs::path& file, const fs::path&) {
         // Well-formed hex, but 0 is what Token() returns for no seat, so it can never stand for a
         // kept one.
         std::ofstream(file) << "0000000000000000\n";
         fs::permissions(file, fs::perms(0600));
       },
       "it holds no seat's token"},
      {"another user's",
       [](const fs::path& file, const fs::path&) {
         std::ofstream(file) << kTokenText;
         fs::permissions(file, fs::perms(0600));
         // A failed ASSERT leaves only this lambda; the row then runs on and its later checks fail
         // too.
         ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
       },
       "it belongs to another user", /*root_only=*/true},
      {"a folder", [](const fs::path& file, const fs::path&) { fs::create_directory(file); }, "it is not a file"},
      // Opened without waiting for a writer that never comes.
      {"a FIFO", [](const fs::path& file, const fs::path&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       "it is not a file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.root_only && ::geteuid() != 0) continue;
    ScratchDir dir;
    const fs::path folder = dir / "vingurkas";
    Heard heard;
    fs::path file;
    {
      // Made only to learn the token's path. It also leaves the folder behind for make to write
      // into, and is gone before the store under test opens the same link.
      KeptSeatFile empty(folder, LinkWith(kKey), heard.Say());
      file = empty.TokenPath();
    }
    const fs::path elsewhere = dir / "elsewhere";
    row.make(file, elsewhere);
    KeptSeatFile kept(folder, LinkWith(kKey), heard.Say());
    EXPECT_EQ(kept.Token(), 0u);
    // Compares the whole list, so a second line, or one from the store that found nothing, fails
    // as well.
    EXPECT_EQ(heard.lines, std::vector<std::string>{"ignored the kept seat in " + file.string() + ": " + row.why});
    // The folder case cannot be replaced by a file; every other one is, and a link's
    // target is left as it was.
    if (fs::is_directory(file)) continue;
    kept.Keep(kToken + 1);
    // kToken + 1 turns the last digits cdef into cdf0.
    EXPECT_EQ(ReadWholeFile(file.string()), "0123456789abcdf0\n");
    EXPECT_EQ(ModeOf(file), 0600u);
    // Only the symbolic link row makes this file. Writing through the link would have put the new
    // token here.
    if (fs::exists(elsewhere)) {
      EXPECT_EQ(ReadWholeFile(elsewhere.string()), kTokenText);
    }
  }
}

TEST(KeptSeatFile, WithNoFolderToKeepItInTheSeatIsNotKeptAndThatIsSaidOnce) {
  ScratchDir dir;
  // A plain file in the way stops the folder from being made even for root, which missing
  // permissions would not.
  const std::string blocker = dir.Write("blocker", "a file where a folder would go");
  const struct {
    const char* what;
    std::optional<fs::path> folder;
    const char* said;
  } rows[] = {
      {"under a file", fs::path(blocker) / "vingurkas",
       "the seat is not kept for a restart: cannot make "},
      {"nowhere", std::nullopt,
       "the seat is not kept for a restart: neither XDG_STATE_HOME nor HOME names an absolute folder"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Heard heard;
    KeptSeatFile kept(row.folder, LinkWith(kKey), heard.Say());
    EXPECT_EQ(kept.Token(), 0u);
    kept.Keep(kToken);
    // Repeated calls on a store that cannot keep must stay silent; the one line has already been
    // said.
    kept.Keep(kToken + 1);
    kept.Forget();
    ASSERT_EQ(heard.lines.size(), 1u);
    // Only the start is compared, since the first row's line goes on after these words.
    EXPECT_TRUE(heard.lines[0].starts_with(row.said)) << heard.lines[0];
  }
  EXPECT_EQ(ReadWholeFile(blocker), "a file where a folder would go");
}

}  // namespace
}  // namespace vingurkas::online
