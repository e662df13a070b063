// Queries, URLs, cookies and log masking: tables of inputs and what the
// client must make of them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "wb_internal.h"
#include "webapi/loweibo.h"

namespace {

// One buffer carries through the whole test, so each call must append behind the text left by the
// one before. The "&" is put in only when the buffer already holds something, which is why the
// first pair has none in front.
TEST(QueryAppend, EscapesAndJoins) {
  char q[64] = "";
  ASSERT_EQ(0, loWeibo_query_append(q, sizeof q, "name", "a b&c=d/é"));
  // The escape works on bytes, not characters: "é" is the two UTF-8 bytes C3 and A9, so it comes
  // out as %C3%A9.
  EXPECT_STREQ("name=a%20b%26c%3Dd%2F%C3%A9", q);
  ASSERT_EQ(0, loWeibo_query_append_int(q, sizeof q, "n", -42));
  EXPECT_STREQ("name=a%20b%26c%3Dd%2F%C3%A9&n=-42", q);
  // An empty value is valid input and still leaves its key and "=" in the text, unlike a null
  // value, which is refused.
  ASSERT_EQ(0, loWeibo_query_append(q, sizeof q, "e", ""));
  EXPECT_STREQ("name=a%20b%26c%3Dd%2F%C3%A9&n=-42&e=", q);
  // The text is 36 characters long here and this pair adds 13, so it ends at 49 and still fits the
  // 64 bytes with its terminator.
  EXPECT_EQ(0, loWeibo_query_append(q, sizeof q, "k", "-._~09AZaz"));
  EXPECT_NE(nullptr, std::strstr(q, "&k=-._~09AZaz"));
}

// The std::string form must agree with the escaping of the query builder, so it gets the same "a
// b&c=d/é" input and has to give the same bytes.
TEST(UrlEscape, KeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(loWeibo_url_escape("aZ09-_.~"), "aZ09-_.~");
  EXPECT_EQ(loWeibo_url_escape("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
  EXPECT_EQ(loWeibo_url_escape(""), "");
}

TEST(QueryAppend, RefusesWhatDoesNotFitAndLeavesTheText) {
  // 16 bytes hold 15 characters and the terminator. "a=1" takes 3, and "&name=0123456789" would
  // add 16 and make 19, so the call must fail before it writes anything, the "&" included.
  char q[16] = "a=1";
  EXPECT_EQ(-1, loWeibo_query_append(q, sizeof q, "name", "0123456789"));
  EXPECT_STREQ("a=1", q);
  // "&b=234567890" is 12 characters, and 3 + 12 = 15 fills the buffer to the last usable byte.
  EXPECT_EQ(0, loWeibo_query_append(q, sizeof q, "b", "234567890"));  // exactly 15 characters
  EXPECT_STREQ("a=1&b=234567890", q);
  // Even an empty value needs the three characters "&c=", and the buffer is now full.
  EXPECT_EQ(-1, loWeibo_query_append(q, sizeof q, "c", ""));
  EXPECT_EQ(-1, loWeibo_query_append(nullptr, 4, "a", "b"));
  EXPECT_EQ(-1, loWeibo_query_append(q, sizeof q, nullptr, "b"));
  EXPECT_EQ(-1, loWeibo_query_append(q, sizeof q, "a", nullptr));
  // With no terminator inside the given size, the end of the present text has to be searched for
  // within these four bytes only. An unbounded strlen would read past the array.
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(-1, loWeibo_query_append(unterminated, sizeof unterminated, "x", "y"));
}

// The defaults let a refused row give just its URL and false, since the loop checks no parts for
// such rows.
struct UrlCase {
  const char* url;
  bool ok;
  bool https = false;
  const char* host = "";
  uint16_t port = 0;
  const char* pathQuery = "";
};

TEST(ParseUrl, AcceptsHttpAndHttpsOnly) {
  const UrlCase cases[] = {
      {"http://example.com", true, false, "example.com", 80, "/"},
      {"HTTPS://10.0.0.1:8443/api5/x?a=1", true, true, "10.0.0.1", 8443, "/api5/x?a=1"},
      {"http://[::1]:81/p", true, false, "::1", 81, "/p"},
      {"http://h?x=1#frag", true, false, "h", 80, "/?x=1"},
      {"ftp://example.com/", false},
      {"file:///etc/passwd", false},
      {"example.com/path", false},
      {"http://", false},
      {"http://h:0/", false},
      {"http://h:70000/", false},
      {"http://h:/", false},
      {"http://user:pw@h/", false},
      {"http://h/a b", false},
      {"http://h/a\r\nX: y", false},
  };
  for (const UrlCase& c : cases) {
    // A fresh object for each row keeps a part parsed from one URL from satisfying the check of
    // the next.
    webapi::WbUrl url;
    EXPECT_EQ(c.ok, webapi::WbParseUrl(c.url, &url)) << c.url;
    // After a refusal nothing is asserted about the output object, so callers should not count on
    // its contents.
    if (!c.ok) continue;
    EXPECT_EQ(c.https, url.https) << c.url;
    EXPECT_EQ(c.host, url.host) << c.url;
    EXPECT_EQ(c.port, url.port) << c.url;
    EXPECT_EQ(c.pathQuery, url.pathQuery) << c.url;
  }
}

// A plain prefix is not enough: the match has to end at a path segment. "/api5/x" begins with
// "/api", but the next character is "5" and not "/", so it fails, while "/api/x" passes. An empty
// request path counts as "/".
TEST(PathMatch, FollowsCookiePathRules) {
  struct {
    const char* request;
    const char* cookie;
    bool match;
  } cases[] = {
      {"/api", "/api", true},   {"/api/x", "/api", true},    {"/api5/x", "/api", false},
      {"/apix", "/api", false}, {"/api/x", "/api/", true},   {"/anything", "/", true},
      {"/", "/api", false},     {"", "/", true},             {"/meetingapi/v1", "/meetingapi", true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.match, webapi::WbPathMatch(c.request, c.cookie)) << c.request << " " << c.cookie;
}

// googletest builds a new fixture object for each test, so every test begins with an empty table.
class CookieTable : public ::testing::Test {
 protected:
  std::string Text(const char* host, const char* path, bool https) {
    char out[2048];
    const size_t n = loWeibo_cookie_text(table, 8, host, path, https, out, sizeof out);
    // The returned length leaves out the terminator, and the text must be terminated even when no
    // cookie matches.
    EXPECT_EQ(n, std::strlen(out));
    return out;
  }
  // Zeroed memory is the empty state: an unused entry has an empty path and an unused pair an
  // empty name, which is what the tests look for.
  t_wbCookie table[8]{};
};

// There is one table entry per path, and each entry holds its own pairs. The header name is
// matched without case, lines of other headers are skipped, and a cookie without a Path attribute
// goes under "/".
TEST_F(CookieTable, StoresPairsByPathAndHost) {
  loWeibo_parse_set_cookie(table, 8,
                           "HTTP/1.1 200 OK\r\n"
                           "Set-Cookie: SID=abc; Path=/api; HttpOnly\r\n"
                           "set-cookie: LANG=en\r\n"
                           "Set-Cookie: M=1; Path=/meetingapi; Secure\r\n"
                           "Content-Type: text/xml\r\n",
                           "plat.example");
  EXPECT_STREQ("/api", table[0].path);
  EXPECT_STREQ("plat.example", table[0].host);
  EXPECT_STREQ("SID", table[0].pairs[0].name);
  EXPECT_STREQ("abc", table[0].pairs[0].value);
  EXPECT_STREQ("/", table[1].path);
  EXPECT_STREQ("/meetingapi", table[2].path);
  EXPECT_EQ(1, table[2].pairs[0].secure);

  // The output follows the order of the table and not the length of the path: SID comes first
  // because its "/api" entry was filled first.
  EXPECT_EQ("SID=abc;LANG=en;", Text("plat.example", "/api/v1", false));
  EXPECT_EQ("LANG=en;", Text("plat.example", "/api5/sloginNew", false));
  EXPECT_EQ("LANG=en;", Text("plat.example", "/meetingapi/x", false));       // Secure not over HTTP
  // Host names are compared without case, and the https flag is what lets the Secure cookie M in.
  EXPECT_EQ("LANG=en;M=1;", Text("PLAT.example", "/meetingapi/x", true));
  EXPECT_EQ("", Text("other.example", "/api", true));                       // another host
}

TEST_F(CookieTable, ReplacesByNameAndDropsWhatDoesNotFit) {
  // The second A overwrites the value of the first in its slot, so the next slot stays empty.
  loWeibo_parse_set_cookie(table, 8, "Set-Cookie: A=1\r\nSet-Cookie: A=2\r\n");
  EXPECT_STREQ("2", table[0].pairs[0].value);
  EXPECT_EQ(0, table[0].pairs[1].name[0]);
  // 256 characters of value, 64 of name and 64 of path ("/" plus 63) are each too long. Such a
  // cookie is dropped whole and not cut, because a shortened value would go back to the server as
  // a different cookie.
  const std::string longValue(256, 'v');
  const std::string longName(64, 'n');
  const std::string longPath = "/" + std::string(63, 'p');
  loWeibo_parse_set_cookie(table, 8, ("Set-Cookie: B=" + longValue + "\r\n").c_str());
  loWeibo_parse_set_cookie(table, 8, ("Set-Cookie: " + longName + "=1\r\n").c_str());
  loWeibo_parse_set_cookie(table, 8, ("Set-Cookie: C=1; Path=" + longPath + "\r\n").c_str());
  EXPECT_EQ(0, table[0].pairs[1].name[0]);
  // The cookie with the long path must not claim an entry either, so the second entry is still
  // unused.
  EXPECT_EQ(0, table[1].path[0]);
  const std::string fits(255, 'v');
  // 255 characters is the longest value this test expects to be kept. It takes the slot right
  // after A, which shows that the dropped cookies used up none.
  loWeibo_parse_set_cookie(table, 8, ("Set-Cookie: B=" + fits + "\r\n").c_str());
  EXPECT_EQ(fits, table[0].pairs[1].value);
  // A fifth name in a full entry is dropped; the others stay.
  loWeibo_parse_set_cookie(table, 8, "Set-Cookie: C=3\r\nSet-Cookie: D=4\r\nSet-Cookie: E=5\r\n");
  EXPECT_STREQ("D", table[0].pairs[3].name);
  EXPECT_EQ(std::string::npos, Text("", "/", false).find("E="));
  // A full table drops a cookie of a new path.
  t_wbCookie one[1]{};
  // With its only entry taken by "/a", the table must neither overwrite that entry nor put B among
  // its pairs, where it would be sent for the wrong path.
  loWeibo_parse_set_cookie(one, 1, "Set-Cookie: A=1; Path=/a\r\nSet-Cookie: B=1; Path=/b\r\n");
  EXPECT_STREQ("/a", one[0].path);
  EXPECT_STREQ("A", one[0].pairs[0].name);
  EXPECT_EQ(0, one[0].pairs[1].name[0]);
}

// The limit of four pairs counts over all matching entries together. A and B sit under "/" and C,
// D and E under "/x", so E is left out although its own entry holds only three.
TEST_F(CookieTable, TextKeepsToFourPairsAndTheCapacity) {
  loWeibo_parse_set_cookie(table, 8,
                           "Set-Cookie: A=1\r\nSet-Cookie: B=2\r\nSet-Cookie: C=3; Path=/x\r\n"
                           "Set-Cookie: D=4; Path=/x\r\nSet-Cookie: E=5; Path=/x\r\n");
  // These cookies were stored without a host, and they are still given out for the host "h".
  EXPECT_EQ("A=1;B=2;C=3;D=4;", Text("h", "/x", false));
  // Nine bytes are exactly the eight characters of "A=1;B=2;" and the terminator.
  char small[9];
  EXPECT_EQ(8u, loWeibo_cookie_text(table, 8, "h", "/", false, small, sizeof small));
  EXPECT_STREQ("A=1;B=2;", small);
  // Five bytes hold "A=1;" and its terminator. The second pair is left out entirely, since a cut
  // pair would be sent as a wrong value.
  char tiny[5];
  EXPECT_EQ(4u, loWeibo_cookie_text(table, 8, "h", "/", false, tiny, sizeof tiny));  // whole pairs only
  EXPECT_STREQ("A=1;", tiny);
  EXPECT_EQ(0u, loWeibo_cookie_text(table, 8, "h", "/", false, tiny, 0));
}

// A row can check one secret, so a text with two secrets stands in the table twice, once for each.
struct MaskCase {
  const char* text;
  const char* secret;  // must be gone
  const char* kept;    // must stay
};

// Keys are matched without case, and longer names ending in a secret word count too, such as
// aliappkey or vmeetingparam.password. A header value is hidden up to the end of its line. In the
// JSON row with an escaped quote the masking has to read past that quote, or "456" would remain in
// the text.
TEST(MaskSecrets, HidesHeadersTokensAndPasswords) {
  const MaskCase cases[] = {
      {"Authorization: Digest_SM3 username=\"u\", response=\"abcdef\"", "abcdef", "Authorization: ***"},
      {"GET /x\r\nCookie: SID=s3cr3t;\r\nAccept: */*", "s3cr3t", "Accept: */*"},
      {"HTTP/1.1 200\r\nSet-Cookie: SID=s3cr3t; Path=/\r\n", "s3cr3t", "Set-Cookie: ***"},
      {"POST /api5/sloginNew username=bob&password=hunter2&x=1", "hunter2", "username=bob"},
      {"query account_token=tok123&page=2", "tok123", "page=2"},
      {"PassWord=Pw1 token=T0k", "Pw1", "PassWord=***"},
      {"PassWord=Pw1 token=T0k", "T0k", "token=***"},
      {"{\"account_token\": \"tok\\\"456\", \"name\": \"n\"}", "456", "\"name\": \"n\""},
      {"{\"password\":\"pw9\",\"user\":\"u\"}", "pw9", "\"user\":\"u\""},
      {"<login><passWord>pw7</passWord><user>u</user></login>", "pw7", "<user>u</user>"},
      {"[loWeibo] url?accessToken=AT1", "AT1", "accessToken=***"},
      {"{\"encrypted_key\": \"k1ey\", \"conf_pwd\": 7788, \"name\": \"n\"}", "k1ey", "\"name\": \"n\""},
      {"{\"encrypted_key\": \"k1ey\", \"conf_pwd\": 7788, \"name\": \"n\"}", "7788", "\"conf_pwd\": ***"},
      // The forms of the push login, templates and meetings: a record's
      // fields under their own names, inner records as "outer.inner".
      {"POST https://h/ns/mt/login\n\nusername=ann&password=PushPw1&e164=0512", "PushPw1", "e164=0512"},
      {"aliappkey=AK9&alideviceid=d1", "AK9", "alideviceid=d1"},
      {"name=Weekly&encryptedkey=EK77&members.0.account=ann", "EK77", "members.0.account=ann"},
      {"subject=Plan&vmeetingparam.password=MtPw5&vmeetingparam.encryptedkey=MtEk6", "MtPw5",
       "subject=Plan&vmeetingparam.password=***"},
      {"subject=Plan&vmeetingparam.password=MtPw5&vmeetingparam.encryptedkey=MtEk6", "MtEk6",
       "vmeetingparam.encryptedkey=***"},
  };
  for (const MaskCase& c : cases) {
    std::string text = c.text;
    loWeibo_mask_secrets(&text);
    EXPECT_EQ(std::string::npos, text.find(c.secret)) << c.text << " -> " << text;
    // This guards against hiding too much: emptying the whole text would satisfy the check above
    // it.
    EXPECT_NE(std::string::npos, text.find(c.kept)) << c.text << " -> " << text;
  }
  std::string plain = "GET /api5/list?page=1&count=20 HTTP/1.1";
  // A text without secrets must come back byte for byte.
  webapi::WbMaskSecrets(&plain);
  EXPECT_EQ("GET /api5/list?page=1&count=20 HTTP/1.1", plain);
}

// An empty secret leaves nothing to hide, and the key after it is still
// read: forms, queries, JSON and XML, with secrets empty, repeated and side
// by side.
TEST(MaskSecrets, ReadsEveryKeyAfterAnEmptyRepeatedOrAdjacentSecret) {
  // The whole result is compared here, because a search for the secret would not notice a
  // swallowed separator or a masked empty value. In "token=&token=T1&token=T2" the first value
  // stays empty and the other two become "***". A JSON number is replaced without quotes, while a
  // JSON string keeps the quotes around its mask.
  const struct {
    const char* text;
    const char* masked;  // the whole text after masking
  } cases[] = {
      {"oauth_consumer_key=&oauth_consumer_secret=S3CRET", "oauth_consumer_key=&oauth_consumer_secret=***"},
      {"password=&account_token=T0KEN", "password=&account_token=***"},
      {"POST /api5/login\n\nusername=u&password=&token=&pwd=P1&x=1",
       "POST /api5/login\n\nusername=u&password=&token=&pwd=***&x=1"},
      {"GET /api?token=&token=T1&token=T2", "GET /api?token=&token=***&token=***"},
      {"GET /api?key=K1&key=&key=K2", "GET /api?key=***&key=&key=***"},
      {"a_token=A;b_token=;c_token=C", "a_token=***;b_token=;c_token=***"},
      {"{\"password\":\"\",\"account_token\":\"T0KEN\"}", "{\"password\":\"\",\"account_token\":\"***\"}"},
      {"{\"pwd\": \"\", \"key\": \"K\", \"key\": \"\", \"secret\": 5}",
       "{\"pwd\": \"\", \"key\": \"***\", \"key\": \"\", \"secret\": ***}"},
      {"<r><password></password><token>T0KEN</token><pwd/><key>K</key></r>",
       "<r><password></password><token>***</token><pwd/><key>***</key></r>"},
      {"<r><key></key><key>K2</key></r>", "<r><key></key><key>***</key></r>"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    loWeibo_mask_secrets(&text);
    EXPECT_EQ(text, c.masked) << c.text;
  }
}

}  // namespace
