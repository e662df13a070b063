// Requests through the client against the fake web-API server on loopback,
// over HTTP and HTTPS (the test CA).
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "transfer_fixture.h"
#include "webapi/wbapi.h"
#include "zurtest/test_ca.h"

namespace {

using transfertest::Answer;
using transfertest::TransferTest;

// The parameter says whether the fake server speaks HTTPS, so each case runs once over either
// scheme.
class MethodsTest : public TransferTest, public ::testing::WithParamInterface<bool> {};

// Every start is synchronous, so the requests run one after another and the same index fits the
// case, its answer and the request the server saw.
TEST_P(MethodsTest, SendsEachMethodWithItsHeadersAndBody) {
  ASSERT_TRUE(fake.Start(GetParam()));
  ASSERT_TRUE(fake.SetRoutes(R"([{"path": "/api5/item", "prefix": true, "body": "<ok>1</ok>",
                                  "headers": {"X-Answer": "yes"}}])"));
  // The start method decides where the query goes: into the URL for GET, into the body for POST.
  // The override changes only the verb, so PUT is built on a POST start and keeps its body, and
  // DELETE is built on a GET start and keeps its query.
  struct Case {
    int method;      // of startex
    int override;    // kWbOptMethod, or -1
    const char* query;
    const char* wantMethod;
    const char* wantQuery;
    const char* wantBody;
  } cases[] = {
      {kWbMethodGet, -1, "a=1&b=x%20y", "GET", "a=1&b=x%20y", ""},
      {kWbMethodGet, -1, "", "GET", "", ""},
      {kWbMethodPost, -1, "user=u&n=2", "POST", "", "user=u&n=2"},
      {kWbMethodPost, kWbHttpPut, "name=new", "PUT", "", "name=new"},
      {kWbMethodGet, kWbHttpDelete, "id=7", "DELETE", "id=7", ""},
  };
  int tag = 0;
  for (const Case& c : cases) {
    // Each case needs its own request, because Start hands it to the client or destroys it.
    loWeibo_request* r = loWeibo_request_new();
    if (c.override >= 0) {
      ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptMethod, c.override));
    }
    ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptHeader, "X-Extra: 1"));
    // The tag at the end of the path ties each request the server saw to its case.
    ASSERT_EQ(0, Start(fake.BaseUrl() + "/api5/item/" + std::to_string(tag), c.query, c.method, tag, nullptr, 0,
                       nullptr, r, 0, /*sync=*/1));
    ++tag;
  }
  // These size checks are ASSERTs because the loop below indexes both lists by case.
  ASSERT_EQ(std::size(cases), answers.Count());  // sync: every callback has run
  const std::vector<Answer> got = answers.All();
  const std::vector<webapitest::FakeRequest> seen = fake.Requests();
  ASSERT_EQ(std::size(cases), seen.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].wantMethod);
    EXPECT_EQ(0, got[i].transferError);
    EXPECT_EQ(200u, got[i].code);
    EXPECT_EQ("<ok>1</ok>", got[i].body);
    EXPECT_NE(std::string::npos, got[i].header.find("X-Answer: yes"));
    EXPECT_EQ("127.0.0.1", got[i].host);
    EXPECT_EQ(GetParam(), got[i].https);
    // A synchronous start still runs the callback on the client's own network thread and not on
    // the caller's.
    EXPECT_EQ("loWeiboNet", got[i].threadName);
    EXPECT_EQ(cases[i].wantMethod, seen[i].method);
    EXPECT_EQ("/api5/item/" + std::to_string(i), seen[i].path);
    EXPECT_EQ(cases[i].wantQuery, seen[i].query);
    EXPECT_EQ(cases[i].wantBody, seen[i].body);
    EXPECT_EQ("Nimbara SDK/1.0", seen[i].Header("User-Agent"));
    EXPECT_EQ("*/*", seen[i].Header("Accept"));
    EXPECT_EQ("3", seen[i].Header("API-Level"));
    EXPECT_EQ("1", seen[i].Header("X-Extra"));
    // The form type is sent with every method, including a GET without a body.
    EXPECT_EQ("application/x-www-form-urlencoded", seen[i].Header("Content-Type"));
    EXPECT_EQ("", seen[i].Header("Cookie"));
    EXPECT_EQ("", seen[i].Header("Authorization"));
  }
}

