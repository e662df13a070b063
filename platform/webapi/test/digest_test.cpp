// Digest challenge parsing, answers (MD5 and SM3) and the Authorization text.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "webapi/loweibo.h"

namespace {

// The answers are recomputed with OpenSSL directly, so the client's digests are checked against a
// second source. The text is lower case; each byte takes two digits plus the NUL of snprintf,
// hence three characters.
std::string DigestTestHash(const char* algorithm, const std::string& text) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), out, &len, EVP_get_digestbyname(algorithm), nullptr);
  std::string hex;
  char two[3];
  for (unsigned i = 0; i < len; ++i) {
    std::snprintf(two, sizeof two, "%02x", out[i]);
    hex += two;
  }
  return hex;
}

// The fields a test gives a digest record; the others stay empty.
struct DigestTestFields {
  // The tests name just the fields they need. Designated initializers must follow the order of
  // declaration, so moving a member here breaks those calls.
  const char* scheme = "";
  const char* username = "";
  const char* realm = "";
  const char* nonce = "";
  const char* uri = "";
  const char* cnonce = "";
  const char* algorithm = "";
  const char* qop = "";
  const char* opaque = "";
  const char* nc = "";
  const char* response = "";
};

// N is deduced from the array, so each field is checked against its own size, with room for the
// NUL. ASSERT needs a void function and leaves only this helper: the test is marked failed and the
// field stays empty.
template <size_t N>
void DigestTestSet(char (&field)[N], const char* text) {
  ASSERT_LT(std::strlen(text), N) << text;
  std::strcpy(field, text);
}

t_wbDigestAuth DigestTestRecord(const DigestTestFields& f) {
  t_wbDigestAuth rec{};
  DigestTestSet(rec.scheme, f.scheme);
  DigestTestSet(rec.username, f.username);
  DigestTestSet(rec.realm, f.realm);
  DigestTestSet(rec.nonce, f.nonce);
  DigestTestSet(rec.uri, f.uri);
  DigestTestSet(rec.cnonce, f.cnonce);
  DigestTestSet(rec.algorithm, f.algorithm);
  DigestTestSet(rec.qop, f.qop);
  DigestTestSet(rec.opaque, f.opaque);
  DigestTestSet(rec.nc, f.nc);
  DigestTestSet(rec.response, f.response);
  return rec;
}

// "Digest" is also the beginning of "Digest_SM3", so a plain text search would take the SM3
// challenge for an MD5 one. The scheme has to end where the wanted text ends.
TEST(DigestChallenge, MatchesTheSchemeAsAWholeToken) {
  const std::string header =
      "HTTP/1.1 401 Unauthorized\r\n"
      "WWW-Authenticate: Digest_SM3 realm=\"plat\", qop=\"auth\", nonce=\"n1\", opaque=\"o1\", algorithm=SM3, "
      "stale=TRUE\r\n"
      "Content-Length: 0\r\n";
  t_wbDigestAuth rec{};
  // A mark that shows whether a call without a match writes to the record; it must not.
  std::strcpy(rec.realm, "untouched");
  EXPECT_FALSE(loWeibo_digest_parse_challenge(header.data(), header.size(), "WWW-Authenticate: Digest", &rec));
  EXPECT_STREQ("untouched", rec.realm);
  // The header is searched without regard to case. The scheme is stored as the caller wrote it, so
  // the record holds "digest_sm3" although the server sent "Digest_SM3".
  ASSERT_TRUE(loWeibo_digest_parse_challenge(header.data(), header.size(), "www-authenticate: digest_sm3", &rec));
  EXPECT_STREQ("plat", rec.realm);
  EXPECT_STREQ("auth", rec.qop);
  EXPECT_STREQ("n1", rec.nonce);
  EXPECT_STREQ("o1", rec.opaque);
  EXPECT_STREQ("SM3", rec.algorithm);
  EXPECT_EQ(1, rec.stale);
  EXPECT_STREQ("digest_sm3", rec.scheme);

  const std::string md5 = "WWW-Authenticate: Digest realm=\"r\", nonce=\"n2\"";
  // Starts as a copy of the filled record, so a value left over from the SM3 challenge would be
  // visible: this second header has neither opaque nor stale.
  t_wbDigestAuth other = rec;
  ASSERT_TRUE(loWeibo_digest_parse_challenge(md5.data(), md5.size(), "WWW-Authenticate: Digest", &other));
  EXPECT_STREQ("Digest", other.scheme);
  EXPECT_STREQ("n2", other.nonce);
  EXPECT_STREQ("", other.opaque);  // nothing left of the previous challenge
  EXPECT_EQ(0, other.stale);
  // The header's length bounds the search.
  EXPECT_FALSE(loWeibo_digest_parse_challenge(md5.data(), 10, "WWW-Authenticate: Digest", &other));
}

