// https_test.cpp - the upload client over TLS against a local receiver:
// certificates are verified (issuer and address) and only TLS 1.2 and 1.3
// are spoken.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <thread>

#include "platform/http_client.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::platform {
namespace {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

// A self-signed certificate that may serve as its own trust anchor, for
// the given subject alternative name ("IP:127.0.0.1", "DNS:...").
struct TestCertificate {
  std::string cert_file;
  std::string key_file;
};

TestCertificate MakeCertificate(const fakes::TempRoot& root, const std::string& name,
                                const std::string& alt_name) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* subject = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("zarvo test receiver"), -1, -1,
                             0);
  X509_set_issuer_name(cert, subject);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, alt_name.c_str()},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                            std::pair{NID_key_usage, "critical,keyCertSign,digitalSignature"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
  }
  X509_sign(cert, key, EVP_sha256());

  TestCertificate files{root.Make(name + ".crt"), root.Make(name + ".key")};
  BIO* out = BIO_new_file(files.cert_file.c_str(), "w");
  PEM_write_bio_X509(out, cert);
  BIO_free(out);
  out = BIO_new_file(files.key_file.c_str(), "w");
  PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
  BIO_free(out);
  X509_free(cert);
  EVP_PKEY_free(key);
  return files;
}

// Answers 200 to every request that arrives over a completed handshake.
class TlsReceiver {
 public:
  TlsReceiver(const TestCertificate& certificate, int max_version)
      : FContext(ssl::context::tls_server), FAcceptor(FIo) {
    SSL_CTX* native = FContext.native_handle();
    // Low enough that the old protocol is really on offer.
    SSL_CTX_set_security_level(native, 0);
    SSL_CTX_set_min_proto_version(native, TLS1_VERSION);
    SSL_CTX_set_max_proto_version(native, max_version);
    FContext.use_certificate_chain_file(certificate.cert_file);
    FContext.use_private_key_file(certificate.key_file, ssl::context::pem);
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), 0);
    FAcceptor.open(endpoint.protocol());
    FAcceptor.bind(endpoint);
    FAcceptor.listen();
    Accept();
    FThread = std::thread([this] { FIo.run(); });
  }
  ~TlsReceiver() {
    FIo.stop();
    FThread.join();
  }
  uint16_t Port() const { return FAcceptor.local_endpoint().port(); }
  int Requests() const { return FRequests; }

 private:
  struct Session {
    Session(net::io_context& io, ssl::context& context) : stream(io, context) {}
    ssl::stream<tcp::socket> stream;
    std::string buffer;
  };

  void Accept() {
    auto session = std::make_shared<Session>(FIo, FContext);
    FAcceptor.async_accept(session->stream.lowest_layer(), [this, session](auto ec) {
      if (ec) return;
      session->stream.async_handshake(ssl::stream_base::server, [this, session](auto ec) {
        if (!ec) Serve(session);
      });
      Accept();
    });
  }

  void Serve(std::shared_ptr<Session> session) {
    net::async_read_until(session->stream, net::dynamic_buffer(session->buffer), "\r\n\r\n",
                          [this, session](auto ec, size_t) {
                            if (ec) return;
                            ++FRequests;
                            static const std::string kAnswer =
                                "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n"
                                "Connection: close\r\n\r\nok";
                            net::async_write(session->stream, net::buffer(kAnswer),
                                             [session](auto, size_t) {});
                          });
  }

  net::io_context FIo;
  ssl::context FContext;
  tcp::acceptor FAcceptor;
  std::thread FThread;
  std::atomic<int> FRequests{0};
};

// True when a client that allows TLS 1.0 to 1.1 gets through a handshake
// with `receiver`: the old protocol is really on offer there.
bool OldProtocolHandshakeWorks(uint16_t port) {
  net::io_context io;
  ssl::context context(ssl::context::tls_client);
  SSL_CTX_set_security_level(context.native_handle(), 0);
  SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_VERSION);
  SSL_CTX_set_max_proto_version(context.native_handle(), TLS1_1_VERSION);
  context.set_verify_mode(ssl::verify_none);
  ssl::stream<tcp::socket> stream(io, context);
  boost::system::error_code ec;
  stream.lowest_layer().connect({net::ip::make_address("127.0.0.1"), port}, ec);
  if (!ec) stream.handshake(ssl::stream_base::client, ec);
  return !ec;
}

struct TlsCase {
  const char* label;
  const char* alt_name;  // the name the receiver's certificate carries
  bool trusted;          // the client trusts that certificate
  int max_version;       // the newest protocol the receiver speaks
  bool answered;
};

class HttpsTest : public ::testing::TestWithParam<TlsCase> {
 protected:
  fakes::TempRoot FRoot;
};

TEST_P(HttpsTest, ReachesOnlyAVerifiedReceiverOverTls12OrNewer) {
  const TlsCase& c = GetParam();
  const TestCertificate receiver_cert = MakeCertificate(FRoot, "receiver", c.alt_name);
  const TestCertificate other_cert = MakeCertificate(FRoot, "other", "IP:127.0.0.1");
  TlsReceiver receiver(receiver_cert, c.max_version);
  if (c.max_version < TLS1_2_VERSION && !OldProtocolHandshakeWorks(receiver.Port()))
    GTEST_SKIP() << "this machine's OpenSSL cannot speak TLS 1.1 at all";

  auto client =
      SystemHttpClientFactoryForTesting(c.trusted ? receiver_cert.cert_file : other_cert.cert_file)
          ->Create();
  HttpClientRequest request;
  request.method = "POST";
  request.url = "https://127.0.0.1:" + std::to_string(receiver.Port()) + "/status";
  request.body = "{}";
  request.connect_timeout = 5s;
  request.read_timeout = 5s;
  const auto result = client->Execute(request, [] { return false; });

  EXPECT_EQ(result.answered, c.answered) << result.error;
  EXPECT_EQ(receiver.Requests(), c.answered ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, HttpsTest,
    ::testing::Values(TlsCase{"Tls13", "IP:127.0.0.1", true, TLS1_3_VERSION, true},
                      TlsCase{"Tls12", "IP:127.0.0.1", true, TLS1_2_VERSION, true},
                      TlsCase{"Tls11Only", "IP:127.0.0.1", true, TLS1_1_VERSION, false},
                      TlsCase{"UntrustedIssuer", "IP:127.0.0.1", false, TLS1_3_VERSION, false},
                      TlsCase{"OtherName", "DNS:callerid.example", true, TLS1_3_VERSION, false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace zarvo::platform
