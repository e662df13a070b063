// The self-tests of the national-cipher algorithms (SM1, SM2, SM3, SM4) and
// of the strong random source.

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>
#include <vector>

#include "sec_internal.h"
#include "sec_ssl.h"

namespace {

// ---- known-answer material -----------------------------------------------------------

// Key and plaintext of the ECB tests, key and IV of the CBC and CTR tests.
constexpr uint8_t kSelfTestPattern[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                          0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
// The pattern twice: the plaintext of the CBC and CTR tests.
constexpr uint8_t kSelfTestPattern2[32] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA,
                                           0x98, 0x76, 0x54, 0x32, 0x10, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB,
                                           0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

// One block, because the pattern serves as both key and plaintext here. With padding off the
// ciphertext is as long as the input.
constexpr uint8_t kSm4EcbAnswer[16] = {0x68, 0x1E, 0xDF, 0x34, 0xD2, 0x06, 0x96, 0x5E,
                                       0x86, 0xB3, 0xE9, 0x4F, 0x53, 0x6E, 0x42, 0x46};
// The IV equals the first plaintext block, so the first XOR gives an all-zero block and the first
// 16 bytes are the encryption of zeros. Chaining makes the second half differ although both
// plaintext blocks are the same.
constexpr uint8_t kSm4CbcAnswer[32] = {0x26, 0x77, 0xf4, 0x6b, 0x09, 0xc1, 0x22, 0xcc, 0x97, 0x55, 0x33,
                                       0x10, 0x5b, 0xd4, 0xa2, 0x2a, 0xf6, 0x12, 0x5f, 0x72, 0x75, 0xce,
                                       0x55, 0x2c, 0x3a, 0x2b, 0xbc, 0xf5, 0x33, 0xde, 0x8a, 0x3b};
// The counter starts at the pattern, so the first keystream block is kSm4EcbAnswer. XORed with the
// plaintext it gives the first bytes here: 0x68 ^ 0x01 = 0x69, 0x1E ^ 0x23 = 0x3d.
constexpr uint8_t kSm4CtrAnswer[32] = {0x69, 0x3d, 0x9a, 0x53, 0x5b, 0xad, 0x5b, 0xb1, 0x78, 0x6f, 0x53,
                                       0xd7, 0x25, 0x3a, 0x70, 0x56, 0xbf, 0xb9, 0x61, 0x0e, 0xb9, 0xd1,
                                       0x5b, 0x16, 0x2d, 0xe1, 0x61, 0x75, 0x3a, 0xa7, 0xab, 0x84};

// SM3("abc"), the standard's test vector.
constexpr uint8_t kSm3AbcAnswer[32] = {0x66, 0xc7, 0xf0, 0xf4, 0x62, 0xee, 0xed, 0xd9, 0xd1, 0xf2, 0xd4,
                                       0x6b, 0xdc, 0x10, 0xe4, 0xe2, 0x41, 0x67, 0xc4, 0x87, 0x5c, 0xf2,
                                       0xf7, 0xa2, 0x29, 0x7d, 0xa0, 0x2b, 0x8f, 0x4b, 0xa8, 0xe0};

// The SM2 test pair: a key made for these tests only, not a secret.
constexpr uint8_t kSm2TestPrivate[32] = {0xa4, 0xca, 0x77, 0xe3, 0xb6, 0x1a, 0x84, 0x85, 0x08, 0x87, 0x62,
                                         0xae, 0xf6, 0xe1, 0xf5, 0xd2, 0x94, 0x57, 0xfc, 0x47, 0x9d, 0x05,
                                         0x01, 0xb1, 0x47, 0xac, 0x7f, 0xd8, 0xf4, 0xc1, 0x57, 0x08};
// An uncompressed point: the 0x04 marker, then 32 bytes each of X and Y, which makes 65. It must
// belong to kSm2TestPrivate, since both go into one key object.
constexpr uint8_t kSm2TestPublic[65] = {0x04, 0xa9, 0xef, 0x90, 0xf9, 0x00, 0x1b, 0x19, 0x7d, 0x26, 0x6c, 0x68, 0xdf,
                                        0x11, 0xb3, 0xdf, 0xf6, 0x53, 0x98, 0xb7, 0x21, 0x1f, 0xac, 0x56, 0x6d, 0x82,
                                        0x0d, 0x16, 0xd8, 0x4d, 0x21, 0x6d, 0x2c, 0x0e, 0xbf, 0xda, 0xbc, 0x30, 0xb3,
                                        0x1d, 0xb1, 0x10, 0x33, 0x30, 0x71, 0xbe, 0x09, 0x67, 0xfc, 0xef, 0x02, 0x8c,
                                        0x73, 0x5f, 0x77, 0xa8, 0x2e, 0x07, 0x0a, 0x19, 0x30, 0xb3, 0x8d, 0xab, 0xb3};
// The fixed plaintext and its ciphertext (ASN.1 C1C3C2) under the test key.
constexpr uint8_t kSm2Plain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                   0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
// The outer header 0x30 0x78 announces 120 bytes: two 32-byte integers (34 bytes each with their
// headers), a 32-byte hash (34) and the 16-byte encrypted text (18). With the two header bytes
// that is 122.
constexpr uint8_t kSm2Cipher[122] = {
    0x30, 0x78, 0x02, 0x20, 0x30, 0xd8, 0xba, 0xfb, 0x37, 0xdf, 0x0c, 0xab, 0x8e, 0x50, 0x7e, 0x6c, 0xb9, 0x53,
    0xe1, 0xee, 0x87, 0x41, 0xa7, 0x16, 0x00, 0xeb, 0xd2, 0x7c, 0x22, 0x33, 0xa9, 0xe7, 0x1b, 0xdd, 0x98, 0x02,
    0x02, 0x20, 0x3b, 0xbb, 0xcd, 0xbf, 0x39, 0xc8, 0x01, 0xe0, 0x61, 0x28, 0xbd, 0xef, 0xad, 0x00, 0x5f, 0x7b,
    0x25, 0xc2, 0x9c, 0x42, 0x3f, 0x2d, 0x26, 0x59, 0xb9, 0xb8, 0x2c, 0xec, 0xb0, 0x0e, 0xb1, 0xd4, 0x04, 0x20,
    0x18, 0x04, 0xa4, 0x1f, 0x59, 0x04, 0xd9, 0x6d, 0xb7, 0x85, 0x52, 0xd3, 0x0e, 0xfa, 0x42, 0x82, 0x34, 0xa8,
    0x3a, 0x1b, 0xb4, 0xf6, 0xf1, 0x00, 0xb3, 0x96, 0xe3, 0xcb, 0x52, 0xc0, 0x52, 0x72, 0x04, 0x10, 0x7f, 0xc2,
    0x76, 0x63, 0xb0, 0x99, 0x00, 0x92, 0xdc, 0xbd, 0x83, 0x45, 0xfc, 0x2f, 0xd9, 0x32};
// The DER signature (SM3, default distinguishing id) of "abc" under the test key.
constexpr uint8_t kSm2AbcSignature[70] = {
    0x30, 0x44, 0x02, 0x20, 0x27, 0x76, 0x17, 0x6e, 0xfd, 0xc1, 0x0e, 0x22, 0xf1, 0x6a, 0x88, 0x85, 0x3b, 0xdc,
    0x8b, 0x6a, 0xc3, 0x13, 0xf0, 0x1d, 0x7d, 0xdf, 0x3e, 0x7d, 0x2d, 0xa8, 0x50, 0xe5, 0xbe, 0x43, 0x26, 0x98,
    0x02, 0x20, 0x1b, 0xfb, 0xb2, 0x0f, 0x40, 0xad, 0xd3, 0x09, 0x8e, 0x9a, 0x92, 0x82, 0x0c, 0x56, 0x2b, 0x69,
    0x01, 0xc8, 0x17, 0x4a, 0xbd, 0x63, 0xdb, 0x95, 0xe9, 0x19, 0x10, 0x05, 0xf3, 0xc1, 0xe3, 0xf8};
// The plaintext of the encryption round trip.
constexpr uint8_t kSm2RoundTripPlain[12] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98};

using SelfTestKey = zrtsec_internal::SecPkey;
using SelfTestPkeyCtx = zrtsec_internal::SecOwned<EVP_PKEY_CTX>;
using SelfTestMdCtx = zrtsec_internal::SecOwned<EVP_MD_CTX>;

// ---- SM3 -------------------------------------------------------------------------------

bool Sm3SelfTest() {
  // The fetch returns a reference owned by this function, and null when no loaded provider offers
  // SM3, which counts as a failed test.
  EVP_MD* md = EVP_MD_fetch(nullptr, "SM3", nullptr);
  if (md == nullptr) return false;
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const bool done = EVP_Digest("abc", 3, digest, &length, md, nullptr) == 1;
  EVP_MD_free(md);
  // The length is compared before the bytes, so memcmp reads only what the digest call wrote.
  return done && length == sizeof kSm3AbcAnswer && std::memcmp(digest, kSm3AbcAnswer, length) == 0;
}

// ---- block ciphers ---------------------------------------------------------------------

// One cipher pass with padding off; false on any failure.
bool SelfTestCipherRun(const EVP_CIPHER* cipher, bool encrypt, const uint8_t* key, const uint8_t* iv, const uint8_t* in,
                       int inLength, std::vector<uint8_t>* out) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (ctx == nullptr) return false;
  // An update may write more than its input length for some ciphers, so the buffer gets one
  // maximal block of headroom; the real size is set at the end.
  out->assign(static_cast<size_t>(inLength) + EVP_MAX_BLOCK_LENGTH, 0);
  int n = 0;
  int tail = 0;
  // The order matters: padding is switched off on a context that already has its cipher, and
  // before any data goes in. With padding left on, a 16-byte ECB input would grow to 32 bytes and
  // miss the caller's size check. With it off, the final call fails if a block mode is left with a
  // partial block.
  const bool ok = EVP_CipherInit_ex(ctx, cipher, nullptr, key, iv, encrypt ? 1 : 0) == 1 &&
                  EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                  EVP_CipherUpdate(ctx, out->data(), &n, in, inLength) == 1 &&
                  EVP_CipherFinal_ex(ctx, out->data() + n, &tail) == 1;
  EVP_CIPHER_CTX_free(ctx);
  // The output shrinks to the bytes really produced, or to nothing after a failure, so no partial
  // result reaches the caller.
  out->resize(ok ? static_cast<size_t>(n + tail) : 0);
  return ok;
}

