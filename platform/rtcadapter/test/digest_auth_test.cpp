// The registration digest: MD5 and SM3 through OpenSSL, RFC 2617's answer
// construction with either hash, and the random texts of the signalling.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "register.h"
#include "rtc_digest.h"

namespace {

TEST(DigestHash, KnownVectors) {
  EXPECT_EQ(RtcMd5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(RtcMd5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // GB/T 32905's two examples.
  EXPECT_EQ(RtcSm3Hex("abc"), "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0");
  std::string abcd16;
  for (int i = 0; i < 16; ++i) abcd16 += "abcd";
  EXPECT_EQ(RtcSm3Hex(abcd16), "debe9ff92275b8a138604889c18e5a4d6fdb70e5387e5765293dcba39c0c5732");
}

TRtcDigestAuth DigestOf(const char* user, const char* realm, const char* password, const char* nonce,
                        const char* uri, const char* algorithm, const char* qop, const char* nc,
                        const char* cnonce) {
  TRtcDigestAuth d;
  d.m_strUserName = user;
  d.m_strRealm = realm;
  d.m_achPassword = password;
  d.m_strNonce = nonce;
  d.m_strUri = uri;
  d.m_strAlgorithm = algorithm;
  d.m_strQop = qop;
  d.m_strNc = nc;
  d.m_strCnonce = cnonce;
  return d;
}

struct DigestCase {
  const char* name;
  const char* algorithm;
  const char* method;
  const char* uri;
  const char* qop;
  const char* expected;
};

TEST(DigestAnswer, MatchesIndependentComputations) {
  // RFC 2617 section 3.5 (user Mufasa), then values computed with Python's
  // hashlib (MD5) and a separate SM3 implementation for the same inputs.
  const DigestCase cases[] = {
      {"rfc2617 md5", "md5", "GET", "/dir/index.html", "auth", "6629fae49393a05397450978507c4ef1"},
  };
  for (const DigestCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TRtcDigestAuth d = DigestOf("Mufasa", "testrealm@host.com", "Circle Of Life",
                                      "dcd98b7102dd2f0e8b11d0f600bfb0c093", c.uri, c.algorithm, c.qop, "00000001",
                                      "0a4f113b");
    std::string response;
    ASSERT_EQ(rtc_auth_create_digest(response, d, 1, c.method), 0);
    EXPECT_EQ(response, c.expected);
  }

  const DigestCase reg_cases[] = {
      {"sm3 with qop", "sm3", "register_req", "127.0.0.1", "auth",
       "c6959f06b36e0d4783b6ed84386c784bc126c216ba68a956b5df31cace9c3ce4"},
      {"sm3 without qop", "sm3", "register_req", "127.0.0.1", "",
       "d8d0105b159cb5c50057b06074c1c2a9c68ce467bdc50576fc294fc637eb0931"},
      {"md5 without qop", "md5", "register_req", "127.0.0.1", "", "d8cf4f890abbc84f82b6e2529cfe0dd6"},
      // Only a lower-case "md5" selects MD5; anything else is SM3.
      {"MD5 in capitals is sm3", "MD5", "register_req", "127.0.0.1", "",
       "d8d0105b159cb5c50057b06074c1c2a9c68ce467bdc50576fc294fc637eb0931"},
      {"md5 inside a longer text", "hmac-md5-x", "register_req", "127.0.0.1", "", "d8cf4f890abbc84f82b6e2529cfe0dd6"},
  };
  for (const DigestCase& c : reg_cases) {
    SCOPED_TRACE(c.name);
    const TRtcDigestAuth d = DigestOf("alice", "rtc.example", "s3cret", "abcdef0123456789", c.uri, c.algorithm,
                                      c.qop, "00000001", "0a4f113b");
    std::string response;
    ASSERT_EQ(rtc_auth_create_digest(response, d, 1, c.method), 0);
    EXPECT_EQ(response, c.expected);
  }
}

TEST(DigestAnswer, PrecomputedHa1) {
  TRtcDigestAuth d = DigestOf("Mufasa", "testrealm@host.com", "", "dcd98b7102dd2f0e8b11d0f600bfb0c093",
                              "/dir/index.html", "md5", "auth", "00000001", "0a4f113b");
  d.m_achPassword = RtcMd5Hex("Mufasa:testrealm@host.com:Circle Of Life");
  std::string response;
  ASSERT_EQ(rtc_auth_create_digest(response, d, 0, "GET"), 0);
  EXPECT_EQ(response, "6629fae49393a05397450978507c4ef1");

  // An HA1 of the wrong length (an SM3 one for MD5, a short one) gives no answer.
  for (const std::string& bad : {RtcSm3Hex("x"), std::string("abc"), std::string()}) {
    d.m_achPassword = bad;
    response = "stale";
    EXPECT_EQ(rtc_auth_create_digest(response, d, 0, "GET"), -1);
    EXPECT_TRUE(response.empty());
  }
}

TEST(DigestAnswer, LongInputsAreHashedWhole) {
  // No fixed work area: inputs far past 1024 bytes are hashed in full, so
  // two of them that differ only at the end give different answers.
  std::string long_user(3000, 'u');
  TRtcDigestAuth a = DigestOf(long_user.c_str(), "r", "p", "n", "u", "md5", "auth", "00000001", "c");
  TRtcDigestAuth b = a;
  b.m_strUserName.back() = 'v';
  std::string ra, rb;
  ASSERT_EQ(rtc_auth_create_digest(ra, a, 1, "register_req"), 0);
  ASSERT_EQ(rtc_auth_create_digest(rb, b, 1, "register_req"), 0);
  EXPECT_EQ(ra.size(), 32u);
  EXPECT_NE(ra, rb);
}

TEST(DigestRandom, HexAndAlphabet) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string hex = RtcRandomHex(32);
    ASSERT_EQ(hex.size(), 32u);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
    seen.insert(hex);
  }
  EXPECT_EQ(seen.size(), 50u);
  const std::string text = RtcRandomText(1000, "AB");
  ASSERT_EQ(text.size(), 1000u);
  EXPECT_NE(text.find('A'), std::string::npos);
  EXPECT_NE(text.find('B'), std::string::npos);
  EXPECT_EQ(text.find_first_not_of("AB"), std::string::npos);
  EXPECT_TRUE(RtcRandomText(5, "").empty());
  EXPECT_EQ(RtcRandomHex(0), "");
}

}  // namespace
