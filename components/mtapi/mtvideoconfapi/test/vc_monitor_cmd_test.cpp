// The monitor object's commands through their entry functions: what each
// one posts to the access application, the refused arguments (null
// pointers and texts, a picture-in-picture mode outside its enumeration, an
// address type outside 0-1), the picture-in-picture move that has no
// message, the logo lists and the decoder call-back's answer; and the entry
// table: every entry linked and listed, 1 and nothing posted for a session
// without a set and before the package's start.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structmp.h"
#include "mtapi/mtapi_vc.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmonitor.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtvc_objref.h"
#include "obj_fixture.h"
#include "structmp.pb.h"
#include "vc_entry_table.h"
#include "vc_fixture.h"
#include "zur/app.h"

namespace vc_monitor_cmd_test {

using mtbustest::Body;

TNetAddr_Api Addr(int32_t type, uint32_t ip, uint32_t port) {
  TNetAddr_Api a;
  std::memset(&a, 0, sizeof a);
  a.emIpType = type;
  a.dwIp = ip;
  a.dwPort = port;
  return a;
}

TRtpRtcpPair_Api Pair(int32_t rtcpType = 0) {
  TRtpRtcpPair_Api p;
  std::memset(&p, 0, sizeof p);
  p.tRtpAddr = Addr(0, 0x0A000001, 5000);
  p.tRtcpAddr = Addr(rtcpType, 0x0A000001, 5001);
  return p;
}

TMtFullLogoParam_Api Logo(const std::string& path, uint32_t width) {
  TMtFullLogoParam_Api l;
  std::memset(&l, 0, sizeof l);
  std::memcpy(l.achBmpPath, path.data(), std::min(path.size(), sizeof l.achBmpPath));
  l.tLogoparam.fXposrate = 0.5f;
  l.tLogoparam.dwLogobgwidth = width;
  l.tLogoparam.tBackbgdcolor.dwTransparency = 7;
  return l;
}

const char kPairText[] =
    "rtp_addr { ip_type: emIpV4 ip: 167772161 port: 5000 } rtcp_addr { ip_type: emIpV4 ip: 167772161 port: 5001 }";

class VcMonitorCmdTest : public vctest::VcEntryTableTest {};

TEST_F(VcMonitorCmdTest, EachCommandPostsItsMessageWithItsBodies) {
  const TRtpRtcpPair_Api pair = Pair();
  const TNetAddr_Api rtp = Addr(0, 0x0A000001, 5000);
  const TNetAddr_Api rtcp = Addr(0, 0x0A000001, 5001);
  TDevInfo_Api dev;
  std::memset(&dev, 0, sizeof dev);
  std::strcpy(dev.achDevName, "Cam");
  std::strcpy(dev.achDevGuid, "{cam}");
  TRecordParam_Api rec;
  std::memset(&rec, 0, sizeof rec);
  std::strcpy(rec.achFilePath, "/rec");
  std::strcpy(rec.achFileName, "a.mp4");
  rec.bIsLocal = 9;
  rec.bHasAuxVideo = 1;
  TRecordDiskAlarmLevel_Api alarm;
  std::memset(&alarm, 0, sizeof alarm);
  std::strcpy(alarm.achPartitionName, "/data");
  alarm.dwAlarmLevel1 = 80;
  alarm.dwAlarmLevel2 = 80;
  const TMtFullLogoParam_Api logo = Logo("/logo.bmp", 64);
  const uint32_t view = uint32_t(-2);
  const auto codec = [](int t, int i) {
    return std::vector<Body>{{"mt.TS32", "value: " + std::to_string(t)}, {"mt.TS32", "value: " + std::to_string(i)}};
  };
  const auto plus = [](std::vector<Body> a, std::vector<Body> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Body yes{"mt.TBOOL32", "value: true"};
  const Body no{"mt.TBOOL32", "value: false"};
  const objtest::CmdRow rows[] = {
      {"second stream on", [] { return ZrtMt_VideoAssStreamCmd(1, 1); }, 0, ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd,
       {yes}, 1},
      {"second stream off", [] { return ZrtMt_VideoAssStreamCmd(0, 1); }, 0, ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd,
       {no}, 1},
      // the first address is the RTP one, the second the RTCP one
      {"broadcast start", [&] { return ZrtMt_StartStreamBroadcastCmd(1, 2, &rtp, &rtcp, 1); }, 0,
       ev::Ev_MT_BLL_CodecStreamMediaStart_Cmd, plus(codec(1, 2), {{"mt.TRtpRtcpPair", kPairText}}), 3},
      {"broadcast stop", [] { return ZrtMt_StopStreamBroadcastCmd(1, 2, 1); }, 0,
       ev::Ev_MT_BLL_CodecStreamMediaStop_Cmd, codec(1, 2), 2},
      {"monitor start", [&] { return ZrtMt_StartStreamTransCmd(3, 0, &pair, 1); }, 0,
       ev::Ev_MT_BLL_CodecMonitorStart_Cmd, plus(codec(3, 0), {{"mt.TRtpRtcpPair", kPairText}}), 3},
      {"key frame", [] { return ZrtMt_IFrameRuestCmd(1, 1, 1); }, 0, ev::Ev_MT_BLL_CodecIFramRequest_Cmd, codec(1, 1),
       2},
      {"monitor stop", [&] { return ZrtMt_StopStreamTransCmd(3, 0, &pair, 1); }, 0, ev::Ev_MT_BLL_CodecMonitorStop_Cmd,
       plus(codec(3, 0), {{"mt.TRtpRtcpPair", kPairText}}), 3},
      {"recorder start", [&] { return ZrtMt_StartRecoderCmd(2, 1, &pair, 1); }, 0, ev::Ev_MT_BLL_CodecRecordStart_Cmd,
       plus(codec(2, 1), {{"mt.TRtpRtcpPair", kPairText}}), 3},
      {"recorder stop", [&] { return ZrtMt_StopRecoderCmd(2, 1, &pair, 1); }, 0, ev::Ev_MT_BLL_CodecRecordStop_Cmd,
       plus(codec(2, 1), {{"mt.TRtpRtcpPair", kPairText}}), 3},
      {"monitor parameters", [] { return ZrtMt_GetMonitorParamCmd(1, 0, 1); }, 0,
       ev::Ev_MT_BLL_CodecGetMonitorParam_Cmd, codec(1, 0), 2},
      {"fast update", [] { return ZrtMt_SendFastUpdateCmd(1, 0, 1); }, 0, ev::Ev_MT_BLL_CodecMonitorFastUpdate_Cmd,
       codec(1, 0), 2},
      {"window", [] { return ZrtMt_SetPlayHwndCmd(1, 0, 0x1122334455667788ull, 1); }, 0,
       ev::Ev_MT_BLL_CodecSetHWND_Cmd, plus(codec(1, 0), {{"mt.TU64", "value: 1234605616436508552"}}), 3},
      {"zoom", [] { return ZrtMt_SetDecZoomPolicyCmd(1, 0, -1, 50, 1); }, 0, ev::Ev_MT_BLL_CodecSetDecZoom_Cmd,
       plus(codec(1, 0), {{"mt.TS32", "value: -1"}, {"mt.TS32", "value: 50"}}), 4},
      {"clear window", [] { return ZrtMt_ClearWindowCmd(1, 0, 1); }, 0, ev::Ev_MT_BLL_CodecClearWindow_Cmd, codec(1, 0),
       2},
      {"capture 7", [] { return ZrtMt_VidCapCtrlCmd(1, 0, 7, 1); }, 0, ev::Ev_MT_BLL_CodecVidCapCtrl_Cmd,
       plus(codec(1, 0), {yes}), 3},
      {"grab", [] { return ZrtMt_GrabPicCmd(1, 0, 77, 1); }, 0, ev::Ev_MT_BLL_CodecGrabPic_Cmd,
       plus(codec(1, 0), {{"mt.TS32", "value: 77"}}), 3},
      {"save", [] { return ZrtMt_SavePicCmd(1, 0, 2, "/pic/a.jpg", 1); }, 0, ev::Ev_MT_BLL_CodecSavePic_Cmd,
       plus(codec(1, 0), {{"mt.TS32", "value: 2"}, {"mt.TString", R"(value: "/pic/a.jpg")"}}), 4},
      {"key frames only", [] { return ZrtMt_SetDecOnlyKeyFrameCmd(1, 0, 0, 1); }, 0,
       ev::Ev_MT_BLL_CodecDecOnlyKeyFrame_Cmd, plus(codec(1, 0), {no}), 3},
      {"capture devices", [] { return ZrtMt_GetVidCapDevListCmd(1); }, 0, ev::Ev_MT_BLL_CodecGetVidCapDevList_Cmd, {},
       0},
      {"pip three", [] { return ZrtMt_SetPIPReq(10, 1); }, 0, ev::Ev_MT_BLL_CodecSetPIP_Req,
       {{"mt.TMtPIPMode", "pip_mode: emPiPThree"}}, 1},
      {"pip invalid (0) is a mode", [] { return ZrtMt_SetPIPReq(0, 1); }, 0, ev::Ev_MT_BLL_CodecSetPIP_Req,
       {{"mt.TMtPIPMode", "pip_mode: emPipInvalid"}}, 1},
      {"pip query", [] { return ZrtMt_QueryPIPReq(1); }, 0, ev::Ev_MT_BLL_CodecQueryPIP_Req, {}, 0},
      {"local view?", [] { return ZrtMt_GetLocalVideoViewReq(1); }, 0, ev::Ev_MT_BLL_CodecGetLocalVideoView_Req, {}, 0},
      {"current capture device", [] { return ZrtMt_GetCurVidCapDevCmd(1); }, 0, ev::Ev_MT_BLL_CodecGetCurVidCapDev_Cmd,
       {}, 0},
      {"set capture device", [&] { return ZrtMt_SetVidCapDevCmd(&dev, 1); }, 0, ev::Ev_MT_BLL_CodecSetVidCapDev_Cmd,
       {{"mt.TDevInfo", R"(dev_name: "Cam" dev_guid: "{cam}")"}}, 1},
      {"pip switch", [] { return ZrtMt_SwitchPIPCmd(1); }, 0, ev::Ev_MT_BLL_CodecSwitchPIP_Cmd, {}, 0},
      {"local view", [&] { return ZrtMt_SelectLocalVideoViewCmd(&view, 1); }, 0,
       ev::Ev_MT_BLL_CodecSelectLocalVideoView_Cmd, {{"mt.TS32", "value: -2"}}, 1},
      {"record start", [&] { return ZrtMt_StartRecCmd(&rec, 1); }, 0, ev::Ev_MT_BLL_CodecStartRec_Cmd,
       {{"mt.TRecordParam",
         R"(file_path: "/rec" is_local: true has_audio: false has_aux_video: true file_name: "a.mp4")"}},
       1},
      {"record stop", [] { return ZrtMt_StopRecCmd(3, 1); }, 0, ev::Ev_MT_BLL_CodecStopRec_Cmd, {yes}, 1},
      {"record pause", [] { return ZrtMt_PauseRecCmd(0, 1); }, 0, ev::Ev_MT_BLL_CodecPauseRec_Cmd, {no}, 1},
      {"record resume", [] { return ZrtMt_ResumeRecCmd(1, 1); }, 0, ev::Ev_MT_BLL_CodecResumeRec_Cmd, {yes}, 1},
      // 80 in both levels: both travel
      {"disk alarm", [&] { return ZrtMt_SetRecDiskAlarmLevelCmd(&alarm, 1); }, 0,
       ev::Ev_MT_BLL_CodecSetRecAlarmLevel_Cmd,
       {{"mt.TRecordDiskAlarmLevel", R"(partition_name: "/data" alarm_level1: 80 alarm_level2: 80)"}}, 1},
      {"logo", [&] { return ZrtMt_SetAddLogoIntoEncStreamCmd(0, &logo, 1); }, 0,
       ev::Ev_MT_BLL_CodecSetAddLogoIntoEncStream_Cmd,
       {no,
        {"mt.TMtFullLogoParam",
         R"(bmp_path: "/logo.bmp" logoparam { xposrate: 0.5 logobgwidth: 64 backbgdcolor { transparency: 7 } })"}},
       2},
      {"picture shot", [] { return ZrtMt_SetMonitorPicShotCmd(1, 2, 5, -3, 1); }, 0, ev::Ev_MT_BLL_CodecMonitorPic_Cmd,
       plus(codec(1, 2), {yes, {"mt.TS32", "value: -3"}}), 4},
      {"picture shot status", [] { return ZrtMt_GetMonitorPicShotStatusReq(1, 2, 1); }, 0,
       ev::Ev_MT_BLL_CodecMonitorPicStatus_Req, codec(1, 2), 2},
      {"decoder call-back", [] { return ZrtMt_MediaDecCallBackControlCmd(1, 4, 2, 1); }, 0,
       ev::Ev_MT_BLL_CodecSetDecFrameCallBack_Cmd, plus(codec(1, 4), {yes}), 3},
      {"ring", [] { return ZrtMt_SetAudPlayRingCmd(1, "/ring.wav", 1); }, 0, ev::Ev_MT_BLL_CodecSetPlayRing_Cmd,
       {yes, {"mt.TString", R"(value: "/ring.wav")"}}, 2},
      {"osd", [] { return ZrtMt_SetShowOsdCmd(4, 1); }, 0, ev::Ev_MT_BLL_CodecSetShowOsd_Cmd, {yes}, 1},
      {"local record start", [] { return ZrtMt_RecordStartCmd("meeting", 1); }, 0, ev::EV_MT_BLL_Record_Start_Cmd,
       {{"mt.TString", R"(value: "meeting")"}}, 1},
      {"local record stop", [] { return ZrtMt_RecordStopCmd(1); }, 0, ev::EV_MT_BLL_Record_Stop_Cmd, {}, 0},
      {"local record pause", [] { return ZrtMt_RecordPauseCmd(1); }, 0, ev::EV_MT_BLL_Record_Pause_Cmd, {}, 0},
      {"local record continue", [] { return ZrtMt_RecordContinueCmd(1); }, 0, ev::EV_MT_BLL_Record_Continue_Cmd, {},
       0},
      {"local record status", [] { return ZrtMt_RecordStatusReq(1); }, 0, ev::EV_MT_BLL_Record_Status_Req, {}, 0},
      {"local record start time", [] { return ZrtMt_RecordStartTimeCmd(1); }, 0, ev::EV_MT_BLL_Record_Start_time_Cmd,
       {}, 0},
      {"picture get", [] { return ZrtMt_CodecPicGetReq(6, 1); }, 0, ev::Ev_MT_BLL_CodecPicGet_Req,
       {{"mt.TS32", "value: 6"}}, 1},
      {"pc second stream", [] { return ZrtMt_OsdCtrlPcAssStreamCmd(1, 1); }, 0, ev::Ev_MT_BLL_OsdCtrlPcAssStream_Cmd,
       {yes}, 1},
  };
  RunCmdRows(rows);
}

// Invalid arguments: 1, nothing posted, a line that says why.
TEST_F(VcMonitorCmdTest, InvalidArgumentsAnswerOneAndPostNothing) {
  const TRtpRtcpPair_Api v6 = Pair(1);
  const TRtpRtcpPair_Api bad = Pair(2);
  TNetAddr_Api rtp = Addr(0, 1, 2);
  TNetAddr_Api neg = Addr(-1, 1, 2);
  const objtest::CmdRow rows[] = {
      {"broadcast without rtp", [&] { return ZrtMt_StartStreamBroadcastCmd(1, 0, nullptr, &rtp, 1); }, 1, ""},
      {"broadcast without rtcp", [&] { return ZrtMt_StartStreamBroadcastCmd(1, 0, &rtp, nullptr, 1); }, 1, ""},
      {"broadcast type -1", [&] { return ZrtMt_StartStreamBroadcastCmd(1, 0, &rtp, &neg, 1); }, 1, ""},
      {"monitor start null", [] { return ZrtMt_StartStreamTransCmd(1, 0, nullptr, 1); }, 1, ""},
      {"monitor start type 2", [&] { return ZrtMt_StartStreamTransCmd(1, 0, &bad, 1); }, 1, ""},
      {"monitor stop type 2", [&] { return ZrtMt_StopStreamTransCmd(1, 0, &bad, 1); }, 1, ""},
      {"recorder start null", [] { return ZrtMt_StartRecoderCmd(1, 0, nullptr, 1); }, 1, ""},
      {"recorder stop type 2", [&] { return ZrtMt_StopRecoderCmd(1, 0, &bad, 1); }, 1, ""},
      {"save without file", [] { return ZrtMt_SavePicCmd(1, 0, 2, nullptr, 1); }, 1, ""},
      {"pip 11", [] { return ZrtMt_SetPIPReq(11, 1); }, 1, ""},
      {"pip -1", [] { return ZrtMt_SetPIPReq(-1, 1); }, 1, ""},
      {"capture device null", [] { return ZrtMt_SetVidCapDevCmd(nullptr, 1); }, 1, ""},
      {"local view null", [] { return ZrtMt_SelectLocalVideoViewCmd(nullptr, 1); }, 1, ""},
      {"record null", [] { return ZrtMt_StartRecCmd(nullptr, 1); }, 1, ""},
      {"disk alarm null", [] { return ZrtMt_SetRecDiskAlarmLevelCmd(nullptr, 1); }, 1, ""},
      {"logo null", [] { return ZrtMt_SetAddLogoIntoEncStreamCmd(1, nullptr, 1); }, 1, ""},
      {"ring null", [] { return ZrtMt_SetAudPlayRingCmd(1, nullptr, 1); }, 1, ""},
      {"local record null", [] { return ZrtMt_RecordStartCmd(nullptr, 1); }, 1, ""},
      // a valid IPv6 pair still goes
      {"monitor start v6", [&] { return ZrtMt_StartStreamTransCmd(1, 0, &v6, 1); }, 0,
       ev::Ev_MT_BLL_CodecMonitorStart_Cmd,
       {{"mt.TS32", "value: 1"}, {"mt.TS32", "value: 0"},
        {"mt.TRtpRtcpPair", "rtp_addr { ip_type: emIpV4 } rtcp_addr { ip_type: emIpV6 }"}}},
  };
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "vc_monitor_refused.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                 [this] { bus_.RunUntilIdle(); });
  RunCmdRows(rows);
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtMonitor::SetPIPReq] mode 11 is none of the picture-in-picture modes, not sent"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[CMtMonitor::StartStreamTransCmd] address type outside 0-1, not sent"), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

// The move has no message in this system: refused and logged, never
// reported as sent.
TEST_F(VcMonitorCmdTest, MovingThePictureInPictureIsRefusedAndLogged) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "vc_monitor_move.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                 [this] { bus_.RunUntilIdle(); });
  EXPECT_EQ(ZrtMt_MovePIPCmd(1), 1u);
  ExpectNothingPosted();
  log.Stop();
  EXPECT_NE(log.Text().find("[CMtMonitor::MovePIPCmd] moving the picture-in-picture window has no message, not sent"),
            std::string::npos)
      << log.Text();
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(VcMonitorCmdTest, LogosForSeveralStreams) {
  const TMtFullLogoParam_Api logos[3] = {Logo("/a.bmp", 1), Logo("/b.bmp", 2), Logo(std::string(300, 'p'), 3)};
  const auto three = [](const CMtMsg& msg) {
    const auto* list = msg.GetBody<mt::TRpMtFullLogoParam>(1);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->fulllogoparam_size(), 3);
    EXPECT_EQ(list->fulllogoparam(0).bmp_path(), "/a.bmp");
    EXPECT_EQ(list->fulllogoparam(1).logoparam().logobgwidth(), 2u);
    // a path that fills its array is read within it
    EXPECT_EQ(list->fulllogoparam(2).bmp_path(), std::string(260, 'p'));
  };
  const objtest::CmdRow rows[] = {
      {"remove", [] { return ZrtMt_SetMobilAddLogoIntoEncStreamCmd(0, nullptr, 0, 1); }, 0,
       ev::Ev_MT_BLL_CodecSetMobilAddLogoIntoEncStream_Cmd, {{"mt.TBOOL32", "value: false"}}, 1},
      {"remove ignores the logos", [&] { return ZrtMt_SetMobilAddLogoIntoEncStreamCmd(0, logos, 3, 1); }, 0,
       ev::Ev_MT_BLL_CodecSetMobilAddLogoIntoEncStream_Cmd, {{"mt.TBOOL32", "value: false"}}, 1},
      {"add three", [&] { return ZrtMt_SetMobilAddLogoIntoEncStreamCmd(1, logos, 3, 1); }, 0,
       ev::Ev_MT_BLL_CodecSetMobilAddLogoIntoEncStream_Cmd, {{"mt.TBOOL32", "value: true"}}, 2, three},
      {"add none", [&] { return ZrtMt_SetMobilAddLogoIntoEncStreamCmd(1, logos, 0, 1); }, 1, ""},
      {"add from null", [] { return ZrtMt_SetMobilAddLogoIntoEncStreamCmd(1, nullptr, 2, 1); }, 1, ""},
  };
  RunCmdRows(rows);
}