// Encrypts the plaintext with the named cipher, compares with the answer,
// and decrypts it back. A cipher the TLS library does not offer fails.
bool CipherKnownAnswerTest(const char* name, const uint8_t* key, const uint8_t* plain, int plainLength,
                           const uint8_t* expected, const uint8_t* iv) {
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
  if (cipher == nullptr) return false;
  std::vector<uint8_t> encrypted;
  std::vector<uint8_t> decrypted;
  // The chain stops at the first failure. A row without a known answer fails before any cipher
  // runs, each size is checked before its memcmp, and the decryption works on ciphertext already
  // proven equal to the answer.
  const bool ok =
      expected != nullptr && SelfTestCipherRun(cipher, true, key, iv, plain, plainLength, &encrypted) &&
      encrypted.size() == static_cast<size_t>(plainLength) &&
      std::memcmp(encrypted.data(), expected, encrypted.size()) == 0 &&
      SelfTestCipherRun(cipher, false, key, iv, encrypted.data(), static_cast<int>(encrypted.size()), &decrypted) &&
      decrypted.size() == static_cast<size_t>(plainLength) &&
      std::memcmp(decrypted.data(), plain, decrypted.size()) == 0;
  EVP_CIPHER_free(cipher);
  return ok;
}

// One row of a cipher table. The pointers refer to static arrays and own nothing. Both plain and
// expected must hold at least plainLength bytes, as that many are read from each. The key is not
// in the row because CipherAnswersPass uses kSelfTestPattern for all of them.
struct CipherAnswer {
  // The algorithm name handed to EVP_CIPHER_fetch, so it must be spelled as the TLS library's
  // providers know it.
  const char* name;
  const uint8_t* plain;
  int plainLength;
  const uint8_t* expected;  // null: no known answer in this build
  // Null for ECB, which takes no IV.
  const uint8_t* iv;
};