// The name generator labels the two runs "Http" and "Https" in the test output instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(HttpAndHttps, MethodsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Https" : "Http"; });

TEST_F(TransferTest, PathsFollowTheBaseUrlAndErrorsArriveAsAnswers) {
  ASSERT_TRUE(fake.Start(false));
  ASSERT_TRUE(fake.SetRoutes(R"([{"path": "/meetingapi/v1/x", "status": 500, "body": "{\"success\": false}"}])"));
  loWeibo_request* r = loWeibo_request_new();
  // The base URL ends in "/" and the path begins with one. They must join with a single slash, or
  // the exact route would not match and the answer would be 404 instead of 500.
  ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptBaseUrl, (fake.BaseUrl() + "/").c_str()));
  ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptContentType, "application/json"));
  ASSERT_EQ(0, Start("/meetingapi/v1/x", "{\"a\":1}", kWbMethodPost, 1, nullptr, 0, nullptr, r));
  // No route exists for this path. The 404 that comes back is a completed transfer with a body,
  // just like the 500, so the callback gets the status and not a transfer error.
  ASSERT_EQ(0, Start(fake.BaseUrl() + "/unknown", "", kWbMethodGet, 2));
  ASSERT_TRUE(answers.WaitFor(2));
  std::map<int, Answer> byTag;
  // Both requests are in flight together and may finish in either order, so answers are looked up
  // by tag and the server's records by path.
  for (const Answer& a : answers.All()) byTag[a.tag] = a;
  EXPECT_EQ(500u, byTag[1].code);
  EXPECT_EQ("{\"success\": false}", byTag[1].body);
  EXPECT_EQ(404u, byTag[2].code);
  EXPECT_NE(std::string::npos, byTag[2].body.find("<errorCode>"));
  const auto seen = fake.Requests();
  ASSERT_EQ(2u, seen.size());
  for (const auto& s : seen) {
    if (s.path == "/meetingapi/v1/x") {
      EXPECT_EQ("application/json", s.Header("Content-Type"));
      EXPECT_EQ("{\"a\":1}", s.body);
    }
  }
}

TEST_F(TransferTest, RefusesBadArgumentsWithoutCallback) {
  transfertest::LogCapture log;
  loWeibo_request* r = loWeibo_request_new();
  ASSERT_NE(nullptr, r);
  const std::string base64 = "http://" + std::string(57, 'h');  // 64 characters
  EXPECT_EQ(0, loWeibo_request_setopt(r, kWbOptBaseUrl, base64.c_str()));
  EXPECT_EQ(-1, loWeibo_request_setopt(r, kWbOptBaseUrl, (base64 + "h").c_str()));
  EXPECT_EQ(0, loWeibo_request_setopt(r, kWbOptToken, std::string(kWbTokenMax, 't').c_str()));
  EXPECT_EQ(-1, loWeibo_request_setopt(r, kWbOptToken, std::string(kWbTokenMax + 1, 't').c_str()));
  // The accepted numbers run up to 99: both 0 and 100 are refused, and a null parameter block is
  // no reason for refusal.
  EXPECT_EQ(-1, loWeibo_request_setopt(r, kWbOptApi, 0, nullptr));
  EXPECT_EQ(-1, loWeibo_request_setopt(r, kWbOptApi, 100, nullptr));
  EXPECT_EQ(0, loWeibo_request_setopt(r, kWbOptApi, 99, nullptr));
  // A header option is one line with a colon. A line break inside would make two headers out of
  // one option, so it is refused.
  EXPECT_EQ(-1, loWeibo_request_setopt(r, kWbOptHeader, "X: a\r\nY: b"));
  EXPECT_EQ(-1, loWeibo_request_setopt(r, kWbOptHeader, "no colon"));
  EXPECT_EQ(-1, loWeibo_request_setopt(r, kWbOptMethod, 4));
  EXPECT_EQ(-1, loWeibo_request_setopt(r, 99, 0));
  EXPECT_EQ(-1, loWeibo_request_setopt(nullptr, kWbOptCookieMode, 2));
  EXPECT_EQ(-1, loWeibo_request_destroy(nullptr));
  // This request was never started, so it still belongs to the test and must be destroyed here.
  EXPECT_EQ(0, loWeibo_request_destroy(r));

  // Each URL fails for its own reason: a foreign scheme, no scheme, a path without a base URL to
  // put in front, an empty host, and a port above 65535.
  const char* refused[] = {"ftp://127.0.0.1/x", "127.0.0.1/x", "/relative-without-base", "http:///x",
                           "http://127.0.0.1:99999/"};
  for (const char* url : refused) EXPECT_EQ(-1, Start(url, "", kWbMethodGet, 0)) << url;
  EXPECT_EQ(-1, Start("http://127.0.0.1/x", "", 2, 0));
  // A null request is allowed by itself, as other tests here start transfers that way. What gets
  // these two calls refused is the missing callback and the missing URL.
  EXPECT_EQ(-1, loWeibo_request_startex(nullptr, "http://127.0.0.1/x", "", kWbMethodGet, nullptr, nullptr, nullptr, 0,
                                        nullptr));
  EXPECT_EQ(-1, loWeibo_request_startex(nullptr, nullptr, "", kWbMethodGet, &transfertest::Answers::Callback, nullptr,
                                        nullptr, 0, nullptr));
  // A refusal is reported by the return value and this log line only. No answer may arrive, or a
  // caller that cleans up on -1 would be called back afterwards.
  EXPECT_NE(std::string::npos, log.Text().find("[loWeibo_request_startex] invalid param, return "));
  EXPECT_EQ(0u, answers.Count());
}

