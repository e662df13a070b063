// The row forms the feature objects add to the data share's routines: two
// buffers cut after several fields, two converters of two bodies, an event
// without data, and the log lines of a command row naming its object's class.

#include <gtest/gtest.h>

#include <google/protobuf/message.h>

#include <cstring>
#include <string>
#include <vector>

#include "imtdatashare_rows.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "obj_fixture.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace objects_rows_test {

using objtest::U32At;

using mtapitesting::ApiEvent;
using mtapitesting::ApiEvents;

// Test converters: each writes the record's type name's first letter after
// "mt.T" and a number of the record, so the test sees which body it read.
struct Keep {
  char alias[65];
  uint32_t mtaid;
  uint32_t time;
};
static_assert(sizeof(Keep) == 76);
int KeepConv(const void* src, void* dst) {
  const auto& rec = *static_cast<const mt::TSrvKeepLiveInfo*>(static_cast<const google::protobuf::Message*>(src));
  auto* out = static_cast<Keep*>(dst);
  std::strncpy(out->alias, rec.sysalias().c_str(), 64);
  out->mtaid = rec.mtaid();
  out->time = rec.time();
  return 1;
}
int U32Conv(const void* src, void* dst) {
  const auto& rec = *static_cast<const mt::TU32*>(static_cast<const google::protobuf::Message*>(src));
  const uint32_t v = rec.value() + 1000;
  std::memcpy(dst, &v, 4);
  return 1;
}

// A 32-bit flag of body 0, then the converter's struct of body 1.
constexpr const char* kStartR[] = {"mt.TBOOL32", "mt.TSrvKeepLiveInfo"};
constexpr ShareField kStartF[] = {{0, ShareFt::kB32, 0, 0, 4, "value"}, {1, ShareFt::kConv, 0, 4, 0, nullptr}};
constexpr ShareNtfRow kStart = {ev::Ev_MT_BLL_SrvStartResult_Ntf, kStartR, 2, &KeepConv, "mt.TSrvKeepLiveInfo", 80,
                                SharePk::kTwo, kStartF, 2, 1175, nullptr, 0, nullptr, 0};

// Two converters: body 0 by the first, body 1 by the second.
constexpr const char* kTwoConvR[] = {"mt.TSrvKeepLiveInfo", "mt.TU32"};
constexpr ShareField kTwoConvF[] = {{0, ShareFt::kConv, 0, 0, 0, nullptr}, {1, ShareFt::kConv, 1, 76, 0, nullptr}};
constexpr ShareNtfRow kTwoConv = {ev::Ev_MT_BLL_SrvStartResult_Ntf, kTwoConvR, 2, &KeepConv, "mt.TSrvKeepLiveInfo", 80,
                                  SharePk::kTwo, kTwoConvF, 2, 1176, nullptr, 0, nullptr, 0, &U32Conv, "mt.TU32", 0};

// The first buffer two fields (a flag and a char[129] text: 136 bytes with
// the padding), the second a converter's struct.
constexpr const char* kCutR[] = {"mt.TBOOL32", "mt.TString", "mt.TU32"};
constexpr ShareField kCutF[] = {{0, ShareFt::kB32, 0, 0, 4, "value"},
                                {1, ShareFt::kStr, 0, 4, 129, "value"},
                                {2, ShareFt::kConv, 0, 136, 0, nullptr}};
constexpr ShareNtfRow kCut = {ev::Ev_MT_BLL_UsbUpgradeFileCheck_Rsp, kCutR, 3, &U32Conv, "mt.TU32", 140, SharePk::kTwo,
                              kCutF, 3, 1045, nullptr, 0, nullptr, 0, nullptr, nullptr, 136};

// No data.
constexpr ShareLogLine kNoDataL[] = {{ShareLw::kPre, "MDL_MTAPI_BS", "[CMtserviceCtrl::OnReInitDSS_Ntf]...", nullptr, 0}};
constexpr ShareNtfRow kNoData = {ev::Ev_MT_BLL_ReInitDss_Ntf, nullptr, 0, nullptr, nullptr, 0, SharePk::kFields, nullptr,
                                 0, 1454, nullptr, 0, kNoDataL, 1};

class ObjectsRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mtapitesting::ClearApiEvents();
    obj_.SetSessionInfo(0, 0x6E0001, 0, 0x830001, nullptr, nullptr, 0);
    obj_.SetNotifyCallback(&mtapitesting::RecordApiEvent);
  }
  template <class... B>
  uint32_t Run(const ShareNtfRow& row, const B&... bodies) {
    CMtMsg msg;
    msg.SetMsgId(row.name);
    (msg.AddBody(bodies), ...);
    return ShareNtfPost(obj_, row, &msg);
  }
  IMtObject obj_;
};

mt::TSrvKeepLiveInfo KeepRecord(const std::string& alias, uint32_t mtaid, uint32_t time) {
  mt::TSrvKeepLiveInfo k;
  k.set_sysalias(alias);
  k.set_mtaid(mtaid);
  k.set_time(time);
  return k;
}

TEST_F(ObjectsRowsTest, FlagOfOneBodyAndStructOfTheNextAsTwoBuffers) {
  EXPECT_EQ(Run(kStart, mtpbtest::Bool(true), KeepRecord("rest", 7, 99), mtpbtest::Str("more")), 1u);
  ASSERT_EQ(ApiEvents().size(), 1u);
  const ApiEvent e = ApiEvents()[0];
  EXPECT_EQ(e.id, 1175u);
  ASSERT_EQ(e.len1, 4u);
  ASSERT_EQ(e.len2, 76u);
  EXPECT_EQ(U32At(e.data1, 0), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(e.data2.data()), "rest");
  EXPECT_EQ(U32At(e.data2, offsetof(Keep, mtaid)), 7u);
  EXPECT_EQ(U32At(e.data2, offsetof(Keep, time)), 99u);
}

TEST_F(ObjectsRowsTest, MissingOrForeignSecondBodyPostsNothing) {
  EXPECT_EQ(Run(kStart, mtpbtest::Bool(true)), 0u);
  EXPECT_EQ(Run(kStart, mtpbtest::Bool(true), mtpbtest::U32(7)), 0u);
  EXPECT_TRUE(ApiEvents().empty());
}

TEST_F(ObjectsRowsTest, TwoConvertersEachReadTheirOwnBody) {
  EXPECT_EQ(Run(kTwoConv, KeepRecord("mtrtcservice", 3, 4), mtpbtest::U32(5)), 1u);
  ASSERT_EQ(ApiEvents().size(), 1u);
  const ApiEvent e = ApiEvents()[0];
  EXPECT_EQ(e.id, 1176u);
  ASSERT_EQ(e.len1, 76u);
  ASSERT_EQ(e.len2, 4u);
  EXPECT_STREQ(reinterpret_cast<const char*>(e.data1.data()), "mtrtcservice");
  EXPECT_EQ(U32At(e.data2, 0), 1005u);
  // the second converter's body of the first's record: refused
  mtapitesting::ClearApiEvents();
  EXPECT_EQ(Run(kTwoConv, KeepRecord("a", 1, 1), KeepRecord("b", 2, 2)), 0u);
  EXPECT_TRUE(ApiEvents().empty());
}

TEST_F(ObjectsRowsTest, FirstBufferOfTwoFieldsCutWhereTheRowSays) {
  const std::string longName(140, 'v');
  EXPECT_EQ(Run(kCut, mtpbtest::Bool(true), mtpbtest::Str(longName), mtpbtest::U32(2)), 1u);
  ASSERT_EQ(ApiEvents().size(), 1u);
  const ApiEvent e = ApiEvents()[0];
  EXPECT_EQ(e.id, 1045u);
  ASSERT_EQ(e.len1, 136u);
  ASSERT_EQ(e.len2, 4u);
  EXPECT_EQ(U32At(e.data1, 0), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.data1.data() + 4)), std::string(128, 'v'));
  EXPECT_EQ(U32At(e.data2, 0), 1002u);
}

