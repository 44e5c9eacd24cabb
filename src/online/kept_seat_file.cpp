#include "online/kept_seat_file.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace vingurkas::online {
namespace {

namespace fs = std::filesystem;

// Sixteen hexadecimal digits and a line's end: a file of any other size is no token of ours.
constexpr std::size_t kTokenDigits = 16;
constexpr std::size_t kTokenFileBytes = kTokenDigits + 1;
// What a line about the store begins with, when the seat will not survive a restart.
const std::string kNotKept = "the seat is not kept for a restart: ";

std::string ErrorText(int error) { return std::strerror(error); }

// Makes `folder`, and each missing folder above it, for this user alone. Empty when it
// stands, else why not.
std::string MakeFolder(const fs::path& folder) {
  std::error_code ignored;
  if (fs::is_directory(folder, ignored)) return {};
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    if (std::string why = MakeFolder(folder.parent_path()); !why.empty()) return why;
  }
  if (::mkdir(folder.c_str(), 0700) == 0) return {};
  const int error = errno;
  if (error == EEXIST && fs::is_directory(folder, ignored)) return {};
  return "cannot make " + folder.string() + ": " + ErrorText(error);
}

std::optional<std::uint64_t> ParseToken(const char* text, std::size_t size) {
  if (size != kTokenFileBytes || text[kTokenDigits] != '\n') return std::nullopt;
  std::uint64_t token = 0;
  const auto [end, error] = std::from_chars(text, text + kTokenDigits, token, 16);
  if (error != std::errc{} || end != text + kTokenDigits || token == 0) return std::nullopt;
  return token;
}

// Writes all of `size` bytes; false with errno set otherwise.
bool WriteAll(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = EIO;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

std::optional<fs::path> StateFolder(const char* xdg_state_home, const char* home) {
  if (xdg_state_home != nullptr && xdg_state_home[0] == '/') return fs::path(xdg_state_home) / "vingurkas";
  if (home != nullptr && home[0] == '/') return fs::path(home) / ".local" / "state" / "vingurkas";
  return std::nullopt;
}

std::optional<fs::path> StateFolderOfThisUser() { return StateFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")); }

std::string KeptSeatName(const JoinLink& link) {
  const std::string text = FormatJoinLink(link);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr);
  std::string name;
  for (unsigned int i = 0; i < size; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    name += pair;
  }
  return name;
}

KeptSeatFile::KeptSeatFile(const std::optional<fs::path>& folder, const JoinLink& link, Say say) : say_(std::move(say)) {
  if (!folder) {
    SayOnce(kNotKept + "neither XDG_STATE_HOME nor HOME names an absolute folder");
    return;
  }
  const std::string name = KeptSeatName(link);
  token_path_ = *folder / (name + ".seat");
  lock_path_ = *folder / (name + ".lock");
  if (const std::string why = MakeFolder(*folder); !why.empty()) {
    SayOnce(kNotKept + why);
  } else if (Lock()) {
    ReadToken();
  }
}

KeptSeatFile::~KeptSeatFile() {
  if (lock_ < 0) return;
  // A run that kept no seat (it never got one, or never reached the relay) leaves nothing.
  if (kept_ == 0) ::unlink(lock_path_.c_str());
  ::close(lock_);
}

bool KeptSeatFile::Lock() {
  // A program that ends removes the file it locked; one that locked such a file a moment
  // before holds nothing, and tries the one that stands now.
  for (int tries = 0; tries < 3; ++tries) {
    const int descriptor = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
      SayOnce(kNotKept + "cannot open " + lock_path_.string() + ": " + ErrorText(errno));
      return false;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(descriptor);
      SayOnce(kNotKept + (error == EWOULDBLOCK ? std::string("another vingurkas on this computer plays this link's seat")
                                                : "cannot lock " + lock_path_.string() + ": " + ErrorText(error)));
      return false;
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(descriptor, &held) == 0 && ::stat(lock_path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      lock_ = descriptor;
      return true;
    }
    ::close(descriptor);
  }
  SayOnce(kNotKept + "other programs keep taking " + lock_path_.string());
  return false;
}

void KeptSeatFile::ReadToken() {
  const auto ignore = [this](const std::string& why) { say_("ignored the kept seat in " + token_path_.string() + ": " + why); };
  // Neither a link to follow nor a FIFO to wait on: only a file of our own is a seat.
  const int descriptor = ::open(token_path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    const int error = errno;
    if (error == ENOENT) return;
    return ignore(error == ELOOP ? "it is a symbolic link" : "cannot read it: " + ErrorText(error));
  }
  struct stat file {};
  std::array<char, kTokenFileBytes + 1> text{};
  ssize_t size = 0;
  if (::fstat(descriptor, &file) != 0) {
    ignore("cannot read it: " + ErrorText(errno));
  } else if (!S_ISREG(file.st_mode)) {
    ignore("it is not a file");
  } else if (file.st_uid != ::geteuid()) {
    ignore("it belongs to another user");
  } else if ((file.st_mode & 077) != 0) {
    ignore("other users may open it");
  } else if (file.st_size != static_cast<off_t>(kTokenFileBytes)) {
    ignore("it is not the size of a kept seat");
  } else if ((size = ::read(descriptor, text.data(), text.size())) < 0) {
    ignore("cannot read it: " + ErrorText(errno));
  } else if (const std::optional<std::uint64_t> token = ParseToken(text.data(), static_cast<std::size_t>(size))) {
    token_ = *token;
    kept_ = *token;
  } else {
    ignore("it holds no seat's token");
  }
  ::close(descriptor);
}

void KeptSeatFile::Keep(std::uint64_t token) {
  if (lock_ < 0 || token == 0 || token == kept_) return;
  char text[kTokenFileBytes + 1];
  std::snprintf(text, sizeof text, "%016llx\n", static_cast<unsigned long long>(token));
  std::string temporary = token_path_.string() + ".XXXXXX";
  // mkostemp makes the file for this user alone.
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) return SayOnce(kNotKept + "cannot write in " + token_path_.parent_path().string() + ": " + ErrorText(errno));
  int error = 0;
  if (!WriteAll(descriptor, text, kTokenFileBytes) || ::fsync(descriptor) != 0) error = errno;
  if (::close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), token_path_.c_str()) != 0) error = errno;
  if (error == 0) {
    kept_ = token;
    return;
  }
  ::unlink(temporary.c_str());
  SayOnce(kNotKept + "cannot write " + token_path_.string() + ": " + ErrorText(error));
}

void KeptSeatFile::Forget() {
  if (lock_ < 0) return;
  ::unlink(token_path_.c_str());
  // Removed while it is still locked: a program that opened it meanwhile sees the name gone.
  ::unlink(lock_path_.c_str());
  ::close(lock_);
  lock_ = -1;
  kept_ = 0;
}

void KeptSeatFile::SayOnce(const std::string& trouble) {
  if (said_) return;
  said_ = true;
  say_(trouble);
}

}  // namespace vingurkas::online