// The login answer fills a table, and each later request checks one rule of what is sent back from
// it. The server is started anew for either scheme, because only the https pass may return the
// Secure cookie.
TEST_F(TransferTest, CookiesGoBackByHostPathAndScheme) {
  for (const bool https : {false, true}) {
    SCOPED_TRACE(https ? "https" : "http");
    ASSERT_TRUE(fake.Start(https));
    ASSERT_TRUE(fake.SetRoutes(R"([{"path": "/api5/sloginNew", "body": "<ok/>",
        "set_cookies": ["SID=s1; Path=/api", "LANG=en; Path=/", "SEC=s2; Path=/; Secure", "M=m1; Path=/meetingapi"]},
        {"path": "/", "prefix": true, "body": "<ok/>"}])"));
    // Drops the answers of the previous pass, so that at(0) below is the login of this one.
    answers.Clear();
    ASSERT_EQ(0, Start(fake.BaseUrl() + "/api5/sloginNew", "", kWbMethodPost, 0, nullptr, 0, nullptr, nullptr, 0, 1));
    t_wbCookie table[8]{};
    const Answer login = answers.All().at(0);
    loWeibo_parse_set_cookie(table, 8, login.header.c_str(), login.host.c_str());
    // The start's table: path-matched against the request's path.
    ASSERT_EQ(0, Start(fake.BaseUrl() + "/api/v1/x", "", kWbMethodGet, 1, table, 8, nullptr, nullptr, 0, 1));
    ASSERT_EQ(0, Start(fake.BaseUrl() + "/meetingapi/v1/x", "", kWbMethodGet, 2, table, 8, nullptr, nullptr, 0, 1));
    // Option 14 with the path "/api" (platform requests under "/api5/...").
    loWeibo_request* r = loWeibo_request_new();
    ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptCookieMode, 123));
    // The path given here replaces the path of the request when cookies are matched. "/api5/list"
    // by itself does not match "/api", yet SID has to be sent, as seen[3] shows.
    ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptCookieText, table, 8, "/api"));
    ASSERT_EQ(0, Start(fake.BaseUrl() + "/api5/list", "", kWbMethodGet, 3, table, 8, nullptr, r, 0, 1));
    // Option 6 = 2: no cookies at all.
    r = loWeibo_request_new();
    // The table is passed to the start as usual, so an empty Cookie header shows that the mode
    // overrides it.
    ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptCookieMode, 2));
    ASSERT_EQ(0, Start(fake.BaseUrl() + "/api/v1/x", "", kWbMethodGet, 4, table, 8, nullptr, r, 0, 1));
    // Another host name for the same server: the cookies stay home.
    const std::string other = std::string(https ? "https" : "http") + "://localhost:" + std::to_string(fake.Port());
    // "localhost" reaches the same server, but hosts are compared by name and not by address, so
    // nothing is sent.
    ASSERT_EQ(0, Start(other + "/api/v1/x", "", kWbMethodGet, 5, table, 8, nullptr, nullptr, 0, 1));

    const auto seen = fake.Requests();
    ASSERT_EQ(6u, seen.size());
    const std::string sec = https ? "SEC=s2;" : "";
    // The table holds the entries "/api", "/" and "/meetingapi" in the order the login set them.
    // LANG and SEC share "/", so SEC follows LANG directly, and M comes last.
    EXPECT_EQ("SID=s1;LANG=en;" + sec, seen[1].Header("Cookie"));
    EXPECT_EQ("LANG=en;" + sec + "M=m1;", seen[2].Header("Cookie"));
    EXPECT_EQ("SID=s1;LANG=en;" + sec, seen[3].Header("Cookie"));
    EXPECT_EQ("", seen[4].Header("Cookie"));
    EXPECT_EQ("", seen[5].Header("Cookie"));
    for (const Answer& a : answers.All()) EXPECT_EQ(200u, a.code) << a.tag;
    // The next pass starts the same fake object again with the other scheme.
    fake.Stop();
  }
}

