#pragma once
// The page's files, as the relay serves them from a folder: only regular files inside
// the folder once links are followed, opened so that a FIFO cannot hold the relay up.
// The rules are web/serve.mjs's, and web/test/site_requests.mjs holds both to them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "server/beast.h"

namespace vingurkas::server {

struct SiteFile {
  http::status status = http::status::not_found;  // ok when `file` is open
  beast::file_posix file;
  std::uint64_t size = 0;
  std::string_view type;
};

// The file `path` names as names below the folder ("index.html", "sub/mod.wasm"), none of
// them empty, "." or ".."; none for a path that cannot be read (answered 400). `path` is
// as for OpenSiteFile.
std::optional<std::filesystem::path> SitePathOf(std::string_view path);

// `path` is the request's path below the access key ("/", "/vingurkas.wasm?x", ...);
// `root` the folder, already made canonical.
SiteFile OpenSiteFile(const std::filesystem::path& root, std::string_view path);

}  // namespace vingurkas::server
