// The remote data share's requests: what each row puts on the bus (seen by a
// fake peer the posting object is pointed at), the bodies made from the
// arguments, the log lines, the refused post without a destination; and the
// entry functions in the desktop's own session (application type 0), where
// the data share is the local one and nothing leaves the session.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core_fixture.h"
#include "imtrmtdatashare_rows.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_cfgreq.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtapi_cfgreq_entries.h"
#include "mtbustest/bus_harness.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "rmt_req_cases.h"
#include "structbase.pb.h"

namespace {

constexpr size_t kRmtReqTotal = 233;

const TRmtReqRow* RmtReqRowOf(std::string_view op) {
  for (uint32_t i = 0; i < kRmtReqRowCount; ++i) {
    if (op == kRmtReqRows[i].op) return &kRmtReqRows[i];
  }
  return nullptr;
}

class RmtReqRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    peer_ = bus_.Fake("rmtreq");
    obj_.SetSessionInfo(0, 0x6E0001, 0, peer_.InsId(), nullptr, nullptr, 0);
  }
  uint32_t Post(std::string_view op, std::vector<uint32_t> args = {}) {
    const TRmtReqRow* row = RmtReqRowOf(op);
    EXPECT_NE(row, nullptr) << op;
    if (!row) return 0xFFFFFFFFu;
    return RmtReqPost(obj_, *row, args.empty() ? nullptr : args.data());
  }
  mtbustest::BusHarness bus_;
  mtbustest::FakePeer peer_;
  IMtObject obj_;
};

TEST_F(RmtReqRowsTest, TheRowsAreTheRequestsInTheInterfacesOrder) {
  ASSERT_EQ(std::size(kRmtReqCases), kRmtReqTotal);
  ASSERT_EQ(kRmtReqRowCount, kRmtReqTotal);
  for (size_t i = 0; i < kRmtReqTotal; ++i) {
    SCOPED_TRACE(kRmtReqCases[i].op);
    EXPECT_STREQ(kRmtReqRows[i].op, kRmtReqCases[i].op);
    EXPECT_STREQ(kRmtReqRows[i].message, kRmtReqCases[i].message);
  }
}

TEST_F(RmtReqRowsTest, EveryRowPostsItsMessageOnce) {
  const uint32_t zeros[3] = {0, 0, 0};
  for (const RmtReqCase& c : kRmtReqCases) {
    SCOPED_TRACE(c.op);
    const TRmtReqRow* row = RmtReqRowOf(c.op);
    ASSERT_NE(row, nullptr);
    const uint32_t want = std::string_view(c.op) == "GetCommEnableListCfgReq" ? 1u : 0u;
    EXPECT_EQ(RmtReqPost(obj_, *row, zeros), want);
    peer_.Expect(c.message).WithBodyCount(row->nBodies);
    peer_.ExpectNothingElse();
  }
}

TEST_F(RmtReqRowsTest, ArgumentsBecomeTheBodiesInOrder) {
  struct Case {
    const char* name;
    const char* op;
    std::vector<uint32_t> args;
    const char* message;
    std::vector<google::protobuf::Message*> bodies;
  };
  mt::TBOOL32 soft = mtpbtest::Bool(true), loud = mtpbtest::Bool(false);
  mt::TS32 a = mtpbtest::S32(-1), b = mtpbtest::S32(0), c = mtpbtest::S32(7);
  mt::TU32 feature = mtpbtest::U32(5), item = mtpbtest::U32(3), icon = mtpbtest::U32(9);
  const Case cases[] = {
      {"flag 2 is true", "GetAudVolOutCfgReq", {2}, ev::Ev_MT_BLL_GetAudVolOutCfg_Req, {&soft}},
      {"flag 0 is false", "GetAudVolOutCfgReq", {0}, ev::Ev_MT_BLL_GetAudVolOutCfg_Req, {&loud}},
      {"three selectors", "GetVidImgParamReq", {uint32_t(-1), 0, 7}, ev::Ev_MT_BLL_GetVidImgParam_Req, {&a, &b, &c}},
      {"feature type", "GetMtFeatureInfoReq", {5}, ev::Ev_MT_BLL_GetMtFeatureInfo_Req, {&feature}},
      {"default item", "GetMtOsDefaultCfgReq", {3}, ev::Ev_MT_BLL_GetMtOsDefaultCfg_Req, {&item}},
      {"icon type", "GetFunctionIconCfgReq", {9}, ev::Ev_MT_BLL_GetFunctionIconCfg_Req, {&icon}},
      {"plain first", "GetIPQoSCfgReq", {}, ev::Ev_MT_BLL_GetIPQoSCfg_Req, {}},
      {"plain HD", "GetHDVideoMatrixSchemeCfgReq", {}, ev::Ev_MT_BLL_HD_GetVideoMatrixSchemeCfg_Req, {}},
      {"port status", "GetAssVideoPortStatusReq", {}, ev::Ev_MT_BLL_AssVideoPortStatus_Req, {}},
      {"limited addresses", "GetHDLimitIpCfgListCfgReq", {}, ev::Ev_MT_BLL_HD_GetLimitIpCfgListCfg_Req, {}},
      {"plain last", "GetDCSSrvStateRtReq", {}, ev::Ev_MT_BLL_GetDCSSrvStateRt_Req, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Post(k.op, k.args), 0u);
    auto got = peer_.Expect(k.message).WithBodyCount(uint32_t(k.bodies.size()));
    for (uint32_t i = 0; i < k.bodies.size(); ++i) got.WithBody(i, *k.bodies[i]);
    peer_.ExpectNothingElse();
  }
}

