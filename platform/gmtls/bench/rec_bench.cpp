// Record protection of 16 KB records beside bare EVP calls over the same
// bytes.
//
// BM_BareProtect: SM4-CBC encryption (key set once, IV per record) of
// data || HMAC-SM3 || padding, the HMAC over the 13-byte header and the data:
// the least an SM4-CBC/HMAC-SM3 record costs.
// BM_RecordProtect: RecordCipher::Seal of the same record under ECC-SM4-SM3
// (random explicit IV included).
// BM_BareUnprotect / BM_RecordUnprotect: the reverse; the record layer's
// opening checks the padding and the MAC in constant time.
// Aims: each record-layer rate at least 0.8 of its bare one.
// BM_OpenBadPadding / BM_OpenBadMac: opening a 1 KB record (736 data bytes,
// MAC, 256 padding bytes) whose padding is wrong, or whose padding is right
// and MAC wrong; aims: each rate at least 0.95 of the other (no difference
// beyond 5%).
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   build/bin/gmtls_rec_bench

#include <benchmark/benchmark.h>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstring>
#include <vector>

#include "gmtls/record.h"
#include "gmtls/suites.h"
#include "zurtest/bench_aim.h"

namespace gmtls_rec_bench {

constexpr size_t kLen = 16384;
constexpr size_t kMac = 32;
constexpr size_t kPad = 16 - ((kLen + kMac) % 16);  // padding bytes (16)
constexpr size_t kInner = kLen + kMac + kPad;

const uint8_t kMacKey[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                             17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
const uint8_t kKey[16] = {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x5b, 0x5c, 0x5d, 0x5e, 0x5f, 0x60};

struct Bare {
  EVP_CIPHER_CTX* enc = EVP_CIPHER_CTX_new();
  EVP_CIPHER_CTX* dec = EVP_CIPHER_CTX_new();
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  EVP_MAC_CTX* hmac = EVP_MAC_CTX_new(mac);
  Bare() {
    const uint8_t iv[16] = {};
    EVP_EncryptInit_ex2(enc, EVP_sm4_cbc(), kKey, iv, nullptr);
    EVP_DecryptInit_ex2(dec, EVP_sm4_cbc(), kKey, iv, nullptr);
    EVP_CIPHER_CTX_set_padding(enc, 0);
    EVP_CIPHER_CTX_set_padding(dec, 0);
    OSSL_PARAM params[2] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>("SM3"), 0),
                            OSSL_PARAM_END};
    EVP_MAC_init(hmac, kMacKey, sizeof(kMacKey), params);
  }
  ~Bare() {
    EVP_CIPHER_CTX_free(enc);
    EVP_CIPHER_CTX_free(dec);
    EVP_MAC_CTX_free(hmac);
    EVP_MAC_free(mac);
  }
  bool Mac(const uint8_t* header, const uint8_t* data, size_t len, uint8_t* out) {
    size_t n = 0;
    return EVP_MAC_init(hmac, nullptr, 0, nullptr) == 1 && EVP_MAC_update(hmac, header, 13) == 1 &&
           EVP_MAC_update(hmac, data, len) == 1 && EVP_MAC_final(hmac, out, &n, 64) == 1;
  }
};

const uint8_t kHeader[13] = {0, 0, 0, 0, 0, 0, 0, 0, 23, 1, 1, kLen >> 8, kLen & 0xff};

