#include "online/tls_client.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

namespace vingurkas::online {

std::unique_ptr<asio::ssl::context> MakeTlsContext(std::string& error) {
  auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
  beast::error_code failure;
  // The system's store, unless SSL_CERT_FILE or SSL_CERT_DIR name another: that is how a
  // player trusts a private authority, and how the tests trust their own certificate.
  context->set_default_verify_paths(failure);
  if (!failure) context->set_verify_mode(asio::ssl::verify_peer, failure);
  if (failure || SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION) != 1) {
    error = "cannot set up TLS: " + (failure ? failure.message() : std::string("no TLS 1.2"));
    return nullptr;
  }
  return context;
}

bool ExpectHost(TlsStream& stream, const std::string& host, std::string& error) {
  SSL* const ssl = stream.native_handle();
  beast::error_code not_an_address;
  asio::ip::make_address(host, not_an_address);
  // OpenSSL checks the name during the certificate's verification, so that a certificate
  // for another name fails with its own reason. An address is never sent as SNI.
  const bool set = not_an_address ? SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && SSL_set1_host(ssl, host.c_str()) == 1
                                  : X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
  if (!set) error = "cannot ask TLS for the host " + host;
  return set;
}

std::string TlsFailure(TlsStream& stream, const beast::error_code& failure, const std::string& where) {
  const long verified = SSL_get_verify_result(stream.native_handle());
  if (verified == X509_V_OK) return where + ": no secure link with the relay: " + failure.message();
  std::string reason = X509_verify_cert_error_string(verified);
  if (verified == X509_V_ERR_HOSTNAME_MISMATCH || verified == X509_V_ERR_IP_ADDRESS_MISMATCH) {
    reason += " (the certificate is for another host)";
  }
  return where + ": the relay's certificate is not trusted: " + reason;
}

}  // namespace vingurkas::online