// The decoder call-back switch answers its post's result: 1 for an unbound
// session, the module's code for a post the platform refused.
TEST_F(VcMonitorCmdTest, TheDecoderCallBackAnswersItsPostsResult) {
  MtVcObjRef<IMtMonitor> monitor(1, IID_IMtMonitor);
  ASSERT_TRUE(monitor);
  const uint32_t src = monitor->GetSrcIID(), node = monitor->GetDstNode(), dst = monitor->GetDstIID();
  const uint32_t tag = monitor->GetSessionTag();
  uint8_t key[65] = {};
  uint16_t keyLen = sizeof key;
  uint32_t keyType = 0;
  (void)monitor->GetSessionKey(key, &keyLen, &keyType);
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/vc_monitor_unbound.log");  // the refused posts' lines
  ASSERT_TRUE(errors.started());
  monitor->SetSessionInfo(tag, src, node, 0xFFFB, key, &keyLen, keyType);  // no usable destination: the post answers 1
  EXPECT_EQ(ZrtMt_MediaDecCallBackControlCmd(1, 2, 1, 1), 1u);
  EXPECT_EQ(ZrtMt_VideoAssStreamCmd(1, 1), 1u);
  monitor->SetSessionInfo(tag, src, node, dst, key, &keyLen, keyType);
  ExpectNothingPosted();
  size_t refused = 0;
  for (const std::string& record : mtlogtest::Records(errors.Text()))
    if (record.find("PostMsgToDispatch() Check Failed") != std::string::npos) ++refused;
  EXPECT_EQ(refused, 2u) << errors.Text();
  // An instance nobody runs: the platform refuses the post.
  monitor->SetSessionInfo(tag, src, node, ZurMakeIID(3999, 1), key, &keyLen, keyType);
  EXPECT_EQ(ZrtMt_MediaDecCallBackControlCmd(1, 2, 1, 1), 10200010u);
  monitor->SetSessionInfo(tag, src, node, dst, key, &keyLen, keyType);
  ExpectNothingPosted();
  EXPECT_EQ(ZrtMt_MediaDecCallBackControlCmd(1, 2, 0, 1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecSetDecFrameCallBack_Cmd,
                           {{"mt.TS32", "value: 1"}, {"mt.TS32", "value: 2"}, {"mt.TBOOL32", "value: false"}}, 3));
}

