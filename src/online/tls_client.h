#pragma once
// The peer's side of a wss:// link: TLS from OpenSSL through Asio, as a browser would
// have it. The relay's certificate must be trusted by this system (OpenSSL's store, or
// the file or folder that SSL_CERT_FILE or SSL_CERT_DIR name) and be for the host the
// link names; there is no way to join without that check.
#include <memory>
#include <string>

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>

#include "online/beast.h"

namespace vingurkas::online {

using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// What every secure link of a peer shares: TLS 1.2 or later, the certificate checked
// against the trust store. None, with `error` set, when OpenSSL cannot make it.
std::unique_ptr<asio::ssl::context> MakeTlsContext(std::string& error);
// Readies `stream` for the relay at `host`: the name goes out in the greeting (SNI) and
// the certificate must be for it. False, with `error` set, when OpenSSL refuses the name.
bool ExpectHost(TlsStream& stream, const std::string& host, std::string& error);
// Why the TLS handshake with the relay at `where` (wss://HOST:PORT) failed.
std::string TlsFailure(TlsStream& stream, const beast::error_code& failure, const std::string& where);

}  // namespace vingurkas::online
