// The fake address server itself, driven by the web-API client the login
// client uses: what it answers and what it accepts, over real HTTP and
// HTTPS on loopback.

#include <gtest/gtest.h>
#include <json/json.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "webapi/loweibo.h"
#include "zurtest/test_ca.h"

namespace {

using apstest::FakeAps;

struct RoadWireAnswer {
  int error = 0;
  uint32_t code = 0;
  std::string body;
  std::string header;
};

void RoadWireCollect(loWeibo_request*, int error, uint32_t code, const char* body, uint32_t bodyLen, const char* header,
                     uint32_t headerLen, void* user) {
  auto* out = static_cast<RoadWireAnswer*>(user);
  out->error = error;
  out->code = code;
  if (body != nullptr) out->body.assign(body, bodyLen);
  if (header != nullptr) out->header.assign(header, headerLen);
}

// One request through the web-API client, waited for (the client bounds it).
RoadWireAnswer RoadWire(const std::string& url, const std::string& query, int method, const std::string& caFile,
                        const t_wbDigestAuth* digest = nullptr) {
  RoadWireAnswer answer;
  loWeibo_request* request = loWeibo_request_new();
  EXPECT_NE(request, nullptr);
  if (!caFile.empty()) {
    EXPECT_EQ(loWeibo_request_setopt(request, kWbOptCaFile, caFile.c_str()), 0);
  }
  EXPECT_EQ(loWeibo_request_setopt(request, kWbOptTimeoutMs, 10000), 0);
  EXPECT_EQ(loWeibo_request_startex(request, url.c_str(), query.c_str(), method, &RoadWireCollect, &answer, nullptr, 0,
                                    digest, 0, 1),
            0)
      << url;
  return answer;
}

// The normal login's fields in their order, with the given user and password
// value.
std::string RoadNormalForm(const std::string& user, const std::string& password) {
  std::vector<std::pair<std::string, std::string>> fields = {{"Version", "5.2.0"},
                                                             {"UserName", user},
                                                             {"PassWord", password},
                                                             {"OemMark", "quorvan"},
                                                             {"DeviceType", "Orb"},
                                                             {"ApsLocalIp", "127.0.0.1"},
                                                             {"PreferredApsIp", "127.0.0.1"},
                                                             {"MainType", "Orb"},
                                                             {"SubType", "Orb"},
                                                             {"TerminalType", "0"},
                                                             {"EncType", "2"},
                                                             {"SupportProtocol", "rtc,sip,h323"}};
  char query[2048] = "";
  for (const auto& [name, value] : fields)
    EXPECT_EQ(loWeibo_query_append(query, sizeof query, name.c_str(), value.c_str()), 0);
  return query;
}

std::string RoadDigestQuery() {
  const char* names[] = {"Version",  "OemMark", "DeviceType",   "ApsLocalIp",     "PreferredApsIp",
                         "MainType", "SubType", "TerminalType", "SupportProtocol"};
  char query[2048] = "";
  for (const char* name : names) EXPECT_EQ(loWeibo_query_append(query, sizeof query, name, "v 1"), 0);
  return query;
}

class RoadFakeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(aps_.Start()); }
  std::string Url(const std::string& host, bool https, const std::string& path) const {
    return std::string(https ? "https" : "http") + "://" + host + ":" +
           std::to_string(https ? aps_.HttpsPort() : aps_.HttpPort()) + path;
  }
  FakeAps aps_;
};

