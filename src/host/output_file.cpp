/*
 * Writes output files by one of two routes, chosen when the path is opened. A regular file, or a
 * name not yet taken, gets a temporary file in the same folder that Finish renames onto the
 * target; a special file, or one a standard stream already has open, is written directly. An empty
 * temporary_ marks the direct route, and Finish and the destructor both go by it. WriteOutputFile
 * runs open, fill and Finish in that order, while OutputPathProblem and IdentityOf examine a path
 * without opening it.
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
  // "out/a.wav" gives "out", and "/a.wav" gives "/", where a plain cut at the slash would leave an
  // empty string.
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The absolute path with every link followed. realpath needs the file to exist; when it fails,
// errno still holds the cause, which callers put in their messages.
std::optional<std::string> Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

// The standard stream, output or error, that already writes to `file` (as /dev/stdout or
// /proc/self/fd/1 name it); -1 for none. Replacing that file would cut it off from the
// program's own output, and opening it anew would write over what the stream writes.
int StandardStreamOn(const struct stat& file) {
  // Device and inode together identify a file whatever name led to it. Standard output is tried
  // first, so it is the answer when both streams go to one file.
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream;
    if (fstat(fd, &stream) == 0 && stream.st_dev == file.st_dev && stream.st_ino == file.st_ino) return fd;
  }
  return -1;
}

// Whether an existing file, not a folder, is written in place, and then through which
// standard stream (-1: opened anew): a special file, and the file a standard stream
// already writes to.
std::optional<int> InPlaceThrough(const struct stat& existing) {
  if (!S_ISREG(existing.st_mode)) return -1;
  if (const int stream = StandardStreamOn(existing); stream >= 0) return stream;
  return std::nullopt;
}

// umask can only be read by setting it, so it is set to 0 and put back at once. A mask of 022
// gives 0666 & ~022 = 0644.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(const std::string& path, std::string_view what) : path_(path), what_(what) {
  struct stat existing;
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    problem_ = Failure("it is a folder");
    return;
  }
  // The test is whether the optional holds a value, not what the value is: -1 also leads to
  // OpenInPlace.
  if (const std::optional<int> stream = exists ? InPlaceThrough(existing) : std::nullopt) {
    OpenInPlace(*stream);
    return;
  }

  // Beside the file a link leads to, so that the link stays a link.
  target_ = path;
  if (exists) {
    const std::optional<std::string> resolved = Resolved(path);
    if (!resolved) {
      problem_ = Failure(std::strerror(errno));
      return;
    }
    target_ = *resolved;
  } else {
    // stat found nothing but lstat finds an entry, so the name is a link that leads nowhere.
    // Renaming onto it would replace the link itself.
    struct stat link;
    if (lstat(path.c_str(), &link) == 0) {
      problem_ = Failure("it is a link to a missing file");
      return;
    }
  }
  // The temporary name keeps to the longest name a folder allows.
  std::string temporary = FolderOf(target_) + "/." + NameOf(target_).substr(0, 200) + ".XXXXXX";
  // mkostemp fills in the XXXXXX inside the string, so `temporary` then holds the real name. At
  // its longest that name has 1 + 200 + 7 = 208 bytes. It lies in the target's folder because
  // rename cannot cross file systems.
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    problem_ = Failure(std::strerror(errno));
    return;
  }
  // Set only once the file exists, so the destructor never unlinks a name that was not created
  // here. It is also what makes InPlace() false.
  temporary_ = std::move(temporary);
  // mkostemp creates the file with mode 0600. The replaced file's permission bits are carried
  // over, or a new file gets the usual ones.
  if (fchmod(fd, exists ? (existing.st_mode & 07777) : NewFileMode()) == 0) file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    problem_ = Failure(std::strerror(errno));
    close(fd);
  }
}

// Through the stream's own file position when `stream` is one (see StandardStreamOn),
// else opened anew.
void OutputFile::OpenInPlace(int stream) {
  // Text still buffered in stdout goes out first, so that it lands ahead of what is written
  // through the new stream.
  if (stream >= 0) std::fflush(stdout);
  // A duplicated descriptor shares its file position with the original, so the two continue after
  // each other, and closing file_ leaves the standard stream open. The other branch neither
  // creates nor truncates, and O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = stream >= 0 ? fcntl(stream, F_DUPFD_CLOEXEC, 0) : open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    problem_ = Failure(std::strerror(errno));
    return;
  }
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    problem_ = Failure(std::strerror(errno));
    close(fd);
  }
}

bool OutputFile::GoesInPlace(const std::string& path) {
  struct stat existing;
  return stat(path.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode) && InPlaceThrough(existing).has_value();
}

// Also cleans up after a Finish that failed, since leave_temporary_ is then still false; calling
// Keep before this point saves the temporary file.
OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (!temporary_.empty() && !leave_temporary_) unlink(temporary_.c_str());
}

std::string OutputFile::Failure(const std::string& reason) const {
  return "cannot write " + what_ + " " + Escaped(path_) + ": " + reason;
}

// Each step runs only if those before it succeeded, except the close, which must happen in any
// case. The first reason is the one reported.
std::optional<std::string> OutputFile::Finish() {
  if (file_ == nullptr) return problem_ ? problem_ : Failure("it is closed already");
  std::optional<std::string> reason;
  if (std::ferror(file_) != 0 || std::fflush(file_) != 0) reason = std::strerror(errno);
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file. In-place outputs skip this, as pipes and terminals do not support fsync.
  if (!reason && !InPlace() && fsync(fileno(file_)) != 0) reason = std::strerror(errno);
  if (std::fclose(file_) != 0 && !reason) reason = std::strerror(errno);
  file_ = nullptr;
  if (!reason && !InPlace() && std::rename(temporary_.c_str(), target_.c_str()) != 0) reason = std::strerror(errno);
  if (reason) return Failure(*reason);
  // The name is the file's now.
  leave_temporary_ = true;
  return std::nullopt;
}

void OutputFile::Keep() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  leave_temporary_ = true;
}

std::optional<std::string> WriteOutputFile(const std::string& path, std::string_view what,
                                           const std::function<std::optional<std::string>(std::FILE*)>& fill) {
  OutputFile output(path, what);
  if (output.Problem()) return output.Problem();
  // Returning without Finish means no rename: the destructor removes the temporary file and an old
  // regular file stays as it was.
  if (std::optional<std::string> reason = fill(output.Stream())) return output.Failure(*reason);
  return output.Finish();
}

std::optional<std::string> WriteOutputFile(const std::string& path, std::string_view what, std::string_view contents) {
  return WriteOutputFile(path, what, [contents](std::FILE* file) -> std::optional<std::string> {
    if (std::fwrite(contents.data(), 1, contents.size(), file) != contents.size()) return std::strerror(errno);
    return std::nullopt;
  });
}

// Goes through the same cases as the constructor, but creates nothing, so it can be asked before
// there is anything to write.
std::optional<std::string> OutputPathProblem(const std::string& path) {
  if (path.back() == '/') return "a folder's name (it ends in /)";
  struct stat existing;
  if (stat(path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return "a folder";
    // Replacing by rename needs rights to the folder only, so without this check a read-only file
    // would be accepted.
    if (access(path.c_str(), W_OK) != 0) return std::string("not writable (") + std::strerror(errno) + ")";
    // These are written in place, so the rights of their folder do not matter.
    if (!S_ISREG(existing.st_mode) || StandardStreamOn(existing) >= 0) return std::nullopt;
    const std::optional<std::string> resolved = Resolved(path);
    if (!resolved) return std::string("not usable (") + std::strerror(errno) + ")";
    const std::string folder = FolderOf(*resolved);
    // Making and renaming an entry takes both write and search permission, in the folder of the
    // link's target and not of the link.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
      return "in the folder " + Escaped(folder) + ", which is not writable (" + std::strerror(errno) + ")";
    }
    return std::nullopt;
  }
  // Only ENOENT means that the name may be free; with other errors, such as a folder that may not
  // be searched, nothing is known about it.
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

// Two existing files compare by device and inode, so hard links count as the same; two missing
// ones compare by resolved path.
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
  // realpath would fail on the missing file itself, so only its folder is resolved. With an
  // existing folder "a", "a/../x.png" and "x.png" give the same string. If the folder does not
  // resolve either, the path is compared as given.
  const std::optional<std::string> folder = Resolved(FolderOf(path));
  identity.resolved = folder ? *folder + "/" + NameOf(path) : path;
  return identity;
}

}  // namespace vingurkas