TEST_F(RmtReqRowsTest, TwoCallsPostTwoMessagesAndBothBandwidthRequestsTheSameOne) {
  EXPECT_EQ(Post("GetMTUCfgReq"), 0u);
  EXPECT_EQ(Post("GetMTUCfgReq"), 0u);
  peer_.Expect(ev::Ev_MT_BLL_GetMTUCfg_Req).WithBodyCount(0);
  peer_.Expect(ev::Ev_MT_BLL_GetMTUCfg_Req).WithBodyCount(0);
  peer_.ExpectNothingElse();
  EXPECT_EQ(Post("GetBandWidthRtReq"), 0u);
  EXPECT_EQ(Post("GetBandWidthRtReq_2"), 0u);
  peer_.Expect(ev::Ev_MT_BLL_GetBandWidthRt_Req).WithBodyCount(0);
  peer_.Expect(ev::Ev_MT_BLL_GetBandWidthRt_Req).WithBodyCount(0);
  peer_.ExpectNothingElse();
}

TEST_F(RmtReqRowsTest, WithoutADestinationNothingIsSentAndTheResultIsOne) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/rmtreq_refused.log");
  ASSERT_TRUE(errors.started());
  (void)mtLogRegModule("MDL_MTAPI_BS", "mtapi", 0);
  IMtObject fresh;  // no session information: no destination
  fresh.m_strModule = "MDL_MTAPI_BS";  // as the remote share logs
  const uint32_t zeros[3] = {0, 0, 0};
  for (uint32_t i = 0; i < kRmtReqRowCount; ++i) {
    SCOPED_TRACE(kRmtReqRows[i].op);
    EXPECT_EQ(RmtReqPost(fresh, kRmtReqRows[i], zeros), 1u);
  }
  bus_.RunUntilIdle();
  EXPECT_EQ(peer_.Pending(), 0u);
  const std::string lines = errors.NewLines("MDL_MTAPI_BS");
  size_t refused = 0;
  for (const std::string& record : mtlogtest::Records(lines)) {
    if (record.find("PostMsgToDispatch() Check Failed") != std::string::npos) ++refused;
  }
  EXPECT_EQ(refused, kRmtReqTotal) << lines;
  EXPECT_EQ(mtlogtest::Records(errors.Text()).size(), kRmtReqTotal) << "no other ERROR";
  EXPECT_NE(lines.find("MsgID=Ev_MT_BLL_GetCommEnableListCfg_Req"), std::string::npos);
}

TEST_F(RmtReqRowsTest, TheCommonEnableListRequestAnswersOneAlsoWhenPosted) {
  EXPECT_EQ(Post("GetCommEnableListCfgReq"), 1u);
  peer_.Expect(ev::Ev_MT_BLL_GetCommEnableListCfg_Req).WithBodyCount(0);
  peer_.ExpectNothingElse();
}