// SM1 is a hardware cipher; the TLS library in use offers none, so its
// lookup fails and so does the test (no answers are known for it).
const CipherAnswer kSm1Answers[] = {
    {"SM1-ECB", kSelfTestPattern, 16, nullptr, nullptr},
    {"SM1-CTR", kSelfTestPattern2, 32, nullptr, kSelfTestPattern},
};
const CipherAnswer kSm4Answers[] = {
    {"SM4-ECB", kSelfTestPattern, 16, kSm4EcbAnswer, nullptr},
    {"SM4-CBC", kSelfTestPattern2, 32, kSm4CbcAnswer, kSelfTestPattern},
    {"SM4-CTR", kSelfTestPattern2, 32, kSm4CtrAnswer, kSelfTestPattern},
};

// Taking the array by reference lets the compiler deduce the row count, so a row added to a table
// is tested without further changes. The first failing row ends the run.
template <size_t N>
bool CipherAnswersPass(const CipherAnswer (&answers)[N]) {
  for (const CipherAnswer& row : answers) {
    if (!CipherKnownAnswerTest(row.name, kSelfTestPattern, row.plain, row.plainLength, row.expected, row.iv)) {
      return false;
    }
  }
  return true;
}

// ---- SM2 -------------------------------------------------------------------------------

