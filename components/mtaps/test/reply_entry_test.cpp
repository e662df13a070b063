// The reply entry (ApsHandleReply): an answer given as its callback gets it
// reaches the handler of its kind as the posted notification does, with
// the body up to its first NUL and the context it came with.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aps_env.h"
#include "mtaps.h"
#include "mtapshttpadp.h"
#include "mtapsloginbase.h"
#include "structcfg.pb.h"

namespace {

struct ReplyEntryRow {
  const char* name;
  EApsReplyKind kind;
  uint32_t code;
  std::string body;
  std::string header;
  const char* logged;  // a line of the kind's handler
};

std::vector<ReplyEntryRow> ReplyEntryRows() {
  return {
      {"PlatInfo", EApsReplyKind::kPlatInfo, 200, R"({"m_dwErrorId":0,"sino_encrypt":0})", "",
       "[OnApsPlatInfoNtf] emPlatform[emCOMM_PLATFORM] post gotoLoginAps msg "},
      {"Digest401", EApsReplyKind::kLoginDigest, 401, "",
       "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"aps.fake\", nonce=\"n1\"\r\n\r\n",
       "[HandleHttpCodeFor401] realm:aps.fake, opaque: "},
      {"NormalBodyCutAtNul", EApsReplyKind::kLoginNormal, 200, std::string(R"({"m_dwErrorId":22002})") + '\0' + "tail",
       "", "[OnApsLoginNormalNtf] result: is_sucess: false http_errcode: 200 aps_errcode: 22002 "},
      {"KeepAlive", EApsReplyKind::kKeepAlive, 200, R"({"m_dwErrorId":0})", "",
       "[OnApsKeepAliveNtf] nothing change, set keep_alive timer again"},
  };
}

class ReplyEntryTest : public ::testing::TestWithParam<ReplyEntryRow> {};

TEST_P(ReplyEntryTest, AnswerReachesTheHandlerOfItsKind) {
  const ReplyEntryRow& row = GetParam();
  apstest::ApsEnv env;
  apstest::ApsLogCapture log(env.Fx().Base() + "/aps.log");
  apstest::WriteApsConfig({"127.0.0.1"});
  CMtApsLoginBase* main = ApsMainLogin();
  ASSERT_NE(main, nullptr);
  TApsReqContext context;
  context.req_sqn = 7;
  context.is_ip_svr = 1;
  EXPECT_EQ(ApsHandleReply(main, row.kind, 0, row.code, row.body.data(), static_cast<uint32_t>(row.body.size()),
                           row.header.data(), static_cast<uint32_t>(row.header.size()), &context),
            1u);
  const std::string text = log.Text();
  EXPECT_NE(text.find(row.logged), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReplyEntryTest, ::testing::ValuesIn(ReplyEntryRows()),
                         [](const ::testing::TestParamInfo<ReplyEntryRow>& info) { return info.param.name; });

}  // namespace
