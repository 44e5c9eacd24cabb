/*
 * Writes output so that a regular file is either replaced whole or left as it was. The contents go
 * to a temporary file in the target's folder, are synced, and take the target's name by a rename
 * as the last step. Pipes, devices and files that standard output or error already writes to are
 * written in place instead. A path can be checked before any output exists, under the same rules,
 * and two paths can be compared to see whether they lead to one file. Failures come back as text,
 * with nullopt for success.
 */
#include "host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/shown_text.h"

namespace vingurkas {

namespace {

// The folder part of a path as given: "." for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Leaves realpath's errno in place on failure, since callers put it in their messages.
std::optional<std::string> Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

// The standard stream, output or error, that already writes to `file` (as /dev/stdout or
// /proc/self/fd/1 name it); -1 for none. Replacing that file would cut it off from the
// program's own output, and opening it anew would write over what the stream writes.
int StandardStreamOn(const struct stat& file) {
  // Device and inode together identify a file whatever path led to it.
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream;
    if (fstat(fd, &stream) == 0 && stream.st_dev == file.st_dev && stream.st_ino == file.st_ino) return fd;
  }
  return -1;
}

// umask can be read only by setting it, so the old mask is put straight back. A mask of 022 gives
// 0644.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string Failure(std::string_view what, const std::string& path, const std::string& reason) {
  return "cannot write " + std::string(what) + " " + Escaped(path) + ": " + reason;
}

// Runs `fill` on the open stream and closes it; the reason when anything failed.
std::optional<std::string> FillAndClose(std::FILE* file, bool sync,
                                        const std::function<std::optional<std::string>(std::FILE*)>& fill) {
  std::optional<std::string> reason = fill(file);
  // The flush must come before fsync, which covers only what has left the stdio buffer.
  if (!reason && (std::ferror(file) != 0 || std::fflush(file) != 0)) reason = std::strerror(errno);
  if (!reason && sync && fsync(fileno(file)) != 0) reason = std::strerror(errno);
  // Closes on every path, but an earlier reason wins over a failed close.
  if (std::fclose(file) != 0 && !reason) reason = std::strerror(errno);
  return reason;
}

// Through the stream's own file position when `stream` is one (see StandardStreamOn),
// else opened anew.
std::optional<std::string> WriteInPlace(const std::string& path, int stream, std::string_view what,
                                        const std::function<std::optional<std::string>(std::FILE*)>& fill) {
  // Text still buffered in stdout has to land ahead of the new output.
  if (stream >= 0) std::fflush(stdout);
  // The duplicate shares the stream's file position, and closing it leaves the stream itself open.
  // The other branch neither creates nor truncates.
  const int fd = stream >= 0 ? fcntl(stream, F_DUPFD_CLOEXEC, 0) : open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Failure(what, path, std::strerror(errno));
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    // Saved because close may overwrite errno.
    const int error = errno;
    close(fd);
    return Failure(what, path, std::strerror(error));
  }
  // No sync here: fsync fails on pipes and terminals.
  if (std::optional<std::string> reason = FillAndClose(file, /*sync=*/false, fill)) return Failure(what, path, *reason);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> WriteOutputFile(const std::string& path, std::string_view what,
                                           const std::function<std::optional<std::string>(std::FILE*)>& fill) {
  struct stat existing;
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    if (S_ISDIR(existing.st_mode)) return Failure(what, path, "it is a folder");
    return WriteInPlace(path, -1, what, fill);
  }
  if (const int stream = exists ? StandardStreamOn(existing) : -1; stream >= 0) {
    return WriteInPlace(path, stream, what, fill);
  }

  // Beside the file a link leads to, so that the link stays a link.
  std::string target = path;
  if (exists) {
    const std::optional<std::string> resolved = Resolved(path);
    if (!resolved) return Failure(what, path, std::strerror(errno));
    target = *resolved;
  } else {
    // stat follows links and lstat does not, so a name only lstat finds is a dangling link; the
    // rename would replace the link itself.
    struct stat link;
    if (lstat(path.c_str(), &link) == 0) return Failure(what, path, "it is a link to a missing file");
  }
  // The temporary name keeps to the longest name a folder allows.
  std::string temporary = FolderOf(target) + "/." + NameOf(target).substr(0, 200) + ".XXXXXX";
  // Fills in the XXXXXX within the string, which then holds the real name for rename and unlink.
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return Failure(what, path, std::strerror(errno));
  std::optional<std::string> reason;
  // mkostemp creates the file with mode 0600, so the old file's permission bits, or the usual ones
  // for a new file, are set explicitly.
  if (fchmod(fd, exists ? (existing.st_mode & 07777) : NewFileMode()) != 0) reason = std::strerror(errno);
  std::FILE* file = reason ? nullptr : fdopen(fd, "wb");
  if (!reason && file == nullptr) reason = std::strerror(errno);
  if (file == nullptr) {
    // Without a stream nothing else owns the descriptor; otherwise FillAndClose closes it.
    close(fd);
  } else {
    reason = FillAndClose(file, /*sync=*/true, fill);
  }
  if (!reason && std::rename(temporary.c_str(), target.c_str()) != 0) reason = std::strerror(errno);
  if (reason) {
    unlink(temporary.c_str());
    return Failure(what, path, *reason);
  }
  return std::nullopt;
}

