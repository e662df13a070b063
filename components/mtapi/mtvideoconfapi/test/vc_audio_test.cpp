// The audio object of a session's video-conference function set, through
// its entry functions and the session's bus messages: what each command
// posts, what each answer and notification raises, the two kept flags and
// the two kept device lists, and the clipped counts and texts.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtapi/apistruct_structmp.h"
#include "mtapi/mtapi_vc.h"
#include "mtaudio.h"
#include "mtvc_objref.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structmp.pb.h"
#include "vc_fixture.h"

namespace vc_audio_test {

using mtbustest::Body;
using objtest::ObjEvent;

class VcAudioTest : public vctest::VcApiTest {};

TEST_F(VcAudioTest, EachCommandPostsItsMessageWithItsBodies) {
  TDevInfo_Api dev{};
  std::strcpy(dev.achDevName, "USB Mic");
  std::strcpy(dev.achDevGuid, "{1234}");
  const objtest::CmdRow rows[] = {
      {"quiet", [] { return ZrtMt_QuiteLocalSpeakerCmd(1, 1); }, 0, ev::Ev_MT_BLL_CodecQuiet_Cmd,
       {{"mt.TBOOL32", "value: true"}}, 1},
      {"encoder on (5)", [] { return ZrtMt_AudioEnc_Cmd(5, 1); }, 0, ev::Ev_MT_BLL_CodecAudioEnc_Cmd,
       {{"mt.TBOOL32", "value: true"}}, 1},
      {"soft volume", [] { return ZrtMt_AudioSetSoftVolCmd(-20, 3, 1); }, 0, ev::Ev_MT_BLL_CodecAudioSetSoftVol_Cmd,
       {{"mt.TS32", "value: -20"}, {"mt.TS32", "value: 3"}}, 2},
      {"reset record", [] { return ZrtMt_ResetAudioRecordCmd(1); }, 0, ev::Ev_MT_BLL_CodecResetAudioRecord_Cmd, {}, 0},
      {"reset play", [] { return ZrtMt_ResetAudioPlayCmd(1); }, 0, ev::Ev_MT_BLL_CodecResetAudioPlay_Cmd, {}, 0},
      {"agent quiet report", [] { return ZrtMt_AgentReportAudQuitestatusCmd(0, 1); }, 0,
       ev::Ev_MT_BLL_AgentReportAudQuitestatus_Cmd, {{"mt.TBOOL32", "value: false"}}, 1},
      {"mute off", [] { return ZrtMt_MuteLocalMicCmd(0, 1); }, 0, ev::Ev_MT_BLL_CodecMute_Cmd,
       {{"mt.TBOOL32", "value: false"}}, 1},
      {"mute on", [] { return ZrtMt_MuteLocalMicCmd(1, 1); }, 0, ev::Ev_MT_BLL_CodecMute_Cmd,
       {{"mt.TBOOL32", "value: true"}}, 1},
      {"wave-in list", [] { return ZrtMt_GetWaveInDevListCmd(1); }, 0, ev::Ev_MT_BLL_CodecGetWaveInDevList_Cmd, {}, 0},
      {"wave-in current", [] { return ZrtMt_GetCurWaveInDevCmd(1); }, 0, ev::Ev_MT_BLL_CodecGetCurWaveInDev_Cmd, {}, 0},
      {"wave-out list", [] { return ZrtMt_GetWaveOutDevListCmd(1); }, 0, ev::Ev_MT_BLL_CodecGetWaveOutDevList_Cmd, {},
       0},
      {"wave-out current", [] { return ZrtMt_GetCurWaveOutDevCmd(1); }, 0, ev::Ev_MT_BLL_CodecGetCurWaveOutDev_Cmd, {},
       0},
      {"set wave-in", [&] { return ZrtMt_SetWaveInDevCmd(&dev, 1); }, 0, ev::Ev_MT_BLL_CodecSetWaveInDev_Cmd,
       {{"mt.TDevInfo", R"(dev_name: "USB Mic" dev_guid: "{1234}")"}}, 1},
      {"set wave-out", [&] { return ZrtMt_SetWaveOutDevCmd(&dev, 1); }, 0, ev::Ev_MT_BLL_CodecSetWaveOutDev_Cmd,
       {{"mt.TDevInfo", R"(dev_name: "USB Mic" dev_guid: "{1234}")"}}, 1},
      {"output volume", [] { return ZrtMt_GetAudOutVolReq(1, 2, 1); }, 0, ev::Ev_MT_BLL_CodecGetAudOutVol_Req,
       {{"mt.TS32", "value: 1"}, {"mt.TS32", "value: 2"}}, 2},
      {"local sound", [] { return ZrtMt_LocalSoundPlayCmd(3, 4, 2, 1); }, 0, ev::Ev_MT_BLL_CodecLocalSoundPlay_Cmd,
       {{"mt.TS32", "value: 3"}, {"mt.TS32", "value: 4"}, {"mt.TBOOL32", "value: true"}}, 3},
      {"local sound once", [] { return ZrtMt_LocalSoundPlayOnceCmd(3, 4, 0, 1); }, 0,
       ev::Ev_MT_BLL_CodecLocalSoundPlayOnce_Cmd,
       {{"mt.TS32", "value: 3"}, {"mt.TS32", "value: 4"}, {"mt.TBOOL32", "value: false"}}, 3},
      {"local sound state", [] { return ZrtMt_GetLocalSoundPlayStateReq(3, 4, 1); }, 0,
       ev::Ev_MT_BLL_CodecGetLocalSoundPlayState_Req, {{"mt.TS32", "value: 3"}, {"mt.TS32", "value: 4"}}, 2},
      {"digital mic upgrade", [] { return ZrtMt_DeviceDMicUpgradeCmd(1, "/fw/dmic.bin", 1); }, 0,
       ev::Ev_MT_BLL_DeviceDMicUpgrade_Cmd, {{"mt.TS32", "value: 1"}, {"mt.TString", R"(value: "/fw/dmic.bin")"}}, 2},
      {"digital mic version", [] { return ZrtMt_DeviceDMicVersionReq(0, 1); }, 0, ev::Ev_MT_BLL_DeviceDMicVersion_Req,
       {{"mt.TS32", "value: 0"}}, 1},
      {"wireless mic upgrade", [] { return ZrtMt_DeviceWMicUpgradeCmd(0, "/fw/wmic.bin", 1); }, 0,
       ev::Ev_MT_BLL_DeviceWMicUpgrade_Cmd, {{"mt.TS32", "value: 0"}, {"mt.TString", R"(value: "/fw/wmic.bin")"}}, 2},
      {"wireless mic version", [] { return ZrtMt_DeviceWMicVersionReq(1, 1); }, 0, ev::Ev_MT_BLL_DeviceWMicVersion_Req,
       {{"mt.TS32", "value: 1"}}, 1},
      {"speaker quiet?", [] { return ZrtMt_GetLocalSpkQuite(1); }, 0, ev::Ev_MT_BLL_CodecGetLocalSpkQuite_Req, {}, 0},
      {"mic mute?", [] { return ZrtMt_GetLocalMicMute(1); }, 0, ev::Ev_MT_BLL_CodecGetLocalMicMute_Req, {}, 0},
      // a missing device or file: the package's "no parameter" code
      {"no wave-in device", [] { return ZrtMt_SetWaveInDevCmd(nullptr, 1); }, 10200012, ""},
      {"no upgrade file", [] { return ZrtMt_DeviceWMicUpgradeCmd(0, nullptr, 1); }, 10200012, ""},
  };
  RunCmdRows(rows);
}

// A request alone leaves the kept flag as it was.
TEST_F(VcAudioTest, MuteAndQuietFollowTheAnswersAndNotificationsOnly) {
  BOOL32 mute = 7, quiet = 7;
  ASSERT_EQ(ZrtMt_IsLocalMicMute(&mute, 1), 0u);
  ASSERT_EQ(ZrtMt_IsLocalSpkQuite(&quiet, 1), 0u);
  EXPECT_EQ(mute, 0);
  EXPECT_EQ(quiet, 0);
  ASSERT_EQ(ZrtMt_MuteLocalMicCmd(1, 1), 0u);
  ASSERT_EQ(ZrtMt_IsLocalMicMute(&mute, 1), 0u);
  EXPECT_EQ(mute, 0);

  const auto flag = [](uint32_t want) {
    return [want](const ObjEvent& e) {
      EXPECT_EQ(e.len1, 4u);
      EXPECT_EQ(objtest::U32Of(e.data1), want);
      EXPECT_FALSE(e.has2);
    };
  };
  struct Step {
    objtest::NtfRow row;
    BOOL32 mute;
    BOOL32 quiet;
  };
  const Step steps[] = {
      {{ev::Ev_MT_BLL_CodecMute_Rsp, {{"mt.TBOOL32", "value: true"}}, 2252, flag(1)}, 1, 0},
      {{ev::Ev_MT_BLL_CodecQuiet_Rsp, {{"mt.TBOOL32", "value: true"}}, 2253, flag(1)}, 1, 1},
      {{ev::Ev_MT_BLL_CodecMute_Ntf, {{"mt.TBOOL32", "value: false"}}, 2160, flag(0)}, 0, 1},
      {{ev::Ev_MT_BLL_CodecMute_Ntf, {{"mt.TBOOL32", "value: true"}}, 2160, flag(1)}, 1, 1},
      {{ev::Ev_MT_BLL_CodecQuiet_Ntf, {{"mt.TBOOL32", "value: false"}}, 2161, flag(0)}, 1, 0},
      // a missing or other body: no event, the flags as they were
      {{ev::Ev_MT_BLL_CodecMute_Ntf, {}, 0}, 1, 0},
      {{ev::Ev_MT_BLL_CodecMute_Rsp, {{"mt.TU32", "value: 0"}}, 0}, 1, 0},
      {{ev::Ev_MT_BLL_CodecQuiet_Ntf, {{"mt.TS32", "value: 1"}}, 0}, 1, 0},
      {{ev::Ev_MT_BLL_CodecQuiet_Rsp, {}, 0}, 1, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.row.name);
    RunNtfRows(std::span(&s.row, 1));
    ASSERT_EQ(ZrtMt_IsLocalMicMute(&mute, 1), 0u);
    ASSERT_EQ(ZrtMt_IsLocalSpkQuite(&quiet, 1), 0u);
    EXPECT_EQ(mute, s.mute);
    EXPECT_EQ(quiet, s.quiet);
  }
}

// The flag requests answer the request's post: 1 when it could not be
// posted (they used to answer 0 whatever happened).
TEST_F(VcAudioTest, TheFlagRequestsAnswerThePostsResult) {
  MtVcObjRef<IMtAudio> audio(1, IID_IMtAudio);
  ASSERT_TRUE(audio);
  const uint32_t src = audio->GetSrcIID(), node = audio->GetDstNode(), dst = audio->GetDstIID();
  const uint32_t tag = audio->GetSessionTag();
  uint8_t key[65] = {};
  uint16_t keyLen = sizeof key;
  uint32_t keyType = 0;
  (void)audio->GetSessionKey(key, &keyLen, &keyType);
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/vc_audio_refused.log");
  ASSERT_TRUE(errors.started());
  audio->SetSessionInfo(tag, src, node, 0xFFFB, key, &keyLen, keyType);  // no usable destination
  EXPECT_EQ(ZrtMt_GetLocalMicMute(1), 1u);
  EXPECT_EQ(ZrtMt_GetLocalSpkQuite(1), 1u);
  audio->SetSessionInfo(tag, src, node, dst, key, &keyLen, keyType);
  ExpectNothingPosted();
  size_t refused = 0;
  for (const std::string& record : mtlogtest::Records(errors.Text()))
    if (record.find("PostMsgToDispatch() Check Failed") != std::string::npos) ++refused;
  EXPECT_EQ(refused, 2u) << errors.Text();
  EXPECT_EQ(ZrtMt_GetLocalMicMute(1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecGetLocalMicMute_Req, {}, 0));
}

CMtMsg DevList(const char* name, int n, int m = -1) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (int count : {n, m}) {
    if (count < 0) continue;
    mt::TDevInfoList list;
    for (int i = 0; i < count; ++i) {
      auto* d = list.add_dev_list();
      d->set_dev_name(i == 0 ? std::string(140, 'n') : "dev" + std::to_string(i));
      d->set_dev_guid(i == 0 ? std::string(300, 'g') : "guid" + std::to_string(i));
    }
    msg.AddBody(list);
  }
  return msg;
}

