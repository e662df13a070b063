// The media, transport and device setting changes on the running service:
// one table over the changes (command, bodies, key written, every post with
// its bodies and addressee, the INFO lines), with no ERROR line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfg_media_fixture.h"
#include "mtdsc/mtdsc.h"
#include "mtmsg/msgnames.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

using cfgmediatest::BoolBody;
using cfgmediatest::CfgMediaFixture;
using cfgmediatest::CfgMediaLog;
using cfgmediatest::Ds;
using cfgmediatest::ListBody;
using cfgmediatest::MsgOf;
using cfgmediatest::Rec;
using cfgmediatest::U32Body;
using mtbustest::Body;

constexpr char kCfgMediaPaUser[] = "mtpa*0*0";


const Body kCfgMediaAec = {"mt.TAdjustAecParamCfg", "bAudo: true Val: 3 bEnable: false manualVal: 9"};
const Body kCfgMediaStaticPic = {"mt.TStaticPicCfg", "enable_send: true pic_path: \"/pics/away.jpg\""};
const Body kCfgMediaQos = {"mt.TMTIPQoS",
                           "qos_type: emIPPrecedence tos_type: emTOSMaxThruput "
                           "param_diff_service { signalling: 46 data: 10 audio: 34 video: 36 } "
                           "param_ip_precedence { signalling: 7 data: 1 audio: 5 video: 4 }"};
const Body kCfgMediaSysTime = {"mt.TMTCfgSystemTime", "bSyncServer: false emTimeZone: emTimeZone_EET"};

// One post of a change: who receives it, its name, its bodies exactly (and
// no others), the user data it carries.
struct CfgMediaPostRow {
  const char* peer;
  const char* name;
  std::vector<Body> bodies;
  const char* userData = "";
};

struct CfgMediaCase {
  const char* what;
  const char* cmd;
  std::vector<Body> bodies;
  const char* key;  // written
  Body stored;      // what it holds afterwards
  std::vector<CfgMediaPostRow> posts;
  std::vector<std::string> logs;           // INFO texts written
  Body before = {};                        // stored under the key first (when a type is given)
  std::vector<const char*> untouched = {};  // keys the change leaves as they were
  std::vector<std::string> notLogs = {};     // INFO texts not written
};

