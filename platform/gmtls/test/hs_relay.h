#pragma once
// A relay between a client and a server on two socketpairs that passes the
// records on, lets a test change them on the way (a peer that sends what
// ours never would) and keeps what passed.

#include <openssl/pem.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hs_crypto.h"
#include "hs_msg.h"
#include "hs_pki.h"

namespace gmtls_hs_relay {

using gmtls::hs::Bytes;
using gmtls_hs_pki::Pki;

// A record on its way: the direction (true: client to server), its type and
// its fragment, which the mutator may change.
using Mutator = std::function<void(bool to_server, uint8_t type, Bytes* fragment)>;

inline bool ReadFull(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t got = ::read(fd, p, n);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

inline bool WriteFull(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t put = ::send(fd, p, n, MSG_NOSIGNAL);
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// The records that passed, after the mutator, each direction in order.
struct Capture {
  std::mutex mu;
  std::vector<std::pair<uint8_t, Bytes>> to_server, to_client;  // type, fragment
};

inline void Pump(int from, int to, bool to_server, const Mutator& mutate, Capture* capture) {
  for (;;) {
    uint8_t header[5];
    if (!ReadFull(from, header, 5)) break;
    Bytes fragment((static_cast<size_t>(header[3]) << 8) | header[4]);
    if (!ReadFull(from, fragment.data(), fragment.size())) break;
    if (mutate) mutate(to_server, header[0], &fragment);
    if (capture != nullptr) {
      std::lock_guard<std::mutex> lock(capture->mu);
      (to_server ? capture->to_server : capture->to_client).emplace_back(header[0], fragment);
    }
    header[3] = static_cast<uint8_t>(fragment.size() >> 8);
    header[4] = static_cast<uint8_t>(fragment.size());
    if (!WriteFull(to, header, 5) || !WriteFull(to, fragment.data(), fragment.size())) break;
  }
  ::shutdown(to, SHUT_WR);
}

// Client <-> relay <-> server.
inline gmtls_hs_pki::HandshakeResult Relayed(gmtls::Connection* client, gmtls::Connection* server,
                                             const Mutator& mutate, Capture* capture = nullptr) {
  gmtls_hs_pki::SocketPair client_side, server_side;
  gmtls_hs_pki::SocketPair ends;  // unused pair for RunHandshake's shape
  ends.CloseClient();
  ends.CloseServer();
  ends.fds[0] = client_side.fds[0];
  ends.fds[1] = server_side.fds[1];
  std::thread up([&] { Pump(client_side.fds[1], server_side.fds[0], true, mutate, capture); });
  std::thread down([&] { Pump(server_side.fds[0], client_side.fds[1], false, mutate, capture); });
  auto r = gmtls_hs_pki::RunHandshake(client, server, &ends);
  ::shutdown(client_side.fds[0], SHUT_RDWR);
  ::shutdown(server_side.fds[1], SHUT_RDWR);
  up.join();
  down.join();
  ends.fds[0] = ends.fds[1] = -1;
  return r;
}

// Whether a plaintext record holds a handshake message of `type` first.
inline bool IsMessage(uint8_t record_type, const Bytes& fragment, uint8_t type) {
  return record_type == 22 && fragment.size() >= 4 && fragment[0] == type;
}

inline Bytes Der(const std::string& name) {
  FILE* f = std::fopen(Pki::Get().Path(name).c_str(), "r");
  X509* cert = f != nullptr ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
  if (f != nullptr) std::fclose(f);
  Bytes der = cert != nullptr ? gmtls::hs::CertDer(cert) : Bytes();
  X509_free(cert);
  return der;
}

inline EVP_PKEY* PublicKeyOf(const std::string& name) {
  FILE* f = std::fopen(Pki::Get().Path(name).c_str(), "r");
  X509* cert = f != nullptr ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
  if (f != nullptr) std::fclose(f);
  EVP_PKEY* key = cert != nullptr ? X509_get_pubkey(cert) : nullptr;
  X509_free(cert);
  return key;
}

}  // namespace gmtls_hs_relay