TEST_F(ObjectsRowsTest, EventWithoutDataHasBothBuffersAbsent) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/objects_rows.log", {{"MDL_MTAPI_BS", "mtapi"}});
  EXPECT_EQ(Run(kNoData), 1u);
  EXPECT_EQ(Run(kNoData, mtpbtest::U32(1), mtpbtest::Str("x")), 1u);  // whatever the bodies, not passed on
  log.Stop();
  ASSERT_EQ(ApiEvents().size(), 2u);
  for (const ApiEvent& e : ApiEvents()) {
    EXPECT_EQ(e.id, 1454u);
    EXPECT_FALSE(e.has1);
    EXPECT_FALSE(e.has2);
    EXPECT_EQ(e.len1, 0u);
    EXPECT_EQ(e.len2, 0u);
  }
  EXPECT_NE(log.Text().find("[CMtserviceCtrl::OnReInitDSS_Ntf]..."), std::string::npos) << log.Text();
  EXPECT_EQ(log.Errors(), "");
}

// A command row's own log lines name its class.
constexpr const char* kProtoR[] = {"mt.TMTCallerProtocol"};
constexpr ShareField kProtoF[] = {{0, ShareFt::kU32, 0, 0, 4, "protocol"}};
constexpr ShareSetRow kProto = {"SetProtoCmd", ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd, kProtoR, 1, nullptr, kProtoF, 1, 1,
                                nullptr, 0, "CMtAgent"};
constexpr const char* kAccountR[] = {"mt.TBytes"};
constexpr ShareField kAccountF[] = {{0, ShareFt::kB64, 0, 0, 33, "value"}};
constexpr ShareSetRow kAccount = {"SetAccountCmd", ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd, kAccountR, 1, nullptr,
                                  kAccountF, 1, 0, nullptr, 0, "CMtCommon"};

TEST_F(ObjectsRowsTest, RefusedCommandsLogTheirClass) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/objects_rows_set.log", {{"MDL_MTAPI_BS", "mtapi"}});
  const uint32_t protocol = 77;
  const void* const protoArgs[] = {&protocol};
  EXPECT_EQ(ShareSetPost(obj_, kProto, protoArgs), 1u);
  char user[33] = "admin";
  const void* const accountArgs[] = {user};
  obj_.SetDstNode(5);
  EXPECT_EQ(ShareSetPost(obj_, kAccount, accountArgs), 1u);
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtAgent::SetProtoCmd] 77 is no value of mt.EmConfProtocol, not sent"), std::string::npos)
      << text;
  EXPECT_NE(text.find("[CMtCommon::SetAccountCmd] the account is not sent plain to node 5"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("IMtDataShare"), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
}

// A pointer argument left null: refused with 1, nothing converted or read.
int g_convCalls = 0;
int CountingConv(const void*, void*) {
  ++g_convCalls;
  return 1;
}
constexpr const char* kPtrR[] = {"mt.TSrvKeepLiveInfo"};
constexpr ShareField kPtrF[] = {{0, ShareFt::kConv, 0, 0, 0, nullptr}};
constexpr ShareSetRow kPtr = {"SrvAddSrvDefListCmd", ev::Ev_MT_BLL_SrvStart_Cmd, kPtrR, 1, &CountingConv, kPtrF, 1, 0,
                              nullptr, 0, "CMtserviceCtrl"};
constexpr const char* kU32R[] = {"mt.TU32"};
constexpr ShareField kU32F[] = {{0, ShareFt::kU32, 0, 0, 4, "value"}};
constexpr ShareSetRow kPu32 = {"SetAnswerModeCfgCmd", ev::Ev_MT_BLL_SetMTUCfg_Cmd, kU32R, 1, nullptr, kU32F, 1, 0, nullptr,
                               0};

TEST_F(ObjectsRowsTest, NullPointerArgumentsAreRefused) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/objects_rows_null.log", {{"MDL_MTAPI_BS", "mtapi"}});
  const void* const none[] = {nullptr};
  g_convCalls = 0;
  EXPECT_EQ(ShareSetPost(obj_, kPtr, none), 1u);
  EXPECT_EQ(g_convCalls, 0);
  EXPECT_EQ(ShareSetPost(obj_, kPu32, none), 1u);
  EXPECT_EQ(ShareSetPost(obj_, kPu32, nullptr), 1u);
  log.Stop();
  EXPECT_NE(log.Text().find("[CMtserviceCtrl::SrvAddSrvDefListCmd] argument 0 is null, not sent"), std::string::npos)
      << log.Text();
  EXPECT_NE(log.Text().find("[IMtDataShare::SetAnswerModeCfgCmd] argument 0 is null, not sent"), std::string::npos)
      << log.Text();
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace objects_rows_test
