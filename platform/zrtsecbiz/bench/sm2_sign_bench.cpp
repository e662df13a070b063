// SM2 signing as the sign consistency test does it (SignRandVerify in the
// national-cipher zone: 32 random bytes signed with SM3 and verified),
// against the same EVP calls made directly.
//
//   build/bin/zrtsecbiz_sm2_sign_bench --benchmark_repetitions=5
//
// Compare items_per_second of BM_LibrarySm2SignVerify with BM_BaselineSm2SignVerify.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <string>

#include "sec_internal.h"
#include "zurtest/bench_aim.h"

namespace {

EVP_PKEY* Sm2BenchKey() {
  // Made once on the first call and kept for the life of the process, so both benchmarks sign with
  // the same key and key generation stays out of their timed loops.
  static EVP_PKEY* key = [] {
    EVP_PKEY* made = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr);
    if (ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1) (void)EVP_PKEY_keygen(ctx, &made);
    EVP_PKEY_CTX_free(ctx);
    return made;
  }();
  return key;
}

void BM_LibrarySm2SignVerify(benchmark::State& state) {
  EVP_PKEY* key = Sm2BenchKey();
  // Written to the library's shared state before the loop; it stays 2 after this function returns.
  zrtsec_internal::SecState().key_zone = 2;
  for (auto _ : state) {
    // Cleared in each pass so that a 1 from an earlier pass cannot hide a failed verification.
    int32_t ok = 0;
    const int32_t rc = zrtsec_internal::SignRandVerify(key, key, &ok);
    if (rc != 0 || ok != 1) state.SkipWithError("SignRandVerify failed");
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LibrarySm2SignVerify);

void BM_BaselineSm2SignVerify(benchmark::State& state) {
  EVP_PKEY* key = Sm2BenchKey();
  static const char kId[] = "1234567812345678";
  // Room for the longest DER signature. Real lengths vary with the two integers inside, so
  // sigLength starts from this capacity in each pass and the final call lowers it to the bytes
  // written.
  std::string sig(static_cast<size_t>(EVP_PKEY_get_size(key)), '\0');
  for (auto _ : state) {
    unsigned char rand[32];
    RAND_bytes(rand, sizeof rand);
    EVP_MD_CTX* sign = EVP_MD_CTX_new();
    EVP_PKEY_CTX* pctx = nullptr;
    EVP_DigestSignInit(sign, &pctx, EVP_sm3(), nullptr, key);
    // The id enters the digest ahead of the message, so it is set before the first update and must
    // be the same on the verifying side. sizeof counts the closing NUL, so 17 - 1 gives 16 bytes.
    EVP_PKEY_CTX_set1_id(pctx, kId, sizeof kId - 1);
    EVP_DigestSignUpdate(sign, rand, sizeof rand);
    size_t sigLength = sig.size();
    EVP_DigestSignFinal(sign, reinterpret_cast<unsigned char*>(sig.data()), &sigLength);
    EVP_MD_CTX_free(sign);
    EVP_MD_CTX* verify = EVP_MD_CTX_new();
    // pctx now points to the key context owned by verify; the one of sign went with its digest
    // context, so neither is freed separately.
    EVP_DigestVerifyInit(verify, &pctx, EVP_sm3(), nullptr, key);
    EVP_PKEY_CTX_set1_id(pctx, kId, sizeof kId - 1);
    EVP_DigestVerifyUpdate(verify, rand, sizeof rand);
    const int ok = EVP_DigestVerifyFinal(verify, reinterpret_cast<const unsigned char*>(sig.data()), sigLength);
    EVP_MD_CTX_free(verify);
    if (ok != 1) state.SkipWithError("verify failed");
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineSm2SignVerify);

// Aim: at least 0.7 of the direct EVP calls' rate.
const zurtest::bench::RateAim kSignAim("BM_LibrarySm2SignVerify", "BM_BaselineSm2SignVerify", 0.7);

}  // namespace
