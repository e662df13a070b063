// A full GMSSL handshake ("ECC-SM4-SM3", our client against our server over
// a socketpair, the server on a thread) against the SM2 operations it is
// made of, done bare with EVP: the server's ServerKeyExchange signature, the
// client's three verifications (the signing and the encryption certificate
// against the CA, the ServerKeyExchange), the premaster's encryption and its
// decryption.
//
//   build/bin/gmtls_hs_bench
//
// Aim: the handshake's rate is at least 0.7 of the bare operations' rate
// (everything else a handshake does costs under ~43% on top); the program
// exits 1 on a miss or a failed handshake. The rates are of the process's
// CPU time, both threads together: the handshake's client and server run on
// two threads and overlap while the client checks the certificates and the
// server signs, the bare operations run on one, so wall time would credit
// the handshake with a second processor. What a caller waits for, the
// handshake's wall time, is the counter "wall_us".
//
// The machine's pace moves from one second to the next (a shared machine:
// the bare operations alone took 1,520 or 1,650 us in runs minutes apart),
// so a handshake timed after its floor compared two moments. Both run nine
// short times, in a random order of turns (Google Benchmark's random
// interleaving), each after a warm-up, and the aim compares the medians. The
// caller's own --benchmark_repetitions or
// --benchmark_enable_random_interleaving win.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "../fuzz/hs_fuzz_pki.h"
#include "gmtls/ssl.h"
#include "hs_crypto.h"
#include "zurtest/bench_aim.h"