TEST_F(VcMonitorCmdTest, CommandsWriteTheirLines) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "vc_monitor_cmd_log.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                 [this] { bus_.RunUntilIdle(); });
  const TMtFullLogoParam_Api logos[1] = {Logo("/a.bmp", 1)};
  ASSERT_EQ(ZrtMt_SetDecZoomPolicyCmd(1, 2, 3, 4, 1), 0u);
  ASSERT_EQ(ZrtMt_SetMobilAddLogoIntoEncStreamCmd(0, nullptr, 0, 1), 0u);
  ASSERT_EQ(ZrtMt_SetMobilAddLogoIntoEncStreamCmd(1, logos, 1, 1), 0u);
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {"[CMtMonitor::SetDecZoomPolicyCmd]emCodecType=1, emCodecIdx=2, dwType=3, emPercent=4",
                           "[CMtMonitor::SetMobilAddLogoIntoEncStreamCmd] bAddIntoStream =0 ,LogoNumber = 0",
                           "bMtAddIntoStream = NULL ",
                           "[CMtMonitor::SetMobilAddLogoIntoEncStreamCmd] bAddIntoStream =1 ,LogoNumber = 1"})
    EXPECT_TRUE(objtest::HasLogRecord(text, line)) << line << "\n" << text;
  EXPECT_NE(text.find("tRpMtFullLogoParam = fulllogoparam {"), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
}