// Long values are cut, not refused: 400 characters become 192, and the 23 of the algorithm become
// the 16 of "MD5-sess-very-lo". strlen can measure them because the cut text is still terminated.
TEST(DigestChallenge, CutsLongValuesToTheirFields) {
  const std::string nonce(400, 'n');
  const std::string header = "WWW-Authenticate: Digest nonce=\"" + nonce + "\", algorithm=MD5-sess-very-long-name";
  t_wbDigestAuth rec{};
  ASSERT_TRUE(loWeibo_digest_parse_challenge(header.data(), header.size(), "WWW-Authenticate: Digest", &rec));
  EXPECT_EQ(192u, std::strlen(rec.nonce));
  EXPECT_EQ(16u, std::strlen(rec.algorithm));
}

// Challenges as a broken or hostile server may send them: what has a value
// is taken, what has none is left empty, and nothing is read beyond the
// header (the sanitizer build checks every copy).
TEST(DigestChallenge, TakesWhatThereIsOfMalformedParameters) {
  // A name without a value leaves its field empty, a value without a name is skipped, and a quote
  // that is never closed runs to the end of the header, so nonce="abc gives "abc".
  const struct {
    const char* header;
    const char* realm;
    const char* nonce;
    const char* opaque;
    const char* qop;
  } cases[] = {
      {"WWW-Authenticate: Digest realm", "", "", "", ""},
      {"WWW-Authenticate: Digest realm, nonce", "", "", "", ""},
      {"WWW-Authenticate: Digest realm=, nonce=\"n\"", "", "n", "", ""},
      {"WWW-Authenticate: Digest realm=\"\", qop=", "", "", "", ""},
      {"WWW-Authenticate: Digest nonce=\"abc", "", "abc", "", ""},
      {"WWW-Authenticate: Digest nonce=\"", "", "", "", ""},
      {"WWW-Authenticate: Digest realm=\"r\",", "r", "", "", ""},
      {"WWW-Authenticate: Digest realm=\"r\", opaque", "r", "", "", ""},
      {"WWW-Authenticate: Digest", "", "", "", ""},
      {"WWW-Authenticate: Digest \r\n", "", "", "", ""},
      {"WWW-Authenticate: Digest ,, =x, qop=auth,,", "", "", "", "auth"},
      {"WWW-Authenticate: Digest stale, opaque=o", "", "", "o", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    const std::string header = c.header;
    t_wbDigestAuth rec{};
    // Old values in the record prove that a match clears the fields the header does not fill.
    std::strcpy(rec.realm, "old");
    std::strcpy(rec.nonce, "old");
    rec.stale = 1;
    // A match on the scheme alone is enough for true, even with no parameter behind it. Callers
    // have to look at the nonce themselves before they use it.
    ASSERT_TRUE(loWeibo_digest_parse_challenge(header.data(), header.size(), "WWW-Authenticate: Digest", &rec));
    EXPECT_STREQ(c.realm, rec.realm);
    EXPECT_STREQ(c.nonce, rec.nonce);
    EXPECT_STREQ(c.opaque, rec.opaque);
    EXPECT_STREQ(c.qop, rec.qop);
    EXPECT_STREQ("", rec.algorithm);
    EXPECT_EQ(0, rec.stale);
    EXPECT_STREQ("Digest", rec.scheme);
  }
}

// RFC 2617's example answer (section 3.5), with its cnonce.
TEST(DigestResponse, Md5MatchesRfc2617) {
  t_wbDigestAuth rec = DigestTestRecord({.username = "Mufasa",
                                         .realm = "testrealm@host.com",
                                         .nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093",
                                         .uri = "/dir/index.html",
                                         .algorithm = "MD5",
                                         .qop = "auth"});
  // Neither nc nor cnonce was set by the test: the call fills both from the count and a random
  // value, then computes the response.
  loWeibo_digest_make_response(&rec, "Circle Of Life", "GET", 1);
  EXPECT_STREQ("00000001", rec.nc);
  EXPECT_EQ(32u, std::strlen(rec.cnonce));
  // The answer for our random cnonce, by the RFC's formula.
  const std::string ha1 = DigestTestHash("MD5", "Mufasa:testrealm@host.com:Circle Of Life");
  EXPECT_EQ("939e7578ed9e3c518a452acee763bce9", ha1);  // the RFC's HA1
  const std::string ha2 = DigestTestHash("MD5", "GET:/dir/index.html");
  EXPECT_EQ("39aff3a2bab6126f332b942af96d3366", ha2);
  // The cnonce differs on each run, so there is no fixed text to compare with. The expected value
  // is built from the one the call left in the record.
  EXPECT_EQ(DigestTestHash("MD5", ha1 + ":" + rec.nonce + ":00000001:" + rec.cnonce + ":auth:" + ha2), rec.response);
  // With the RFC's cnonce the RFC's response.
  const std::string rfc = DigestTestHash("MD5", ha1 + ":dcd98b7102dd2f0e8b11d0f600bfb0c093:00000001:0a4f113b:auth:" + ha2);
  EXPECT_EQ("6629fae49393a05397450978507c4ef1", rfc);
}

TEST(DigestResponse, Sm3UpperCaseAndDecimalNonceCount) {
  t_wbDigestAuth rec = DigestTestRecord({.username = "alice",
                                         .realm = "plat",
                                         .nonce = "abc",
                                         .uri = "/api5/sloginNew?x=1",
                                         .algorithm = "SM3",
                                         .qop = "auth"});
  // The last argument selects upper-case hex. It applies to the two inner hashes as well, and
  // since their text goes into the outer hash, converting only the final response would give a
  // different answer.
  loWeibo_digest_make_response(&rec, "pw", "POST", 12, true);
  EXPECT_STREQ("00000012", rec.nc);  // decimal, never hex
  // Copied, because the next call writes its new cnonce into the same record.
  const std::string first = rec.cnonce;
  auto upper = [](std::string s) {
    // The cast comes first since toupper is undefined for negative values, which a plain char can
    // hold.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string ha1 = upper(DigestTestHash("SM3", "alice:plat:pw"));
  const std::string ha2 = upper(DigestTestHash("SM3", "POST:/api5/sloginNew?x=1"));
  // SM3 gives 32 bytes, so twice the text of MD5 has to fit into the response field.
  EXPECT_EQ(64u, std::strlen(rec.response));
  EXPECT_EQ(upper(DigestTestHash("SM3", ha1 + ":abc:00000012:" + rec.cnonce + ":auth:" + ha2)), rec.response);
  loWeibo_digest_make_response(&rec, "pw", "POST", 13, true);
  EXPECT_NE(first, rec.cnonce);  // a fresh cnonce every time
}

// The fields come in a fixed order, and algorithm, qop, opaque and nc stand without quotes. A
// server may compare this text closely, so a change in the format needs care.
TEST(DigestAuthorization, FormatsEveryFieldAndRefusesToCut) {
  const t_wbDigestAuth rec = DigestTestRecord({.scheme = "Digest_SM3",
                                               .username = "u",
                                               .realm = "r",
                                               .nonce = "n",
                                               .uri = "/p?q=1",
                                               .cnonce = "c",
                                               .algorithm = "SM3",
                                               .qop = "auth",
                                               .opaque = "o",
                                               .nc = "00000001",
                                               .response = "resp"});
  char out[512];
  const char* expected =
      "Digest_SM3 username=\"u\", realm=\"r\", nonce=\"n\", uri=\"/p?q=1\", cnonce=\"c\", algorithm=SM3, qop=auth, "
      "opaque=o, nc=00000001, response=\"resp\"";
  // The length returned does not include the NUL.
  EXPECT_EQ(std::strlen(expected), loWeibo_digest_authorization(&rec, out, sizeof out));
  EXPECT_STREQ(expected, out);
  char small[20];
  // Twenty bytes cannot hold the text, so the result is 0 and an empty string. A header cut in the
  // middle would look like an answer but could not be accepted.
  EXPECT_EQ(0u, loWeibo_digest_authorization(&rec, small, sizeof small));
  EXPECT_STREQ("", small);
}

}  // namespace