std::vector<CfgMediaCase> CfgMediaCases() {
  return {
      {"input volume", ev::Ev_MT_BLL_SetAudVolInCfg_Cmd, {U32Body(40)}, "emMt_Cfg_AudVolIn", U32Body(40),
       {{"cfgsrv", ev::Ev_MT_SetAudVolInCfg_Cmd, {U32Body(40)}},
        {"media", ev::Ev_MT_CodecSetAudInVol_Cmd, {U32Body(40)}}},
       {"[CMtServiceCfgHandler::OnSetAudVolInCfgCmd]dwAudInVol->40\n"}},
      {"soft output volume 80", ev::Ev_MT_BLL_SetAudVolOutCfg_Cmd, {U32Body(80), BoolBody(true)},
       "emMt_Cfg_AudVolOutSoft", U32Body(80),
       {{"cfgsrv", ev::Ev_MT_SetAudVolOutSoftCfg_Cmd, {U32Body(80), BoolBody(true)}},
        {"media", ev::Ev_MT_CodecSetAudOutVol_Cmd, {U32Body(80), BoolBody(true)}}},
       {"[CMtServiceCfgHandler::OnSetAudVolOutCfgCmd]dwAudOutVol=80, bSoft=1\n"},
       {},
       {"emMt_Cfg_AudVolOut"}},
      {"plain output volume 25", ev::Ev_MT_BLL_SetAudVolOutCfg_Cmd, {U32Body(25), BoolBody(false)},
       "emMt_Cfg_AudVolOut", U32Body(25),
       {{"cfgsrv", ev::Ev_MT_SetAudVolOutCfg_Cmd, {U32Body(25), BoolBody(false)}},
        {"media", ev::Ev_MT_CodecSetAudOutVol_Cmd, {U32Body(25), BoolBody(false)}}},
       {"[CMtServiceCfgHandler::OnSetAudVolOutCfgCmd]dwAudOutVol=25, bSoft=0\n"},
       {},
       {"emMt_Cfg_AudVolOutSoft"}},
      {"automatic gain on", ev::Ev_MT_BLL_SetAgcCfg_Cmd, {BoolBody(true)}, "emMt_Cfg_Agc", BoolBody(true),
       {{"cfgsrv", ev::Ev_MT_SetAgcCfg_Cmd, {BoolBody(true)}},
        {"media", ev::Ev_MT_CodecAgc_Cmd, {BoolBody(true)}}},
       {"[CMtServiceCfgHandler::OnSetAgcCfgCmd]bEnableAgc->1\n"}},
      {"noise suppression off", ev::Ev_MT_BLL_SetAnsCfg_Cmd, {BoolBody(false)}, "emMt_Cfg_Ans",
       BoolBody(false),
       {{"cfgsrv", ev::Ev_MT_SetAnsCfg_Cmd, {BoolBody(false)}},
        {"media", ev::Ev_MT_CodecANS_Cmd, {BoolBody(false)}}},
       {"[CMtServiceCfgHandler::OnSetAnsCfgCmd]...\n"}},
      {"echo canceller off, automatic at 3", ev::Ev_MT_BLL_SetAecCfg_Cmd, {kCfgMediaAec}, "emMt_Cfg_Aec", kCfgMediaAec,
       {{"cfgsrv", ev::Ev_MT_SetAecCfg_Cmd, {kCfgMediaAec}},
        {"media", ev::Ev_MT_CodecAec_Cmd, {BoolBody(false)}},
        {"media", ev::Ev_MT_BLL_CodecSetAECParam_Cmd, {BoolBody(true), U32Body(3)}}},
       {"[CMtServiceCfgHandler::OnSetAecCfgCmd]...\n"}},
      {"static picture", ev::Ev_MT_BLL_SetStaticPicCfg_Cmd, {kCfgMediaStaticPic}, "emMt_Cfg_StaticPic",
       kCfgMediaStaticPic,
       {{"cfgsrv", ev::Ev_MT_SetStaticPicCfg_Cmd, {kCfgMediaStaticPic}},
        {"media", ev::Ev_MT_CodecSndStaticPic_Cmd, {kCfgMediaStaticPic}}},
       {"[CMtServiceCfgHandler::OnSetStaticPicCfgCmd]ptStaticPicCfg->", "/pics/away.jpg"}},
      {"IP QoS", ev::Ev_MT_BLL_SetIPQoSCfg_Cmd, {kCfgMediaQos}, "emMt_Cfg_IPQoS", kCfgMediaQos,
       {{"cfgsrv", ev::Ev_MT_SetIPQoSCfg_Cmd, {kCfgMediaQos}},
        {"pa", ev::Ev_Mtpa_SetQos_Cmd, {kCfgMediaQos}, kCfgMediaPaUser},
        {"media", ev::Ev_MT_CodecSetQos_Cmd, {kCfgMediaQos}}},
       {"[ CMtServiceCfgHandler::OnSetIPQoSCfgCmd]ptIPQos->", "emIPPrecedence"}},
      {"encoders: first frame rate 0 becomes 60, a later 0 stays", ev::Ev_MT_BLL_SetPriVidEncParamCfg_Cmd,
       {{"mt.TMTAllVideoEncoderParamCfg",
         "param_array { index: em1st h264_keyframe_interval: 3000 framerate_other: 0 } "
         "param_array { index: em2nd framerate_other: 0 is_skip: true }"}},
       "emMt_Cfg_PriVidEncParam",
       {"mt.TMTAllVideoEncoderParamCfg",
        "param_array { index: em1st h264_keyframe_interval: 3000 framerate_other: 60 } "
        "param_array { index: em2nd framerate_other: 0 is_skip: true }"},
       {{"cfgsrv", ev::Ev_MT_SetPriVidEncParamCfg_Cmd,
         {{"mt.TMTAllVideoEncoderParamCfg",
           "param_array { index: em1st h264_keyframe_interval: 3000 framerate_other: 60 } "
           "param_array { index: em2nd framerate_other: 0 is_skip: true }"}}}},
       {"[CMtServiceCfgHandler::OnSetPriVidEncParamCfgCmd]...\n"}},
      {"encoders: a first frame rate of 25 is kept", ev::Ev_MT_BLL_SetPriVidEncParamCfg_Cmd,
       {{"mt.TMTAllVideoEncoderParamCfg", "param_array { index: em1st framerate_other: 25 }"}},
       "emMt_Cfg_PriVidEncParam", {"mt.TMTAllVideoEncoderParamCfg", "param_array { index: em1st framerate_other: 25 }"},
       {{"cfgsrv", ev::Ev_MT_SetPriVidEncParamCfg_Cmd,
         {{"mt.TMTAllVideoEncoderParamCfg", "param_array { index: em1st framerate_other: 25 }"}}}},
       {}},
      {"audio priority 48 kHz becomes 32 kHz", ev::Ev_MT_BLL_SetAudioPriorCfg_Cmd,
       {{"mt.TMTAudioPriorCfg", "audio_format: emAMpegAACLC aac_channel_num: emCnNum2 aac_samp_freq: emASF48000"}},
       "emMt_Cfg_AudioPrior",
       {"mt.TMTAudioPriorCfg", "audio_format: emAMpegAACLC aac_channel_num: emCnNum2 aac_samp_freq: emASF32000"},
       {{"cfgsrv", ev::Ev_MT_SetAudioPriorCfg_Cmd,
         {{"mt.TMTAudioPriorCfg",
           "audio_format: emAMpegAACLC aac_channel_num: emCnNum2 aac_samp_freq: emASF32000"}}}},
       {"[CMtServiceCfgHandler::OnSetAudioPriorCfgCmd]...\n"}},
      {"audio priority without a sample rate gets 32 kHz", ev::Ev_MT_BLL_SetAudioPriorCfg_Cmd,
       {{"mt.TMTAudioPriorCfg", "audio_format: emAOpus"}}, "emMt_Cfg_AudioPrior",
       {"mt.TMTAudioPriorCfg", "audio_format: emAOpus aac_samp_freq: emASF32000"},
       {{"cfgsrv", ev::Ev_MT_SetAudioPriorCfg_Cmd,
         {{"mt.TMTAudioPriorCfg", "audio_format: emAOpus aac_samp_freq: emASF32000"}}}},
       {}},
      {"picture in picture off", ev::Ev_MT_BLL_HD_SetAutoPIPCfg_Cmd, {BoolBody(false)}, "emHD_Cfg_AutoPIP",
       BoolBody(false),
       {{"cfgsrv", ev::Ev_HD_SetAutoPIPCfg_Cmd, {BoolBody(false)}},
        {"media", ev::Ev_MT_SetAutoPip_Cmd, {BoolBody(false)}}},
       {"[CMtServiceCfgHandler::OnSetAutoPIPCfgCmd]...\n"}},
      {"system time: the time-zone command has no body", ev::Ev_MT_BLL_HD_SetSysTimeCfg_Cmd, {kCfgMediaSysTime},
       "emHD_Cfg_SysTime", kCfgMediaSysTime,
       {{"cfgsrv", ev::Ev_HD_SetSysTimeCfg_Cmd, {kCfgMediaSysTime}}, {"im", ev::Ev_MT_ImModifyTimeZone_Cmd, {}}},
       {"[CMtServiceCfgHandler::OnSetSysTimeCfgCmd]...\n"}},
      {"microphone gain", ev::Ev_MT_BLL_HD_SetMicGainCfg_Cmd, {U32Body(7)}, "emHD_Cfg_MicGain", U32Body(7),
       {{"cfgsrv", ev::Ev_HD_SetMicGainCfg_Cmd, {U32Body(7)}}},
       {"[CMtServiceCfgHandler::OnSetMicGainCfgCmd]...\n"}},
      {"SDI mode 2: output on", ev::Ev_MT_BLL_HD_SetSDIOneInOneOutOrTwoInCfg_Cmd, {U32Body(2)},
       "emHD_Cfg_SDIOneInOneOutOrTwoIn", U32Body(2),
       {{"cfgsrv", ev::Ev_HD_SetSDIOneInOneOutOrTwoInCfg_Cmd, {U32Body(2)}},
        {"media", ev::Ev_MT_MtmpVideoInPortCap_Cmd, {U32Body(2)}},
        {"media", ev::Ev_MT_ServiceDeviceGetCameraList_Cmd, {U32Body(2)}},
        {"media", ev::Ev_MT_SDIOutputStateUpdate_Cmd, {BoolBody(true)}}},
       {}},
      {"SDI mode 0: output off", ev::Ev_MT_BLL_HD_SetSDIOneInOneOutOrTwoInCfg_Cmd, {U32Body(0)},
       "emHD_Cfg_SDIOneInOneOutOrTwoIn", U32Body(0),
       {{"cfgsrv", ev::Ev_HD_SetSDIOneInOneOutOrTwoInCfg_Cmd, {U32Body(0)}},
        {"media", ev::Ev_MT_MtmpVideoInPortCap_Cmd, {U32Body(0)}},
        {"media", ev::Ev_MT_ServiceDeviceGetCameraList_Cmd, {U32Body(0)}},
        {"media", ev::Ev_MT_SDIOutputStateUpdate_Cmd, {BoolBody(false)}}},
       {}},
      {"camera digital zoom on", ev::Ev_MT_BLL_HD_SetCameraEnableDigZoomCfg_Cmd, {BoolBody(true)},
       "emHD_Cfg_CameraEnableDigZoom", BoolBody(true),
       {{"cfgsrv", ev::Ev_HD_SetCameraEnableDigZoomCfg_Cmd, {BoolBody(true)}},
        {"media", ev::Ev_MT_SetCameraEnableDigZoom_Cmd, {BoolBody(true)}}},
       {"[CMtServiceCfgHandler::OnSetCameraEnableDigZoomCfgCmd] bEnable - 1"}},
      {"common enable 0 with nothing stored", ev::Ev_MT_BLL_SetCommEnableCfg_Cmd,
       {U32Body(0), BoolBody(true)}, "emMt_Cfg_CommEnableList", ListBody("values: true"),
       {{"ui", ev::Ev_MT_BLL_SetCommEnableCfg_Ntf, {U32Body(0), BoolBody(true)}},
        {"cfgsrv", ev::Ev_MT_SetCommEnableListCfg_Cmd, {ListBody("values: true")}}},
       {"[CMtServiceCfgHandler::OnSetCommEnableCmd] Error : No Default Configure!\n"}},
      {"common enable 4 on a list of two grows it to five", ev::Ev_MT_BLL_SetCommEnableCfg_Cmd,
       {U32Body(4), BoolBody(true)}, "emMt_Cfg_CommEnableList",
       ListBody("values: true values: true values: false values: false values: true"),
       {{"ui", ev::Ev_MT_BLL_SetCommEnableCfg_Ntf, {U32Body(4), BoolBody(true)}},
        {"cfgsrv", ev::Ev_MT_SetCommEnableListCfg_Cmd,
         {ListBody("values: true values: true values: false values: false values: true")}}},
       {"[CMtServiceCfgHandler::OnSetCommEnableCmd] set enable cmd, evt=4, enable=1",
        "[CMtServiceCfgHandler::OnSetCommEnableCmd] Error : No Default Configure!\n"},
       ListBody("values: true values: true")},
      {"common enable 1 off on a full list", ev::Ev_MT_BLL_SetCommEnableCfg_Cmd,
       {U32Body(1), BoolBody(false)}, "emMt_Cfg_CommEnableList",
       ListBody("values: true values: false values: true values: true values: true"),
       {{"ui", ev::Ev_MT_BLL_SetCommEnableCfg_Ntf, {U32Body(1), BoolBody(false)}},
        {"cfgsrv", ev::Ev_MT_SetCommEnableListCfg_Cmd,
         {ListBody("values: true values: false values: true values: true values: true")}}},
       {"[CMtServiceCfgHandler::OnSetCommEnableCmd] set enable cmd, evt=1, enable=0"},
       ListBody("values: true values: true values: true values: true values: true"),
       {},
       {"No Default Configure"}},
  };
}