std::optional<std::string> WriteOutputFile(const std::string& path, std::string_view what, std::string_view contents) {
  return WriteOutputFile(path, what, [contents](std::FILE* file) -> std::optional<std::string> {
    if (std::fwrite(contents.data(), 1, contents.size(), file) != contents.size()) return std::strerror(errno);
    return std::nullopt;
  });
}

// Returns a phrase for the caller's sentence, or nullopt if no problem was found. The path must
// not be empty. Nothing is created, and the answer holds only for the moment of the check.
std::optional<std::string> OutputPathProblem(const std::string& path) {
  if (path.back() == '/') return "a folder's name (it ends in /)";
  struct stat existing;
  if (stat(path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return "a folder";
    if (access(path.c_str(), W_OK) != 0) return std::string("not writable (") + std::strerror(errno) + ")";
    // Writing in place needs no temporary file, so the folder's permissions matter only past this
    // point.
    if (!S_ISREG(existing.st_mode) || StandardStreamOn(existing) >= 0) return std::nullopt;
    const std::optional<std::string> resolved = Resolved(path);
    if (!resolved) return std::string("not usable (") + std::strerror(errno) + ")";
    const std::string folder = FolderOf(*resolved);
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
      return "in the folder " + Escaped(folder) + ", which is not writable (" + std::strerror(errno) + ")";
    }
    return std::nullopt;
  }
  // Only ENOENT can mean a file yet to be created.
  if (errno != ENOENT) return std::string("not usable (") + std::strerror(errno) + ")";
  struct stat link;
  if (lstat(path.c_str(), &link) == 0) return "a link to a missing file";
  const std::string folder = FolderOf(path);
  struct stat folder_stat;
  if (stat(folder.c_str(), &folder_stat) != 0) {
    if (errno == ENOENT) return "in the folder " + Escaped(folder) + ", which does not exist";
    return "in the folder " + Escaped(folder) + " (" + std::strerror(errno) + ")";
  }
  if (!S_ISDIR(folder_stat.st_mode)) return "in " + Escaped(folder) + ", which is not a folder";
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    return "in the folder " + Escaped(folder) + ", which is not writable (" + std::strerror(errno) + ")";
  }
  return std::nullopt;
}

// Existing files compare by device and inode, so links to one file match; missing ones compare by
// resolved path.
bool FileIdentity::SameFileAs(const FileIdentity& other) const {
  if (exists != other.exists) return false;
  if (exists) return device == other.device && inode == other.inode;
  return resolved == other.resolved;
}

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity identity;
  struct stat existing;
  if (stat(path.c_str(), &existing) == 0) {
    identity.exists = true;
    identity.special = !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode);
    identity.device = existing.st_dev;
    identity.inode = existing.st_ino;
    return identity;
  }
  // Resolving the folder makes "out.txt" and "./out.txt" equal before either exists. If that
  // fails, the path stands as given.
  const std::optional<std::string> folder = Resolved(FolderOf(path));
  identity.resolved = folder ? *folder + "/" + NameOf(path) : path;
  return identity;
}

}  // namespace vingurkas