TEST_F(VcAudioTest, TheDeviceListsKeepAtMost64DevicesWithCutTexts) {
  ExpectNoDevicesYet(&ZrtMt_GetWaveInDevList);
  ExpectNoDevicesYet(&ZrtMt_GetWaveOutDevList);

  DeliverMsg(DevList(ev::Ev_MT_BLL_CodecWaveInDevList_Ntf, 70));
  const auto posted = CappedDevListPostedAndKept(2162, &ZrtMt_GetWaveInDevList);
  ASSERT_NE(posted, nullptr);
  EXPECT_EQ(std::string(posted->atDevList[0].achDevName), std::string(128, 'n'));
  EXPECT_EQ(std::string(posted->atDevList[0].achDevGuid), std::string(256, 'g'));
  EXPECT_EQ(std::string(posted->atDevList[63].achDevName), "dev63");

  // Replaced whole: a list of two leaves nothing of the 64.
  auto got = std::make_unique<TDevInfoList_Api>();
  ClearEvents();
  DeliverMsg(DevList(ev::Ev_MT_BLL_CodecWaveInDevList_Ntf, 2));
  ASSERT_EQ(ZrtMt_GetWaveInDevList(got.get(), 1), 0u);
  EXPECT_EQ(got->byDevListCount, 2);
  EXPECT_TRUE(objtest::AllZero(&got->atDevList[2], sizeof(TDevInfo_Api) * 62));

  // An empty list posts 24705 zero bytes; the other list is apart.
  ClearEvents();
  DeliverMsg(DevList(ev::Ev_MT_BLL_CodecWaveOutDevList_Ntf, 0));
  auto events = EventsOf(2163);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].data1.size(), 24705u);
  EXPECT_TRUE(objtest::AllZero(events[0].data1));
  ASSERT_EQ(ZrtMt_GetWaveInDevList(got.get(), 1), 0u);
  EXPECT_EQ(got->byDevListCount, 2);

  // The change notifications post two lists and keep nothing.
  for (const auto& [name, event] : {std::pair{ev::Ev_MT_BLL_CodecAudCapDevChange_Ntf, 2183u},
                                    std::pair{ev::Ev_MT_BLL_CodecAudPlayDeviceChange_Ntf, 2291u}}) {
    SCOPED_TRACE(name);
    ClearEvents();
    DeliverMsg(DevList(name, 3, 65));
    events = EventsOf(event);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].len1, 24705u);
    EXPECT_EQ(events[0].len2, 24705u);
    EXPECT_EQ(objtest::As<TDevInfoList_Api>(events[0].data1)->byDevListCount, 3);
    EXPECT_EQ(objtest::As<TDevInfoList_Api>(events[0].data2)->byDevListCount, 64);
    ClearEvents();
    DeliverMsg(DevList(name, 3));  // one list only: nothing
    EXPECT_TRUE(Events().empty());
  }
  ASSERT_EQ(ZrtMt_GetWaveInDevList(got.get(), 1), 0u);
  EXPECT_EQ(got->byDevListCount, 2);

  // A list notification without a list, or with another record: nothing kept.
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_CodecWaveInDevList_Ntf, {}, 0},
      {ev::Ev_MT_BLL_CodecWaveInDevList_Ntf, {{"mt.TDevInfo", R"(dev_name: "x")"}}, 0},
      {ev::Ev_MT_BLL_CodecWaveOutDevList_Ntf, {{"mt.TU32", "value: 1"}}, 0},
  };
  RunNtfRows(rows);
  ASSERT_EQ(ZrtMt_GetWaveInDevList(got.get(), 1), 0u);
  EXPECT_EQ(got->byDevListCount, 2);
}

