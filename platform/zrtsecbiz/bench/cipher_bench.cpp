// ZrtSecCipher with SM4-CBC over 1 MiB, against the same EVP calls made
// directly (init, padding, update, final on a fresh context).
//
//   build/bin/zrtsecbiz_cipher_bench (configured with -DBUILD_BENCHMARKS=ON) --benchmark_repetitions=5
//
// Compare bytes_per_second of BM_ZrtSecCipherSm4Cbc with BM_EvpSm4Cbc.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "zrtsecbiz/zrtsecbiz.h"
#include "zurtest/bench_aim.h"

namespace {

// 1 << 20 is 1,048,576, a multiple of the 16-byte SM4 block, so padding adds one whole block and
// the ciphertext takes 1,048,592 bytes. That is why both output buffers are 16 bytes longer than
// the input.
constexpr int32_t kCipherBenchBytes = 1 << 20;
constexpr uint8_t kCipherBenchKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                         0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
constexpr uint8_t kCipherBenchIv[16] = {};

std::vector<uint8_t> CipherBenchInput() {
  std::vector<uint8_t> input(kCipherBenchBytes);
  // 31 is odd, so the low byte runs through all 256 values before it repeats: 7, 38, 69 and so on,
  // 255 at i = 8, then 286 wraps to 30.
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i * 31 + 7);
  return input;
}

void BM_ZrtSecCipherSm4Cbc(benchmark::State& state) {
  const std::vector<uint8_t> input = CipherBenchInput();
  std::vector<uint8_t> output(kCipherBenchBytes + 16);
  for (auto _ : state) {
    // Tells the call how much room output has; set again in each pass so that a value stored
    // through the pointer cannot carry over.
    int32_t length = static_cast<int32_t>(output.size());
    const int32_t rc = ZrtSecCipher(kCipherBenchKey, 16, kZrtSecAlgSm4, 2, kCipherBenchIv, 1, 1, input.data(),
                                    kCipherBenchBytes, output.data(), &length);
    if (rc != 0) state.SkipWithError("ZrtSecCipher failed");
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(state.iterations() * kCipherBenchBytes);
}
BENCHMARK(BM_ZrtSecCipherSm4Cbc);

void BM_EvpSm4Cbc(benchmark::State& state) {
  const std::vector<uint8_t> input = CipherBenchInput();
  std::vector<uint8_t> output(kCipherBenchBytes + 16);
  for (auto _ : state) {
    // Lookup and context allocation stay inside the loop so that their cost counts in the baseline
    // rate.
    const EVP_CIPHER* cipher = EVP_get_cipherbyname("SM4-CBC");
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int update = 0;
    int final = 0;
    // The chain stops at the first failure, so a null cipher or context does not reach the cipher
    // calls. Update writes the 1,048,576 bytes of full blocks, and final puts the padding block
    // right behind them.
    const bool ok = cipher != nullptr && ctx != nullptr &&
                    EVP_CipherInit_ex(ctx, cipher, nullptr, kCipherBenchKey, kCipherBenchIv, 1) == 1 &&
                    EVP_CIPHER_CTX_set_padding(ctx, 1) == 1 &&
                    EVP_CipherUpdate(ctx, output.data(), &update, input.data(), kCipherBenchBytes) == 1 &&
                    EVP_CipherFinal_ex(ctx, output.data() + update, &final) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) state.SkipWithError("EVP failed");
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(state.iterations() * kCipherBenchBytes);
}
BENCHMARK(BM_EvpSm4Cbc);

// Aim: at least 0.7 of the direct EVP calls' rate.
const zurtest::bench::RateAim kCipherAim("BM_ZrtSecCipherSm4Cbc", "BM_EvpSm4Cbc", 0.7);

}  // namespace