// Three rounds go to the same route: one without credentials that brings the challenge, one with
// the right response and one with a wrong password. Afterwards neither the log nor the URLs may
// contain a secret.
TEST_F(TransferTest, DigestSm3RoundAndNoSecretInLogsOrUrls) {
  transfertest::LogCapture log;
  ASSERT_TRUE(fake.Start(true));
  ASSERT_TRUE(fake.SetRoutes(R"([{"method": "POST", "path": "/api5/sloginNew", "body": "<login>ok</login>",
      "set_cookies": ["SID=cookie-secret; Path=/api"],
      "digest": {"scheme": "Digest_SM3", "realm": "plat", "algorithm": "SM3", "user": "alice",
                 "password": "pw-secret", "challenge_body": "<errorCode><code>401</code></errorCode>"}}])"));
  const std::string url = fake.BaseUrl() + "/api5/sloginNew?v=1";
  ASSERT_EQ(0, Start(url, "username=alice&password=pw-secret", kWbMethodPost, 1, nullptr, 0, nullptr, nullptr, 0, 1));
  Answer first = answers.All().at(0);
  // Everything below needs the challenge from this answer, so the test ends here if it did not
  // come.
  ASSERT_EQ(401u, first.code);
  t_wbDigestAuth digest{};
  ASSERT_TRUE(loWeibo_digest_parse_challenge(first.header.data(), first.header.size(), "WWW-Authenticate: Digest_SM3",
                                             &digest));
  EXPECT_STREQ("Digest_SM3", digest.scheme);
  std::strcpy(digest.username, "alice");
  // The digest covers the method and this uri, so it must be the path with its query exactly as it
  // is requested. Without "?v=1" it would name another target than the request does.
  std::strcpy(digest.uri, "/api5/sloginNew?v=1");
  loWeibo_digest_make_response(&digest, "pw-secret", "POST", 1);
  ASSERT_EQ(0, Start(url, "username=alice&password=pw-secret", kWbMethodPost, 2, nullptr, 0, &digest, nullptr, 0, 1));
  Answer second = answers.All().at(1);
  EXPECT_EQ(200u, second.code);
  EXPECT_EQ("<login>ok</login>", second.body);
  // A wrong password is challenged again.
  loWeibo_digest_make_response(&digest, "wrong", "POST", 2);
  ASSERT_EQ(0, Start(url, "", kWbMethodPost, 3, nullptr, 0, &digest, nullptr, 0, 1));
  EXPECT_EQ(401u, answers.All().at(2).code);

  const auto seen = fake.Requests();
  ASSERT_EQ(3u, seen.size());
  // rfind with position 0 can match only at the start of the text, so this is a prefix check: a
  // result of 0 means the header begins with these words.
  EXPECT_EQ(0u, seen[1].Header("Authorization").rfind("Digest_SM3 username=\"alice\"", 0));
  // The password and the cookie value of this test both contain the word "secret", so one search
  // covers them. The password belongs in the POST body and not in the query.
  for (const auto& s : seen) EXPECT_EQ(std::string::npos, s.query.find("secret")) << s.query;
  const std::string text = log.Text();
  // Shows that the log really recorded these requests. With an empty log all the searches below
  // would pass without proving anything.
  EXPECT_NE(std::string::npos, text.find("sloginNew"));
  // The response checked here is the one from the last round, since each make_response call writes
  // into the same struct.
  for (const std::string& secret : {std::string("pw-secret"), std::string("cookie-secret"),
                                   std::string(digest.response), std::string(digest.cnonce)}) {
    EXPECT_EQ(std::string::npos, text.find(secret)) << secret;
  }
}

