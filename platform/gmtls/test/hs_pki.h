#pragma once
// Test support of the handshake: a PKI made once per program with the
// openssl tool in a temporary directory (an SM2 CA, an SM2 signing pair, an
// SM2 encryption pair, a second SM2 pair, an RSA pair, a foreign CA, and a
// client's SM2 signing and encryption pairs), and contexts and connected
// pairs over a socketpair.

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gmtls/errors.h"
#include "gmtls/ssl.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace gmtls_hs_pki {

class Pki {
 public:
  // The program's PKI; ok() false when the openssl tool failed.
  static const Pki& Get() {
    static Pki pki;
    return pki;
  }
  bool ok() const { return ok_; }
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  const std::string& log() const { return log_; }

 private:
  Pki() : dir_("gmtls_pki") { ok_ = !dir_.path().empty() && Make(); }

  bool Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    return zurtest::RunProgram(argv, log_, true, dir_.path()).ok();
  }

  bool Sm2Key(const std::string& name) {
    return Run({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:SM2", "-out", name});
  }

  bool Leaf(const std::string& key, const std::string& cn, const std::string& usage, const std::string& ca,
            const std::string& out) {
    return Run({"req", "-new", "-x509", "-sm3", "-key", key, "-CA", ca + ".crt", "-CAkey", ca + ".key", "-subj",
                "/CN=" + cn, "-days", "2", "-addext", "keyUsage=critical," + usage, "-addext",
                "basicConstraints=CA:FALSE", "-addext", "subjectAltName=DNS:gm.test,IP:127.0.0.1", "-out", out});
  }

  bool Ca(const std::string& name) {
    return Sm2Key(name + ".key") &&
           Run({"req", "-new", "-x509", "-sm3", "-key", name + ".key", "-subj", "/CN=" + name, "-days", "2", "-addext",
                "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign", "-out",
                name + ".crt"});
  }

  bool Make() {
    log_ = dir_.path() + "/openssl.log";
    return Ca("ca") && Ca("other_ca") && Sm2Key("sign.key") && Leaf("sign.key", "sign", "digitalSignature", "ca", "sign.crt") &&
           Sm2Key("enc.key") && Leaf("enc.key", "enc", "keyEncipherment", "ca", "enc.crt") && Sm2Key("spare.key") &&
           Leaf("spare.key", "spare", "keyEncipherment", "ca", "spare.crt") &&
           Leaf("sign.key", "sign-foreign", "digitalSignature", "other_ca", "sign_foreign.crt") &&
           Leaf("sign.key", "sign-as-enc", "digitalSignature", "ca", "sign_as_enc.crt") &&
           Run({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", "rsa.key"}) &&
           Leaf("rsa.key", "rsa", "digitalSignature,keyEncipherment", "ca", "rsa.crt") &&
           Sm2Key("client_sign.key") &&
           Leaf("client_sign.key", "client-sign", "digitalSignature", "ca", "client_sign.crt") &&
           Sm2Key("client_enc.key") && Leaf("client_enc.key", "client-enc", "keyEncipherment", "ca", "client_enc.crt") &&
           Leaf("client_sign.key", "client-sign-foreign", "digitalSignature", "other_ca", "client_sign_foreign.crt") &&
           Run({"x509", "-in", "client_sign.crt", "-pubkey", "-noout", "-out", "client_sign_pub.pem"}) &&
           Run({"x509", "-in", "rsa.crt", "-pubkey", "-noout", "-out", "rsa_pub.pem"});
  }

  zurtest::TempDir dir_;
  std::string log_;
  bool ok_ = false;
};

// Installs the SM2 pairs of the PKI: the encryption pair first, then the
// signing pair (certificate `name`.crt with key `key`.key).
inline bool UsePairs(gmtls::Context* ctx, const std::string& enc, const std::string& sign,
                     const std::string& enc_key, const std::string& sign_key) {
  const Pki& pki = Pki::Get();
  return ctx->UseCertificateFile(pki.Path(enc + ".crt")) == 1 &&
         ctx->UsePrivateKeyFile(pki.Path(enc_key + ".key")) == 1 &&
         ctx->UseCertificateFile(pki.Path(sign + ".crt")) == 1 && ctx->UsePrivateKeyFile(pki.Path(sign_key + ".key")) == 1;
}

// The GMSSL server context: the encryption pair first, then the signing pair.
inline std::shared_ptr<gmtls::Context> GmsslServer(const gmtls::Method* method = gmtls::GMSSLv1_1_server_method(),
                                                   const std::string& enc = "enc",
                                                   const std::string& sign = "sign",
                                                   const std::string& enc_key = "enc") {
  auto ctx = gmtls::Context::New(method);
  if (!UsePairs(ctx.get(), enc, sign, enc_key, sign)) return nullptr;
  return ctx;
}

inline std::shared_ptr<gmtls::Context> Client(const gmtls::Method* method = gmtls::GMSSLv1_1_client_method(),
                                              const std::string& ca = "ca") {
  auto ctx = gmtls::Context::New(method);
  if (ctx->LoadVerifyFile(Pki::Get().Path(ca + ".crt")) != 1) return nullptr;
  return ctx;
}

// QKN key callbacks that hand out the same 48 bytes on both sides.
inline int FixedClientKey(gmtls::Connection*, const char*, char*, size_t, unsigned char* key, size_t) {
  std::memset(key, 0x5a, 48);
  return 48;
}
inline int FixedServerKey(gmtls::Connection*, const char*, unsigned char* key, size_t) {
  std::memset(key, 0x5a, 48);
  return 48;
}

// A connected stream pair, closed at the end.
struct SocketPair {
  int fds[2] = {-1, -1};
  SocketPair() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) fds[0] = fds[1] = -1;
  }
  ~SocketPair() {
    CloseClient();
    CloseServer();
  }
  void CloseClient() {
    if (fds[0] >= 0) ::close(fds[0]);
    fds[0] = -1;
  }
  void CloseServer() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
};

// Runs the client's Connect on this thread and the server's Accept on
// another; returns both results. A failed side ends its writing so that the
// other sees the end of the stream (after any alert) instead of waiting;
// what the other still writes is taken in and left unread.
struct HandshakeResult {
  int client = 0;
  int server = 0;
  std::vector<uint32_t> client_errors;  // each side's error queue, oldest first
  std::vector<uint32_t> server_errors;
  // Whether a side queued function `func` with `reason`.
  static bool Has(const std::vector<uint32_t>& errors, int func, int reason) {
    for (uint32_t e : errors)
      if (gmtls::ErrGetFunc(e) == func && gmtls::ErrGetReason(e) == reason) return true;
    return false;
  }
  std::string Describe() const {
    std::string out = "client " + std::to_string(client) + ":";
    for (uint32_t e : client_errors) out += " " + gmtls::ErrErrorString(e);
    out += "; server " + std::to_string(server) + ":";
    for (uint32_t e : server_errors) out += " " + gmtls::ErrErrorString(e);
    return out;
  }
};

// How a handshake is refused: by which side, its cause (function and
// reason) and the alert it sends (-1: none at all).
struct Refusal {
  bool by_server = false;
  int func = 0;
  int reason = 0;
  int alert = 0;
};

// Both sides failed; the refusing side queued the cause and the other read
// the alert (queued as 1000 + its description), or none.
inline void ExpectRefusal(const HandshakeResult& r, const Refusal& refusal) {
  EXPECT_NE(r.client, 1) << r.Describe();
  EXPECT_NE(r.server, 1) << r.Describe();
  const auto& refusing = refusal.by_server ? r.server_errors : r.client_errors;
  EXPECT_TRUE(HandshakeResult::Has(refusing, refusal.func, refusal.reason)) << r.Describe();
  const auto& other = refusal.by_server ? r.client_errors : r.server_errors;
  bool alerted = false;
  for (uint32_t e : other) alerted = alerted || gmtls::ErrGetReason(e) >= 1000;
  if (refusal.alert < 0) {
    EXPECT_FALSE(alerted) << r.Describe();
  } else {
    bool that_one = false;
    for (uint32_t e : other) that_one = that_one || gmtls::ErrGetReason(e) == 1000 + refusal.alert;
    EXPECT_TRUE(that_one) << r.Describe();
  }
}

inline std::vector<uint32_t> DrainErrors() {
  std::vector<uint32_t> out;
  while (uint32_t e = gmtls::ErrGetError()) out.push_back(e);
  return out;
}

inline HandshakeResult RunHandshake(gmtls::Connection* client, gmtls::Connection* server, SocketPair* pair) {
  client->SetFd(pair->fds[0]);
  server->SetFd(pair->fds[1]);
  HandshakeResult r;
  gmtls::ErrClearError();
  std::thread t([&] {
    gmtls::ErrClearError();
    r.server = server->Accept();
    if (r.server != 1) ::shutdown(pair->fds[1], SHUT_WR);
    r.server_errors = DrainErrors();
  });
  r.client = client->Connect();
  if (r.client != 1) ::shutdown(pair->fds[0], SHUT_WR);
  r.client_errors = DrainErrors();
  t.join();
  return r;
}

}  // namespace gmtls_hs_pki
