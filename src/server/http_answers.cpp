/*
 * Builds the responses an HTTP connection gives as shared objects, since an asynchronous write
 * needs them alive until it ends. AnswerSiteFile turns a path into a file to stream, a bare header
 * or a refusal; RefusalAnswer makes the last into text, and SendFileAnswer writes the first in two
 * stages, header then bytes.
 */
#include "server/http_answers.h"

#include "server/file_sender.h"
#include "server/site_files.h"

namespace vingurkas::server {

std::shared_ptr<TextResponse> TextAnswer(http::status status, std::string body, std::string_view type) {
  auto response = std::make_shared<TextResponse>(status, 11);
  response->set(http::field::content_type, std::string(type));
  response->set(http::field::cache_control, "no-store");
  response->body() = std::move(body);
  // Sets Content-Length from the body, so the body must be in place first.
  response->prepare_payload();
  return response;
}

std::string PeerOf(const tcp::socket& socket) {
  beast::error_code error;
  const tcp::endpoint remote = socket.remote_endpoint(error);
  return error ? "an unknown address" : remote.address().to_string() + ":" + std::to_string(remote.port());
}

bool IsUnreadableRequest(const beast::error_code& error) {
  // Parse errors share Beast's HTTP category, which a timeout or a reset does not; the two
  // excluded ones mean the peer closed early. header_limit counts as unreadable here too, so a
  // caller with its own answer for it must test it first.
  return error && error.category() == beast::error_code(http::error::bad_target).category() &&
         error != http::error::end_of_stream && error != http::error::partial_message;
}

std::shared_ptr<HeadResponse> MovedAnswer(const std::string& location) {
  auto response = std::make_shared<HeadResponse>(http::status::moved_permanently, 11);
  response->set(http::field::location, location);
  response->content_length(0);
  return response;
}

std::shared_ptr<TextResponse> RefusalAnswer(const Refusal& refusal) {
  auto response = TextAnswer(refusal.status, refusal.reason + "\n");
  if (refusal.only_get) response->set(http::field::allow, "GET, HEAD");
  return response;
}

SiteAnswer AnswerSiteFile(const std::filesystem::path& site, http::verb method, std::string_view path) {
  if (method != http::verb::get && method != http::verb::head) {
    return Refusal{http::status::method_not_allowed, "only GET and HEAD", true};
  }
  SiteFile file = OpenSiteFile(site, path);
  if (file.status == http::status::bad_request) return Refusal{file.status, "bad request"};
  if (file.status == http::status::forbidden) return Refusal{file.status, "forbidden"};
  if (file.status != http::status::ok) return Refusal{file.status, "not found"};
  const auto header = [&file](HeadResponse& response) {
    response.set(http::field::content_type, std::string(file.type));
    response.set(http::field::cache_control, "no-cache");
    response.content_length(file.size);
  };
  // HEAD gets the fields a GET would, the file's size included, with no body.
  if (method == http::verb::head) {
    auto response = std::make_shared<HeadResponse>(http::status::ok, 11);
    header(*response);
    return response;
  }
  auto answer = std::make_shared<FileAnswer>();
  header(answer->header);
  answer->file = std::move(file.file);
  answer->size = file.size;
  return answer;
}

void SendFileAnswer(beast::tcp_stream& stream, std::shared_ptr<FileAnswer> answer,
                    std::chrono::steady_clock::time_point deadline, std::function<void()> done) {
  answer->header.keep_alive(false);
  // Ends both paths, a failed header write and SendFile's finish. `stream` is held by reference,
  // so its owner must live until `done`.
  const auto close = [&stream, done = std::move(done)](beast::error_code) {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    done();
  };
  http::async_write(stream, answer->header, [&stream, answer, deadline, close](beast::error_code error, std::size_t) {
    if (error) return close(error);
    // The file's bytes keep to the deadline of their own.
    stream.expires_never();
    // SendFile works on the bare socket, which the stream's timer does not cover, so it is handed
    // the deadline.
    SendFile(stream.socket(), std::move(answer->file), answer->size, deadline, close);
  });
}

}  // namespace vingurkas::server