namespace gmtls_hs_bench {

const zurtest::bench::RateAim kAim("BM_GmsslHandshake", "BM_BareSm2Operations", 0.7);

// The server side: one thread for the whole run that accepts each
// connection it is handed (a descriptor through a pipe) and answers with the
// result, so that the timing holds handshakes and not thread starts.
class ServerThread {
 public:
  explicit ServerThread(std::shared_ptr<gmtls::Context> ctx) : ctx_(std::move(ctx)) {
    ok_ = ::pipe(to_) == 0 && ::pipe(from_) == 0;
    if (ok_) thread_ = std::thread([this] { Loop(); });
  }
  ~ServerThread() {
    if (ok_) {
      ::close(to_[1]);  // the loop ends at the end of its pipe
      thread_.join();
      ::close(to_[0]);
      ::close(from_[0]);
      ::close(from_[1]);
    }
  }
  bool ok() const { return ok_; }
  // Hands the server end of a connection over; Result() waits for Accept.
  bool Post(int fd) { return ::write(to_[1], &fd, sizeof fd) == static_cast<ssize_t>(sizeof fd); }
  int Result() {
    int r = 0;
    return ::read(from_[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r) ? r : 0;
  }

 private:
  void Loop() {
    int fd = -1;
    while (::read(to_[0], &fd, sizeof fd) == static_cast<ssize_t>(sizeof fd)) {
      auto server = gmtls::Connection::New(ctx_);
      server->SetFd(fd);
      const int r = server->Accept();
      if (r != 1) ::shutdown(fd, SHUT_RDWR);
      if (::write(from_[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) break;
    }
  }

  std::shared_ptr<gmtls::Context> ctx_;
  int to_[2] = {-1, -1};
  int from_[2] = {-1, -1};
  bool ok_ = false;
  std::thread thread_;
};

void BM_GmsslHandshake(benchmark::State& state) {
  auto server_ctx = gmtls_hs_fuzz_pki::Server(gmtls::GMSSLv1_1_server_method());
  auto client_ctx = gmtls_hs_fuzz_pki::Client(gmtls::GMSSLv1_1_client_method());
  if (server_ctx == nullptr || client_ctx == nullptr || client_ctx->SetCipherList("ECC-SM4-SM3") != 1) {
    state.SkipWithError("contexts");
    return;
  }
  ServerThread server(server_ctx);
  if (!server.ok()) {
    state.SkipWithError("server thread");
    return;
  }
  double wall_us = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0 || !server.Post(fds[1])) {
      state.SkipWithError("socketpair");
      break;
    }
    auto client = gmtls::Connection::New(client_ctx);
    client->SetFd(fds[0]);
    const int connected = client->Connect();
    if (connected != 1) ::shutdown(fds[0], SHUT_RDWR);
    const int accepted = server.Result();
    ::close(fds[0]);
    ::close(fds[1]);
    if (connected != 1 || accepted != 1) {
      state.SkipWithError("handshake failed");
      break;
    }
    wall_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["wall_us"] = state.iterations() > 0 ? wall_us / static_cast<double>(state.iterations()) : 0;
}
// Both cases: the same warm-up, turns and number of repetitions.
void HandshakeRuns(benchmark::internal::Benchmark* b) {
  b->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->MinWarmUpTime(0.05)->MinTime(0.2)->Repetitions(9);
}
BENCHMARK(BM_GmsslHandshake)->Apply(HandshakeRuns);

void BM_BareSm2Operations(benchmark::State& state) {
  EVP_PKEY* sign_key = gmtls_hs_fuzz_pki::Key(gmtls_hs_fuzz_pki::kSignKey);
  EVP_PKEY* enc_key = gmtls_hs_fuzz_pki::Key(gmtls_hs_fuzz_pki::kEncKey);
  X509* ca = gmtls_hs_fuzz_pki::Cert(gmtls_hs_fuzz_pki::kCaCert);
  X509* sign_cert = gmtls_hs_fuzz_pki::Cert(gmtls_hs_fuzz_pki::kSignCert);
  X509* enc_cert = gmtls_hs_fuzz_pki::Cert(gmtls_hs_fuzz_pki::kEncCert);
  EVP_PKEY* ca_pub = ca != nullptr ? X509_get0_pubkey(ca) : nullptr;
  if (sign_key == nullptr || enc_key == nullptr || ca_pub == nullptr || sign_cert == nullptr || enc_cert == nullptr) {
    state.SkipWithError("keys");
    return;
  }
  static const char kId[] = "1234567812345678";
  // The signed parameters: both randoms and the encryption certificate.
  std::vector<unsigned char> signed_data(64 + 3 + 620, 0x5c);
  for (auto _ : state) {
    bool ok = true;
    // ServerKeyExchange: sign, then verify.
    std::vector<unsigned char> sig(static_cast<size_t>(EVP_PKEY_get_size(sign_key)));
    size_t sig_len = sig.size();
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new(sign_key, nullptr);
    EVP_PKEY_CTX_set1_id(pctx, kId, sizeof kId - 1);
    EVP_MD_CTX_set_pkey_ctx(md, pctx);
    ok = ok && EVP_DigestSignInit(md, nullptr, EVP_sm3(), nullptr, sign_key) == 1 &&
         EVP_DigestSign(md, sig.data(), &sig_len, signed_data.data(), signed_data.size()) == 1;
    EVP_MD_CTX_free(md);
    EVP_PKEY_CTX_free(pctx);
    md = EVP_MD_CTX_new();
    pctx = EVP_PKEY_CTX_new(sign_key, nullptr);
    EVP_PKEY_CTX_set1_id(pctx, kId, sizeof kId - 1);
    EVP_MD_CTX_set_pkey_ctx(md, pctx);
    ok = ok && EVP_DigestVerifyInit(md, nullptr, EVP_sm3(), nullptr, sign_key) == 1 &&
         EVP_DigestVerify(md, sig.data(), sig_len, signed_data.data(), signed_data.size()) == 1;
    EVP_MD_CTX_free(md);
    EVP_PKEY_CTX_free(pctx);
    // The two certificates' signatures by the CA.
    ok = ok && X509_verify(sign_cert, ca_pub) == 1 && X509_verify(enc_cert, ca_pub) == 1;
    // The premaster secret: encrypt, decrypt.
    unsigned char premaster[48];
    RAND_bytes(premaster, sizeof premaster);
    gmtls::hs::Bytes cipher, plain;
    size_t plain_len = 0;
    bool decrypted = false;
    ok = ok && gmtls::hs::Sm2Encrypt(X509_get0_pubkey(enc_cert), premaster, sizeof premaster, &cipher) &&
         gmtls::hs::Sm2Decrypt(enc_key, cipher.data(), cipher.size(), &plain_len, &plain, &decrypted) && decrypted;
    if (!ok) {
      state.SkipWithError("SM2 operation failed");
      break;
    }
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetItemsProcessed(state.iterations());
  EVP_PKEY_free(sign_key);
  EVP_PKEY_free(enc_key);
  X509_free(ca);
  X509_free(sign_cert);
  X509_free(enc_cert);
}
BENCHMARK(BM_BareSm2Operations)->Apply(HandshakeRuns);

}  // namespace gmtls_hs_bench

int main(int argc, char** argv) { return zurtest::bench::RunBenchmarksInterleaved(argc, argv); }