std::string Digits(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char('0' + i % 10);
  return s;
}

TEST_F(VcAudioTest, EachAnswerRaisesItsEventAndAMissingOrOtherBodyNone) {
  const auto version = [](const std::string& text) {
    return [text](const ObjEvent& e) {
      EXPECT_EQ(e.len1, 4u);
      EXPECT_EQ(objtest::U32Of(e.data1), 1u);
      EXPECT_EQ(e.len2, text.size());
      EXPECT_EQ(std::string(e.data2.begin(), e.data2.end()), text);
    };
  };
  const auto three = [](uint32_t a, uint32_t b, uint32_t c) {
    return [a, b, c](const ObjEvent& e) {
      ASSERT_EQ(e.len1, 12u);
      EXPECT_EQ(objtest::U32At(e.data1, 0), a);
      EXPECT_EQ(objtest::U32At(e.data1, 4), b);
      EXPECT_EQ(objtest::U32At(e.data1, 8), c);
      EXPECT_EQ(e.len2, 0u);
    };
  };
  const std::string v40 = Digits(40);
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_VoiceDetectedResult_Ntf, {{"mt.TBOOL32", "value: true"}}, 2308,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 1u); }},
      {ev::Ev_MT_BLL_VoiceDetectedResult_Ntf, {{"mt.TU32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_CodecCurWaveInDev_Ntf, {{"mt.TDevInfo", R"(dev_name: "in" dev_guid: "g1")"}}, 2164,
       [](const ObjEvent& e) {
         const auto d = objtest::As<TDevInfo_Api>(e.data1);
         EXPECT_STREQ(d->achDevName, "in");
         EXPECT_STREQ(d->achDevGuid, "g1");
       }},
      {ev::Ev_MT_BLL_CodecCurWaveInDev_Ntf, {{"mt.TDevInfoList", ""}}, 0},
      {ev::Ev_MT_BLL_CodecCurWaveOutDev_Ntf, {{"mt.TDevInfo", R"(dev_name: "out")"}}, 2165,
       [](const ObjEvent& e) { EXPECT_STREQ(objtest::As<TDevInfo_Api>(e.data1)->achDevName, "out"); }},
      {ev::Ev_MT_BLL_CodecCurWaveOutDev_Ntf, {}, 0},
      {ev::Ev_MT_BLL_CodecSetWaveOutDev_Ntf, {{"mt.TBOOL32", "value: true"}}, 2301,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 1u); }},
      {ev::Ev_MT_BLL_CodecSetWaveInDev_Ntf, {{"mt.TBOOL32", "value: false"}}, 2302,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 0u); }},
      {ev::Ev_MT_BLL_CodecSetWaveInDev_Ntf, {{"mt.TS32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_CodecSetWaveOutDev_Ntf, {}, 0},
      // microphone upgrade: two 4-byte values, the event by the name
      {ev::Ev_MT_BLL_DeviceDMicUpgrade_Ntf, {{"mt.TS32", "value: 3"}, {"mt.TBOOL32", "value: true"}}, 2189,
       [](const ObjEvent& e) {
         EXPECT_EQ(e.len1, 4u);
         EXPECT_EQ(objtest::U32Of(e.data1), 3u);
         EXPECT_EQ(e.len2, 4u);
         EXPECT_EQ(objtest::U32Of(e.data2), 1u);
       }},
      {ev::Ev_MT_BLL_DeviceWMicUpgrade_Ntf, {{"mt.TS32", "value: 4"}, {"mt.TBOOL32", "value: false"}}, 2191,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 4u); }},
      {ev::Ev_MT_BLL_DeviceWMicUpgrade_Ntf, {{"mt.TS32", "value: 4"}}, 0},
      {ev::Ev_MT_BLL_DeviceDMicUpgrade_Ntf, {{"mt.TU32", "value: 4"}, {"mt.TBOOL32", "value: true"}}, 0},
      // microphone version: the value, then the text without its zero
      {ev::Ev_MT_BLL_DeviceWMicVersion_Rsp, {{"mt.TS32", "value: 1"}, {"mt.TString", R"(value: "v2.1")"}}, 2192,
       version("v2.1")},
      {ev::Ev_MT_BLL_DeviceDMicVersion_Rsp, {{"mt.TS32", "value: 1"}, {"mt.TString", "value: \"" + v40 + "\""}}, 2190,
       version(v40.substr(0, 32))},
      {ev::Ev_MT_BLL_DeviceDMicVersion_Rsp, {{"mt.TS32", "value: 1"}, {"mt.TString", R"(value: "")"}}, 2190,
       version("")},
      {ev::Ev_MT_BLL_DeviceDMicVersion_Rsp, {{"mt.TS32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_DeviceWMicVersion_Rsp, {{"mt.TU32", "value: 1"}, {"mt.TString", R"(value: "v")"}}, 0},
      // output volume: the two TS32 and the TU32, type-tested
      {ev::Ev_MT_BLL_CodecGetAudOutVol_Rsp, {{"mt.TS32", "value: 1"}, {"mt.TS32", "value: 2"}, {"mt.TU32", "value: 80"}},
       2166, three(1, 2, 80)},
      {ev::Ev_MT_BLL_CodecGetAudOutVol_Rsp, {{"mt.TS32", "value: 1"}, {"mt.TS32", "value: 2"}, {"mt.TS32", "value: 80"}},
       0},
      {ev::Ev_MT_BLL_CodecGetAudOutVol_Rsp, {{"mt.TS32", "value: 1"}, {"mt.TS32", "value: 2"}}, 0},
      // local sound: 12 bytes in the buffer form, the event by the name
      {ev::Ev_MT_BLL_CodecLocalSoundPlay_Ntf,
       {{"mt.TS32", "value: 3"}, {"mt.TS32", "value: 4"}, {"mt.TBOOL32", "value: true"}}, 2218, three(3, 4, 1)},
      {ev::Ev_MT_BLL_CodecGetLocalSoundPlayState_Rsp,
       {{"mt.TS32", "value: 5"}, {"mt.TS32", "value: 6"}, {"mt.TBOOL32", "value: false"}}, 2219, three(5, 6, 0)},
      {ev::Ev_MT_BLL_CodecLocalSoundPlay_Ntf,
       {{"mt.TS32", "value: 3"}, {"mt.TS32", "value: 4"}, {"mt.TU32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_CodecGetLocalSoundPlayState_Rsp, {{"mt.TS32", "value: 3"}}, 0},
  };
  RunNtfRows(rows);
}

// The lines the commands and handlers write, as the terminal's log readers
// know them.
TEST_F(VcAudioTest, CommandsAndHandlersWriteTheirLines) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "vc_audio_log.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                 [this] { bus_.RunUntilIdle(); });
  ASSERT_EQ(ZrtMt_MuteLocalMicCmd(7, 1), 0u);
  ASSERT_EQ(ZrtMt_AudioSetSoftVolCmd(-20, 3, 1), 0u);
  ASSERT_EQ(ZrtMt_GetAudOutVolReq(1, 2, 1), 0u);
  Deliver(ev::Ev_MT_BLL_CodecMute_Ntf, {{"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_CodecQuiet_Rsp, {{"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_VoiceDetectedResult_Ntf, {{"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_CodecSetWaveOutDev_Ntf, {{"mt.TBOOL32", "value: false"}});
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {"[CMtAudio::MuteLocalMicCmd] bOn = 1 ",
                           "[CMtAudio::AudioEnc_Cmd] nTargetDbfs: -20, nCompression: 3",
                           "[CMtAudio::GetAudOutVolReq] emCodecType = 1 ,emCodecId = 2  ",
                           "[CMtAudio::OnMicMute_Ntf]m_bMicMute=1", "[CMtAudio::OnSpeakerQuiet_Rsp].......",
                           "[CMtAudio::OnSpeakerQuiet_Rsp] m_bSpeakerQuiet=1", "[CMtAudio::OnVoiceDetectedResult_Ntf] 1",
                           "[CMtAudio::OnCodecSetWaveOutDev_Ntf].......pRet:0"})
    EXPECT_TRUE(objtest::HasLogRecord(text, line)) << line << "\n" << text;
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace vc_audio_test
