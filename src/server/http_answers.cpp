#include "server/http_answers.h"

#include "server/site_files.h"

namespace vingurkas::server {

std::shared_ptr<TextResponse> TextAnswer(http::status status, std::string body, std::string_view type) {
  auto response = std::make_shared<TextResponse>(status, 11);
  response->set(http::field::content_type, std::string(type));
  response->set(http::field::cache_control, "no-store");
  response->body() = std::move(body);
  response->prepare_payload();
  return response;
}

std::string PeerOf(const tcp::socket& socket) {
  beast::error_code error;
  const tcp::endpoint remote = socket.remote_endpoint(error);
  return error ? "an unknown address" : remote.address().to_string() + ":" + std::to_string(remote.port());
}

bool IsUnreadableRequest(const beast::error_code& error) {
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
  if (method == http::verb::head) {
    auto response = std::make_shared<HeadResponse>(http::status::ok, 11);
    response->set(http::field::content_type, std::string(file.type));
    response->set(http::field::cache_control, "no-cache");
    response->content_length(file.size);
    return response;
  }
  // The body reads the file piece by piece as the socket takes it.
  auto response = std::make_shared<FileResponse>(http::status::ok, 11);
  response->set(http::field::content_type, std::string(file.type));
  response->set(http::field::cache_control, "no-cache");
  beast::error_code error;
  response->body().reset(std::move(file.file), error);
  if (error) return Refusal{http::status::not_found, "not found"};
  response->content_length(file.size);
  return response;
}

}  // namespace vingurkas::server