TEST_F(RoadFakeTest, PlatformInformationOverHttpAsTheScenarioSays) {
  struct Row {
    const char* name;
    const char* scenario;
    uint32_t code;
    const char* body;  // "" : no check; "{}": the document below
  };
  const Row rows[] = {
      {"default", "{}", 200, "{}"},
      {"business platform", R"({"platinfo": {"sino_encrypt": 1}})", 200, "{}"},
      {"405", R"({"platinfo": {"status": 405}})", 405, ""},
      {"500", R"({"platinfo": {"status": 500}})", 500, ""},
      {"error id", R"({"platinfo": {"m_dwErrorId": 22002}})", 200, R"({"m_dwErrorId": 22002})"},
      {"empty", R"({"platinfo": {"body": ""}})", 200, ""},
      {"not JSON", R"({"platinfo": {"body": "<html>"}})", 200, "<html>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(aps_.SetScenario(row.scenario));
    const RoadWireAnswer a = RoadWire(Url("127.0.0.1", false, "/v5/aps/platinfo"), "UserName=alice", kWbMethodGet, "");
    EXPECT_EQ(a.code, row.code);
    if (std::string(row.body) == "{}") {
      const Json::Value doc = apstest::JsonOf(a.body);
      EXPECT_EQ(doc["m_dwErrorId"].asInt(), 0);
      EXPECT_TRUE(doc["authentication"].isArray());
      EXPECT_EQ(doc["sino_encrypt"].asInt(), std::string(row.name) == "default" ? 0 : 1);
    } else if (row.body[0] != '\0') {
      EXPECT_EQ(a.body, row.body);
    } else if (row.code == 200) {
      EXPECT_TRUE(a.body.empty());
    }
  }
  // The logins are not served over plain HTTP, yet what came is logged.
  const RoadWireAnswer a =
      RoadWire(Url("127.0.0.1", false, "/v5/aps/login"), RoadNormalForm("alice", "x"), kWbMethodPost, "");
  EXPECT_EQ(a.code, 404u);
  const std::vector<apstest::ApsRequest> seen = aps_.Requests();
  ASSERT_EQ(seen.size(), std::size(rows) + 1);
  EXPECT_EQ(seen[0].scheme, "http");
  EXPECT_EQ(seen[0].path, "/v5/aps/platinfo");
  EXPECT_EQ(seen[0].query, "UserName=alice");
  EXPECT_EQ(seen.back().verdict, "not served over http");
}

TEST_F(RoadFakeTest, NormalLoginChecksFieldsAndPassword) {
  const std::string md5 = apstest::Md5Hex(apstest::kFakePassword);
  struct Row {
    const char* name;
    std::string form;
    int method;
    uint32_t code;
    int errorId;  // -1: a full document
    const char* verdict;
  };
  const Row rows[] = {
      {"form", RoadNormalForm("alice", md5), kWbMethodPost, 200, -1, "ok"},
      {"query", RoadNormalForm("alice", md5), kWbMethodGet, 200, -1, "ok"},
      {"wrong password", RoadNormalForm("alice", apstest::Md5Hex("other")), kWbMethodPost, 200, 22002, "wrong password"},
      {"wrong user", RoadNormalForm("bob", md5), kWbMethodPost, 200, 22002, "user bob"},
      {"order", "UserName=alice&Version=1", kWbMethodPost, 400, 0, "fields"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(aps_.Reset());
    const RoadWireAnswer a = RoadWire(Url("127.0.0.1", true, "/v5/aps/login"), row.form, row.method, aps_.CaFile());
    EXPECT_EQ(a.code, row.code);
    const std::vector<apstest::ApsRequest> seen = aps_.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].scheme, "https");
    EXPECT_EQ(seen[0].verdict.rfind(row.verdict, 0), 0u) << seen[0].verdict;
    if (row.code != 200) continue;
    const Json::Value doc = apstest::JsonOf(a.body);
    if (row.errorId >= 0) {
      EXPECT_EQ(doc["m_dwErrorId"].asInt(), row.errorId);
      continue;
    }
    EXPECT_EQ(doc["m_dwErrorId"].asInt(), 0);
    EXPECT_EQ(doc["m_tMtInfo"]["m_szXmppPwd"].asString(), apstest::kFakeXmppPwd);
    EXPECT_EQ(doc["m_tMtInfo"]["m_szToken"].asString(), apstest::kFakeToken);
    EXPECT_EQ(doc["m_tPlatformAttr"]["m_szVersion"].asString(), apstest::kFakeVersion);
    const Json::Value& list = doc["m_tSrvInfo"]["m_tApsBackupList"];
    EXPECT_EQ(list["m_dwCurSize"].asInt(), 1);
    EXPECT_EQ(list["m_atArray"][0]["m_szIpAddr"].asString(), "127.0.0.1");
    EXPECT_EQ(list["m_atArray"][0]["m_wPort"].asUInt(), aps_.HttpPort());
    EXPECT_EQ(list["m_atArray"][0]["m_wTlsPort"].asUInt(), aps_.HttpsPort());
    EXPECT_EQ(doc["m_tSrvInfo"]["m_tPlatApiAddrInfo"]["m_wTlsPort"].asUInt(), apstest::kFakePlatApiTlsPort);
  }
}

