#pragma once
// A game server on a free port of this computer, as a child process, and what the tests
// ask of it: a new session by POST /new, its records, its log.
#include <filesystem>
#include <string>
#include <vector>

#include "support/http_ask_test_support.h"
#include "support/processes_test_support.h"

namespace vingurkas::testing {

class ServerProgram : public Program {
 public:
  ServerProgram(const ScratchDir& dir, std::vector<std::string> arguments, const std::string& name = "server")
      : Program(dir, name, WithServer(std::move(arguments))) {
    if (!Shows("\nserving ")) return;
    const std::string out = Out();
    const std::string listening = "listening 127.0.0.1:";
    if (out.starts_with(listening)) port_ = static_cast<std::uint16_t>(std::stoi(out.substr(listening.size())));
    const std::size_t metrics = out.find("metrics http://127.0.0.1:");
    if (metrics != std::string::npos) {
      metrics_port_ = static_cast<std::uint16_t>(std::stoi(out.substr(metrics + 25)));
    }
  }
  std::uint16_t Port() const { return port_; }
  std::uint16_t MetricsPort() const { return metrics_port_; }

  // A new session's links (`join LINK`, `open PAGE`), or empty ones when it made none.
  struct Links {
    std::string join;
    std::string page;
    std::string Key() const { return join.substr(join.rfind('/') + 1); }
  };
  Links New(const std::string& parameters, const HttpHeaders& headers = {}) const {
    const HttpAnswer answer = Ask(port_, boost::beast::http::verb::post, "/new", parameters, headers);
    if (answer.status != 200 || !answer.body.starts_with("join ")) return {};
    const std::size_t open = answer.body.find("\nopen ");
    return {answer.body.substr(5, open - 5), answer.body.substr(open + 6, answer.body.size() - open - 7)};
  }

 private:
  static std::vector<std::string> WithServer(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--server", "--listen", "127.0.0.1:0"});
    return arguments;
  }
  std::uint16_t port_ = 0;
  std::uint16_t metrics_port_ = 0;
};

// The files in `dir`, by name.
inline std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vingurkas::testing
