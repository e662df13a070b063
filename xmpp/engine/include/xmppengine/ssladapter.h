#pragma once
// TLS over an AsyncSocket (OpenSSL 3), as a socket itself. Until StartSSL the
// adapter passes bytes through unchanged (a SOCKS5 handshake can run in the
// clear); StartSSL starts the client handshake with the server name given,
// and the connect event is raised again when the handshake is done.
//
// The server's certificate chain is checked against the CA file of the
// options (else the system's store) and the name given to StartSSL (host
// name or IP address). A failed handshake or check closes the socket: the
// close event carries kSslErrorVerify or kSslErrorHandshake, and
// VerifyResult() names what failed. There is no fall-back to clear text.

#include <string>

#include "xmppengine/socket.h"

namespace talk_base {

// Close reasons of a TLS socket (outside the errno range).
inline constexpr int kSslErrorHandshake = 0x5300;
inline constexpr int kSslErrorVerify = 0x5301;

// Starts and ends the TLS library for the engine (once per process is
// enough; both may be called again).
bool InitializeSSL();
bool CleanupSSL();

struct SslOptions {
  std::string ca_file;  // PEM file of trusted CAs; empty: the system's store
};

class SSLAdapter : public AsyncSocket {
 public:
  // Wraps and owns `socket`.
  static SSLAdapter* Create(AsyncSocket* socket, const SslOptions& options = {});

  // 0 when the handshake started (or will start once the socket connects).
  virtual int StartSSL(const char* hostname, bool restartable) = 0;
  // The certificate check's result text ("ok" after success).
  virtual std::string VerifyResult() const = 0;
};

}  // namespace talk_base
