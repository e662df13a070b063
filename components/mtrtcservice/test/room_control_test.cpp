// Conference control in a meeting room on the loopback road (no media):
// the chair asked for and granted, muting another terminal and being
// muted, the terminal list, the main conference's compressed range list,
// the participants count, the conference information, and the server's
// flow control and camera control.

#include <gtest/gtest.h>

#include <string>

#include "frame_log.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "room_fixture.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace roomtest {
namespace {

class RoomControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(room_.Up());
    log_ = std::make_unique<rtcsvctest::FrameLogCapture>(::testing::TempDir() + "room_control.log");
    ASSERT_TRUE(room_.EnterMeeting());
  }
  void TearDown() override {
    if (log_ == nullptr) return;
    const std::string text = log_->Finish();
    EXPECT_EQ(rtcsvctest::FrameCount(text, "not supported yet"), 0u);
    EXPECT_EQ(log_->Errors(), "");
  }

  mtbustest::Expectation Await(std::string_view name) {
    mtbustest::Expectation got = room_.Svc().Await(name, roadtest::kRoadWait);
    EXPECT_TRUE(got.Found()) << name << "\n" << room_.Server().Log();
    return got;
  }

  RoomLoop room_{RoomOptions{.media = false}};
  std::unique_ptr<rtcsvctest::FrameLogCapture> log_;
};

mt::TMtId RoomOwnLabel() { return RoomLabel(roadtest::kRoadOwnMt); }

TEST_F(RoomControlTest, ChairIsAppliedForAndGranted) {
  room_.Svc().Send(ev::Ev_Mtpa_MakeMeChair_Req);
  mtbustest::Expectation granted = Await(ev::Ev_Mtpa_MakeMeChair_Rsp);
  ASSERT_TRUE(granted.Found());
  granted.WithBody(0, mtpbtest::Bool(true));
  ASSERT_EQ(room_.Frames("applyChair_req", 1).size(), 1u);

  // The server tells the meeting who holds the chair and speaks.
  room_.Server().Play("simpleConfInfo_ind", [] {
    Json::Value o;
    o["chair"] = "192,2";
    return o;
  }());
  mtbustest::Expectation info = Await(ev::Ev_Mtpa_SimpleConfInfo_Ntf);
  ASSERT_TRUE(info.Found());
  const auto* simple = info.Msg().GetBody<mt::TMtSimpConfInfo>(0);
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(simple->chairman().ter_id(), roadtest::kRoadOwnMt);
  EXPECT_EQ(simple->speaker().ter_id(), kRoomCMt);
  EXPECT_EQ(simple->speak_streamid(), RoomStream("video", kRoomCMt));
}

TEST_F(RoomControlTest, MutingAnotherTerminalAndBeingMuted) {
  // This terminal mutes B: makeTerMute_cmd names B's label.
  const mt::TMtId b = RoomLabel(kRoomBMt);
  const mt::TBOOL32 on = mtpbtest::Bool(true);
  const mt::TBOOL32 forbid = mtpbtest::Bool(false);
  room_.Svc().Send(rtcsvctest::Msg(ev::Ev_Mtpa_MakeTerMute_Cmd, {&b, &on, &forbid}));
  const std::vector<Json::Value> mutes = room_.Frames("makeTerMute_cmd", 1);
  ASSERT_EQ(mutes.size(), 1u);
  const Json::Value& data = mutes[0]["data"];
  EXPECT_EQ(data["label"]["mcu"].asUInt(), kRoomMcu);
  EXPECT_EQ(data["label"]["mt"].asUInt(), kRoomBMt);
  EXPECT_TRUE(data["bturnon"].asBool());
  EXPECT_FALSE(data["bforbid"].asBool());
  EXPECT_TRUE(data["bchaircmd"].asBool());

  // The chair (the server) mutes this terminal and forbids undoing it.
  Json::Value options;
  options["forbid"] = true;
  room_.Server().Play("makeTerMute_cmd", options);
  mtbustest::Expectation muted = Await(ev::Ev_Mtpa_MakeTerMute_Ntf);
  ASSERT_TRUE(muted.Found());
  muted.WithBody(0, RoomOwnLabel());
  muted.WithBody(1, mtpbtest::Bool(true));
  muted.WithBody(2, mtpbtest::Bool(true));
}

