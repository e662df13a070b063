// The suite records and their look-ups.

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "gmtls/suites.h"

namespace gmtls_suites_table_test {

using namespace gmtls;

// Checks the cipher suite records and their look-ups against values written out by hand. Each row
// of a table goes through one parameterised test, which finds the record by id and compares it
// field by field. The next tests run the GMSSL look-ups by index, by two wire bytes and by 32-bit
// id, and check that the last two agree. The remaining ones cover the list offered for a version
// and an encryption that is undone with OpenSSL.
struct SuiteRow {
  const char* name;
  const char* stdname;
  uint32_t id;
  uint32_t mkey, auth, enc, mac;
  int tls;
  int min_dtls;
  uint32_t strength;
  uint32_t alg2;
  int bits;
};

// A record that lost either flag fails the exact comparison of algo_strength.
constexpr uint32_t kQ = SSL_HIGH | SSL_NOT_DEFAULT;
const SuiteRow kRows[] = {
    {"ECDHE-SM4-SM3", "GMSSL_ECDHE_SM4_SM3", 0x0300E011, 0x4, 0x8000, 0x400000, 0x400, 0x0101, 0x0100, SSL_HIGH,
     0xc0c, 128},
    {"ECC-SM4-SM3", "GMSSL_ECC_SM4_SM3", 0x0300E013, 0x8000, 0x8000, 0x400000, 0x400, 0x0101, 0x0100, SSL_HIGH,
     0xc0c, 128},
    {"QKN-RSA-AES256-SHA256", "TLS_QKN_RSA_WITH_AES_256_CBC_SHA256", 0x0300FF01, 0x10000, 0x1, 0x80, 0x10, 0x0303,
     0xFEFD, kQ, 0x404, 256},
    {"QKN-SM2-SM4-SM3", "TLS_QKN_SM2_WITH_SM4_CBC_SM3", 0x0300FF02, 0x10000, 0x8000, 0x400000, 0x400, 0x0303, 0xFEFD,
     kQ, 0xc0c, 256},
    {"AQKN-AES256-SHA256", "TLS_QKN_anon_WITH_AES_256_CBC_SHA256", 0x0300FF03, 0x10000, 0x4, 0x80, 0x10, 0x0303,
     0xFEFD, kQ, 0x404, 256},
    {"AQKN-SM4-SM3", "TLS_QKN_anon_WITH_SM4_CBC_SM3", 0x0300FF04, 0x10000, 0x4, 0x400000, 0x400, 0x0303, 0xFEFD, kQ,
     0xc0c, 256},
    {"PSK-SM4-SM3", "TLS_PSK_WITH_SM4_CBC_SM3", 0x0300FF05, 0x10000, 0x8000, 0x400000, 0x400, 0x0303, 0xFEFD, kQ,
     0xc0c, 256},
    {"QKN-SM2-QTSM4-QTSM3", "TLS_QKN_SM2_WITH_QTSM4_CBC_QTSM3", 0x0300FF06, 0x20000, 0x8000, 0x800000, 0x800, 0x0303,
     0xFEFD, kQ, 0xc0c, 256},
};

class SuiteRowTest : public ::testing::TestWithParam<SuiteRow> {};

TEST_P(SuiteRowTest, RecordHasEveryField) {
  const SuiteRow& r = GetParam();
  const CipherSuite* c = FindSuite(r.id);
  // Stops here on an unknown id, since the lines below read through c; the streamed name tells
  // which row failed.
  ASSERT_NE(c, nullptr) << r.name;
  EXPECT_EQ(c->valid, 1);
  EXPECT_STREQ(c->name, r.name);
  EXPECT_STREQ(c->stdname, r.stdname);
  EXPECT_EQ(c->algorithm_mkey, r.mkey);
  EXPECT_EQ(c->algorithm_auth, r.auth);
  EXPECT_EQ(c->algorithm_enc, r.enc);
  EXPECT_EQ(c->algorithm_mac, r.mac);
  // Both ends of the TLS range are compared with one column, so each suite belongs to a single
  // version: 0x0101 for the GMSSL rows, 0x0303 for the others.
  EXPECT_EQ(c->min_tls, r.tls);
  EXPECT_EQ(c->max_tls, r.tls);
  EXPECT_EQ(c->min_dtls, r.min_dtls);
  EXPECT_EQ(c->max_dtls, 0xFEFD);
  EXPECT_EQ(c->algo_strength, r.strength);
  EXPECT_EQ(c->algorithm2, r.alg2);
  EXPECT_EQ(c->strength_bits, r.bits);
  EXPECT_EQ(c->alg_bits, r.bits);
  EXPECT_EQ(c->wire(), r.id & 0xFFFF);
}

INSTANTIATE_TEST_SUITE_P(Table, SuiteRowTest, ::testing::ValuesIn(kRows));

// Index 0 is ECC-SM4-SM3, the reverse of the order in which OfferedSuites lists the two. Index 2,
// equal to the count, is already out of range and gives nullptr.
TEST(GmsslLookupTest, IndexesCountFromTheEnd) {
  EXPECT_EQ(gmssl_num_ciphers(), 2u);
  ASSERT_NE(gmssl_get_cipher(0), nullptr);
  EXPECT_STREQ(gmssl_get_cipher(0)->name, "ECC-SM4-SM3");
  ASSERT_NE(gmssl_get_cipher(1), nullptr);
  EXPECT_STREQ(gmssl_get_cipher(1)->name, "ECDHE-SM4-SM3");
  EXPECT_EQ(gmssl_get_cipher(2), nullptr);
  EXPECT_EQ(gmssl_get_cipher(100), nullptr);
}

struct ByIdCase {
  uint8_t wire[2];
  const char* name;  // nullptr: not found
};

class GmsslByCharTest : public ::testing::TestWithParam<ByIdCase> {};

TEST_P(GmsslByCharTest, FindsGmsslSuitesAndSignallingValuesOnly) {
  const ByIdCase& c = GetParam();
  const CipherSuite* by_char = gmssl_get_cipher_by_char(c.wire);
  // The high byte comes first on the wire: {0xE0, 0x13} gives 0x0300E013.
  const uint32_t id = 0x03000000u | (c.wire[0] << 8) | c.wire[1];
  const CipherSuite* by_id = gmssl_get_cipher_by_id(id);
  // Compares pointers, so both look-ups must return the same record, or both nullptr.
  EXPECT_EQ(by_char, by_id);
  if (c.name == nullptr) {
    EXPECT_EQ(by_char, nullptr);
  } else {
    ASSERT_NE(by_char, nullptr);
    EXPECT_STREQ(by_char->name, c.name);
    EXPECT_EQ(by_char->id, id);
  }
}

INSTANTIATE_TEST_SUITE_P(Wire, GmsslByCharTest,
                         ::testing::Values(ByIdCase{{0xE0, 0x13}, "ECC-SM4-SM3"},
                                           ByIdCase{{0xE0, 0x11}, "ECDHE-SM4-SM3"},
                                           ByIdCase{{0x00, 0xFF}, "TLS_EMPTY_RENEGOTIATION_INFO_SCSV"},
                                           ByIdCase{{0x56, 0x00}, "TLS_FALLBACK_SCSV"},
                                           ByIdCase{{0xFF, 0x01}, nullptr},  // a QKN suite: not GMSSL
                                           ByIdCase{{0xE0, 0x12}, nullptr}, ByIdCase{{0x00, 0x2F}, nullptr}));

// The whole 32-bit id has to match: 0xE013 and 0x0200E013 share their low bytes with ECC-SM4-SM3
// (0x0300E013) and still find nothing.
TEST(GmsslLookupTest, IdNeedsTheTlsPrefix) {
  EXPECT_EQ(gmssl_get_cipher_by_id(0xE013), nullptr);
  EXPECT_EQ(gmssl_get_cipher_by_id(0x0200E013), nullptr);
  EXPECT_EQ(gmssl_get_cipher_by_char(nullptr), nullptr);
  EXPECT_EQ(FindSuite(SSL3_CK_SCSV), nullptr);  // not a suite of the tables
}

TEST(OfferedSuitesTest, DefaultListLeavesOutTheQknSuites) {
  const auto gm = OfferedSuites(GMSSL1_1_VERSION, false);
  ASSERT_EQ(gm.size(), 2u);
  EXPECT_STREQ(gm[0]->name, "ECDHE-SM4-SM3");
  EXPECT_STREQ(gm[1]->name, "ECC-SM4-SM3");
  EXPECT_TRUE(OfferedSuites(kVersionTls1_2, false).empty());
  EXPECT_TRUE(OfferedSuites(kVersionTls1_1, true).empty());
}

TEST(QknZeroBlockTest, ThirtyTwoZeroBytesEncryptToFortyEight) {
  // Only 16 bytes are listed and the other 16 are zero. SM4 takes a 16-byte key, so the decryption
  // below uses the listed half; AES-256 needs all 32.
  const uint8_t key[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  uint8_t out[48];
  // SM4-CBC, zero IV, PKCS#7: the third block is the padding block.
  ASSERT_EQ(qkn_encrypt_zero_block(*FindSuite(QKN_CK_ANON_SM4_SM3), key, out), 48);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const uint8_t iv[16] = {};
  ASSERT_EQ(EVP_DecryptInit_ex2(ctx, EVP_sm4_cbc(), key, iv, nullptr), 1);
  // EVP_DecryptUpdate may write up to one block more than its input: 48 + 16 = 64.
  uint8_t plain[64];
  int n1 = 0, n2 = 0;
  ASSERT_EQ(EVP_DecryptUpdate(ctx, plain, &n1, out, 48), 1);
  // With padding on, the update holds back the last block, so n1 is 32; the final call finds a
  // block of pure padding and adds 0.
  ASSERT_EQ(EVP_DecryptFinal_ex(ctx, plain + n1, &n2), 1);
  EVP_CIPHER_CTX_free(ctx);
  ASSERT_EQ(n1 + n2, 32);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(plain[i], 0) << i;
  EXPECT_EQ(qkn_encrypt_zero_block(*FindSuite(QKN_CK_ANON_AES256_SHA256), key, out), 48);
}

}  // namespace gmtls_suites_table_test
