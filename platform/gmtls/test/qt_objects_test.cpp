// The QT algorithms: not found without a provider that supplies them, found
// with the test stand-in, and the QT suite offered only then.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/objects.h>

#include <cstring>
#include <string>
#include <vector>

#include "gmtls/errors.h"
#include "gmtls/qt_objects.h"
#include "gmtls/suites.h"
#include "qt_test_provider.h"

namespace gmtls_qt_objects_test {

using gmtls_qt_test_provider::PlainLibCtx;
using gmtls_qt_test_provider::QtLibCtx;

TEST(QtObjectsTest, TableHasNamesAndOids) {
  size_t n = 0;
  const gmtls::QtObject* t = gmtls::QtObjects(&n);
  ASSERT_EQ(n, 4u);
  const struct {
    const char* sn;
    const char* ln;
    const char* oid;
  } want[] = {{"QTSM3", "qtsm3", "1.2.156.10197.1.401.2.1"},
              {"QTSM4-ECB", "qtsm4-ecb", "1.2.156.10197.1.104.1.1"},
              {"QTSM4-CBC", "qtsm4-cbc", "1.2.156.10197.1.104.2.1"},
              {"QTSM4-CTR", "qtsm4-ctr", "1.2.156.10197.1.104.7.1"}};
  for (size_t i = 0; i < n; ++i) {
    EXPECT_STREQ(t[i].sn, want[i].sn);
    EXPECT_STREQ(t[i].ln, want[i].ln);
    EXPECT_STREQ(t[i].oid, want[i].oid);
    // The lookup must return the table's own entry, hence the comparison of addresses.
    EXPECT_EQ(gmtls::FindQtObject(want[i].sn), &t[i]);
  }
  EXPECT_EQ(gmtls::FindQtObject("SM3"), nullptr);
}

// The final 1 makes OBJ_obj2txt write the dotted number even if the object has a name, so the text
// can be compared with the table. The result is empty for an unknown number or an object without
// an OID.
std::string OidOf(int nid) {
  char oid[64] = {};
  const ASN1_OBJECT* obj = OBJ_nid2obj(nid);
  if (obj == nullptr || OBJ_obj2txt(oid, sizeof(oid), obj, 1) <= 0) return "";
  return oid;
}

// The numbers the objects carry are the ones this process's object table
// gave them: each maps to its own OID and names, none to an object of the
// crypto library (whose 1210-1213 are other objects, the numbers the
// national-cipher builds of the stock library gave the QT family).
TEST(QtObjectsTest, EachNameMapsToItsOidAndToNoLibraryObject) {
  size_t n = 0;
  const gmtls::QtObject* t = gmtls::QtObjects(&n);
  for (size_t i = 0; i < n; ++i) {
    const gmtls::QtObject& o = t[i];
    // Ends the test here, because the checks below would otherwise be asking about OpenSSL's
    // undefined object.
    ASSERT_NE(o.nid, NID_undef) << o.sn;
    EXPECT_EQ(OidOf(o.nid), o.oid) << o.sn;
    EXPECT_STREQ(OBJ_nid2sn(o.nid), o.sn);
    EXPECT_STREQ(OBJ_nid2ln(o.nid), o.ln);
    // The way back: short name, long name and OID must each lead to the same number.
    EXPECT_EQ(OBJ_sn2nid(o.sn), o.nid);
    EXPECT_EQ(OBJ_ln2nid(o.ln), o.nid);
    EXPECT_EQ(OBJ_txt2nid(o.oid), o.nid);
    EXPECT_EQ(gmtls::QtObjectNid(o.sn), o.nid);
  }
  for (int fixed = 1210; fixed <= 1213; ++fixed) {
    for (size_t i = 0; i < n; ++i) EXPECT_NE(OidOf(fixed), t[i].oid) << fixed;
  }
}

TEST(QtObjectsTest, ObjectsAreRegisteredWithTheirOids) {
  for (const char* sn : {"QTSM3", "QTSM4-ECB", "QTSM4-CBC", "QTSM4-CTR"}) {
    const int nid = gmtls::QtObjectNid(sn);
    ASSERT_NE(nid, NID_undef) << sn;
    EXPECT_EQ(gmtls::QtObjectNid(sn), nid) << sn;  // once
    EXPECT_EQ(OidOf(nid), gmtls::FindQtObject(sn)->oid);
    EXPECT_EQ(OBJ_sn2nid(sn), nid);
  }
  // OpenSSL knows SM4-CBC, but it is not a QT name, so the lookup must not answer from the general
  // object table.
  EXPECT_EQ(gmtls::QtObjectNid("SM4-CBC"), NID_undef);
}

TEST(QtLookupTest, NotFoundWithoutAProviderFoundWithIt) {
  // A failed setup gives null, which OpenSSL takes as the default library context. Without these
  // two checks the lookups could quietly run against the wrong one.
  ASSERT_NE(PlainLibCtx(), nullptr);
  ASSERT_NE(QtLibCtx(), nullptr);
  EXPECT_FALSE(gmtls::QtAvailable(PlainLibCtx()));
  EXPECT_FALSE(gmtls::QtAvailable(nullptr));
  EXPECT_EQ(gmtls::FetchQtsm3(PlainLibCtx()), nullptr);
  EXPECT_EQ(gmtls::FetchQtsm4Cbc(PlainLibCtx()), nullptr);
  EXPECT_TRUE(gmtls::QtAvailable(QtLibCtx()));
  EVP_CIPHER* c = gmtls::FetchQtsm4Cbc(QtLibCtx());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(EVP_CIPHER_get_block_size(c), 16);
  EXPECT_EQ(EVP_CIPHER_get_mode(c), EVP_CIPH_CBC_MODE);
  // The fetch hands its caller a reference, which has to be released.
  EVP_CIPHER_free(c);
}

TEST(QtLookupTest, QtSuiteOfferedOnlyWithTheProvider) {
  const gmtls::CipherSuite* qt = gmtls::FindSuite(gmtls::QKN_CK_SM2_QTSM4_QTSM3);
  EXPECT_FALSE(gmtls::SuiteAvailable(*qt, PlainLibCtx()));
  EXPECT_TRUE(gmtls::SuiteAvailable(*qt, QtLibCtx()));
  // Comparing names rather than pointers makes a failure readable. The vectors are compared
  // element by element, so the order of the suites counts too.
  auto names = [](const std::vector<const gmtls::CipherSuite*>& v) {
    std::vector<std::string> out;
    for (const auto* c : v) out.push_back(c->name);
    return out;
  };
  const std::vector<std::string> stock = {"QKN-RSA-AES256-SHA256", "QKN-SM2-SM4-SM3", "AQKN-AES256-SHA256",
                                          "AQKN-SM4-SM3", "PSK-SM4-SM3"};
  std::vector<std::string> with_qt = stock;
  // The QT suite is expected after the others, whose order must not change when the provider is
  // present.
  with_qt.push_back("QKN-SM2-QTSM4-QTSM3");
  EXPECT_EQ(names(gmtls::OfferedSuites(gmtls::kVersionTls1_2, true, PlainLibCtx())), stock);
  EXPECT_EQ(names(gmtls::OfferedSuites(gmtls::kVersionTls1_2, true, QtLibCtx())), with_qt);
}

TEST(QtLookupTest, Qtsm3MacTakesTheKey) {
  EVP_MD* md = gmtls::FetchQtsm3(QtLibCtx());
  ASSERT_NE(md, nullptr);
  const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t data[5] = {'h', 'e', 'l', 'l', 'o'};
  uint8_t mac[EVP_MAX_MD_SIZE];
  size_t mac_len = 0;
  ASSERT_TRUE(gmtls::Qtsm3Mac(md, key, sizeof(key), data, sizeof(data), mac, &mac_len));
  EVP_MD_free(md);
  // The stand-in is SM3(key || data).
  uint8_t both[13];
  // Puts the 8 key bytes and the 5 data bytes into one 13-byte buffer. Hashing it in one call must
  // match the provider, which hashes the key and then the data in separate updates.
  std::memcpy(both, key, 8);
  std::memcpy(both + 8, data, 5);
  uint8_t want[32];
  unsigned int n = 0;
  ASSERT_EQ(EVP_Digest(both, sizeof(both), want, &n, EVP_sm3(), nullptr), 1);
  ASSERT_EQ(mac_len, 32u);
  EXPECT_EQ(std::memcmp(mac, want, 32), 0);
}

TEST(QtLookupTest, ZeroBlockNeedsTheSuiteCipher) {
  const gmtls::CipherSuite* qt = gmtls::FindSuite(gmtls::QKN_CK_SM2_QTSM4_QTSM3);
  const uint8_t key[16] = {9};
  uint8_t out[48];
  // Empties the queue first, so that the entry read below can only come from the call that
  // follows.
  gmtls::ErrClearError();
  EXPECT_EQ(gmtls::qkn_encrypt_zero_block(*qt, key, out, PlainLibCtx()), 0);
  const uint32_t e = gmtls::ErrGetError();
  EXPECT_EQ(gmtls::ErrGetFunc(e), 650);
  EXPECT_STREQ(gmtls::ErrReasonString(e), "cipher or hash unavailable");
  EXPECT_EQ(gmtls::qkn_encrypt_zero_block(*qt, key, out, QtLibCtx()), 48);
  // The stand-in is SM4-CBC: the same block as the SM4 suite gives.
  uint8_t sm4[48];
  // The same key goes through a suite with the stock cipher, and all 48 bytes must agree.
  EXPECT_EQ(gmtls::qkn_encrypt_zero_block(*gmtls::FindSuite(gmtls::QKN_CK_ANON_SM4_SM3), key, sm4), 48);
  EXPECT_EQ(std::memcmp(out, sm4, 48), 0);
}

}  // namespace gmtls_qt_objects_test