TEST_F(RoomControlTest, TerminalListAndCompressedRangeListAreAnswered) {
  room_.Svc().Send(ev::Ev_Mtpa_TerGetAllTerName_Req);
  mtbustest::Expectation all = Await(ev::Ev_Mtpa_GetTerminalInfo_Rsp);
  ASSERT_TRUE(all.Found());
  all.WithBody(0, mtpbtest::Bool(true));
  const auto* list = all.Msg().GetBody<mt::TRpMtInfo>(2);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->mt_info_size(), 2) << "this terminal and C; B has not joined";
  EXPECT_EQ(list->mt_info(1).label().ter_id(), kRoomCMt);
  EXPECT_EQ(list->mt_info(1).alias(), "terminal 4");
  EXPECT_EQ(room_.Frames("terminallist_req", 1)[0]["data"]["list_num"].asUInt(), 16u);

  // The main conference's terminals 0-127: 64 online and 64 offline, one
  // compressed custom message; each half answered once.
  const mt::TU32 anyStatus = mtpbtest::U32(0);
  const mt::TU32 first = mtpbtest::U32(0);
  const mt::TU32 last = mtpbtest::U32(127);
  room_.Svc().Send(rtcsvctest::Msg(ev::Ev_Mtpa_TerGetRangeTer_Cmd, {&anyStatus, &first, &last}));
  mtbustest::Expectation online = Await(ev::Ev_MtRtc_MianConfTerminalInfo_Rsp);
  mtbustest::Expectation offline = Await(ev::Ev_MtRtc_MianConfTerminalInfo_Rsp);
  ASSERT_TRUE(online.Found() && offline.Found());
  const auto* on = online.Msg().GetBody<mt::TRpMtInfo>(0);
  const auto* off = offline.Msg().GetBody<mt::TRpMtInfo>(0);
  ASSERT_NE(on, nullptr);
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(on->mt_info_size(), 64);
  EXPECT_EQ(off->mt_info_size(), 64);
  ASSERT_NE(online.Msg().GetBody<mt::TU8>(1), nullptr);
  EXPECT_EQ(online.Msg().GetBody<mt::TU8>(1)->value(), 1u);
  EXPECT_EQ(offline.Msg().GetBody<mt::TU8>(1)->value(), 2u);
  if (on->mt_info_size() > 0 && off->mt_info_size() > 0) {
    EXPECT_EQ(on->mt_info(0).label().ter_id(), 100u);
    EXPECT_EQ(on->mt_info(0).alias(), "main 100");
    EXPECT_EQ(off->mt_info(0).label().ter_id(), 164u);
  }
  const std::vector<Json::Value> asked = room_.Frames("custom_msg", 1);
  EXPECT_EQ(asked[0]["data"]["type"].asString(), "Transparent_channel_msg");
  EXPECT_NE(asked[0]["data"]["value"].asString().find("GetRangeTerlistReq"), std::string::npos);
}

TEST_F(RoomControlTest, ParticipantsCountAndConferenceInformationAreAnswered) {
  const mt::TU32 subscribe = mtpbtest::U32(1);
  const mt::TU32 dataType = mtpbtest::U32(1);
  room_.Svc().Send(rtcsvctest::Msg(ev::Ev_Rtc_SetParticipantsCountSubMode_Cmd, {&subscribe, &dataType}));
  mtbustest::Expectation count = Await(ev::Ev_Rtc_SetParticipantsCountSubMode_Ntf);
  ASSERT_TRUE(count.Found());
  mt::TConfParticipantsCount want;
  want.set_strconfe164(kRoomConfE164);
  want.set_dwspeakingcount(2);
  want.set_dwaudiencecount(0);
  count.WithBody(0, want);
  count.WithBody(1, mtpbtest::Bool(true));

  room_.Svc().Send(ev::Ev_MtRtc_GetConfInfo_Req);
  mtbustest::Expectation info = Await(ev::Ev_Mtpa_GetConfInfo_Rsp);
  ASSERT_TRUE(info.Found());
  ASSERT_EQ(room_.Frames("confinfo_req", 1).size(), 1u);
  const auto* conf = info.Msg().GetBody<mt::TMtConfInfo>(0);
  ASSERT_NE(conf, nullptr);
  EXPECT_EQ(conf->conf_name(), "room meeting");
  EXPECT_EQ(conf->bitrate(), 1024u);  // (the conversion takes no E.164 from the record)
  EXPECT_EQ(conf->duration(), 120u);

  // Pushed by the server as well.
  room_.Server().Play("confinfo_ind");
  EXPECT_TRUE(Await(ev::Ev_Mtpa_GetConfInfo_Rsp).Found());
}

TEST_F(RoomControlTest, FlowControlAndCameraControlFromTheServer) {
  Json::Value flow;
  flow["streamid"] = "server-video-0";
  flow["bitrate"] = 512;
  room_.Server().Play("flowctrl_cmd", flow);
  mtbustest::Expectation cmd = room_.BridgeWatch().Await(ev::Ev_MT_RtcFlowCtrl_Cmd, roadtest::kRoadWait);
  ASSERT_TRUE(cmd.Found()) << room_.Server().Log();
  cmd.WithBody(0, mtpbtest::Str("server-video-0"));
  cmd.WithBody(1, mtpbtest::Bool(true));
  cmd.WithBody(2, mtpbtest::U32(512));

  // C turns this terminal's camera: action 1, argument 2, timeout 3.
  room_.Server().Play("fecc_msg");
  mtbustest::Expectation fecc = Await(ev::Ev_Mtpa_FeccMsg_Ntf);
  ASSERT_TRUE(fecc.Found());
  const auto* msg = fecc.Msg().GetBody<mt::TMtFeccMsg>(0);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->action(), 1u);
  EXPECT_EQ(msg->request(), 2u);
  EXPECT_EQ(msg->timeout(), 3u);
  fecc.WithBody(1, RoomOwnLabel());
  fecc.WithBody(2, RoomLabel(kRoomCMt));
}

}  // namespace
}  // namespace roomtest
