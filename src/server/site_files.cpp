#include "server/site_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace vingurkas::server {
namespace {

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// The path with its %-escapes undone; none for a bad escape or a NUL.
std::optional<std::string> Unescaped(std::string_view path) {
  std::string name;
  for (std::size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '%') {
      const auto high = i + 2 < path.size() ? HexDigit(path[i + 1]) : std::nullopt;
      const auto low = i + 2 < path.size() ? HexDigit(path[i + 2]) : std::nullopt;
      if (!high || !low) return std::nullopt;
      c = static_cast<char>(*high * 16 + *low);
      i += 2;
    }
    if (c == '\0') return std::nullopt;
    name += c;
  }
  return name;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (lead >= 0xc2 && lead <= 0xdf) length = 2, code = lead & 0x1fu;
    else if (lead >= 0xe0 && lead <= 0xef) length = 3, code = lead & 0x0fu;
    else if (lead >= 0xf0 && lead <= 0xf4) length = 4, code = lead & 0x07u;
    else return false;
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0u) != 0x80u) return false;
      code = code << 6 | (next & 0x3fu);
    }
    const std::uint32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += length;
  }
  return true;
}

std::string_view TypeOf(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  if (extension == ".html") return "text/html; charset=utf-8";
  if (extension == ".js") return "text/javascript; charset=utf-8";
  if (extension == ".css") return "text/css; charset=utf-8";
  // Browsers compile a module while it downloads only when it comes as this type.
  if (extension == ".wasm") return "application/wasm";
  if (extension == ".png") return "image/png";
  return "application/octet-stream";
}

bool Inside(const std::filesystem::path& root, const std::filesystem::path& file) {
  const std::string r = root.string();
  const std::string f = file.string();
  if (f == r) return true;
  const std::string prefix = r.ends_with('/') ? r : r + '/';
  return f.starts_with(prefix);
}

}  // namespace

std::optional<std::filesystem::path> SitePathOf(std::string_view path) {
  // A browser escapes every other byte; a web server refuses what it did not escape.
  if (!std::all_of(path.begin(), path.end(), [](char c) { return c > ' ' && c < '\x7f'; })) return std::nullopt;
  path = path.substr(0, path.find_first_of("?#"));
  const std::optional<std::string> name = Unescaped(path);
  if (!name || !name->starts_with('/') || !IsUtf8(*name)) return std::nullopt;
  // As nginx reads an address: "//" is "/", "." stays where it is and ".." goes up a
  // folder, but never above the top, whatever the folders are called; a name that ends
  // at a folder names its index.html.
  std::vector<std::string_view> parts;
  const std::string_view names(*name);
  for (std::size_t start = 1; start <= names.size();) {
    const std::size_t end = std::min(names.find('/', start), names.size());
    const std::string_view part = names.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  const std::string_view last = names.substr(names.rfind('/') + 1);
  std::filesystem::path relative;
  for (const std::string_view part : parts) relative /= part;
  if (last.empty() || last == "." || last == "..") relative /= "index.html";
  return relative;
}

SiteFile OpenSiteFile(const std::filesystem::path& root, std::string_view path) {
  SiteFile site;
  const std::optional<std::filesystem::path> relative = SitePathOf(path);
  if (!relative) {
    site.status = http::status::bad_request;
    return site;
  }
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(root / *relative, error);
  if (error) return site;
  // A link may lead anywhere; what it leads to is what counts.
  if (!Inside(root, real)) {
    site.status = http::status::forbidden;
    return site;
  }
  const int fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return site;
  site.file.native_handle(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return site;
  site.size = static_cast<std::uint64_t>(status.st_size);
  site.type = TypeOf(real);
  site.status = http::status::ok;
  return site;
}

}  // namespace vingurkas::server