TEST(CfgMediaChanges, EachChangeWritesItsKeyAndPostsWhatItsAddresseesExpect) {
  CfgMediaFixture f;
  const std::vector<CfgMediaCase> cases = CfgMediaCases();
  f.SubscribePosts();
  for (const CfgMediaCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.before.type.empty()) {
      auto before = Rec(c.before);
      ASSERT_NE(before, nullptr);
      ASSERT_EQ(mtDscSetData(c.key, before.get()), 0);
    }
    std::vector<std::string> untouched;
    for (const char* k : c.untouched) untouched.push_back(Ds(k));
    const size_t taken = CfgMediaFixture::Taken();

    CfgMediaLog log(f.Base() + "/cfg_media_changes.log");
    f.Ui().Send(MsgOf(c.cmd, c.bodies));
    f.Bus().RunUntilIdle();
    log.Stop();

    EXPECT_EQ(CfgMediaFixture::Taken(), taken + 1);
    auto stored = Rec(c.stored);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Ds(c.key), stored->SerializeAsString()) << c.key;
    for (size_t i = 0; i < c.untouched.size(); ++i) EXPECT_EQ(Ds(c.untouched[i]), untouched[i]) << c.untouched[i];
    for (const CfgMediaPostRow& p : c.posts) {
      SCOPED_TRACE(std::string(p.peer) + " <- " + p.name);
      auto got = f.Peer(p.peer).Expect(p.name);
      got.WithBodyCount(static_cast<uint32_t>(p.bodies.size())).WithUserData(p.userData);
      for (const Body& b : p.bodies) {
        if (auto r = Rec(b)) got.With(*r);
      }
    }
    f.ExpectNothingElse();
    const std::string text = log.All();
    for (const std::string& line : c.logs) EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
    for (const std::string& line : c.notLogs) EXPECT_EQ(text.find(line), std::string::npos) << line;
    EXPECT_EQ(log.Errors(), "");
  }
}

}  // namespace
