// The constant-time MAC check of CBC records: its SM3 and SHA-256 against
// libcrypto's, its HMAC of a secret length against libcrypto's HMAC for every
// length a record allows, and the count of compressions an opening performs,
// the same for every padding and MAC fault of one record length.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>
#include <vector>

#include "gmtls/record.h"
#include "gmtls/suites.h"
#include "prf_test_util.h"
#include "rec_ct_mac.h"
#include "rec_test_util.h"

namespace gmtls_rec_ct_mac_test {

using gmtls_prf_test_util::Filled;
using gmtls_prf_test_util::Hex;
using gmtls_rec_test_util::BuildRecord;
using gmtls_rec_test_util::Forged;
using gmtls_rec_test_util::ForgedRecords;
using gmtls_rec_test_util::HandRecord;

// Sets the code under test beside a reference: EvpDigest and the one-shot HMAC of libcrypto give
// the wanted bytes, and the hex of both sides is compared. The digest and HMAC cases walk over
// lengths and stop at the first mismatch. The count cases open forged and good records with one
// RecordCipher and take the difference of a per-thread counter around each call, so the opening
// has to run on the test's own thread. The first record's count is the measure for those after it.
std::vector<uint8_t> EvpDigest(const char* name, const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
  unsigned int n = 0;
  EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  EVP_Digest(in.data(), in.size(), out.data(), &n, md, nullptr);
  EVP_MD_free(md);
  out.resize(n);
  return out;
}

struct DigestCase {
  const char* name;
  // A pointer to the accessor, called only inside the test. The name above it serves both as the
  // name libcrypto fetches and as the suffix of the test.
  const gmtls::ct::BlockDigest& (*digest)();
};

class CtDigestTest : public testing::TestWithParam<DigestCase> {};

TEST_P(CtDigestTest, MatchesLibcryptoAtEveryLengthAroundTheBlocks) {
  const DigestCase& c = GetParam();
  // A 64-byte block must also hold the 0x80 byte and an 8-byte length, so 55 bytes fit one block
  // (55 + 9 = 64) and 56 need two; 300 bytes reach a fifth.
  for (size_t len = 0; len <= 300; ++len) {
    const std::vector<uint8_t> in = Filled(len, static_cast<uint8_t>(len), 3);
    std::vector<uint8_t> out(32);
    gmtls::ct::Digest(c.digest(), in.data(), in.size(), out.data());
    ASSERT_EQ(Hex(out), Hex(EvpDigest(c.name, in))) << c.name << " of " << len << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Digests, CtDigestTest,
                         testing::Values(DigestCase{"SM3", gmtls::ct::Sm3}, DigestCase{"SHA256", gmtls::ct::Sha256}),
                         [](const testing::TestParamInfo<DigestCase>& info) { return std::string(info.param.name); });

TEST(CtDigestTest, KnownAnswers) {
  const std::vector<uint8_t> abc = {'a', 'b', 'c'};
  std::vector<uint8_t> out(32);
  gmtls::ct::Digest(gmtls::ct::Sm3(), abc.data(), abc.size(), out.data());
  EXPECT_EQ(Hex(out), "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0");  // GB/T 32905 A.1
  gmtls::ct::Digest(gmtls::ct::Sha256(), abc.data(), abc.size(), out.data());
  EXPECT_EQ(Hex(out), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");  // FIPS 180-2 B.1
  // Addresses are compared, so an accessor has to return the same object at each call. SHA-256 is
  // looked up under SHA2-256 here, not under the SHA256 of the cases above.
  EXPECT_EQ(gmtls::ct::BlockDigestNamed("SM3"), &gmtls::ct::Sm3());
  EXPECT_EQ(gmtls::ct::BlockDigestNamed("SHA2-256"), &gmtls::ct::Sha256());
  EXPECT_EQ(gmtls::ct::BlockDigestNamed("SHA1"), nullptr);
}

// HMAC of head || data[0..len) for every len of the range, against
// libcrypto's HMAC, with the length in the head as the record MAC has it.
struct HmacCase {
  const char* name;
  const gmtls::ct::BlockDigest& (*digest)();
  // The rows use 0, 32, 64 and 100 against a block of 64 bytes. HMAC first hashes a key longer
  // than the block, so only 100 takes that path.
  size_t key_len;
  size_t max_len;
};

class CtHmacTest : public testing::TestWithParam<HmacCase> {};

TEST_P(CtHmacTest, EveryLengthOfTheRangeMatchesLibcrypto) {
  const HmacCase& c = GetParam();
  const std::vector<uint8_t> key = Filled(c.key_len, 0x5a, 11);
  const std::vector<uint8_t> data = Filled(c.max_len, 0x21, 5);
  // CBC padding and its length byte take 1 to 256 bytes, which limits how far the secret length
  // can lie below the maximum. 16384 gives [16128, 16384]; 48 gives [0, 48], where the subtraction
  // would wrap.
  const size_t min_len = c.max_len > 256 ? c.max_len - 256 : 0;
  gmtls::ct::CtHmac hmac;
  // Keyed once for the whole loop: MacSecretLength must leave the keyed state reusable, or the
  // second length fails.
  hmac.Init(c.digest(), key.data(), key.size());
  const EVP_MD* md = EVP_get_digestbyname(c.name);
  for (size_t len = min_len; len <= c.max_len; ++len) {
    // Eight bytes of sequence number, type 23, version 0x0101, then the length with its high byte
    // first: 300 gives 1, 44.
    uint8_t head[13] = {0, 0, 0, 0, 0, 0, 1, 2, 23, 1, 1, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)};
    std::vector<uint8_t> msg(head, head + 13);
    msg.insert(msg.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(len));
    std::vector<uint8_t> want(EVP_MAX_MD_SIZE);
    unsigned int n = 0;
    HMAC(md, key.data(), static_cast<int>(key.size()), msg.data(), msg.size(), want.data(), &n);
    want.resize(n);
    std::vector<uint8_t> got(32);
    // The data buffer holds max_len bytes whatever len is, so work up to the upper bound stays
    // inside it. The reference above saw only the true message.
    hmac.MacSecretLength(head, sizeof head, data.data(), len, min_len, c.max_len, got.data());
    ASSERT_EQ(Hex(got), Hex(want)) << c.name << ": length " << len << " of [" << min_len << ", " << c.max_len << "]";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, CtHmacTest,
    testing::Values(HmacCase{"SM3", gmtls::ct::Sm3, 32, 48}, HmacCase{"SM3", gmtls::ct::Sm3, 32, 300},
                    HmacCase{"SM3", gmtls::ct::Sm3, 32, 16384}, HmacCase{"SM3", gmtls::ct::Sm3, 0, 120},
                    HmacCase{"SM3", gmtls::ct::Sm3, 64, 200}, HmacCase{"SM3", gmtls::ct::Sm3, 100, 200},
                    HmacCase{"SHA256", gmtls::ct::Sha256, 32, 60}, HmacCase{"SHA256", gmtls::ct::Sha256, 32, 1000}),
    [](const testing::TestParamInfo<HmacCase>& info) {
      return std::string(info.param.name) + "_key" + std::to_string(info.param.key_len) + "_upto" +
             std::to_string(info.param.max_len);
    });

// The compressions of one opening, counted on this thread: the same for
// every forged record of a length, and for the record that opens.
struct CountCase {
  const char* name;
  // The suite picks the cipher under test, while the two names below drive the hand-built records.
  // They must mean the same algorithms, or the good record does not open.
  uint32_t suite;
  const char* cipher;
  const char* digest;
  size_t key_len;
  // Bytes after the 16-byte IV: data, 32 bytes of MAC, padding and its length byte, together a
  // multiple of 16.
  size_t inner;
};

class RecordCompressionCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(RecordCompressionCountTest, SameForEveryPaddingAndMacFault) {
  const CountCase& c = GetParam();
  HandRecord base;
  base.cipher = c.cipher;
  base.digest = c.digest;
  base.mac_key = Filled(32, 0x77);
  base.key = Filled(c.key_len, 0x88);
  base.version = 0x0303;
  auto cipher = gmtls::RecordCipher::Create(*gmtls::FindSuite(c.suite), base.mac_key.data(), base.mac_key.size(),
                                            base.key.data(), base.key.size());
  ASSERT_NE(cipher, nullptr);
  std::vector<Forged> records = ForgedRecords(base, 32, c.inner);
  HandRecord good = base;
  good.pad = 15;
  // For 80 inner bytes this is 32 of data, 32 of MAC, 15 of padding and the length byte. The
  // 5-byte header is cut off below, since Open takes the fragment alone.
  const std::vector<uint8_t> whole = BuildRecord(good, Filled(c.inner - 32 - 16, 9));
  records.push_back({"a record that opens", std::vector<uint8_t>(whole.begin() + 5, whole.end())});
  int64_t first = -1;
  for (const Forged& f : records) {
    ASSERT_EQ(f.fragment.size(), 16 + c.inner) << f.what;
    std::vector<uint8_t> buf = f.fragment;
    size_t plain = 0;
    const uint64_t before = gmtls::ct::CompressionsOnThisThread();
    const bool opened = cipher->Open(0, gmtls::kContentApplicationData, 0x0303, buf.data(), buf.size(), &plain);
    const int64_t count = static_cast<int64_t>(gmtls::ct::CompressionsOnThisThread() - before);
    // The description doubles as the marker of the one good record, so its text must match the one
    // pushed above.
    EXPECT_EQ(opened, f.what == "a record that opens") << f.what;
    // Without this, a counter that stood still would pass the equality below with zeros.
    EXPECT_GT(count, 0) << f.what;
    if (first < 0) first = count;
    EXPECT_EQ(count, first) << f.what << " (" << records.front().what << ": " << first << ")";
  }
  RecordProperty("compressions", std::to_string(first));
}

// At 80 inner bytes at most 80 - 32 - 1 = 47 bytes of padding fit; at 320 even the longest padding
// of 255 does.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RecordCompressionCountTest,
    testing::Values(CountCase{"Sm3Inner80", gmtls::GMSSL_CK_ECC_SM4_SM3, "SM4-CBC", "SM3", 16, 80},
                    CountCase{"Sm3Inner320", gmtls::GMSSL_CK_ECC_SM4_SM3, "SM4-CBC", "SM3", 16, 320},
                    CountCase{"Sm3Inner1024", gmtls::GMSSL_CK_ECC_SM4_SM3, "SM4-CBC", "SM3", 16, 1024},
                    CountCase{"Sm3Inner16400", gmtls::GMSSL_CK_ECC_SM4_SM3, "SM4-CBC", "SM3", 16, 16400},
                    CountCase{"Sha256Inner96", gmtls::QKN_CK_RSA_AES256_SHA256, "AES-256-CBC", "SHA256", 32, 96},
                    CountCase{"Sha256Inner1024", gmtls::QKN_CK_RSA_AES256_SHA256, "AES-256-CBC", "SHA256", 32,
                              1024}),
    [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

}  // namespace gmtls_rec_ct_mac_test