// The digest exchange as the login client runs it: bare request, 401 with
// the challenge, the request with query and Authorization computed by the
// web-API client (nonce count in decimal), for MD5 and SM3.
TEST_F(RoadFakeTest, DigestChallengeAndAnswerMd5AndSm3) {
  struct Row {
    const char* algorithm;
    const char* stale;
    const char* password;
    bool accepted;
    bool staleAnswer;
  };
  const Row rows[] = {
      {"MD5", "none", apstest::kFakePassword, true, false},
      {"SM3", "none", apstest::kFakePassword, true, false},
      {"MD5", "none", "wrong", false, false},
      {"SM3", "once", apstest::kFakePassword, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.algorithm) + " " + row.stale + " " + row.password);
    ASSERT_TRUE(aps_.Reset() && aps_.SetScenario(std::string(R"({"digest": {"algorithm": ")") + row.algorithm +
                                                 R"(", "stale": ")" + row.stale + R"("}})"));
    const std::string url = Url("127.0.0.1", true, "/v5/aps/gm/servers");
    const RoadWireAnswer bare = RoadWire(url, "", kWbMethodGet, aps_.CaFile());
    ASSERT_EQ(bare.code, 401u);
    t_wbDigestAuth digest{};
    ASSERT_TRUE(
        loWeibo_digest_parse_challenge(bare.header.c_str(), bare.header.size(), "WWW-Authenticate: Digest", &digest));
    EXPECT_STREQ(digest.algorithm, row.algorithm);
    EXPECT_STREQ(digest.qop, "auth");
    EXPECT_EQ(digest.stale, 0);

    const std::string query = RoadDigestQuery();
    int nc = 10;  // "00000010": read as ten, not sixteen
    auto answer = [&] {
      std::snprintf(digest.username, sizeof digest.username, "%s", apstest::kFakeUser);
      std::snprintf(digest.uri, sizeof digest.uri, "/v5/aps/gm/servers?%s", query.c_str());
      std::snprintf(digest.scheme, sizeof digest.scheme, "Digest");
      digest.stale = 0;
      for (size_t i = 0; i < 16; ++i) digest.cnonce[i] = static_cast<char>(0x41 + i);
      loWeibo_digest_make_response(&digest, row.password, "GET", nc, false);
      return RoadWire(url, query, kWbMethodGet, aps_.CaFile(), &digest);
    };
    RoadWireAnswer a = answer();
    if (row.staleAnswer) {
      ASSERT_EQ(a.code, 401u);
      t_wbDigestAuth again{};
      ASSERT_TRUE(
          loWeibo_digest_parse_challenge(a.header.c_str(), a.header.size(), "WWW-Authenticate: Digest", &again));
      EXPECT_EQ(again.stale, 1);
      EXPECT_STRNE(again.nonce, digest.nonce);
      std::memcpy(digest.nonce, again.nonce, sizeof digest.nonce);
      ++nc;
      a = answer();
    }
    if (!row.accepted) {
      EXPECT_EQ(a.code, 401u);
      t_wbDigestAuth again{};
      ASSERT_TRUE(
          loWeibo_digest_parse_challenge(a.header.c_str(), a.header.size(), "WWW-Authenticate: Digest", &again));
      EXPECT_EQ(again.stale, 0) << "a refusal is a fresh challenge";
      EXPECT_EQ(aps_.Requests().back().verdict, "response");
      continue;
    }
    ASSERT_EQ(a.code, 200u) << a.body;
    EXPECT_EQ(apstest::JsonOf(a.body)["m_tMtInfo"]["m_szJID"].asString(), apstest::kFakeJid);
    const std::vector<apstest::ApsRequest> seen = aps_.Requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().verdict, "ok");
    EXPECT_EQ(seen.back().nc, nc);
    EXPECT_EQ(seen.front().query, "") << "the first request is bare";
  }
}

// Each served address answers from its own overlay; an unknown CA is refused.
TEST_F(RoadFakeTest, AddressesAnswerApartAndTheCertificateIsChecked) {
  ASSERT_TRUE(aps_.SetScenario(R"({"hosts": {"127.0.0.2": {"platinfo": {"status": 500}}}})"));
  EXPECT_EQ(RoadWire(Url("127.0.0.2", false, "/v5/aps/platinfo"), "", kWbMethodGet, "").code, 500u);
  EXPECT_EQ(RoadWire(Url("127.0.0.3", false, "/v5/aps/platinfo"), "", kWbMethodGet, "").code, 200u);
  EXPECT_EQ(RoadWire(Url("127.0.0.3", true, "/v5/aps/keepalive"), "", kWbMethodGet, aps_.CaFile()).code, 200u);
  const RoadWireAnswer untrusted =
      RoadWire(Url("127.0.0.1", true, "/v5/aps/keepalive"), "", kWbMethodGet, zurtest::TestCa::Get().ca_file());
  EXPECT_EQ(untrusted.code, 0u);
  const std::vector<apstest::ApsRequest> seen = aps_.WaitRequests(3);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].host, "127.0.0.2");
  EXPECT_EQ(seen[1].host, "127.0.0.3");
  EXPECT_EQ(seen[2].scheme, "https");
}

}  // namespace