TEST_F(RmtReqRowsTest, TheRequestsThatLogWriteTheirLineBeforeThePostAndTheOthersNone) {
  struct Case {
    const char* op;
    std::vector<uint32_t> args;
    const char* line;
  };
  const Case cases[] = {
      {"GetTRtpSamePortCfgReq", {}, "[CMtRmtDataShare::GetTRtpSamePortCfgReq]  \n"},
      {"GetIsUseIpcCfgReq", {}, "[CMtRmtDataShare::GetIsUseIpcCfgReq]  \n"},
      {"GetVidDecTypeModeCfgReq", {}, "[CMtRmtDataShare::GetVidDecTypeModeCfgReq]  \n"},
      {"GetAssVideoPortStatusReq", {}, "[CMtRmtDataShare::GetAssVideoPortStatusReq] ... \n"},
      {"GetMtFeatureInfoReq", {12}, "[CMtRmtDataShare::GetMtFeatureInfoReq] emInfoType: 12 "},
      {"GetUseZurTelnetCfgReq", {}, "[CMtRmtDataShare::GetUseZurTelnetCfgReq] ...\n"},
      {"GetMtOsDefaultCfgReq", {4}, "[CMtRmtDataShare::GetMtOsDefaultCfgReq] emInfoType: 4 "},
      {"GetAiWakeupOrSleepMtCfgReq", {}, "[CMtRmtDataShare::GetAiWakeupOrSleepMtCfgReq]  \n"},
      {"GetFunctionIconCfgReq", {21}, "[CMtRmtDataShare::GetFunctionIconCfgReq] emIconType=21\n"},
      {"GetCommEnableListCfgReq", {}, "[CMtRmtDataShare::GetCommEnableListCfgReq] ...\n"},
  };
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/rmtreq.log", {{"MDL_MTAPI_BS", "mtapi"}});
  for (const Case& c : cases) (void)Post(c.op, c.args);
  // Requests without a line of their own, one of each shape.
  EXPECT_EQ(Post("GetMTUCfgReq"), 0u);
  EXPECT_EQ(Post("GetAudVolOutCfgReq", {1}), 0u);
  EXPECT_EQ(Post("GetVidImgParamReq", {1, 2, 3}), 0u);
  log.Stop();
  std::vector<std::string> lines;
  for (const std::string& record : mtlogtest::Records(log.Text())) {
    if (record.find("[CMtRmtDataShare::") != std::string::npos) lines.push_back(record);
  }
  ASSERT_EQ(lines.size(), std::size(cases)) << log.Text();
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The log ends a record itself: a line's own final line break is not
    // repeated in the record.
    std::string want = cases[i].line;
    if (want.back() == '\n') want.pop_back();
    const std::string head = "MDL_MTAPI_BS (mtrmtdatashare:";
    ASSERT_EQ(lines[i].rfind(head, 0), 0u) << lines[i];
    const size_t close = lines[i].find(')');
    ASSERT_NE(close, std::string::npos);
    EXPECT_EQ(lines[i].substr(close + 1), want + "\n") << cases[i].op;
  }
  EXPECT_EQ(log.Errors(), "");
}

// The desktop's session: application type 0, session 1 in this process.
class RmtReqLocalTest : public coretest::CoreApiTest {};

TEST_F(RmtReqLocalTest, EveryEntryFunctionAnswersOneAndNothingLeavesTheSession) {
  ASSERT_EQ(StartSessionOne(), 1u);
  bus_.RunUntilIdle();
  access_.Clear();
  ASSERT_EQ(kMtCfgReqEntryCount, kRmtReqTotal);
  EXPECT_EQ(ZrtMt_CFGCheckRmtDataShare(1), 1u);
  const uint32_t args[3] = {2, 3, 4};
  for (uint32_t i = 0; i < kMtCfgReqEntryCount; ++i) {
    const TMtCfgReqEntry& e = kMtCfgReqEntries[i];
    SCOPED_TRACE(e.name);
    EXPECT_STREQ(e.name, kRmtReqCases[i].entry);
    EXPECT_STREQ(e.message, kRmtReqCases[i].message);
    EXPECT_EQ(e.call(args, 1), 1u);
  }
  bus_.RunUntilIdle();
  EXPECT_EQ(access_.Pending(), 0u);
  EXPECT_EQ(ZrtMt_GetSessionNum(), 1u);
}

TEST_F(RmtReqLocalTest, ASessionNeverCreatedAnswersOneAndStaysAbsent) {
  ASSERT_EQ(StartSessionOne(), 1u);
  bus_.RunUntilIdle();
  access_.Clear();
  struct Case {
    const char* name;
    uint32_t (*call)(uint32_t);
  };
  const Case cases[] = {
      {"check", &ZrtMt_CFGCheckRmtDataShare},
      {"MTU", &ZrtMt_CFGGetMTUCfgReq},
      {"bandwidth 2", &ZrtMt_CFGGetBandWidthRtReq2},
      {"port status", &ZrtMt_CFGGetAssVideoPortStatusReq},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(7), 1u);
  }
  EXPECT_EQ(ZrtMt_CFGGetAudVolOutCfgReq(1, 7), 1u);
  EXPECT_EQ(ZrtMt_CFGGetVidImgParamReq(1, 2, 3, 7), 1u);
  bus_.RunUntilIdle();
  EXPECT_EQ(access_.Pending(), 0u);
  EXPECT_EQ(ZrtMt_GetSessionNum(), 1u);
}

TEST_F(RmtReqLocalTest, BeforeTheApiStartsEveryFunctionAnswersOne) {
  EXPECT_EQ(ZrtMt_CFGCheckRmtDataShare(1), 1u);
  EXPECT_EQ(ZrtMt_CFGGetMTUCfgReq(1), 1u);
  EXPECT_EQ(ZrtMt_CFGGetFunctionIconCfgReq(3, 1), 1u);
  EXPECT_EQ(ZrtMt_GetSessionNum(), 0u);
}

}  // namespace
