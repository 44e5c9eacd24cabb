/*
 * Feeds one request path to both server functions that interpret it and returns the first broken
 * rule as text, or nothing. The name is judged first, then the two answers are compared, and a
 * file that did open is checked through its descriptor. The scratch folder with its traps is built
 * on the first call and shared by later ones.
 */
#include "fuzz/site_path_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>

#include "host/shown_text.h"
#include "server/site_files.h"

namespace vingurkas::fuzz {
namespace {

namespace fs = std::filesystem;

// A page's folder in a scratch folder of its own, beside a file it must never show: links
// that lead out of it, up from it, round in a loop and back inside, a FIFO and a folder.
class SiteFolder {
 public:
  SiteFolder() {
    // mkdtemp writes the chosen name over the six X's, so it needs a buffer it may change.
    std::string scratch = (fs::temp_directory_path() / "vingurkas-site-path-XXXXXX").string();
    if (::mkdtemp(scratch.data()) == nullptr) std::abort();
    // The system reports an open file's resolved path; if the temporary folder is itself reached
    // through a link, an unresolved root would make files inside look outside.
    scratch_ = fs::canonical(scratch);
    root_ = scratch_ / "site";
    fs::create_directories(root_ / "sub");
    std::ofstream(scratch_ / "secret.txt") << "secret";
    std::ofstream(root_ / "index.html") << "page";
    std::ofstream(root_ / "sub" / "mod.wasm") << "module";
    std::ofstream(root_ / ".hidden") << "hidden";
    // A link's target is read from the link's own folder: site/out.txt leads to the secret beside
    // site, sub/back.html to site/index.html.
    fs::create_symlink("../secret.txt", root_ / "out.txt");
    fs::create_symlink("..", root_ / "up");
    fs::create_symlink("loop", root_ / "loop");
    fs::create_symlink("../index.html", root_ / "sub" / "back.html");
    if (::mkfifo((root_ / "pipe").c_str(), 0600) != 0) std::abort();
  }
  ~SiteFolder() {
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }
  SiteFolder(const SiteFolder&) = delete;
  SiteFolder& operator=(const SiteFolder&) = delete;

  const fs::path& Root() const { return root_; }

 private:
  fs::path scratch_;
  fs::path root_;
};

std::optional<std::string> NameFault(const fs::path& relative) {
  if (relative.empty() || relative.is_absolute()) return "the name " + Escaped(relative.string()) + " is not below the folder";
  for (const fs::path& part : relative) {
    // A trailing slash shows up here as an empty last part, and a NUL would cut the name short in
    // system calls.
    if (part.empty() || part == "." || part == ".." || part.string().find('\0') != std::string::npos) {
      return "the name " + Escaped(relative.string()) + " holds " + Escaped(part.string());
    }
  }
  return std::nullopt;
}

// Where the open file is, as the system names it.
std::optional<fs::path> OpenedAt(int fd) {
  std::error_code error;
  const fs::path at = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  if (error) return std::nullopt;
  return at;
}

}  // namespace

std::optional<std::string> SitePathFaultOf(std::string_view path) {
  static const SiteFolder folder;
  try {
    const std::optional<fs::path> relative = server::SitePathOf(path);
    if (relative) {
      if (auto fault = NameFault(*relative)) return fault;
    }
    server::SiteFile file = server::OpenSiteFile(folder.Root(), path);
    // True when exactly one of the two refuses the path; a well-formed name that is merely not
    // found passes.
    if (!relative != (file.status == server::http::status::bad_request)) {
      return std::string(relative ? "a path read as " + Escaped(relative->string()) + " is refused as bad"
                                  : "a path refused as bad is answered ") +
             " (" + std::to_string(static_cast<int>(file.status)) + ")";
    }
    if (file.status != server::http::status::ok) return std::nullopt;
    struct stat status {};
    if (::fstat(file.file.native_handle(), &status) != 0 || !S_ISREG(status.st_mode)) {
      return "what " + Escaped(std::string(path)) + " opened is no regular file";
    }
    const std::optional<fs::path> at = OpenedAt(file.file.native_handle());
    if (!at) return "what " + Escaped(std::string(path)) + " opened cannot be named";
    const fs::path inside = at->lexically_relative(folder.Root());
    // The secret would come out as ../secret.txt; an empty result means the two paths cannot be
    // related at all.
    if (inside.empty() || *inside.begin() == "..") {
      return Escaped(std::string(path)) + " opened " + Escaped(at->string()) + ", outside the folder";
    }
    return std::nullopt;
  } catch (const std::exception& exception) {
    return std::string("threw: ") + exception.what();
  }
}

}  // namespace vingurkas::fuzz
