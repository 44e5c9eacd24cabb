#pragma once
// Debian's nginx on this computer with the game's own nginx site (packaging/server), as an
// operator installs it before a game server: the site file as shipped, with only its
// address, certificate and servers swapped for the test's, in a folder of the test's.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio.hpp>

#include "support/child_process_test_support.h"
#include "support/scratch_dir_test_support.h"
#include "support/whole_file_test_support.h"

namespace vingurkas::testing {

// Where Debian's nginx is, or empty when it is not installed.
inline std::string NginxProgram() {
  for (const char* path : {"/usr/sbin/nginx", "/usr/bin/nginx"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return {};
}

// A port of 127.0.0.1 that was free a moment ago, for a program that only takes a number.
inline std::uint16_t FreeLoopbackPort() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

// Whether something takes connections on 127.0.0.1:port, tried until it does (a bounded
// while, for a program that is starting).
inline bool TakesConnections(std::uint16_t port) {
  for (int i = 0; i < 2000; ++i) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    boost::system::error_code error;
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port}, error);
    if (!error) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

class NginxFront {
 public:
  // `servers`: for each loopback port the site file names, the test's game server that
  // stands there; `port`: where nginx listens (0: a free port); `site_file`: which site of
  // packaging/server. Error() says what went wrong, empty once nginx takes connections.
  NginxFront(const ScratchDir& dir, const std::string& certificate, const std::string& key,
             const std::vector<std::pair<std::uint16_t, std::uint16_t>>& servers, std::uint16_t port = 0,
             const std::string& site_file = "nginx-vingurkas-server.conf")
      : port_(port != 0 ? port : FreeLoopbackPort()) {
    const std::string program = NginxProgram();
    if (program.empty()) {
      error_ = "nginx is not installed";
      return;
    }
    std::string site = ReadWholeFile(std::string(VINGURKAS_SOURCE_DIR) + "/packaging/server/" + site_file);
    for (const auto& [in_file, server] : servers) {
      const std::string from = "127.0.0.1:" + std::to_string(in_file) + ";";
      if (site.find(from) == std::string::npos) {
        error_ = "the site file does not name " + from;
        return;
      }
      for (std::size_t at = site.find(from); at != std::string::npos; at = site.find(from, at + 1)) {
        site.replace(at, from.size(), "127.0.0.1:" + std::to_string(server) + ";");
      }
    }
    const std::vector<std::pair<std::string, std::string>> swaps = {
        {"listen 443 ssl;", "listen 127.0.0.1:" + std::to_string(port_) + " ssl;"},
        {"listen [::]:443 ssl;", ""},
        {"server_name games.example.org;", "server_name localhost;"},
        {"/etc/ssl/certs/games.example.org.pem", certificate},
        {"/etc/ssl/private/games.example.org.key", key},
    };
    for (const auto& [from, to] : swaps) {
      const std::size_t at = site.find(from);
      if (at == std::string::npos || site.find(from, at + 1) != std::string::npos) {
        error_ = "the site file does not have '" + from + "' exactly once";
        return;
      }
      site.replace(at, from.size(), to);
    }
    const std::string root = dir / "nginx";
    std::filesystem::create_directories(root);
    dir.Write("nginx/site.conf", site);
    std::string conf = "daemon off;\nworker_processes 1;\npid " + root + "/nginx.pid;\nerror_log " + root +
                       "/error.log notice;\nevents { worker_connections 512; }\nhttp {\naccess_log " + root +
                       "/access.log;\n";
    for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
      conf += std::string(temp) + "_temp_path " + root + "/" + temp + ";\n";
    }
    conf += "include " + root + "/site.conf;\n}\n";
    dir.Write("nginx/nginx.conf", conf);
    nginx_.emplace(std::vector<std::string>{program, "-p", root, "-e", root + "/error.log", "-c", root + "/nginx.conf"},
                   ChildProcess::Options().OutTo(root + "/nginx.out").ErrTo(root + "/nginx.err"));
    if (!TakesConnections(port_)) {
      error_ = "nginx did not start: " + ReadWholeFile(root + "/nginx.err") + ReadWholeFile(root + "/error.log");
    }
  }
  ~NginxFront() {
    if (nginx_) {
      nginx_->Signal(SIGTERM);
      nginx_->Wait();
    }
  }

  const std::string& Error() const { return error_; }
  std::uint16_t Port() const { return port_; }

 private:
  std::uint16_t port_;
  std::string error_;
  std::optional<ChildProcess> nginx_;
};

}  // namespace vingurkas::testing
