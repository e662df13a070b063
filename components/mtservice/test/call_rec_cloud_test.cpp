// Call control's spare cloud record (a call placed only to record the
// conference in the cloud), the recording and transfer relays between the
// desktop side and the media side, and the RTC publishing settings.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_core_env.h"
#include "call_in_fixture.h"
#include "call_out_fixture.h"
#include "conf/mtcall.h"
#include "mtmsg/msgnames.h"
#include "service_test_util.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace {

using mtpbtest::Bool;
using mtpbtest::U32;
using svctest::FromText;

class CallRecTest : public callin_test::CallTestBase {
 protected:
  void SetUp() override {
    CallTestBase::SetUp();
    ui_.Subscribe({ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Ntf, ev::Ev_MT_BLL_CodecTransOver_Ntf,
                   ev::Ev_MT_BLL_CodecRecFile_Ntf, ev::Ev_MT_BLL_CodecTransFile_Ntf,
                   ev::Ev_MT_BLL_NewFileCallBack_Ntf, ev::Ev_MT_BLL_CodecRecTransDiskAlarm_Ntf});
    media_.Subscribe({ev::Ev_MT_CodecStartLocalRecFile_Cmd, ev::Ev_MT_CodecStopLocalRecFile_Cmd,
                      ev::Ev_MT_CodecStartTrans_Cmd, ev::Ev_MT_CodecStopTrans_Cmd,
                      ev::Ev_MT_SetRecAndTransDiskLevel_Cmd, ev::Ev_MT_SetRtcPublishCfgCfg_Cmd});
    ClearAll();
  }

  // The cloud-record key; false when it was never written.
  static bool CloudKey() {
    mt::TBOOL32 on;
    return svctest::ReadKey("emMt_Rt_IsCloudRecord", &on) && on.value();
  }

  // The recording call: a SIP call by address.
  static mt::TMtCallParam RecordCall() {
    return FromText<mt::TMtCallParam>(callouttest::ByAddress("emsip", "10.0.0.9", 1024));
  }

  void StartRecord(const mt::TMtCallParam& call) {
    ui_.Send(ev::Ev_MT_BLL_Conf_StartSpareCloudRecord_Cmd, call);
    Bus().RunUntilIdle();
  }
};

TEST_F(CallRecTest, StartOutsideTheIdleStatePlacesNothing) {
  struct CallRecBusyCase {
    const char* name;
    bool connect;  // the call connected (point-to-point) before the start
  };
  const CallRecBusyCase cases[] = {{"outing", false}, {"point-to-point", true}};
  for (const CallRecBusyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, RecordCall());
    Bus().RunUntilIdle();
    if (c.connect) Connected(callin_test::PeerCall(mt::emsip));
    const mt::EmMtCallState before = State();
    ClearAll();

    StartRecord(RecordCall());
    EXPECT_EQ(State(), before);
    EXPECT_FALSE(CloudKey());
    EXPECT_FALSE(Call().m_tCloudRecordState.is_cloud_record());
    ExpectNothingElse();  // no make-call, no notice

    Hangup(mt::emDisconnect_Local);
    Disconnected(mt::emDisconnect_Normal, mt::emsip);
    ASSERT_EQ(State(), mt::emCallIdle);
    ClearAll();
  }
}

