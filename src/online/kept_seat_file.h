#pragma once
// Where a native peer keeps its seat's rejoin token between one run of the program and
// the next: the token is the seat (whoever gives it to the relay has the seat), so it
// lives in a file only this user can read, under the user's state folder, one per
// session link and named by a hash of the link (the link holds the session's access key,
// which no file name may show). A program killed, or whose link is lost, leaves its file
// behind; started again with the same link, it reads the token and has its seat back.
// The file goes when the session ends for this peer.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "online/join_link.h"

namespace vingurkas::online {

// The program's state folder: $XDG_STATE_HOME/vingurkas, or ~/.local/state/vingurkas when
// XDG_STATE_HOME is unset, empty or not absolute (as the XDG base directory rules say).
// None when neither gives an absolute place.
std::optional<std::filesystem::path> StateFolder(const char* xdg_state_home, const char* home);
// The same, from this program's environment.
std::optional<std::filesystem::path> StateFolderOfThisUser();

// The name the files of `link` share in the state folder: a SHA-256 of the link, so that
// the same session is found again and its key shows nowhere.
std::string KeptSeatName(const JoinLink& link);

// One program's hold on the kept seat of one link. While it lives, no other program on
// this computer uses the same link's file (two windows of one session on one computer
// would otherwise take each other's seat): a second one plays without keeping its seat.
class KeptSeatFile {
 public:
  // What the store says goes to `say`, one line each, never twice the same trouble: a
  // kept file ignored (unreadable, a symbolic link, not a file, not this user's or open
  // to others, the wrong size, not a token), a folder that cannot be made, a file that
  // cannot be written. None of it stops the program; the seat is only not kept.
  using Say = std::function<void(const std::string&)>;
  // `folder` none: nowhere to keep it, and that is said.
  KeptSeatFile(const std::optional<std::filesystem::path>& folder, const JoinLink& link, Say say);
  ~KeptSeatFile();
  KeptSeatFile(const KeptSeatFile&) = delete;
  KeptSeatFile& operator=(const KeptSeatFile&) = delete;

  // The token a run before this one kept for the link; 0 when there is none to trust.
  std::uint64_t Token() const { return token_; }
  // Keeps `token` (a complete file, in place by rename), unless it is kept already.
  void Keep(std::uint64_t token);
  // The session is over for this peer: the file goes, and nothing is kept any more.
  void Forget();

  // The file that holds the token, for the messages and the tests.
  const std::filesystem::path& TokenPath() const { return token_path_; }

 private:
  // The lock on the link's files; false, having said why, when another program holds it.
  bool Lock();
  void ReadToken();
  void SayOnce(const std::string& trouble);

  Say say_;
  std::filesystem::path token_path_;
  std::filesystem::path lock_path_;
  int lock_ = -1;  // the descriptor holding the lock; -1 when the seat is not kept
  std::uint64_t token_ = 0;
  std::uint64_t kept_ = 0;  // the token in the file as this program left it
  bool said_ = false;
};

}  // namespace vingurkas::online
