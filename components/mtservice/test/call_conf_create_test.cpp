// Conference creation through the registration server: the completed
// bitrate and resolution, the result and its hang-up reasons, the 20 s
// creation wait with the clear command, the platform's conference number
// restarting that wait, and what is dropped.

#include <chrono>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "call_conf_fixture.h"
#include "structconf.pb.h"

namespace {

using namespace std::chrono_literals;
using namespace mtbustest::rows;
using callconftest::CallConfFixture;
using callconftest::kCallConfWait;
using callouttest::kPaUserData;
using callouttest::kTimerSlack;
using svctest::FromText;

// The main road: the request goes out completed, the call is creating and
// says so, the conference's call record is written; a result 0 is announced
// and the wait goes on; without the server's call the creation ends after
// 20 s with reason 21 and the protocol side is told to drop it.
TEST(CallConfCreate, CreationWaitsForTheServerAndEndsAfterTwentySeconds) {
  CallConfFixture f;
  mtbustest::Scenario s(f.Bus());
  f.AddTo(s);
  const mtbustest::Row table[] = {
      Send("ui", ev::Ev_MT_BLL_Conf_CreateConf_Cmd,
           {{"mt.TMtCreateConfParam", "conf_name: \"weekly\" conf_bitrate: 1024 conf_duration: 90"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_CallLinkState_Ntf,
             {{"mt.TMtCallLinkSate",
               "call_state: emCallRasConfCreating is_caller: true calling_type: emCreateConf "
               "peer_endpoint_type: emEndpointTypeMCU call_dis_reason: emDisconnect_End"}}),
      Expect("mtpa", ev::Ev_Mtpa_RasCreateConf_Req,
             {{"mt.TMtCreateConfParam",
               "conf_name: \"weekly\" conf_bitrate: 1024 conf_duration: 90 vid_res: emMtHD1080p1920x1080"}})
          .UserData(kPaUserData),
      Expect("record", ev::Ev_MT_RecordInsert_Req,
             {{"mt.TMTCallRecord",
               "callrecordtype: emCallOut confmode: emMCCConf addrtype: emAddrE164 rate: 1024 describe: \"weekly\""}}),
      Stored("ds", "emMt_Rt_CallInfo", {"mt.TMtCallLinkSate", "call_state: emCallRasConfCreating"}),
      Send("mtpa", ev::Ev_Mtpa_CreateConfResult_Rsp, {{"mt.TU32", "value: 0"}, {"mt.TString", "value: \"7001\""}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_PreCreateConfResult_Ntf, {{"mt.TU32", "value: 0"}}),
      Step("still creating, the number kept",
           [] {
             EXPECT_EQ(CallConfFixture::State(), mt::emCallRasConfCreating);
             EXPECT_EQ(callouttest::CallControl().m_tConfE164.value(), "7001");
           }),
      Advance(kCallConfWait - 100ms),
      Step("nothing before the time", [&] { f.Pa().ExpectNone(ev::Ev_Mtpa_RasClearCreateConf_Cmd); }),
      Advance(kTimerSlack),
      Expect("ui", ev::Ev_MT_BLL_Conf_CallLinkState_Ntf,
             {{"mt.TMtCallLinkSate", "call_state: emCallIdle call_dis_reason: emDisconnect_Createconftimeout"}}),
      Expect("mtpa", ev::Ev_Mtpa_RasClearCreateConf_Cmd).UserData(kPaUserData),
      Step("idle and reset", [] { EXPECT_FALSE(callouttest::CallControl().m_tConfE164.has_value()); }),
  };
  ASSERT_TRUE(s.Run(table));
  f.ExpectNothingElse();
}

// The resolution a creation goes out with, by its bitrate.
struct CallConfResRow {
  uint32_t bitrate;
  mt::EmMtResolution resIn;
  uint32_t bitrateOut;
  mt::EmMtResolution resOut;
};

const CallConfResRow kCallConfResRows[] = {
    {0, mt::emMtResAuto, 8192, mt::emMtHD1080p1920x1080},
    {0, mt::emMtHD720p1280x720, 8192, mt::emMtHD720p1280x720},
    {64, mt::emMtResAuto, 64, mt::emMtResAuto},
    {65, mt::emMtResAuto, 65, mt::emMtVWCIF},
    {192, mt::emMtResAuto, 192, mt::emMtVWCIF},
    {193, mt::emMtResAuto, 193, mt::emMtVW4CIF},
    {383, mt::emMtResAuto, 383, mt::emMtVW4CIF},
    {384, mt::emMtResAuto, 384, mt::emMtHD720p1280x720},
    {767, mt::emMtResAuto, 767, mt::emMtHD720p1280x720},
    {768, mt::emMtResAuto, 768, mt::emMtHD1080p1920x1080},
    {192, mt::emMtHD720p1280x720, 192, mt::emMtHD720p1280x720},
};

TEST(CallConfCreate, ResolutionFollowsTheBitrateWhenLeftAutomatic) {
  for (const CallConfResRow& row : kCallConfResRows) {
    SCOPED_TRACE(testing::Message() << "bitrate " << row.bitrate << ", vid_res " << row.resIn);
    CallConfFixture f;
    mt::TMtCreateConfParam param;
    param.set_conf_name("weekly");
    if (row.bitrate != 0) param.set_conf_bitrate(row.bitrate);
    if (row.resIn != mt::emMtResAuto) param.set_vid_res(row.resIn);
    f.Ui().Send(ev::Ev_MT_BLL_Conf_CreateConf_Cmd, param);
    auto got = f.Pa().Expect(ev::Ev_Mtpa_RasCreateConf_Req);
    const auto* sent = got.Found() ? got.Msg().GetBody<mt::TMtCreateConfParam>(0) : nullptr;
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->conf_bitrate(), row.bitrateOut);
    EXPECT_EQ(sent->vid_res(), row.resOut);
    EXPECT_EQ(sent->conf_name(), "weekly");
  }
}

// Every result code's hang-up reason: the 20 codes, and codes outside them.
TEST(CallConfCreate, ResultCodesMapToHangupReasons) {
  const uint32_t want[] = {
      mt::emDisconnect_Rejected,              // 0 (success: never a reason)
      mt::emDisconnect_MMcuDrop,              // 1
      mt::emDisconnect_Joinconftimeout,       // 2
      mt::emDisconnect_Rejected,              // 3
      mt::emDisconnect_Rejected,              // 4
      mt::emDisconnect_Nomediaresource,       // 5
      mt::emDisconnect_Exceedmaxinconfmtnum,  // 6
      mt::emDisconnect_Exceedmaxconfnum,      // 7
      mt::emDisconnect_EncrypeErr,            // 8
      mt::emDisconnect_ConfNotExist,          // 9
      mt::emDisconnect_Rejected,              // 10
      mt::emDisconnect_Rejected,              // 11
      mt::emDisconnect_Exceedmaxinconfmtnum,  // 12
      mt::emDisconnect_Rejected,              // 13
      mt::emDisconnect_Rejected,              // 14
      mt::emDisconnect_Rejected,              // 15
      mt::emDisconnect_Rejected,              // 16
      mt::emDisConnect_CallNumExceed,         // 17
      mt::emDisconnect_PeerNoDisturb,         // 18
      mt::emDisconnect_Rejected,              // 19
      mt::emDisconnect_Rejected,              // 20
      mt::emDisconnect_Rejected,              // 21
  };
  for (uint32_t code = 0; code < std::size(want); ++code) {
    EXPECT_EQ(CMtCall::JoinCreateErrToDisReason(code), want[code]) << "code " << code;
  }
  EXPECT_EQ(CMtCall::JoinCreateErrToDisReason(0xFFFFFFFFu), static_cast<uint32_t>(mt::emDisconnect_Rejected));
}

// A failed creation is announced, then ended with the reason of its code;
// the server's own time-out (2) is the creation's time-out (21).
TEST(CallConfCreate, FailedResultEndsTheCreationWithItsReason) {
  struct Case {
    uint32_t code;
    mt::EmMtCallDisReason reason;
  };
  const Case cases[] = {
      {2, mt::emDisconnect_Createconftimeout},
      {9, mt::emDisconnect_ConfNotExist},
      {21, mt::emDisconnect_Rejected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code);
    CallConfFixture f;
    f.Creating();
    f.Result(ev::Ev_Mtpa_CreateConfResult_Rsp, c.code);
    f.Ui().Expect(ev::Ev_MT_BLL_Conf_PreCreateConfResult_Ntf).With(mtpbtest::U32(c.code));
    f.ExpectEnded(c.reason);
    EXPECT_EQ(CallConfFixture::State(), mt::emCallIdle);
    // The wait was stopped with the attempt.
    f.Bus().AdvanceBy(kCallConfWait + kTimerSlack);
    f.ExpectNothingElse();
  }
}

// Results in the wrong state, results without both bodies, and a creation
// while another call exists change nothing and answer nothing.
TEST(CallConfCreate, StrayResultsAndBusyCreationsAreDropped) {
  {
    // A creation without its parameters, a result while none waits.
    CallConfFixture idle;
    idle.Ui().Send(ev::Ev_MT_BLL_Conf_CreateConf_Cmd);
    idle.Result(ev::Ev_Mtpa_CreateConfResult_Rsp, 1);
    idle.ExpectNothingElse();
    idle.Record().ExpectNothingElse();
    EXPECT_EQ(CallConfFixture::State(), mt::emCallIdle);
  }
  CallConfFixture f;
  f.Creating();
  f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_CreateConfResult_Rsp, mtpbtest::U32(1)));  // no number
  f.Pa().Send(svctest::Msg(ev::Ev_Mtpa_CreateConfResult_Rsp, mtpbtest::Str("1"), mtpbtest::Str("7001")));
  f.Result(ev::Ev_Mtpa_JoinConfResult_Rsp, 0);  // a join's result while creating
  f.Ui().Send(ev::Ev_MT_BLL_Conf_CreateConf_Cmd, FromText<mt::TMtCreateConfParam>("conf_name: \"second\""));
  f.ExpectNothingElse();
  f.Record().ExpectNothingElse();
  EXPECT_EQ(CallConfFixture::State(), mt::emCallRasConfCreating);
  EXPECT_FALSE(callouttest::CallControl().m_tConfE164.has_value());
}

// The platform's conference number (what the REST module hands in): kept as
// the call's number and in its record; while creating, the 20 s wait starts
// again from there; while idle no wait starts.
TEST(CallConfCreate, PlatformNumberRestartsTheCreationWait) {
  {
    CallConfFixture idle;
    // The REST module runs on the service task; the task is idle now.
    callouttest::CallControl().SetCreateJoinParam(mtpbtest::Str("conf-78"));
    idle.Record().Expect(ev::Ev_MT_RecordModify_Req);
    idle.Bus().AdvanceBy(kCallConfWait + kTimerSlack);
    idle.ExpectNothingElse();
  }
  CallConfFixture f;
  f.Creating();
  f.Bus().AdvanceBy(15s);
  callouttest::CallControl().SetCreateJoinParam(mtpbtest::Str("conf-77"));
  auto modified = f.Record().Expect(ev::Ev_MT_RecordModify_Req);
  const auto* record = modified.Found() ? modified.Msg().GetBody<mt::TMTCallRecord>(0) : nullptr;
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->e164(), "conf-77");
  EXPECT_EQ(record->describe(), "weekly");  // the rest of the conference's record stays
  EXPECT_EQ(callouttest::CallControl().m_tConfE164.value(), "conf-77");