// The whole record: start, the state on request (to the asker only), the
// first channel's connection, the stop and the end of its call.
TEST_F(CallRecTest, RecordCallFromStartToEnd) {
  StartRecord(RecordCall());
  pa_.Expect(ev::Ev_Mtpa_MakeCall_Cmd).WithUserData(callouttest::kPaUserData);
  EXPECT_EQ(State(), mt::emCallOuting);
  EXPECT_TRUE(CloudKey());
  ui_.ExpectNone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);  // hidden while recording
  record_.Clear();

  auto asker = Bus().Fake("rec-asker");  // not subscribed: the answer comes by its session
  asker.Send(ev::Ev_MT_BLL_Conf_GetSpareCloudRecordState_Req);
  mt::TCloudRecordState recording;
  recording.set_is_cloud_record(true);
  asker.Expect(ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Rsp).With(recording).WithBodyCount(1);

  // A channel of the call connects: the record's start time.
  Call().NotifyUiSpareCloudRecordState();
  Bus().RunUntilIdle();
  auto started = ui_.Expect(ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Ntf);
  const auto* state = started.Found() ? started.Msg().GetBody<mt::TCloudRecordState>(0) : nullptr;
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(state->is_cloud_record());
  EXPECT_GE(state->cloud_record_time().year(), 2000u);
  EXPECT_GE(state->cloud_record_time().month(), 1u);
  EXPECT_LE(state->cloud_record_time().microsecond(), 999u);  // milliseconds
  asker.Send(ev::Ev_MT_BLL_Conf_GetSpareCloudRecordState_Req);
  asker.Expect(ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Rsp).With(*state);
  ui_.ExpectNone(ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Rsp);

  // The stop hangs the call up; its end ends the record.
  ui_.Send(ev::Ev_MT_BLL_Conf_StopSpareCloudRecord_Cmd, U32(mt::emDisconnect_Local));
  Bus().RunUntilIdle();
  pa_.Expect(ev::Ev_Mtpa_Hangup_Cmd).With(U32(mt::emDisconnect_Local)).With(U32(mt::emsip));
  EXPECT_FALSE(CloudKey());
  EXPECT_EQ(State(), mt::emCallHanging);
  Disconnected(mt::emDisconnect_Normal, mt::emsip);
  mt::TCloudRecordState ended = *state;
  ended.set_is_cloud_record(false);
  ui_.Expect(ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Ntf).With(ended);
  EXPECT_EQ(State(), mt::emCallIdle);
  EXPECT_FALSE(Call().m_tCloudRecordState.is_cloud_record());
  asker.ExpectNothingElse();
}

TEST_F(CallRecTest, StopWithoutARunningRecordSendsNothing) {
  svctest::ServiceLogCapture log(fx_->Base() + "/call_rec_stop.log");
  // Once never started, once after the record's call ended.
  ui_.Send(ev::Ev_MT_BLL_Conf_StopSpareCloudRecord_Cmd, U32(mt::emDisconnect_Local));
  StartRecord(RecordCall());
  Disconnected(mt::emDisconnect_Normal, mt::emsip);
  ASSERT_FALSE(CloudKey());
  ClearAll();
  ui_.Send(ev::Ev_MT_BLL_Conf_StopSpareCloudRecord_Cmd, U32(mt::emDisconnect_Local));
  ExpectNothingElse();
  log.Stop();
  const std::string text = log.Text();
  size_t failures = 0;
  for (size_t at = text.find("stop cloud record  failed"); at != std::string::npos;
       at = text.find("stop cloud record  failed", at + 1)) {
    ++failures;
  }
  EXPECT_EQ(failures, 2u);
}

// A record whose call cannot be placed (here: RTC not registered) ends at
// once: the key does not stay set for the next call's channels.
TEST_F(CallRecTest, RecordWhoseCallIsRefusedEnds) {
  StartRecord(FromText<mt::TMtCallParam>(
      "conf_protocol: emrtc call_addr_type: emAddrE164 called_alias { alias { type: emE164 alias: \"5678\" } }"));
  EXPECT_EQ(State(), mt::emCallIdle);
  EXPECT_FALSE(CloudKey());
  EXPECT_FALSE(Call().m_tCloudRecordState.is_cloud_record());
  ui_.Expect(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);  // the refusal's idle state
  mt::TCloudRecordState ended;
  ended.set_is_cloud_record(false);
  ui_.Expect(ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Ntf).With(ended);
  pa_.ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
}

TEST_F(CallRecTest, StartWithoutACallParamSetsNothing) {
  ui_.Send(ev::Ev_MT_BLL_Conf_StartSpareCloudRecord_Cmd);
  ui_.Send(ev::Ev_MT_BLL_Conf_StartSpareCloudRecord_Cmd, U32(1));
  ExpectNothingElse();
  EXPECT_FALSE(CloudKey());
  EXPECT_FALSE(Call().m_tCloudRecordState.is_cloud_record());
}