// Both requests call startex directly, because the fixture's Start would set the fake server's own
// CA and the connection would succeed.
TEST_F(TransferTest, UnknownCaGivesCodeZero) {
  ASSERT_TRUE(fake.Start(true));
  ASSERT_TRUE(fake.SetRoutes(R"([{"path": "/x", "body": "secret answer"}])"));
  const std::string url = fake.BaseUrl() + "/x";
  // Without the test CA: the system store does not know it.
  ASSERT_EQ(0, loWeibo_request_startex(nullptr, url.c_str(), "", kWbMethodGet, &transfertest::Answers::Callback,
                                       answers.UserData(1), nullptr, 0, nullptr));
  // Another CA than the server's.
  loWeibo_request* r = loWeibo_request_new();
  // A CA file is set this time, but it did not issue the server's certificate, so setting a file
  // must not switch the check off.
  ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptCaFile, zurtest::FaultCerts::Get().ca_file().c_str()));
  ASSERT_EQ(0, loWeibo_request_startex(r, url.c_str(), "", kWbMethodGet, &transfertest::Answers::Callback,
                                       answers.UserData(2), nullptr, 0, nullptr));
  ASSERT_TRUE(answers.WaitFor(2));
  for (const Answer& a : answers.All()) {
    // The TLS handshake fails before any HTTP is exchanged, so there is no status and no body,
    // only the transfer error. The route does have a body, which would show up here if the request
    // had gone through.
    EXPECT_EQ(0u, a.code);
    EXPECT_NE(0, a.transferError);
    EXPECT_EQ("", a.body);
  }
}

TEST_F(TransferTest, ServerClosingWithoutAnswerGivesCodeZero) {
  transfertest::ClosingListener listener;
  // The port stays 0 when the listener could not be set up, and the test would then say nothing
  // about the client.
  ASSERT_NE(0, listener.port());
  const std::string url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/x";
  ASSERT_EQ(0, loWeibo_request_startex(nullptr, url.c_str(), "a=1", kWbMethodPost, &transfertest::Answers::Callback,
                                       answers.UserData(1), nullptr, 0, nullptr, 0, 1));
  const auto got = answers.All();
  ASSERT_EQ(1u, got.size());
  // The connection itself succeeds, but it closes before a status line arrives. Callers therefore
  // have to look at transferError and cannot expect an HTTP code for every finished request.
  EXPECT_EQ(0u, got[0].code);
  EXPECT_NE(0, got[0].transferError);
}

TEST_F(TransferTest, FiftyParallelRequestsGetOneCallbackEach) {
  ASSERT_TRUE(fake.Start(true));
  ASSERT_TRUE(fake.SetRoutes(R"([{"path": "/n/", "prefix": true, "body": "<n/>"}])"));
  constexpr int kRequests = 50;
  for (int i = 0; i < kRequests; ++i) {
    // Half through the resolver thread (a name), half numeric.
    const std::string host = i % 2 == 0 ? "127.0.0.1" : "localhost";
    ASSERT_EQ(0, Start("https://" + host + ":" + std::to_string(fake.Port()) + "/n/" + std::to_string(i), "",
                       kWbMethodGet, i));
  }
  // The starts above do not wait, so the transfers overlap and their answers come in any order.
  ASSERT_TRUE(answers.WaitFor(kRequests));
  const auto got = answers.All();
  std::map<int, int> perTag;
  for (const Answer& a : got) {
    // Counting by tag catches what the total would hide: one request called back twice and another
    // not at all would still make 50 answers. 50 different tags with a count of 1 each rule that
    // out.
    ++perTag[a.tag];
    EXPECT_EQ(200u, a.code) << a.tag << " error " << a.transferError;
    EXPECT_EQ("loWeiboNet", a.threadName);
  }
  EXPECT_EQ(static_cast<size_t>(kRequests), perTag.size());
  for (const auto& [tag, n] : perTag) EXPECT_EQ(1, n) << tag;
  // The threads are stopped before the last count, so a second callback still on its way would
  // have shown by then. TearDown stops them once more, so the call must bear repeating.
  loWeibo_stop_transfer_threads();
  EXPECT_EQ(static_cast<size_t>(kRequests), answers.Count());  // nothing more after the end
}