// The test pair as a key object.
SelfTestKey Sm2TestKey() {
  OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
  BIGNUM* priv = BN_bin2bn(kSm2TestPrivate, sizeof kSm2TestPrivate, nullptr);
  OSSL_PARAM* params = nullptr;
  // The builder keeps pointers to the pushed values and copies them only in
  // OSSL_PARAM_BLD_to_param, so priv has to stay alive until then. A length of 0 for the group
  // name means that the string's own length is taken.
  if (build != nullptr && priv != nullptr &&
      OSSL_PARAM_BLD_push_utf8_string(build, OSSL_PKEY_PARAM_GROUP_NAME, "SM2", 0) == 1 &&
      OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_PRIV_KEY, priv) == 1 &&
      OSSL_PARAM_BLD_push_octet_string(build, OSSL_PKEY_PARAM_PUB_KEY, kSm2TestPublic, sizeof kSm2TestPublic) == 1) {
    params = OSSL_PARAM_BLD_to_param(build);
  }
  EVP_PKEY* key = nullptr;
  if (params != nullptr) {
    SelfTestPkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr));
    // The key is built from both halves as given; nothing is generated. On failure key stays null
    // and the caller sees a null handle.
    if (ctx == nullptr || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_KEYPAIR, params) != 1) {
      key = nullptr;
    }
  }
  // Reached on success and failure alike. The free functions accept null, so no step above needs
  // its own cleanup. The private number is wiped as it is released.
  OSSL_PARAM_free(params);
  BN_clear_free(priv);
  OSSL_PARAM_BLD_free(build);
  return SelfTestKey(key);
}

// The second key: in secure-key mode the pair of zone 2 (the zone stays 2),
// in file mode the test pair again.
SelfTestKey Sm2SecondKey(bool sign) {
  if (!zrtsec_internal::SecState().seckey_mode) return Sm2TestKey();
  // The zone is switched before the export, and a failure of either step yields a null key, which
  // fails the calling test.
  if (ZrtSecSwitchKeyZone(2) != 0) return nullptr;
  EVP_PKEY* key = nullptr;
  if (ExportPrivateKeyFromSeckey(nullptr, nullptr, sign ? 1 : 0, &key) != 0) return nullptr;
  return SelfTestKey(key);
}

// Decrypts in two calls: the first, without a buffer, asks for the size, the second writes the
// data. The contents of out count only when the result is true.
bool Sm2Decrypt(EVP_PKEY* key, const uint8_t* in, size_t inLength, std::vector<uint8_t>* out) {
  SelfTestPkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  size_t length = 0;
  if (ctx == nullptr || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_decrypt(ctx.get(), nullptr, &length, in, inLength) != 1) {
    return false;
  }
  out->assign(length, 0);
  // length goes in as the buffer's capacity and comes back as the number of bytes written, hence
  // the resize after it.
  if (EVP_PKEY_decrypt(ctx.get(), out->data(), &length, in, inLength) != 1) return false;
  out->resize(length);
  return true;
}