  f.Bus().AdvanceBy(kCallConfWait - 100ms);  // past the first wait's end
  f.Pa().ExpectNone(ev::Ev_Mtpa_RasClearCreateConf_Cmd);
  EXPECT_EQ(CallConfFixture::State(), mt::emCallRasConfCreating);
  f.Bus().AdvanceBy(kTimerSlack);
  f.Pa().Expect(ev::Ev_Mtpa_RasClearCreateConf_Cmd);
  f.ExpectEnded(mt::emDisconnect_Createconftimeout);
  f.ExpectNothingElse();
}

// The creation's parameters are logged with the password and key masked.
TEST(CallConfCreate, ParametersAreLoggedWithoutTheirSecrets) {
  CallConfFixture f;
  svctest::ServiceLogCapture log(f.Fixture().Base() + "/call_conf_create.log", log4cplus::INFO_LOG_LEVEL);
  f.Creating("conf_name: \"weekly\" conf_pwd: \"Create-Secret-5\" enckey: \"Key-Bytes-6\"");
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtCall::OnCreateConfReq] param:"), std::string::npos) << text;
  EXPECT_NE(text.find("conf_name: \"weekly\""), std::string::npos) << text;
  EXPECT_EQ(text.find("Create-Secret-5"), std::string::npos) << text;
  EXPECT_EQ(text.find("Key-Bytes-6"), std::string::npos) << text;
}

}  // namespace