// Five requests are counted through this test: three slow ones failed by the close, one fast one,
// and one more slow one failed by the stop. A fast request after each step shows that the client
// can still be used.
TEST_F(TransferTest, CloseAllFailsRequestsInFlight) {
  ASSERT_TRUE(fake.Start(false));
  // The answers wait long (the test closes them long before).
  ASSERT_TRUE(fake.SetRoutes(R"([{"path": "/slow", "delay_ms": 60000, "body": "late"},
                                 {"path": "/fast", "body": "fast"}])"));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(0, Start(fake.BaseUrl() + "/slow", "", kWbMethodGet, i));
  // Waits until the server has received all three, so that the close meets transfers that are
  // really in flight and not starts still in a queue.
  fake.WaitRequests(3);
  EXPECT_EQ(0u, answers.Count());
  // The callbacks must have run by the time this returns, so the count below is checked without a
  // wait.
  loWeibo_close_all_transfers();
  ASSERT_EQ(3u, answers.Count());  // carried out before close_all returns
  for (const Answer& a : answers.All()) {
    EXPECT_EQ(0u, a.code);
    EXPECT_NE(0, a.transferError);
  }
  // The client goes on with new requests.
  ASSERT_EQ(0, Start(fake.BaseUrl() + "/fast", "", kWbMethodGet, 9, nullptr, 0, nullptr, nullptr, 0, 1));
  // Answers are kept in the order they arrive, so back() is the one from the synchronous start
  // just made.
  EXPECT_EQ(200u, answers.All().back().code);
  // Stopping fails what is in flight, too; a later start runs the threads again.
  ASSERT_EQ(0, Start(fake.BaseUrl() + "/slow", "", kWbMethodGet, 10));
  // The fake counts every request since its start: three slow, one fast and this one make five.
  fake.WaitRequests(5);
  loWeibo_stop_transfer_threads();
  ASSERT_EQ(5u, answers.Count());
  // A request cut off by the stop still gets its callback, with code 0, so its owner is not left
  // waiting.
  EXPECT_EQ(0u, answers.All().back().code);
  ASSERT_EQ(0, Start(fake.BaseUrl() + "/fast", "", kWbMethodGet, 11, nullptr, 0, nullptr, nullptr, 0, 1));
  EXPECT_EQ(200u, answers.All().back().code);
}

TEST_F(TransferTest, TimeoutGivesCodeZero) {
  ASSERT_TRUE(fake.Start(false));
  ASSERT_TRUE(fake.SetRoutes(R"([{"path": "/slow", "delay_ms": 60000}])"));
  loWeibo_request* r = loWeibo_request_new();
  // 200 ms against a delay of 60000 ms: only the timeout can end this transfer, and the
  // synchronous start returns once it has.
  ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptTimeoutMs, 200));
  ASSERT_EQ(0, Start(fake.BaseUrl() + "/slow", "", kWbMethodGet, 1, nullptr, 0, nullptr, r, 0, 1));
  EXPECT_EQ(0u, answers.All().at(0).code);
  EXPECT_NE(0, answers.All().at(0).transferError);
}

