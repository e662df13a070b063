// The PRF, master secret, key block and Finished of fixed handshakes
// against the known-answer script, which computes them with the openssl tool.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "gmtls/errors.h"
#include "gmtls/prf.h"
#include "gmtls/suites.h"
#include "prf_test_util.h"

namespace gmtls_prf_kat_test {

using gmtls_prf_test_util::Filled;
using gmtls_prf_test_util::Hex;

// Checks the key derivation against values made elsewhere. PrfKatTest gives the same fixed inputs
// to the C++ functions and to the known-answer script and compares the results as hex text; the
// master secret computed in C++ then feeds the key block and both Finished values, so the first
// mismatch is the one to look at. KeyBlockLayoutTest compares the key sizes of several suites with
// a table, and the last test covers the choice of digest, including algorithm words that must be
// refused.
struct KatCase {
  uint32_t suite_id;
  const char* digest;
  size_t pms_len;
};

class PrfKatTest : public ::testing::TestWithParam<KatCase> {};

TEST_P(PrfKatTest, MatchesOpensslTool) {
  const KatCase& c = GetParam();
  const gmtls::CipherSuite* suite = gmtls::FindSuite(c.suite_id);
  ASSERT_NE(suite, nullptr);
  // Each input has its own start and step, so that mixing up two of them changes the result: cr
  // begins a0 a3 a6, sr begins 11 16 1b.
  const std::vector<uint8_t> pms = Filled(c.pms_len, 0x03, 7);
  const std::vector<uint8_t> cr = Filled(32, 0xA0, 3);
  const std::vector<uint8_t> sr = Filled(32, 0x11, 5);
  const std::vector<uint8_t> th = Filled(32, 0x5C, 11);
  gmtls::KeyBlockLayout layout;
  // The layout gives the true size of the key block, to which 5 bytes are added: 128 + 5 = 133 for
  // ECC-SM4-SM3, which is four SM3 outputs of 32 bytes and part of a fifth.
  ASSERT_TRUE(gmtls::KeyBlockLayoutFor(*suite, &layout));
  // More than one digest output, and a length that is not a multiple of it.
  const size_t kb_len = layout.total() + 5;

  zurtest::TempDir dir("gmtls_kat");
  const auto kat = gmtls_prf_test_util::RunKat(
      {"prf", c.digest, Hex(pms), Hex(cr), Hex(sr), Hex(th), std::to_string(kb_len)}, dir.path());
  // Ends the test with the script's output as the message; the lookups below would throw on a name
  // the script did not print.
  ASSERT_TRUE(kat.ok) << kat.log;

  uint8_t master[48];
  ASSERT_TRUE(gmtls::MasterSecret(*suite, pms.data(), pms.size(), cr.data(), sr.data(), master));
  EXPECT_EQ(Hex(master, 48), kat.values.at("master"));
  std::vector<uint8_t> kb(kb_len);
  ASSERT_TRUE(gmtls::KeyBlock(*suite, master, cr.data(), sr.data(), kb.data(), kb.size()));
  EXPECT_EQ(Hex(kb), kat.values.at("key_block"));
  uint8_t fin[12];
  ASSERT_TRUE(gmtls::FinishedVerifyData(*suite, master, true, th.data(), th.size(), fin));
  EXPECT_EQ(Hex(fin, 12), kat.values.at("client_finished"));
  // Only the flag changes: the same master secret and transcript hash must give the script's
  // client value with true and its server value with false.
  ASSERT_TRUE(gmtls::FinishedVerifyData(*suite, master, false, th.data(), th.size(), fin));
  EXPECT_EQ(Hex(fin, 12), kat.values.at("server_finished"));
}

INSTANTIATE_TEST_SUITE_P(Suites, PrfKatTest,
                         ::testing::Values(KatCase{gmtls::GMSSL_CK_ECC_SM4_SM3, "SM3", 48},
                                           KatCase{gmtls::QKN_CK_ANON_SM4_SM3, "SM3", 48},
                                           KatCase{gmtls::QKN_CK_RSA_AES256_SHA256, "SHA256", 48},
                                           KatCase{gmtls::GMSSL_CK_ECDHE_SM4_SM3, "SM3", 48},
                                           // A premaster of another length (the PRF takes any).
                                           KatCase{gmtls::GMSSL_CK_ECDHE_SM4_SM3, "SM3", 32}));

// The total counts both directions, 2 * (mac_key_len + key_len + iv_len): 2 * (32 + 16 + 16) = 128
// for ECC-SM4-SM3, and 2 * (8 + 16 + 0) = 48 for the QTSM4 suite.
struct LayoutCase {
  uint32_t suite_id;
  size_t mac_key_len, key_len, iv_len, total;
};

class KeyBlockLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(KeyBlockLayoutTest, SizesOfTheRecordKeys) {
  const LayoutCase& c = GetParam();
  gmtls::KeyBlockLayout l;
  ASSERT_TRUE(gmtls::KeyBlockLayoutFor(*gmtls::FindSuite(c.suite_id), &l));
  EXPECT_EQ(l.mac_key_len, c.mac_key_len);
  EXPECT_EQ(l.key_len, c.key_len);
  EXPECT_EQ(l.iv_len, c.iv_len);
  EXPECT_EQ(l.total(), c.total);
}

INSTANTIATE_TEST_SUITE_P(Suites, KeyBlockLayoutTest,
                         ::testing::Values(LayoutCase{gmtls::GMSSL_CK_ECC_SM4_SM3, 32, 16, 16, 128},
                                           LayoutCase{gmtls::QKN_CK_RSA_AES256_SHA256, 32, 32, 16, 160},
                                           LayoutCase{gmtls::QKN_CK_PSK_SM4_SM3, 32, 16, 16, 128},
                                           // The 48-byte QKN key is the whole key block.
                                           LayoutCase{gmtls::QKN_CK_SM2_QTSM4_QTSM3, 8, 16, 0, 48}));

TEST(PrfDigestTest, AlgorithmWordChoosesTheDigest) {
  const gmtls::CipherSuite* sm3 = gmtls::FindSuite(gmtls::GMSSL_CK_ECC_SM4_SM3);
  const gmtls::CipherSuite* sha = gmtls::FindSuite(gmtls::QKN_CK_RSA_AES256_SHA256);
  EXPECT_EQ(gmtls::PrfDigest(*sm3), EVP_sm3());
  EXPECT_EQ(gmtls::HandshakeDigest(*sm3), EVP_sm3());
  EXPECT_EQ(gmtls::PrfDigest(*sha), EVP_sha256());
  EXPECT_EQ(gmtls::HandshakeDigest(*sha), EVP_sha256());
  // Works on a copy, so the suite table keeps its entry and nothing but algorithm2 differs from a
  // working suite.
  gmtls::CipherSuite odd = *sm3;
  odd.algorithm2 = 0x0c05;  // an index without a digest
  EXPECT_EQ(gmtls::HandshakeDigest(odd), nullptr);
  odd.algorithm2 = 0x0505;
  const std::vector<uint8_t> pms = Filled(48, 1);
  uint8_t master[48];
  // The call must report failure. The one buffer serves as premaster and as both randoms, since
  // its content does not matter here.
  EXPECT_FALSE(gmtls::MasterSecret(odd, pms.data(), pms.size(), pms.data(), pms.data(), master));
  // Drops whatever the refused call may have left in the error queue, so that later tests in this
  // process do not find it.
  gmtls::ErrClearError();
}

}  // namespace gmtls_prf_kat_test