// ---- the entry table ------------------------------------------------------------

struct Outs {
  uint32_t lost;
  TDevInfoList_Api devs;
};
Outs* g_outs = nullptr;

const TNetAddr_Api kAddr{};
const TRtpRtcpPair_Api kPair{};
const TDevInfo_Api kDev{};
const TRecordParam_Api kRec{};
const TRecordDiskAlarmLevel_Api kAlarm{};
const TMtFullLogoParam_Api kLogo{};
const uint32_t kView = 1;

std::vector<vctest::EntryRow> MonitorEntries() {
  return {
      MT_ENTRY(ZrtMt_VideoAssStreamCmd, 1, s),
      MT_ENTRY(ZrtMt_StartStreamBroadcastCmd, 1, 0, &kAddr, &kAddr, s),
      MT_ENTRY(ZrtMt_StopStreamBroadcastCmd, 1, 0, s),
      MT_ENTRY(ZrtMt_StartStreamTransCmd, 1, 0, &kPair, s),
      MT_ENTRY(ZrtMt_IFrameRuestCmd, 1, 0, s),
      MT_ENTRY(ZrtMt_StopStreamTransCmd, 1, 0, &kPair, s),
      MT_ENTRY(ZrtMt_StartRecoderCmd, 1, 0, &kPair, s),
      MT_ENTRY(ZrtMt_StopRecoderCmd, 1, 0, &kPair, s),
      MT_ENTRY(ZrtMt_GetMonitorParamCmd, 1, 0, s),
      MT_ENTRY(ZrtMt_SendFastUpdateCmd, 1, 0, s),
      MT_ENTRY(ZrtMt_SetPlayHwndCmd, 1, 0, 5, s),
      MT_ENTRY(ZrtMt_SetDecZoomPolicyCmd, 1, 0, 1, 2, s),
      MT_ENTRY(ZrtMt_ClearWindowCmd, 1, 0, s),
      MT_ENTRY(ZrtMt_VidCapCtrlCmd, 1, 0, 1, s),
      MT_ENTRY(ZrtMt_GrabPicCmd, 1, 0, 3, s),
      MT_ENTRY(ZrtMt_SavePicCmd, 1, 0, 1, "/p", s),
      MT_ENTRY(ZrtMt_SetDecOnlyKeyFrameCmd, 1, 0, 1, s),
      MT_ENTRY(ZrtMt_GetVidCapDevListCmd, s),
      MT_ENTRY(ZrtMt_SetPIPReq, 2, s),
      MT_ENTRY(ZrtMt_QueryPIPReq, s),
      MT_ENTRY(ZrtMt_GetLocalVideoViewReq, s),
      MT_ENTRY(ZrtMt_GetCurVidCapDevCmd, s),
      MT_ENTRY(ZrtMt_SetVidCapDevCmd, &kDev, s),
      MT_ENTRY(ZrtMt_MovePIPCmd, s),
      MT_ENTRY(ZrtMt_SwitchPIPCmd, s),
      MT_ENTRY(ZrtMt_SelectLocalVideoViewCmd, &kView, s),
      MT_ENTRY(ZrtMt_StartRecCmd, &kRec, s),
      MT_ENTRY(ZrtMt_StopRecCmd, 1, s),
      MT_ENTRY(ZrtMt_PauseRecCmd, 1, s),
      MT_ENTRY(ZrtMt_ResumeRecCmd, 1, s),
      MT_ENTRY(ZrtMt_SetRecDiskAlarmLevelCmd, &kAlarm, s),
      MT_ENTRY(ZrtMt_SetAddLogoIntoEncStreamCmd, 1, &kLogo, s),
      MT_ENTRY(ZrtMt_SetMobilAddLogoIntoEncStreamCmd, 1, &kLogo, 1, s),
      MT_ENTRY(ZrtMt_SetMonitorPicShotCmd, 1, 0, 1, 2, s),
      MT_ENTRY(ZrtMt_GetMonitorPicShotStatusReq, 1, 0, s),
      MT_ENTRY(ZrtMt_MediaDecCallBackControlCmd, 1, 0, 1, s),
      MT_ENTRY(ZrtMt_SetAudPlayRingCmd, 1, "/r", s),
      MT_ENTRY(ZrtMt_SetShowOsdCmd, 1, s),
      MT_ENTRY(ZrtMt_RecordStartCmd, "r", s),
      MT_ENTRY(ZrtMt_RecordStopCmd, s),
      MT_ENTRY(ZrtMt_RecordPauseCmd, s),
      MT_ENTRY(ZrtMt_RecordContinueCmd, s),
      MT_ENTRY(ZrtMt_RecordStatusReq, s),
      MT_ENTRY(ZrtMt_RecordStartTimeCmd, s),
      MT_ENTRY(ZrtMt_CodecPicGetReq, 1, s),
      MT_ENTRY(ZrtMt_GetStreamLostPack, &g_outs->lost, s),
      MT_ENTRY(ZrtMt_GetVidCapDevList, &g_outs->devs, s),
      MT_ENTRY(ZrtMt_OsdCtrlPcAssStreamCmd, 1, s),
  };
}

using OutsHolder = vctest::HeldMemory<Outs>;

TEST(VcMonitorEntryTable, EveryEntryIsLinkedOnceAndListedInThePackagesTable) {
  OutsHolder holder(g_outs);
  vctest::ExpectLinkedOnceAndListed(MonitorEntries(), 48u);
}

TEST_F(VcMonitorCmdTest, ASessionWithoutASetAnswersOnePostsNothingAndLeavesOutMemoryAlone) {
  OutsHolder holder(g_outs);
  ExpectEveryEntryRefused(MonitorEntries(), 2, holder);
}

class VcMonitorBeforeStartTest : public vctest::VcBeforeStartEntryTableTest {};

TEST_F(VcMonitorBeforeStartTest, BeforeThePackagesStartEveryEntryAnswersOneAndPostsNothing) {
  ASSERT_EQ(ZrtMt_VCIsInited(), 0u);
  OutsHolder holder(g_outs);
  ExpectEveryEntryRefused(MonitorEntries(), 1, holder);
}

}  // namespace vc_monitor_cmd_test