// SM2 encryption uses a fresh random number each time, so its output can't be compared with a
// fixed ciphertext. The check is instead that decrypting with the same key gives the plaintext
// back.
bool Sm2EncDecRoundTrip(EVP_PKEY* key) {
  SelfTestPkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  size_t length = 0;
  if (ctx == nullptr || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_encrypt(ctx.get(), nullptr, &length, kSm2RoundTripPlain, sizeof kSm2RoundTripPlain) != 1) {
    return false;
  }
  std::vector<uint8_t> encrypted(length);
  if (EVP_PKEY_encrypt(ctx.get(), encrypted.data(), &length, kSm2RoundTripPlain, sizeof kSm2RoundTripPlain) != 1) {
    return false;
  }
  // The size query gives an upper bound. The DER integers inside the ciphertext vary in length, so
  // the buffer is cut to the real size before it is decrypted.
  encrypted.resize(length);
  // The size query gives the plaintext's size exactly.
  SelfTestPkeyCtx dctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  size_t plainLength = 0;
  if (dctx == nullptr || EVP_PKEY_decrypt_init(dctx.get()) != 1 ||
      EVP_PKEY_decrypt(dctx.get(), nullptr, &plainLength, encrypted.data(), encrypted.size()) != 1 ||
      plainLength != sizeof kSm2RoundTripPlain) {
    return false;
  }
  std::vector<uint8_t> decrypted;
  return Sm2Decrypt(key, encrypted.data(), encrypted.size(), &decrypted) &&
         decrypted.size() == sizeof kSm2RoundTripPlain &&
         std::memcmp(decrypted.data(), kSm2RoundTripPlain, decrypted.size()) == 0;
}

// Passes at the first success among three attempts: decrypting the fixed ciphertext, a round trip
// with the test key, a round trip with the second key. In file mode the last one repeats the test
// key with new randomness.
bool Sm2EncryptSelfTest() {
  SelfTestKey test = Sm2TestKey();
  // Loaded before the known answer is tried. In secure-key mode the zone switch therefore happens
  // on every run, and a failed switch or export fails the test whatever the known answer would
  // give.
  SelfTestKey second = Sm2SecondKey(false);
  if (test == nullptr || second == nullptr) return false;
  std::vector<uint8_t> plain;
  if (Sm2Decrypt(test.get(), kSm2Cipher, sizeof kSm2Cipher, &plain) && plain.size() == sizeof kSm2Plain &&
      std::memcmp(plain.data(), kSm2Plain, plain.size()) == 0) {
    return true;
  }
  return Sm2EncDecRoundTrip(test.get()) || Sm2EncDecRoundTrip(second.get());
}

// Only a result of 1 counts as a match. OpenSSL reports a wrong signature as 0 and some errors as
// negative values, so testing for non-zero would accept errors.
bool Sm2Verify(EVP_PKEY* key, const uint8_t* data, size_t length, const uint8_t* signature, size_t signatureLength) {
  SelfTestMdCtx ctx(EVP_MD_CTX_new());
  return ctx != nullptr && EVP_DigestVerifyInit_ex(ctx.get(), nullptr, "SM3", nullptr, nullptr, key, nullptr) == 1 &&
         EVP_DigestVerify(ctx.get(), signature, signatureLength, data, length) == 1;
}

// Signs 128 zero bytes and verifies the result with the same key. SM2 signatures contain a random
// part, so a new signature can't be compared with a stored one.
bool Sm2SignVerifyRoundTrip(EVP_PKEY* key) {
  const uint8_t zeros[128] = {};
  SelfTestMdCtx ctx(EVP_MD_CTX_new());
  size_t length = 0;
  if (ctx == nullptr || EVP_DigestSignInit_ex(ctx.get(), nullptr, "SM3", nullptr, nullptr, key, nullptr) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &length, zeros, sizeof zeros) != 1) {
    return false;
  }
  std::vector<uint8_t> signature(length);
  if (EVP_DigestSign(ctx.get(), signature.data(), &length, zeros, sizeof zeros) != 1) return false;
  // Passes length, not signature.size(): the query returned the maximum, while a DER signature is
  // shorter when its integers need no leading zero byte. The stored one for "abc" has 70 bytes,
  // for example, where 72 is the maximum.
  return Sm2Verify(key, zeros, sizeof zeros, signature.data(), length);
}

// Built like Sm2EncryptSelfTest: both keys must load, then the first success among the stored
// signature and the two round trips decides.
bool Sm2SignSelfTest() {
  SelfTestKey test = Sm2TestKey();
  SelfTestKey second = Sm2SecondKey(true);
  if (test == nullptr || second == nullptr) return false;
  if (Sm2Verify(test.get(), reinterpret_cast<const uint8_t*>("abc"), 3, kSm2AbcSignature, sizeof kSm2AbcSignature)) {
    return true;
  }
  return Sm2SignVerifyRoundTrip(test.get()) || Sm2SignVerifyRoundTrip(second.get());
}

// ---- random sample test ----------------------------------------------------------------

