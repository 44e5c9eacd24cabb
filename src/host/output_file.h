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

// An output whose contents come while it is open, written as they come: the bytes go to
// Stream(), and Finish puts the file in place. Until then a regular file that was there
// is as it was; an output that goes unfinished takes its temporary file with it, unless
// it is kept (a part worth having, named in a message).
class OutputFile {
 public:
  // `what` names the file in messages: "cannot write <what> <path>: <reason>".
  OutputFile(const std::string& path, std::string_view what);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Why it could not be opened, as that message; the stream is then null.
  const std::optional<std::string>& Problem() const { return problem_; }
  // Whether an output at `path` would be written in place, known without opening it (a
  // FIFO's open waits for its reader).
  static bool GoesInPlace(const std::string& path);
  std::FILE* Stream() const { return file_; }
  // Where the bytes go until Finish: the temporary file, or the path itself when it is
  // written in place.
  const std::string& WritingTo() const { return temporary_.empty() ? path_ : temporary_; }
  bool InPlace() const { return temporary_.empty(); }
  // The message of a failure to write it, for `reason`.
  std::string Failure(const std::string& reason) const;
  // Flushes, syncs and closes the stream, and renames the temporary file onto the
  // file; the message when anything failed (the temporary is then still there).
  std::optional<std::string> Finish();
  // Closes the stream and leaves the temporary file where it is, when the object goes.
  void Keep();

 private:
  void OpenInPlace(int stream);

  std::string path_;
  std::string what_;
  std::string target_;     // where the temporary file goes: the file a link leads to
  std::string temporary_;  // empty when written in place
  std::FILE* file_ = nullptr;
  std::optional<std::string> problem_;
  bool leave_temporary_ = false;
};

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
