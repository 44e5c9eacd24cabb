#pragma once
// The answers an HTTP connection of the relay or the server gives, one per connection (a
// page's few files do not need the link kept open): a short text, a file of the page, and
// the writing of either, after which the connection closes.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "server/beast.h"

namespace vingurkas::server {

using TextResponse = http::response<http::string_body>;
using FileResponse = http::response<http::file_body>;
using HeadResponse = http::response<http::empty_body>;

std::shared_ptr<TextResponse> TextAnswer(http::status status, std::string body,
                                         std::string_view type = "text/plain; charset=utf-8");

// The page's file at `path` (below the key, or the root) for a GET or HEAD; else the
// refusal, as a status and its reason.
struct Refusal {
  http::status status;
  std::string reason;
  bool only_get = false;  // the Allow field names GET and HEAD
};
using SiteAnswer = std::variant<std::shared_ptr<FileResponse>, std::shared_ptr<HeadResponse>, Refusal>;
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

}  // namespace vingurkas::server
