#pragma once
// The files a run leaves behind (shots, the tone log, the WAV, the recording), written
// so that none of them harms a file that was there: a regular file is written to a
// temporary file beside it and renamed over it only when complete, so a failed or
// interrupted write leaves the old file as it was. A special file (a FIFO, a terminal,
// /dev/null) and the file standard output or error already write to are written in
// place and never removed. The program removes only the temporary files it made.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vingurkas {

// Writes the file at `path` through `fill`, which returns the reason when it could not
// produce the contents (an encoder's failure; errors of the stream itself are found
// here). `what` names the file in the message: "cannot write <what> <path>: <reason>".
std::optional<std::string> WriteOutputFile(const std::string& path, std::string_view what,
                                           const std::function<std::optional<std::string>(std::FILE*)>& fill);
std::optional<std::string> WriteOutputFile(const std::string& path, std::string_view what, std::string_view contents);

// Why `path` cannot take an output, checked before a run, as words that follow "it is":
// a folder, in a folder that is missing or not writable, not writable, a link to
// nothing. None when it can.
std::optional<std::string> OutputPathProblem(const std::string& path);

// What a path names, to tell whether two names lead to the same file: the device and
// inode of an existing file, else the resolved path where it would be made.
struct FileIdentity {
  bool exists = false;
  bool special = false;  // a device or a FIFO, which several outputs may share
  dev_t device = 0;
  ino_t inode = 0;
  std::string resolved;
  bool SameFileAs(const FileIdentity& other) const;
};
FileIdentity IdentityOf(const std::string& path);

}  // namespace vingurkas
