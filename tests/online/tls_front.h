#pragma once
// A TLS front on this computer, as the web server before a relay on the internet: it takes
// TLS connections with a certificate made for the test and passes their bytes on, in the
// clear, to the relay.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include "loopback_listener.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/child_process_test_support.h"
#include "support/scratch_dir_test_support.h"

namespace vingurkas::testing {

// Why the tests that make certificates cannot run on this computer: it has no openssl
// program (Debian's openssl, which tools/install-deps.sh installs for the tests); empty
// when it has one.
inline std::string WhyNoCertificates() {
  return FindProgram("openssl") ? "" : "the openssl program, which makes the tests' certificates, is not installed (Debian: openssl); not run";
}

// A self-signed certificate for `names` (a subjectAltName list: DNS:localhost,IP:127.0.0.1)
// with a fresh key, NAME.pem and NAME.key in `dir`, made by the openssl program. The key
// lives only in the test's scratch folder. Whether openssl made them.
inline bool MakeCertificate(const ScratchDir& dir, const std::string& name, const std::string& names) {
  const std::string common_name = names.substr(names.find(':') + 1, names.find(',') - names.find(':') - 1);
  std::vector<std::string> arguments = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                        "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-keyout",
                                        dir / (name + ".key"), "-out", dir / (name + ".pem"), "-subj",
                                        "/CN=" + common_name, "-addext", "subjectAltName=" + names};
  ChildProcess openssl(std::move(arguments), ChildProcess::Options());
  return openssl.Wait() == 0;
}

class TlsFront {
 public:
  TlsFront(const std::string& certificate, const std::string& key, std::uint16_t target_port, int connection_limit = 8)
      : target_(boost::asio::ip::make_address("127.0.0.1"), target_port), listener_(connection_limit) {
    tls_.use_certificate_chain_file(certificate);
    tls_.use_private_key_file(key, boost::asio::ssl::context::pem);
    listener_.Start([this](tcp::socket socket) {
      std::make_shared<Connection>(std::move(socket), tls_, names_)->Start(target_);
    });
  }

  std::uint16_t Port() const { return listener_.Port(); }
  // The host name each connection that got through the TLS handshake sent (SNI), empty
  // for none, in the order they came; each went on to the relay.
  std::vector<std::string> NamesSent() const {
    const std::lock_guard lock(names_->mutex);
    return names_->sent;
  }

 private:
  using tcp = boost::asio::ip::tcp;

  struct Names {
    std::mutex mutex;
    std::vector<std::string> sent;
  };

  struct Connection : std::enable_shared_from_this<Connection> {
    Connection(tcp::socket accepted, boost::asio::ssl::context& tls, std::shared_ptr<Names> names_sent)
        : client(std::move(accepted), tls), server(client.get_executor()), names(std::move(names_sent)) {}
    boost::asio::ssl::stream<tcp::socket> client;
    tcp::socket server;
    std::shared_ptr<Names> names;
    std::array<char, 4096> from_client{};
    std::array<char, 4096> from_server{};

    void Start(const tcp::endpoint& target) {
      client.async_handshake(boost::asio::ssl::stream_base::server,
                             [self = shared_from_this(), target](boost::system::error_code error) {
                               if (error) return self->Close();
                               const char* name = SSL_get_servername(self->client.native_handle(), TLSEXT_NAMETYPE_host_name);
                               {
                                 const std::lock_guard lock(self->names->mutex);
                                 self->names->sent.emplace_back(name != nullptr ? name : "");
                               }
                               self->server.async_connect(target, [self](boost::system::error_code connect_error) {
                                 if (connect_error) return self->Close();
                                 self->Pass(self->client, self->server, self->from_client);
                                 self->Pass(self->server, self->client, self->from_server);
                               });
                             });
    }
    // Each direction reads the next chunk only once the last is written, so an end
    // read on one side comes after everything before it was passed on.
    template <class From, class To>
    void Pass(From& from, To& to, std::array<char, 4096>& chunk) {
      from.async_read_some(boost::asio::buffer(chunk), [self = shared_from_this(), &from, &to, &chunk](
                                                           boost::system::error_code error, std::size_t n) {
        if (error) return self->Close();
        boost::asio::async_write(to, boost::asio::buffer(chunk, n),
                                 [self, &from, &to, &chunk](boost::system::error_code write_error, std::size_t) {
                                   if (write_error) return self->Close();
                                   self->Pass(from, to, chunk);
                                 });
      });
    }
    void Close() {
      boost::system::error_code ignored;
      client.lowest_layer().close(ignored);
      server.close(ignored);
    }
  };

  boost::asio::ssl::context tls_{boost::asio::ssl::context::tls_server};
  tcp::endpoint target_;
  const std::shared_ptr<Names> names_ = std::make_shared<Names>();
  LoopbackListener listener_;  // last: its thread ends before the rest goes
};

}  // namespace vingurkas::testing