struct RandomSampleRow {
  int32_t testClass;  // not compared
  // Number of successful draws a round needs.
  int32_t groups;
  // Size of one draw, which is also the size of the one buffer used for all draws.
  int32_t groupBytes;
  // Failed draws a round may have before it is given up.
  int32_t toleratedFailures;
  // How often a given-up round may be started again from zero.
  int32_t extraRounds;
};
constexpr RandomSampleRow kRandomSampleRows[] = {
    {3, 20, 10000, 2, 1},   {3, 5, 10000, 1, 1},  {3, 1, 256, 1, 1},
    {4, 20, 1000000, 2, 1}, {4, 4, 100000, 1, 1}, {4, 50, 1000000, 3, 1},
};

}  // namespace

// Returns 0 on a pass, otherwise the error code of the part that failed. Code 0x20100 covers both
// SM2 halves and runs encryption first, so a signature error from it means that encryption had
// passed; 0x20200 and 0x20800 run one half each.
int32_t ZrtSecAlgorithmSelfTest(uint32_t algorithm) {
  switch (algorithm) {
    case 1:
      return Sm3SelfTest() ? 0 : ZRTSEC_ERR_SM3_TEST;
    case 0x100:
      return CipherAnswersPass(kSm1Answers) ? 0 : ZRTSEC_ERR_SM1_TEST;
    case 0x400:
      return CipherAnswersPass(kSm4Answers) ? 0 : ZRTSEC_ERR_SM4_TEST;
    case 0x20100:
      if (!Sm2EncryptSelfTest()) return ZRTSEC_ERR_SM2_ENC_TEST;
      return Sm2SignSelfTest() ? 0 : ZRTSEC_ERR_SM2_SIGN_TEST;
    case 0x20200:
      return Sm2SignSelfTest() ? 0 : ZRTSEC_ERR_SM2_SIGN_TEST;
    case 0x20800:
      return Sm2EncryptSelfTest() ? 0 : ZRTSEC_ERR_SM2_ENC_TEST;
    default:
      return ZRTSEC_ERR_ALG_UNSUPPORTED;
  }
}

// The result is the source's own success report for a 32-byte draw. The bytes are wiped on both
// outcomes and never leave the function.
int32_t ZrtSecRandomSelfTest() {
  uint8_t bytes[32];
  const bool ok = zrtsec_internal::SecStrongRandBytes(bytes, sizeof bytes);
  OPENSSL_cleanse(bytes, sizeof bytes);
  return ok ? 0 : ZRTSEC_ERR_RAND_TEST;
}

int32_t ZrtSecRandomSampleTest(int32_t testClass, int32_t row) {
  if (testClass != 3) return ZRTSEC_ERR_RAND_TEST;
  // The row indexes the table directly, so negative values and values from the table's length
  // upward are refused first.
  if (row < 0 || row >= static_cast<int32_t>(std::size(kRandomSampleRows))) return ZRTSEC_ERR_RAND_TEST;
  const RandomSampleRow& parameters = kRandomSampleRows[row];
  std::vector<uint8_t> group;
  // A group can take 1000000 bytes. Running out of memory is turned into the error code here, so
  // this bad_alloc doesn't reach the caller.
  try {
    group.resize(static_cast<size_t>(parameters.groupBytes));
  } catch (const std::bad_alloc&) {
    return ZRTSEC_ERR_RAND_TEST;
  }
  int32_t remaining = parameters.groups;
  int32_t failures = 0;
  int32_t extraRoundsUsed = 0;
  // Row 0 as an example: 20 draws must succeed. The first two failures are tolerated, the third
  // starts the one extra round with 20 draws to go and a cleared failure count, two more are
  // tolerated, and the sixth ends the test with an error. Each failure uses up part of a finite
  // allowance, so a source that keeps failing can't loop forever.
  while (remaining > 0) {
    if (zrtsec_internal::SecStrongRandBytes(group.data(), group.size())) {
      --remaining;
      continue;
    }
    // A tolerated failure leaves remaining as it is, so the group is drawn again and not skipped.
    if (failures < parameters.toleratedFailures) {
      ++failures;
    } else if (extraRoundsUsed < parameters.extraRounds) {
      ++extraRoundsUsed;
      remaining = parameters.groups;
      failures = 0;
    } else {
      OPENSSL_cleanse(group.data(), group.size());
      return ZRTSEC_ERR_RAND_TEST;
    }
  }
  // A vector releases its memory without clearing it, so the random bytes are wiped here and on
  // the error exit above.
  OPENSSL_cleanse(group.data(), group.size());
  return 0;
}