// Answer bodies are taken up to kWbAnswerBodyMax: one byte more fails the
// transfer (libcurl's write error) and the callback gets no body.
TEST_F(TransferTest, AnAnswerBodyOverTheCapFailsTheTransfer) {
  ASSERT_TRUE(fake.Start(false));
  // Fixes the limit itself, so a change of the constant shows up here. The item count below also
  // relies on it being a multiple of 1024: 16777216 / 1024 = 16384 items with nothing left over.
  ASSERT_EQ(kWbAnswerBodyMax, 16u * 1024u * 1024u);
  const std::string item(1024, 'x');
  const std::string count = std::to_string(kWbAnswerBodyMax / item.size());
  // The raw string is closed and reopened around each inserted value. "/cap" produces exactly
  // 16777216 bytes, and "/over" sends the same items plus the one-byte tail "y", 16777217 in all.
  ASSERT_TRUE(fake.SetRoutes(R"([{"path": "/cap", "content_type": "text/plain",
                                  "generate": {"kind": "repeat", "item": ")" + item + R"(", "count": )" + count + R"(}},
                                 {"path": "/over", "content_type": "text/plain",
                                  "generate": {"kind": "repeat", "item": ")" + item + R"(", "count": )" + count +
                             R"(, "tail": "y"}}])"));
  ASSERT_EQ(0, Start(fake.BaseUrl() + "/cap", "", kWbMethodGet, 1, nullptr, 0, nullptr, nullptr, 0, 1));
  ASSERT_EQ(0, Start(fake.BaseUrl() + "/over", "", kWbMethodGet, 2, nullptr, 0, nullptr, nullptr, 0, 1));
  const auto got = answers.All();
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(1, got[0].tag);
  EXPECT_EQ(0, got[0].transferError);
  EXPECT_EQ(200u, got[0].code);
  // A body of exactly the limit is still delivered whole, so the comparison with the limit must
  // not refuse equality.
  EXPECT_EQ(kWbAnswerBodyMax, got[0].body.size());
  EXPECT_EQ(2, got[1].tag);
  // libcurl reports this error when its write function does not take all the bytes it was given.
  // The client passes the libcurl code on unchanged.
  EXPECT_EQ(CURLE_WRITE_ERROR, got[1].transferError);
  // The bytes received before the limit are discarded, so a callback never gets a cut body that
  // looks complete.
  EXPECT_EQ("", got[1].body);
}

TEST_F(TransferTest, FormUploadSendsTheFieldsAsParts) {
  ASSERT_TRUE(fake.Start(false));
  ASSERT_TRUE(fake.SetRoutes(R"([{"path": "/up", "upload": true, "body": "ok"}])"));
  // The query text is split at "&" into one part per pair, and the escapes are undone on the way:
  // "a%20b" arrives as "a b", because multipart values are not percent-encoded.
  ASSERT_EQ(0, Start(fake.BaseUrl() + "/up", "name=a%20b&n=1", kWbMethodPost, 1, nullptr, 0, nullptr, nullptr, 1, 1));
  EXPECT_EQ(200u, answers.All().at(0).code);
  const auto seen = fake.Requests();
  ASSERT_EQ(1u, seen.size());
  ASSERT_EQ(2u, seen[0].parts.size());
  EXPECT_EQ("name", seen[0].parts[0].name);
  EXPECT_EQ("a b", seen[0].parts[0].value);
  EXPECT_EQ("n", seen[0].parts[1].name);
  EXPECT_EQ("1", seen[0].parts[1].value);
}

// The hook is a plain function pointer, so its lambda can capture nothing and needs a counter
// outside the test. It is atomic so that the hook may run on another thread than the test.
std::atomic<int> g_loopbackHookCalls{0};

TEST_F(TransferTest, HeaderHookRunsForTheOlderFamilyOnly) {
  ASSERT_TRUE(fake.Start(false));
  ASSERT_TRUE(fake.SetRoutes(R"([{"path": "/x", "body": "ok", "set_cookies": ["A=1"]}])"));
  g_loopbackHookCalls = 0;  // counted afresh on a repeated run
  // Only calls that carry the cookie line are counted, so other headers passed to the hook do not
  // change the result.
  loWeibo_set_header_hook([](loWeibo_request*, const char* header, uint32_t len) {
    if (std::string(header, len).find("Set-Cookie: A=1") != std::string::npos) ++g_loopbackHookCalls;
  });
  loWeibo_request* r = loWeibo_request_new();
  const TRestApiParam45 block{};
  // The API number and its parameter block put this request into the family the hook serves. The
  // next request fetches the same route and gets the same cookie without this option, so a hook
  // that ran for both would count 2. The block is a local variable, and the synchronous start ends
  // before it goes out of scope.
  ASSERT_EQ(0, loWeibo_request_setopt(r, kWbOptApi, 45, &block));
  ASSERT_EQ(0, Start(fake.BaseUrl() + "/x", "", kWbMethodGet, 1, nullptr, 0, nullptr, r, 0, 1));
  ASSERT_EQ(0, Start(fake.BaseUrl() + "/x", "", kWbMethodGet, 2, nullptr, 0, nullptr, nullptr, 0, 1));
  // The hook is set for the whole client and not for one request, so it is removed before other
  // tests run.
  loWeibo_set_header_hook(nullptr);
  EXPECT_EQ(1, g_loopbackHookCalls.load());
}

}  // namespace
