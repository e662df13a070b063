#pragma once
// The connections the handshake's fuzz targets feed: the first input byte
// picks the configuration, the rest is the peer's byte stream (records of
// handshake messages, change-cipher-spec, Finished), written into one end of
// a socketpair and closed, so that the connection under test reads exactly
// those bytes and then the end of the stream.
//
//   mode 0: GMSSL 1.1, "ECC-SM4-SM3"
//   mode 1: GMSSL 1.1, "ECDHE-SM4-SM3" (the server asks for the client's certificates)
//   mode 2: TLS 1.2, "AQKN-SM4-SM3"
//   mode 3: TLS 1.2, "QKN-SM2-SM4-SM3"
//   mode 4: GMSSL 1.1, "ECC-SM4-SM3", the server requires the client's certificates
//   mode 5: the flexible methods, "ECC-SM4-SM3:AQKN-SM4-SM3", a server
//           without SM2 pairs (the version negotiation settles on TLS 1.2)
//   mode 6: TLS 1.2, "QKN-SM2-SM4-SM3", the server requires the client's certificates
// Every client holds the SM2 pairs (sent when asked); every server trusts
// the CA.

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "gmtls/errors.h"
#include "gmtls/ssl.h"
#include "hs_fuzz_pki.h"
#include "hs_test_access.h"

namespace gmtls_hs_fuzz_setup {

inline constexpr int kModes = 7;
// The peer's bytes must fit the socket's buffer: the connection reads them
// only after its own first flight.
inline constexpr size_t kMaxStream = 60000;

inline const char* SuiteOf(int mode) {
  static const char* const kSuites[kModes] = {"ECC-SM4-SM3",       "ECDHE-SM4-SM3", "AQKN-SM4-SM3",
                                              "QKN-SM2-SM4-SM3",   "ECC-SM4-SM3",   "ECC-SM4-SM3:AQKN-SM4-SM3",
                                              "QKN-SM2-SM4-SM3"};
  return kSuites[mode];
}

// A name for the mode (the seeds' file names).
inline const char* ModeName(int mode) {
  static const char* const kNames[kModes] = {"ECC-SM4-SM3",          "ECDHE-SM4-SM3", "AQKN-SM4-SM3",
                                             "QKN-SM2-SM4-SM3",      "ECC-SM4-SM3-client-auth",
                                             "flexible",             "QKN-SM2-SM4-SM3-client-auth"};
  return kNames[mode];
}

inline int ClientKey(gmtls::Connection*, const char*, char*, size_t, unsigned char* key, size_t) {
  std::memset(key, 0x42, 48);
  return 48;
}

inline int ServerKey(gmtls::Connection*, const char*, unsigned char* key, size_t) {
  std::memset(key, 0x42, 48);
  return 48;
}

// The hello random of the connection under test, the same in every run (and
// in the recorded flights of the corpus).
inline void FixRandom(gmtls::Connection* conn, bool server) {
  uint8_t random[32];
  std::memset(random, server ? 0x22 : 0x11, sizeof random);
  gmtls::HandshakeTestAccess::FixRandom(conn->handshake(), random);
}

inline std::shared_ptr<gmtls::Context> MakeContext(int mode, bool server) {
  const bool gmssl = mode < 2 || mode == 4;
  const bool flexible = mode == 5;
  const gmtls::Method* method =
      flexible ? (server ? gmtls::TLS_server_method() : gmtls::TLS_client_method())
      : gmssl  ? (server ? gmtls::GMSSLv1_1_server_method() : gmtls::GMSSLv1_1_client_method())
               : (server ? gmtls::TLSv1_2_server_method() : gmtls::TLSv1_2_client_method());
  std::shared_ptr<gmtls::Context> ctx;
  if (server) {
    ctx = flexible ? gmtls::Context::New(method) : gmtls_hs_fuzz_pki::Server(method);
    if (ctx == nullptr || !gmtls_hs_fuzz_pki::TrustCa(ctx.get())) return nullptr;
    if (mode == 4 || mode == 6) ctx->SetVerify(gmtls::SSL_VERIFY_PEER | gmtls::SSL_VERIFY_FAIL_IF_NO_PEER_CERT);
  } else {
    ctx = gmtls_hs_fuzz_pki::Client(method);
    if (ctx == nullptr || !gmtls_hs_fuzz_pki::UsePairs(ctx.get())) return nullptr;
  }
  if (ctx->SetCipherList(SuiteOf(mode)) != 1) return nullptr;
  if (!gmssl) {
    gmtls::SSL_CTX_use_qt_identity(ctx.get(), server ? "fuzz-server" : "fuzz-client");
    gmtls::SSL_CTX_set_qt_client_callback(ctx.get(), ClientKey);
    gmtls::SSL_CTX_set_qt_server_callback(ctx.get(), ServerKey);
  }
  return ctx;
}

// Runs one connection of `mode` against the stream; server or client side.
inline void Run(const uint8_t* data, size_t size, bool server) {
  if (size < 1 || size > kMaxStream + 1) return;
  const int mode = data[0] % kModes;
  static std::shared_ptr<gmtls::Context> contexts[2][kModes];
  std::shared_ptr<gmtls::Context>& ctx = contexts[server ? 1 : 0][mode];
  if (ctx == nullptr) ctx = MakeContext(mode, server);
  if (ctx == nullptr) return;
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
  int bufsize = 256 * 1024;
  ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &bufsize, sizeof bufsize);
  size_t at = 1;
  bool written = true;
  while (at < size) {
    const ssize_t n = ::send(fds[1], data + at, size - at, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0) {
      written = false;
      break;
    }
    at += static_cast<size_t>(n);
  }
  ::shutdown(fds[1], SHUT_WR);
  if (written) {
    auto conn = gmtls::Connection::New(ctx);
    FixRandom(conn.get(), server);
    conn->SetFd(fds[0]);
    const int ok = server ? conn->Accept() : conn->Connect();
    if (ok == 1) {
      unsigned char buf[256];
      while (conn->Read(buf, sizeof buf) > 0) {
      }
    }
  }
  ::close(fds[0]);
  ::close(fds[1]);
  gmtls::ErrClearError();
}

}  // namespace gmtls_hs_fuzz_setup
