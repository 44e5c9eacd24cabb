#pragma once
// The answers an HTTP connection of the relay or the server gives, one per connection (a
// page's few files do not need the link kept open): a short text, a file of the page, and
// the writing of either, after which the connection closes.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "server/beast.h"

namespace vingurkas::server {

using TextResponse = http::response<http::string_body>;
using HeadResponse = http::response<http::empty_body>;

// A page's file to send: its header, then its bytes straight from the file.
struct FileAnswer {
  HeadResponse header{http::status::ok, 11};
  beast::file_posix file;
  std::uint64_t size = 0;
};

// A request's header comes whole within this time and size, or the connection is given up.
constexpr auto kRequestTime = std::chrono::seconds(5);
constexpr std::size_t kMaxRequestHeader = 4096;
// Long enough for the page's largest file on a slow link, short enough that a client
// that stops reading gives its connection back.
constexpr auto kFileTime = std::chrono::seconds(60);

// The other end of `socket` as ADDRESS:PORT, for the log.
std::string PeerOf(const tcp::socket& socket);

// A request that came whole but cannot be read, which is answered as any web server
// does; a client that went away or fell silent is not.
bool IsUnreadableRequest(const beast::error_code& error);

// Sends a browser given the game's own address on to the page at `location`.
std::shared_ptr<HeadResponse> MovedAnswer(const std::string& location);

std::shared_ptr<TextResponse> TextAnswer(http::status status, std::string body,
                                         std::string_view type = "text/plain; charset=utf-8");

// The page's file at `path` (below the key, or the root) for a GET or HEAD; else the
// refusal, as a status and its reason.
struct Refusal {
  http::status status;
  std::string reason;
  bool only_get = false;  // the Allow field names GET and HEAD
};
using SiteAnswer = std::variant<std::shared_ptr<FileAnswer>, std::shared_ptr<HeadResponse>, Refusal>;
SiteAnswer AnswerSiteFile(const std::filesystem::path& site, http::verb method, std::string_view path);

std::shared_ptr<TextResponse> RefusalAnswer(const Refusal& refusal);

// Writes `response` on `stream`, closes it and calls `owner->Done()`.
template <class Owner, class Response>
void AnswerAndClose(std::shared_ptr<Owner> owner, beast::tcp_stream& stream, std::shared_ptr<Response> response) {
  response->keep_alive(false);
  http::async_write(stream, *response, [owner, response, &stream](beast::error_code, std::size_t) {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    owner->Done();
  });
}

// Writes the file's header and then its bytes on `stream` by `deadline`, closes it and
// calls `done`.
void SendFileAnswer(beast::tcp_stream& stream, std::shared_ptr<FileAnswer> answer,
                    std::chrono::steady_clock::time_point deadline, std::function<void()> done);

// Writes the page's file or its header (a SiteAnswer that is no refusal), with the time a
// slow link needs for it.
template <class Owner>
void AnswerWithFile(std::shared_ptr<Owner> owner, beast::tcp_stream& stream, SiteAnswer answer) {
  const auto deadline = std::chrono::steady_clock::now() + kFileTime;
  stream.expires_at(deadline);
  if (auto* file = std::get_if<std::shared_ptr<FileAnswer>>(&answer)) {
    return SendFileAnswer(stream, std::move(*file), deadline, [owner] { owner->Done(); });
  }
  AnswerAndClose(std::move(owner), stream, std::move(std::get<std::shared_ptr<HeadResponse>>(answer)));
}

}  // namespace vingurkas::server