// Every relay: the received message under its other name, bodies as they
// came, for the subscribers only (the sender, subscribed to neither name,
// gets nothing back).
TEST_F(CallRecTest, RecordingAndTransferMessagesAreRelayed) {
  mt::TRecordFileParam recOn;
  recOn.set_is_enable(true);
  recOn.set_file_path("/rec");
  recOn.set_file_name("a.mp4");
  mt::TRecordFileParam recOff = recOn;
  recOff.set_is_enable(false);
  mt::TTransferParam transOn;
  transOn.set_is_enable(true);
  transOn.set_file_srcpathandname("/rec/a.mp4");
  transOn.set_file_dstpath("/out");
  mt::TTransferParam transOff = transOn;
  transOff.set_is_enable(false);
  mt::TRecordAndTransDiskAlarmLevel level;
  level.set_partition_name("/data");
  level.set_alarm_level1(80);
  level.set_alarm_level2(95);
  const mt::TU32 report = U32(3);

  struct CallRecRelayCase {
    const char* in;
    const google::protobuf::Message* body;
    const char* out;
    bool toMedia;  // else to the desktop side
  };
  const CallRecRelayCase cases[] = {
      {ev::Ev_MT_BLL_EnableRecordFile_Cmd, &recOn, ev::Ev_MT_CodecStartLocalRecFile_Cmd, true},
      {ev::Ev_MT_BLL_EnableRecordFile_Cmd, &recOff, ev::Ev_MT_CodecStopLocalRecFile_Cmd, true},
      {ev::Ev_MT_BLL_EnableTransfer_Cmd, &transOn, ev::Ev_MT_CodecStartTrans_Cmd, true},
      {ev::Ev_MT_BLL_EnableTransfer_Cmd, &transOff, ev::Ev_MT_CodecStopTrans_Cmd, true},
      {ev::Ev_MT_BLL_SetRecAndTransDiskLevel_Cmd, &level, ev::Ev_MT_SetRecAndTransDiskLevel_Cmd, true},
      {ev::Ev_MT_CodecTransOver_Ntf, &report, ev::Ev_MT_BLL_CodecTransOver_Ntf, false},
      {ev::Ev_MT_StartOrStopRecTempFile_Ntf, &report, ev::Ev_MT_BLL_CodecRecFile_Ntf, false},
      {ev::Ev_MT_CodecTransFile_Ntf, &report, ev::Ev_MT_BLL_CodecTransFile_Ntf, false},
      {ev::Ev_MT_NewFileCallBack_Ntf, &report, ev::Ev_MT_BLL_NewFileCallBack_Ntf, false},
      {ev::Ev_MT_CodecRecTransDiskAlarm_Ntf, &report, ev::Ev_MT_BLL_CodecRecTransDiskAlarm_Ntf, false},
  };
  auto sender = Bus().Fake("rec-sender");
  for (const CallRecRelayCase& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " -> " + c.out);
    sender.Send(c.in, *c.body);
    Bus().RunUntilIdle();
    mtbustest::FakePeer& to = c.toMedia ? media_ : ui_;
    to.Expect(c.out).With(*c.body).WithBodyCount(1);
    sender.ExpectNothingElse();
    ExpectNothingElse();
  }
  // A recording or transfer command without its record goes nowhere.
  sender.Send(ev::Ev_MT_BLL_EnableRecordFile_Cmd);
  sender.Send(ev::Ev_MT_BLL_EnableTransfer_Cmd, recOn);
  ExpectNothingElse();
  sender.ExpectNothingElse();
}

TEST_F(CallRecTest, RtcPublishSettingsAreStoredAndAnnounced) {
  const auto cfg = FromText<mt::TRtcPublishConfig>(
      "main_video_stream { max_resolution: em1080P big_stream_config { is_enable_active: true "
      "stream_max_framerate: 30 } small_stream_config { is_enable_active: false stream_max_framerate: 15 } } "
      "ass_video_stream { is_enable_active: true stream_max_framerate: 5 }");
  ui_.Send(ev::Ev_MT_BLL_SetRtcPublishCfgCfg_Cmd, cfg);
  Bus().RunUntilIdle();
  media_.Expect(ev::Ev_MT_SetRtcPublishCfgCfg_Cmd).With(cfg).WithBodyCount(1);
  EXPECT_TRUE(callcoretest::SameRecord(svctest::ReadKey<mt::TRtcPublishConfig>("emMt_Cfg_RtcPublishCfg"), cfg));

  ui_.Send(ev::Ev_MT_BLL_SetRtcPublishCfgCfg_Cmd);  // no record: nothing
  ExpectNothingElse();
}

}  // namespace