void BM_BareProtect(benchmark::State& state) {
  Bare bare;
  std::vector<uint8_t> data(kLen, 0x33);
  std::vector<uint8_t> out(16 + kInner);
  for (auto _ : state) {
    uint8_t* body = out.data() + 16;
    std::memcpy(body, data.data(), kLen);
    bool ok = bare.Mac(kHeader, body, kLen, body + kLen);
    std::memset(body + kLen + kMac, kPad - 1, kPad);
    int n = 0;
    ok = ok && EVP_EncryptInit_ex2(bare.enc, nullptr, nullptr, out.data(), nullptr) == 1 &&
         EVP_EncryptUpdate(bare.enc, body, &n, body, static_cast<int>(kInner)) == 1;
    if (!ok) {
      state.SkipWithError("bare protect failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLen));
}

std::unique_ptr<gmtls::RecordCipher> MakeCipher() {
  return gmtls::RecordCipher::Create(*gmtls::FindSuite(gmtls::GMSSL_CK_ECC_SM4_SM3), kMacKey, 32, kKey, 16);
}

void BM_RecordProtect(benchmark::State& state) {
  auto cipher = MakeCipher();
  std::vector<uint8_t> data(kLen, 0x33);
  std::vector<uint8_t> out(cipher ? cipher->SealedLen(kLen) : 0);
  for (auto _ : state) {
    size_t n = 0;
    if (!cipher || !cipher->Seal(0, 23, 0x0101, data.data(), kLen, out.data(), &n)) {
      state.SkipWithError("seal failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLen));
}

// One protected record (IV || ciphertext) to open, made by the record layer.
std::vector<uint8_t> SealedRecord() {
  auto cipher = MakeCipher();
  std::vector<uint8_t> data(kLen, 0x33);
  std::vector<uint8_t> out(cipher->SealedLen(kLen));
  size_t n = 0;
  cipher->Seal(0, 23, 0x0101, data.data(), kLen, out.data(), &n);
  out.resize(n);
  return out;
}

void BM_BareUnprotect(benchmark::State& state) {
  Bare bare;
  const std::vector<uint8_t> rec = SealedRecord();
  std::vector<uint8_t> plain(rec.size());
  for (auto _ : state) {
    int n = 0;
    uint8_t mac[64];
    bool ok = EVP_DecryptInit_ex2(bare.dec, nullptr, nullptr, rec.data(), nullptr) == 1 &&
              EVP_DecryptUpdate(bare.dec, plain.data(), &n, rec.data() + 16, static_cast<int>(rec.size() - 16)) == 1;
    const size_t pad = plain[static_cast<size_t>(n) - 1] + 1u;
    const size_t len = static_cast<size_t>(n) - pad - kMac;
    ok = ok && bare.Mac(kHeader, plain.data(), len, mac) && CRYPTO_memcmp(mac, plain.data() + len, kMac) == 0;
    if (!ok) {
      state.SkipWithError("bare unprotect failed");
      break;
    }
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLen));
}

void BM_RecordUnprotect(benchmark::State& state) {
  auto cipher = MakeCipher();
  const std::vector<uint8_t> rec = SealedRecord();
  std::vector<uint8_t> buf(rec.size());
  for (auto _ : state) {
    std::memcpy(buf.data(), rec.data(), rec.size());
    size_t plain = 0;
    if (!cipher->Open(0, 23, 0x0101, buf.data(), buf.size(), &plain) || plain != kLen) {
      state.SkipWithError("open failed");
      break;
    }
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLen));
}

// A 1 KB record built with bare EVP calls: 736 data bytes, the HMAC, 256
// bytes of padding 255; one padding byte or one MAC bit spoiled.
std::vector<uint8_t> SpoiledRecord(bool spoil_pad) {
  Bare bare;
  constexpr size_t kData = 1024 - kMac - 256;
  std::vector<uint8_t> rec(16 + 1024);
  uint8_t* body = rec.data() + 16;
  std::memset(body, 0x44, kData);
  const uint8_t header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 23, 1, 1, kData >> 8, kData & 0xff};
  bare.Mac(header, body, kData, body + kData);
  std::memset(body + kData + kMac, 255, 256);
  if (spoil_pad) {
    body[kData + kMac] ^= 1;
  } else {
    body[kData] ^= 1;
  }
  int n = 0;
  EVP_EncryptInit_ex2(bare.enc, nullptr, nullptr, rec.data(), nullptr);
  EVP_EncryptUpdate(bare.enc, body, &n, body, 1024);
  return rec;
}

void OpenSpoiled(benchmark::State& state, bool spoil_pad) {
  auto cipher = MakeCipher();
  const std::vector<uint8_t> rec = SpoiledRecord(spoil_pad);
  std::vector<uint8_t> buf(rec.size());
  for (auto _ : state) {
    std::memcpy(buf.data(), rec.data(), rec.size());
    size_t plain = 0;
    if (cipher->Open(0, 23, 0x0101, buf.data(), buf.size(), &plain)) {
      state.SkipWithError("a spoiled record opened");
      break;
    }
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_OpenBadPadding(benchmark::State& state) { OpenSpoiled(state, true); }
void BM_OpenBadMac(benchmark::State& state) { OpenSpoiled(state, false); }

BENCHMARK(BM_BareProtect);
BENCHMARK(BM_RecordProtect);
BENCHMARK(BM_BareUnprotect);
BENCHMARK(BM_RecordUnprotect);
BENCHMARK(BM_OpenBadPadding)->MinTime(0.5);
BENCHMARK(BM_OpenBadMac)->MinTime(0.5);

const zurtest::bench::RateAim kProtectAim("BM_RecordProtect", "BM_BareProtect", 0.8);
const zurtest::bench::RateAim kUnprotectAim("BM_RecordUnprotect", "BM_BareUnprotect", 0.8);
const zurtest::bench::RateAim kPaddingAim("BM_OpenBadPadding", "BM_OpenBadMac", 0.95);
const zurtest::bench::RateAim kMacAim("BM_OpenBadMac", "BM_OpenBadPadding", 0.95);

}  // namespace gmtls_rec_bench
