// The device information object's requests, commands and getters through
// session 1's diagnose set: what each posts with which bodies, the power
// tests' sequences, the on-screen display's two names, the AI camera list
// (clipped to what it holds), null arguments (1, nothing posted), refused
// posts (the post's result), and the getters (no bus traffic).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dg_devinfo_test_support.h"
#include "dg_fixture.h"
#include "mtapi/mtdeviceinfo.h"
#include "mtdgns_objref.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structcfg.pb.h"
#include "zur/app.h"

namespace dg_devinfo_cmd_test {

using namespace devinfotest;
using objtest::CmdRow;

// Fixture and tests that drive one IMtDeviceInfo object of session 1 and check both sides of it:
// what its calls post, and what its handlers and getters make of delivered messages. SetUp takes a
// counted reference to the object once the base fixture is up, and Dev() lends the raw pointer to
// each test. Many tests are tables of CmdRow run by RunCmdRows; the others look at the posted
// messages or at captured log text. Tests that break the session binding do it through
// BindToNobody() and must call Rebind() before they expect a post to go out again.
class DgDevInfoCmdTest : public dgtest::DgApiTest {
 protected:
  // The base SetUp runs first because the reference is taken through the platform it prepares. A
  // fatal assertion only leaves the function it stands in, so a failed base SetUp still returns
  // here; the HasFatalFailure check keeps the object from being asked for on a platform that never
  // came up.
  void SetUp() override {
    dgtest::DgApiTest::SetUp();
    if (HasFatalFailure()) return;
    dev_ = std::make_unique<MtDgnsObjRef<IMtDeviceInfo>>(1, IID_IMtDeviceInfo);
    ASSERT_TRUE(*dev_) << "the diagnose set answers IMtDeviceInfo";
  }
  // Reverse order of SetUp: the object's reference is given back while the base fixture's platform
  // still stands. With the two lines swapped, the release would run after the base had been torn
  // down.
  void TearDown() override {
    dev_.reset();
    dgtest::DgApiTest::TearDown();
  }
  // Borrowed pointer, valid until TearDown resets the reference. Callers must not Release it; they
  // release only what they query themselves.
  IMtDeviceInfo* Dev() { return dev_->get(); }

  // Session 1's binding towards an instance nobody runs: the platform
  // refuses every post (10800010) until Rebind().
  void BindToNobody() {
    IMtDeviceInfo* d = Dev();
    // The four values are read before the binding is replaced, as Rebind() has no other source for
    // them. Do not call this twice without a Rebind() between: the second call would save the
    // nobody binding as the good one.
    tag_ = d->GetSessionTag();
    src_ = d->GetSrcIID();
    node_ = d->GetDstNode();
    dst_ = d->GetDstIID();
    d->SetSessionInfo(tag_, src_, 0, ZurMakeIID(3999, 1), nullptr, nullptr, 0);
  }
  // Restores what BindToNobody() saved, so that must have run first in the same test; otherwise
  // all four values are still 0. It may be called repeatedly, since changing the binding directly
  // through SetSessionInfo leaves the saved values alone.
  void Rebind() { Dev()->SetSessionInfo(tag_, src_, node_, dst_, nullptr, nullptr, 0); }

 private:
  std::unique_ptr<MtDgnsObjRef<IMtDeviceInfo>> dev_;
  uint32_t tag_ = 0, src_ = 0, node_ = 0, dst_ = 0;
};

// Result of a post the platform turns down. It differs from the 1 that the object answers for a
// null argument or an unusable binding, so a test can tell which of the two stages failed.
constexpr uint32_t kRefused = 10800010;

// Table test over the object's posting calls. The arguments are chosen so that a swapped, dropped
// or wrongly converted value shows: distinct numbers where there are several, negative ones for
// signed bodies, and values above 1 for some switches that must arrive as a plain bool.
TEST_F(DgDevInfoCmdTest, EachRequestPostsItsMessageWithItsBodies) {
  IMtDeviceInfo* d = Dev();
  // Each list below holds one entry with its count set to 1, and the row spells the expected
  // protobuf text. Here {1, 3} is used flag first, type second, so it must arrive as
  // emAudInputType 3 with bUsed true; the output entry {0, 2} becomes type 2 with bUsed false.
  TMultiAudInputState_Api in{};
  in.byAudioInputStateNum = 1;
  in.atAudioInputState[0] = {1, 3};
  TMultiAudOutputState_Api out{};
  out.byAudioOutputStateNum = 1;
  out.atAudioOutputState[0] = {0, 2};
  // The microphone entries carry the id first: {7, 1} is expected as MicId 7, Status 1. The same
  // struct feeds both the upgrade and the hotspot rows, which differ in the message name only.
  TMTMicInfo_Api mic{};
  mic.dwMicStatusNum = 1;
  mic.atMicStatus[0] = {7, 1};
  TMicInstallList_Api install{};
  install.dwMicInstallNum = 1;
  install.atMicInstall[0] = {5, 1};
  // The file check takes its flag by pointer, so the value and the pointer are separate cases: a
  // pointer to 0 posts false, a pointer to 4 posts true, and a null pointer is refused, as the
  // null-argument test shows.
  const uint32_t flagOff = 0, flagOn = 4;
  // A row is a label, the call, its expected result, the message name, the expected bodies in
  // order and their number. The first row shows that body order need not follow argument order:
  // LocalSingleLoopCmd(1, 7, 9) posts 9, then 7, then true. An empty string is a valid argument
  // and travels as an empty body, unlike a null one.
  const CmdRow rows[] = {
      {"single loop (1, 7, 9): b, a, on", [d] { return d->LocalSingleLoopCmd(1, 7, 9); }, 0,
       ev::Ev_MT_BLL_LocalSingleLoop_Cmd, {S(9), S(7), B(true)}, 3},
      {"local loop", [d] { return d->LocalLoopCmd(2); }, 0, ev::Ev_MT_BLL_LocalLoop_Cmd, {B(true)}, 1},
      {"ribbon test", [d] { return d->CodecRibbonTestCmd(5); }, 0, ev::Ev_MT_BLL_CodecRibbonTest_Cmd, {B(true)}, 1},
      {"audio delay check", [d] { return d->AutoAudioDelayCheckCmd(0); }, 0, ev::Ev_MT_BLL_AutoAudioDelayCheckCmd,
       {B(false)}, 1},
      {"remote loop", [d] { return d->RemoteLoopTestCmd(1); }, 0, ev::Ev_MT_BLL_Conf_RemoteLoop_Cmd, {B(true)}, 1},
      {"input volume", [d] { return d->MtmpAudioInVolumeReq(); }, 0, ev::Ev_MT_BLL_MtmpAudioInVolume_Req, {}, 0},
      {"input state", [d, &in] { return d->MtmpAudioInputStateReq(&in); }, 0, ev::Ev_MT_BLL_MtmpAudioInputState_Req,
       {{"mt.TMultiAudInputState", "audio_input_state { emAudInputType: 3 bUsed: true }"}}, 1},
      {"output state", [d, &out] { return d->MtmpAudioOutputStateReq(&out); }, 0,
       ev::Ev_MT_BLL_MtmpAudioOutputState_Req,
       {{"mt.TMultiAudOutputState", "audio_output_state { emAudOutputType: 2 bUsed: false }"}}, 1},
      {"SDI", [d] { return d->MtmpGetSdiInOutReq(); }, 0, ev::Ev_MT_BLL_MtmpGetSdiInOut_Req, {}, 0},
      {"mic volume", [d] { return d->MtmpMicVolumeDetectReq(-4); }, 0, ev::Ev_MT_BLL_MtmpMicVolumeDetect_Req, {S(-4)},
       1},
      {"video in caps", [d] { return d->MtmpVideoInPortCapReq(); }, 0, ev::Ev_MT_BLL_MtmpVideoInPortCap_Req, {}, 0},
      {"cpu and memory", [d] { return d->DeviceDetectCpuAndMemReq(); }, 0, ev::Ev_MT_BLL_DeviceDetectCpuAndMem_Req,
       {}, 0},
      {"local loop state", [d] { return d->GetLocalLoopStateReq(); }, 0, ev::Ev_MT_BLL_GetLocalLoopState_Req, {}, 0},
      {"remote loop state", [d] { return d->GetRemoteLoopStateReq(); }, 0, ev::Ev_MT_BLL_GetRemoteLoopState_Req, {},
       0},
      {"audio remote loop state", [d] { return d->GetAudRmtLoopStateReq(); }, 0, ev::Ev_MT_BLL_GetAudRmtLoopState_Req,
       {}, 0},
      {"video sources", [d] { return d->MtmpVidSrcStatusReq(); }, 0, ev::Ev_MT_BLL_MtmpVidSrcStatus_Req, {}, 0},
      {"ribbon state", [d] { return d->CodecRibbonTestStatusReq(); }, 0, ev::Ev_MT_BLL_CodecRibbonTestStatus_Req, {},
       0},
      {"USB state", [d] { return d->GetUsbStatusRtReq(); }, 0, ev::Ev_MT_BLL_HD_GetUsbStatusRt_Req, {}, 0},
      {"path structure", [d] { return d->InquirePathStructureReq("/usr/data"); }, 0,
       ev::Ev_MT_BLL_InquirePathStructure_Req, {Str("/usr/data")}, 1},
      {"video in resolution", [d] { return d->MtmpVidInPortResReq(); }, 0, ev::Ev_MT_BLL_MtmpVidInPortRes_Req, {}, 0},
      {"PLD version", [d] { return d->PldVersionReq(); }, 0, ev::Ev_MT_BLL_PldVersion_Req, {}, 0},
      {"FPGA version", [d] { return d->FpgaVersionReq(); }, 0, ev::Ev_MT_BLL_FpgaVersion_Req, {}, 0},
      {"FPGA list", [d] { return d->NewInquireFpgaVersionReq(); }, 0, ev::Ev_MT_BLL_FpgaVersionList_Req, {}, 0},
      {"start state", [d] { return d->InquireHDMtStartSucessReq(); }, 0, ev::Ev_MT_BLL_InquireHDMtStartSucess_Req, {},
       0},
      {"file check, flag 0", [d, &flagOff] { return d->FileExistCheckReq("/a", "/b", &flagOff); }, 0,
       ev::Ev_MT_BLL_FileExistCheck_Req, {Str("/a"), Str("/b"), B(false)}, 3},
      {"file check, flag 4", [d, &flagOn] { return d->FileExistCheckReq("/a", "", &flagOn); }, 0,
       ev::Ev_MT_BLL_FileExistCheck_Req, {Str("/a"), Str(""), B(true)}, 3},
      {"address book export", [d] { return d->AddrBookExportReq("/x/book"); }, 0, ev::Ev_MT_BLL_AddrBookExport_Req,
       {Str("/x/book")}, 1},
      {"address book import", [d] { return d->AddrBookImportReq("/x/book"); }, 0, ev::Ev_MT_BLL_AddrBookImport_Req,
       {Str("/x/book")}, 1},
      {"mic connection", [d] { return d->MicrophoneConnectStatusReq(); }, 0, ev::Ev_MT_BLL_MicrophoneConnectStatus_Req,
       {}, 0},
      {"mic battery", [d] { return d->MicrophoneBatteryLevelReq(); }, 0, ev::Ev_MT_BLL_MicrophoneBatteryLevel_Req, {},
       0},
      {"mic version", [d] { return d->MicrophoneVersionStatusReq(); }, 0, ev::Ev_MT_BLL_MicrophoneVersionStatus_Req, {},
       0},
      {"mic upgrade", [d, &mic] { return d->MicrophoneUpgradeCmd(mic); }, 0, ev::Ev_MT_BLL_MicrophoneUpgrade_Cmd,
       {{"mt.TMTMicInfo", "MicStatus { MicId: 7 Status: 1 }"}}, 1},
      {"open hotspot", [d, &mic] { return d->OpenHotspotReq(mic); }, 0, ev::Ev_MT_BLL_OpenHotspot_Req,
       {{"mt.TMTMicInfo", "MicStatus { MicId: 7 Status: 1 }"}}, 1},
      {"hotspot state", [d] { return d->HotspotStateReq(); }, 0, ev::Ev_MT_BLL_Hotspot_State_Req, {}, 0},
      {"OSD transparent", [d] { return d->SetOsdTransparentReq(1); }, 0, ev::Ev_MT_BLL_SetOsdTransparent_Req,
       {B(true)}, 1},
      {"mic info", [d] { return d->MicrophoneInfoReq(); }, 0, ev::Ev_MT_BLL_MicrophoneInfo_Req, {}, 0},
      {"mic state", [d] { return d->MicrophoneStateReq(); }, 0, ev::Ev_MT_BLL_MicrophoneState_Req, {}, 0},
      {"mic upload", [d] { return d->MicrophoneUploadCmd(); }, 0, ev::Ev_MT_BLL_MicrophoneUpload_Cmd, {}, 0},
      {"mic install", [d, &install] { return d->MicrophoneInstallCmd(install); }, 0,
       ev::Ev_MT_BLL_MicrophoneInstall_Cmd, {{"mt.TMicInstallList", "MicInstall { MicId: 5 State: 1 }"}}, 1},
      {"mic upgrade file", [d] { return d->MicUpgradeFileImportReq("/fw/mic.bin"); }, 0,
       ev::Ev_MT_BLL_MicUpgradeFileImport_Req, {Str("/fw/mic.bin")}, 1},
      {"export logs", [d] { return d->ExportAllLogFileReq("/x/logs"); }, 0, ev::Ev_MT_BLL_ExportAllLogFile_Req,
       {Str("/x/logs")}, 1},
      {"E1 modules", [d] { return d->GetE1ModuleNumReq(); }, 0, ev::Ev_MT_BLL_GetE1ModuleNum_Req, {}, 0},
      {"sharpness", [d] { return d->IspImgInfSharpnessCmd(EmGeneralLevel(3)); }, 0, ev::Ev_MT_BLL_IspImgInf_Sharpness_Cmd,
       {U(3)}, 1},
      {"white balance", [d] { return d->IspImgInfWhiteBalanceCmd(EmWBAMode(2)); }, 0,
       ev::Ev_MT_BLL_IspImgInf_WhiteBalance_Cmd, {U(2)}, 1},
      {"shutter", [d] { return d->IspImgInfShutterCmd(EmShutterLevel(4)); }, 0, ev::Ev_MT_BLL_IspImgInf_Shutter_Cmd,
       {U(4)}, 1},
      {"noise", [d] { return d->IspImgInfNoiseCmd(EmNFMode(1)); }, 0, ev::Ev_MT_BLL_IspImgInf_Noise_Cmd, {U(1)}, 1},
      {"ISO", [d] { return d->IspImgInfISOCmd(EmISO(5)); }, 0, ev::Ev_MT_BLL_IspImgInf_ISO_Cmd, {U(5)}, 1},
      {"aperture", [d] { return d->IspImgActionCmd(EmAperture(6)); }, 0, ev::Ev_MT_BLL_IspImgInf_Aperture_Cmd, {U(6)}, 1},
      {"exposure mode", [d] { return d->IspImgActionCmd(EmExposureMode(2)); }, 0,
       ev::Ev_MT_BLL_IspImgInf_ExposureMode_Cmd, {U(2)}, 1},
      {"brightness", [d] { return d->IspImgActionCmd(EmBrightnessDirection(1)); }, 0,
       ev::Ev_MT_BLL_IspImgInf_Brightnesss_Cmd, {U(1)}, 1},
      {"sharpness?", [d] { return d->IspImgInfSharpnessReq(); }, 0, ev::Ev_MT_BLL_IspImgInf_Sharpness_Req, {}, 0},
      {"white balance?", [d] { return d->IspImgInfWhiteBalanceReq(); }, 0, ev::Ev_MT_BLL_IspImgInf_WhiteBalance_Req, {},
       0},
      {"shutter?", [d] { return d->IspImgInfShutterReq(); }, 0, ev::Ev_MT_BLL_IspImgInf_Shutter_Req, {}, 0},
      {"noise?", [d] { return d->IspImgInfNoiseReq(); }, 0, ev::Ev_MT_BLL_IspImgInf_Noise_Req, {}, 0},
      {"ISO?", [d] { return d->IspImgInfISOReq(); }, 0, ev::Ev_MT_BLL_IspImgInf_ISO_Req, {}, 0},
      {"aperture?", [d] { return d->IspImgInfApertureReq(); }, 0, ev::Ev_MT_BLL_IspImgInf_Aperture_Req, {}, 0},
      {"exposure mode?", [d] { return d->IspImgInfExposureModeReq(); }, 0, ev::Ev_MT_BLL_IspImgInf_ExposureMode_Req, {},
       0},
      {"xd noise", [d] { return d->SetIspImgNoiseCmd({1, 9}); }, 0, ev::Ev_MT_BLL_IspImgInf_xdNoise_Cmd, {U(1), U(9)}, 2},
      {"sharpness v2", [d] { return d->SetIspImgSharpnessCmd(200); }, 0, ev::Ev_MT_BLL_IspImgInf_SharpnessV2_Cmd,
       {U(200)}, 1},
      {"exposure gain", [d] { return d->SetIspExposureGainCmd({1, 30}); }, 0, ev::Ev_MT_BLL_IspImgInf_ExposureGain_Cmd,
       {U(1), U(30)}, 2},
      {"white-balance gain", [d] { return d->SetIspWBGainCmd({0, 40}); }, 0,
       ev::Ev_MT_BLL_IspImgInf_WhiteBalanceGain_Cmd, {U(0), U(40)}, 2},
      {"back light", [d] { return d->SetBackLightCmd(3); }, 0, ev::Ev_MT_BLL_IspImgInf_BackLightSwitch_Cmd, {B(true)}, 1},
      {"back light level", [d] { return d->SetBackLightLevelCmd(7); }, 0, ev::Ev_MT_BLL_IspImgInf_BackLightLevel_Cmd,
       {U(7)}, 1},
      {"dynamic range", [d] { return d->SetDigDynSwitchCmd(0); }, 0, ev::Ev_MT_BLL_IspImgInf_DigDynSwitch_Cmd,
       {B(false)}, 1},
      {"dynamic range level", [d] { return d->SetDigDynLevelCmd(8); }, 0, ev::Ev_MT_BLL_IspImgInf_DigDynLevel_Cmd,
       {U(8)}, 1},
      {"gamma", [d] { return d->SetIspGammaCmd(9); }, 0, ev::Ev_MT_BLL_IspImgInf_Gamma_Cmd, {U(9)}, 1},
      {"defog", [d] { return d->SetIspDefogCmd(10); }, 0, ev::Ev_MT_BLL_IspImgInf_Defog_Cmd, {U(10)}, 1},
      {"image mode", [d] { return d->SetCameraImgInfoCmd({2}); }, 0, ev::Ev_MT_BLL_HD_SetCameraImgModeCfg_Cmd, {U(2)},
       1},
      {"person first", [d] { return d->SetCameraPersonFirstCmd(1); }, 0, ev::Ev_MT_BLL_HD_SetCameraPersonFirstCfg_Cmd,
       {B(true)}, 1},
      {"far content", [d] { return d->SetShowRmtAssVidCmd(1); }, 0, ev::Ev_MT_BLL_ShowRemoteAssVideo_Cmd, {B(true)}, 1},
      {"scene mode", [d] { return d->SetCameraSceneModeCmd(1, 3); }, 0, ev::Ev_MT_BLL_DeviceCameraSceneMode_Cmd,
       {U(1), U(3)}, 2},
      {"second audio", [d] { return d->SetLocalAssAudExpCmd(1); }, 0, ev::EV_MT_BLL_SetSubAudExpansion_Cmd, {B(true)},
       1},
      {"ISP parameters", [d] { return d->SetIspParamCmd(1, -2, 3, -4); }, 0, ev::Ev_MT_BLL_SetIspParam_Cmd,
       {S(1), S(-2), S(3), S(-4)}, 4},
      {"xd noise?", [d] { return d->GetIspImgNoiseReq(1); }, 0, ev::Ev_MT_BLL_IspImgInf_xdNoise_Req, {U(1)}, 1},
      {"sharpness v2?", [d] { return d->GetIspImgSharpnessReq(); }, 0, ev::Ev_MT_BLL_IspImgInf_SharpnessV2_Req, {}, 0},
      {"exposure gain?", [d] { return d->GetIspExposureGainReq(0); }, 0, ev::Ev_MT_BLL_IspImgInf_ExposureGain_Req,
       {U(0)}, 1},
      {"white-balance gain?", [d] { return d->GetIspWBGainReq(2); }, 0, ev::Ev_MT_BLL_IspImgInf_WhiteBalanceGain_Req,
       {U(2)}, 1},
      {"back light?", [d] { return d->GetBackLightReq(); }, 0, ev::Ev_MT_BLL_IspImgInf_BackLightSwitch_Req, {}, 0},
      {"back light level?", [d] { return d->GetBackLightLevelReq(); }, 0, ev::Ev_MT_BLL_IspImgInf_BackLightLevel_Req, {},
       0},
      {"dynamic range?", [d] { return d->GetDigDynSwitchReq(); }, 0, ev::Ev_MT_BLL_IspImgInf_DigDynSwitch_Req, {}, 0},
      {"dynamic range level?", [d] { return d->GetDigDynLevelReq(); }, 0, ev::Ev_MT_BLL_IspImgInf_DigDynLevel_Req, {},
       0},
      {"gamma?", [d] { return d->GetIspGammaReq(); }, 0, ev::Ev_MT_BLL_IspImgInf_Gamma_Req, {}, 0},
      {"defog?", [d] { return d->GetIspDefogReq(); }, 0, ev::Ev_MT_BLL_IspImgInf_Defog_Req, {}, 0},
      {"image mode?", [d] { return d->GetCameraImgInfoReq(); }, 0, ev::Ev_MT_BLL_HD_GetCameraImgModeCfg_Req, {}, 0},
      {"person first?", [d] { return d->GetCameraPersonFirstReq(); }, 0, ev::Ev_MT_BLL_HD_GetCameraPersonFirstCfg_Req,
       {}, 0},
      {"scene modes?", [d] { return d->GetCameraSceneModeReq(2); }, 0, ev::Ev_MT_BLL_DeviceCameraSceneMode_Req, {U(2)},
       1},
      {"upgrade package?", [d] { return d->GetCameraUpgradePackReq(4); }, 0, ev::Ev_MT_BLL_DeviceCameraUpgradePack_Req,
       {U(4)}, 1},
      {"second audio?", [d] { return d->GetLocalAssAudExpReq(); }, 0, ev::EV_MT_BLL_GetSubAudExpansion_Req, {}, 0},
      {"ISP parameters?", [d] { return d->GetIspParamReq(5, 6, -7); }, 0, ev::Ev_MT_BLL_GetIspParam_Req,
       {S(5), S(6), S(-7)}, 3},
      // the on-screen display: the open command for exactly 1
      {"OSD open", [d] { return d->SetOsdDisplayCmd(1); }, 0, ev::Ev_MT_BLL_CodecSetOsdOpen_Cmd, {}, 0},
      {"OSD 2 closes", [d] { return d->SetOsdDisplayCmd(2); }, 0, ev::Ev_MT_BLL_CodecSetOsdClose_Cmd, {}, 0},
      {"OSD 0 closes", [d] { return d->SetOsdDisplayCmd(0); }, 0, ev::Ev_MT_BLL_CodecSetOsdClose_Cmd, {}, 0},
  };
  // The 90 requests and commands but the AI camera list (below), the
  // on-screen display twice more and the file check once more.
  EXPECT_EQ(std::size(rows), 89u + 2u + 1u);
  // The lambdas hold the structs and flags above by reference, so the rows have to run while those
  // locals are alive. Do not move the table out of this function without moving them too.
  RunCmdRows(rows);
  // The ribbon row passed 5 and the message carried only true, yet the getter gives back 5: the
  // object stores the caller's number, not the bool it posts. This must come after the rows, since
  // the getter answers 0 until the command has been called.
  EXPECT_EQ(d->GetCodecRibbonTestState(), 5u) << "kept as given";
}

// One call makes two posts with the same three bodies: first the command that switches the power
// measurement, then the one that starts the play or capture test.
TEST_F(DgDevInfoCmdTest, APowerTestPostsTheSwitchThenTheTest) {
  IMtDeviceInfo* d = Dev();
  EXPECT_EQ(d->AudioOutPowerTestCmd(1, 2, 1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecGetAudOutPower_Cmd, {S(1), S(2), B(true)}, 3));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecAudPlayTest_Cmd, {S(1), S(2), B(true)}, 3));
  // Both expected messages have been accounted for by now, so this shows that the call made no
  // third post, and it leaves a clean start for the input half.
  ExpectNothingPosted();
  // The input variant uses a negative first argument and switches off. The sign must survive, and
  // a 0 must still send both messages, with false as the last body, rather than stop after the
  // first.
  EXPECT_EQ(d->AudioInPowerTestCmd(-3, 4, 0), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecGetAudInPower_Cmd, {S(-3), S(4), B(false)}, 3));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecAudCapTest_Cmd, {S(-3), S(4), B(false)}, 3));
  ExpectNothingPosted();
}

// A refused post (10800010) is a failed post like an unusable binding (1):
// the sequence stops at the measurement switch and answers that result.
TEST_F(DgDevInfoCmdTest, APowerTestStopsAtARefusedPost) {
  IMtDeviceInfo* d = Dev();
  // The capture starts before the binding is broken, so the error lines of both refused calls fall
  // into it. With nothing posted, those lines are the evidence of how far each sequence got.
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/dg_devinfo_power.log");
  ASSERT_TRUE(errors.started());
  BindToNobody();
  EXPECT_EQ(d->AudioOutPowerTestCmd(1, 2, 1), kRefused);
  EXPECT_EQ(d->AudioInPowerTestCmd(1, 2, 1), kRefused);
  const std::string lines = errors.NewLines("MDL_MTAPI_DGNS");
  // One failure line per call, each naming the measurement switch, shows that the first post of
  // the sequence was tried and refused.
  EXPECT_NE(lines.find("MsgID=Ev_MT_BLL_CodecGetAudOutPower_Cmd"), std::string::npos) << lines;
  EXPECT_NE(lines.find("MsgID=Ev_MT_BLL_CodecGetAudInPower_Cmd"), std::string::npos) << lines;
  // The second message's name contains PlayTest for output and CapTest for input. If the sequence
  // went on after a refusal, that post would fail as well and leave its name in the log.
  EXPECT_EQ(lines.find("PlayTest"), std::string::npos) << "no test after a refused switch: " << lines;
  EXPECT_EQ(lines.find("CapTest"), std::string::npos) << lines;
  // The good binding is put back before the next case because that case reads tag, source and node
  // from the object. Only the destination instance is then wrong, and the result 1 can be put down
  // to it.
  Rebind();
  // An unusable binding: 1, nothing posted.
  d->SetSessionInfo(d->GetSessionTag(), d->GetSrcIID(), d->GetDstNode(), 0xFFFB, nullptr, nullptr, 0);
  // The same call that gave 10800010 above now gives 1: this binding is rejected before the
  // platform is asked to post.
  EXPECT_EQ(d->AudioOutPowerTestCmd(1, 2, 1), 1u);
  (void)errors.NewLines("MDL_MTAPI_DGNS");
  Rebind();
  // Checked once at the end, for the refused calls and the unusable binding together.
  ExpectNothingPosted();
}

// A null text or struct: 1 and nothing posted, the request logged as refused.
TEST_F(DgDevInfoCmdTest, ANullArgumentAnswersOneAndPostsNothing) {
  IMtDeviceInfo* d = Dev();
  const uint32_t flag = 1;
  // An empty message name stands for no post expected, so these rows leave out the bodies and
  // their number.
  const CmdRow rows[] = {
      {"input state", [d] { return d->MtmpAudioInputStateReq(nullptr); }, 1, ""},
      {"output state", [d] { return d->MtmpAudioOutputStateReq(nullptr); }, 1, ""},
      {"path structure", [d] { return d->InquirePathStructureReq(nullptr); }, 1, ""},
      {"file check: first", [d, &flag] { return d->FileExistCheckReq(nullptr, "/b", &flag); }, 1, ""},
      {"file check: second", [d, &flag] { return d->FileExistCheckReq("/a", nullptr, &flag); }, 1, ""},
      {"file check: flag", [d] { return d->FileExistCheckReq("/a", "/b", nullptr); }, 1, ""},
      {"address book export", [d] { return d->AddrBookExportReq(nullptr); }, 1, ""},
      {"address book import", [d] { return d->AddrBookImportReq(nullptr); }, 1, ""},
      {"mic upgrade file", [d] { return d->MicUpgradeFileImportReq(nullptr); }, 1, ""},
      {"export logs", [d] { return d->ExportAllLogFileReq(nullptr); }, 1, ""},
  };
  // The rows capture flag by reference, so they run here while it is in scope.
  RunCmdRows(rows);
}

// Requests on a session whose binding cannot be used: 1, nothing posted; a
// refused post: 10800010, the AI camera list included.
TEST_F(DgDevInfoCmdTest, AnUnusableBindingAnswersOneARefusedPostItsCode) {
  IMtDeviceInfo* d = Dev();
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/dg_devinfo_refused.log");
  ASSERT_TRUE(errors.started());
  auto list = std::make_unique<TMTHDCameraAiList_Api>();
  *list = {};
  BindToNobody();
  // The list is zeroed and holds no camera, but it is still posted and so can still be refused.
  // The calls after it take other argument shapes: none, a text and a switch.
  EXPECT_EQ(d->SetAiCamera(*list), kRefused);
  EXPECT_EQ(d->PldVersionReq(), kRefused);
  EXPECT_EQ(d->InquirePathStructureReq("/x"), kRefused);
  EXPECT_EQ(d->SetOsdDisplayCmd(1), kRefused);
  const std::string lines = errors.NewLines("MDL_MTAPI_DGNS");
  EXPECT_NE(lines.find("Send msg Failed , MsgID=Ev_MT_BLL_SetAiCamera_Cmd"), std::string::npos) << lines;
  // Needed before the next line, which copies node and destination from the object; without it the
  // binding would have two faults, the nobody destination and the zero source.
  Rebind();
  // Here the source instance is 0, where the power test made the destination unusable. Either end
  // being unusable gives 1.
  d->SetSessionInfo(d->GetSessionTag(), 0, d->GetDstNode(), d->GetDstIID(), nullptr, nullptr, 0);
  EXPECT_EQ(d->SetAiCamera(*list), 1u);
  EXPECT_EQ(d->MicrophoneUploadCmd(), 1u);
  EXPECT_EQ(d->SetIspParamCmd(1, 2, 3, 4), 1u);
  (void)errors.NewLines("MDL_MTAPI_DGNS");
  Rebind();
  ExpectNothingPosted();
  // After all the failures the same object posts normally once its binding is good again, so a
  // refusal leaves nothing behind that blocks later requests.
  EXPECT_EQ(d->SetAiCamera(*list), 0u);
  // The number 1 asks for one body while no body is listed, so the camera list's contents are not
  // compared here; the next test does that.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetAiCamera_Cmd, {}, 1));
}

// Checks the conversion from the C struct to the protobuf list entry by entry. An entry whose
// first value is no known video port is skipped without failing the call.
TEST_F(DgDevInfoCmdTest, TheAiCameraListCarriesPortIpAndPortOfEachCamera) {
  IMtDeviceInfo* d = Dev();
  auto list = std::make_unique<TMTHDCameraAiList_Api>();
  *list = {};
  // Three entries are announced and two arrive. The bad one sits in the middle on purpose for the
  // check: it shows that the loop goes on after a skip and does not end there.
  list->dwCameraAiNum = 3;
  list->atCameraAi[0] = {1, 0x0A000001, 5000};
  list->atCameraAi[1] = {99, 2, 3};  // no video port of the enumeration: left out
  list->atCameraAi[2] = {4, 0x0A000002, 5001};
  EXPECT_EQ(d->SetAiCamera(*list), 0u);
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  const auto* got = posted[0]->msg.GetBody<mt::TMTHDCameraAiList>(0);
  ASSERT_NE(got, nullptr);
  // Fatal, because the indexed reads below would run past the list if it were shorter.
  ASSERT_EQ(got->camera_ai_list_size(), 2);
  EXPECT_EQ(got->camera_ai_list(0).video_index(), 1);
  EXPECT_EQ(got->camera_ai_list(0).ip(), 0x0A000001u);
  // Index 1 on the wire is index 2 of the caller's array, since the skipped entry leaves no gap:
  // port 5001 belongs to the third camera.
  EXPECT_EQ(got->camera_ai_list(1).port(), 5001u);
  // These optional fields have no source in the caller's entry, so they must stay unset rather
  // than be sent with a default value.
  EXPECT_FALSE(got->camera_ai_list(0).has_camera_type_name());
  EXPECT_FALSE(got->camera_ai_list(0).has_en_people_cnt());
  // Drops the message examined above, so that the following check concerns the second call alone.
  ClearPosted();
  // The array still holds its three entries, but the count decides. A count of 0 is not an error:
  // the message goes out with its one body.
  list->dwCameraAiNum = 0;
  EXPECT_EQ(d->SetAiCamera(*list), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetAiCamera_Cmd, {}, 1));
}

// A count above the 33 cameras the list holds would read past the caller's
// struct: the first 33 go, with a log line (the sanitizer build shows any
// read beyond).
TEST_F(DgDevInfoCmdTest, AnAiCameraCountAboveTheListIsClipped) {
  IMtDeviceInfo* d = Dev();
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/dg_devinfo_ai.log", {{"MDL_MTAPI_DGNS", "mtapi"}});
  TMTHDCameraAiList_Api list{};
  // Fills every slot of the array. The index runs from 0 to 32, so the remainder by 36 leaves it
  // unchanged, and all 33 values count as known video ports. No entry is skipped, which makes the
  // size checked below the result of clipping alone.
  for (uint32_t i = 0; i < 33; ++i) list.atCameraAi[i] = {i % 36, i, 6000 + i};
  list.dwCameraAiNum = 1000;
  EXPECT_EQ(d->SetAiCamera(list), 0u);
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  const auto* got = posted[0]->msg.GetBody<mt::TMTHDCameraAiList>(0);
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->camera_ai_list_size(), 33);
  // The last slot, 6000 + 32 = 6032, must be included; a limit that is one too low would lose it.
  EXPECT_EQ(got->camera_ai_list(32).port(), 6032u);
  // The line gives the caller's count and the number sent, so the clipping can be seen although
  // the call itself answers 0.
  EXPECT_NE(log.Text().find("[CMtDeviceInfo::SetAiCamera] dwCameraAiNum 1000 above the list's 33 cameras, 33 sent"),
            std::string::npos)
      << log.Text();
  ClearPosted();
}

// Needs an object without history: the first test leaves 5 as the ribbon state, and here the same
// getter must give 0. A getter that posts a request by itself would be caught by the last check.
TEST_F(DgDevInfoCmdTest, GettersPostNothingAndAnswerZerosBeforeAnyMessage) {
  IMtDeviceInfo* d = Dev();
  EXPECT_EQ(d->GetCodecRibbonTestState(), 0u);
  EXPECT_TRUE(objtest::AllZero(d->GetAudioInPowerTestResult()));
  EXPECT_TRUE(objtest::AllZero(d->GetAudioOutPowerTestResult()));
  EXPECT_EQ(d->GetMtmpAudioInVolume(), 0u);
  EXPECT_TRUE(objtest::AllZero(d->GetMtmpAudioInputState()));
  EXPECT_TRUE(objtest::AllZero(d->GetMtmpAudioOutputState()));
  EXPECT_EQ(d->GetMtmpSdiInOut(), 0u);
  EXPECT_TRUE(objtest::AllZero(d->GetMtmpVideoInPortCap()));
  EXPECT_TRUE(objtest::AllZero(d->GetDeviceCpuAndMem()));
  EXPECT_EQ(d->GetPldVersion(), 0u);
  EXPECT_EQ(d->GetFpgaVersion1(), 0u);
  EXPECT_EQ(d->GetFpgaVersion2(), 0u);
  EXPECT_EQ(d->GetIspImgInfSharpness(), 0u);
  EXPECT_EQ(d->GetIspImgInfWhiteBalance(), 0u);
  EXPECT_EQ(d->GetIspImgInfShutter(), 0u);
  EXPECT_EQ(d->GetIspImgInfNoise(), 0u);
  EXPECT_EQ(d->GetIspImgInfISO(), 0u);
  EXPECT_EQ(d->GetIspImgInfAperture(), 0u);
  EXPECT_EQ(d->GetIspImgInfExposureMode(), 0u);
  // Getters that take an argument are asked for a particular slot; for the noise both 0 and 1 are
  // read, so neither may start with leftover values.
  EXPECT_TRUE(objtest::AllZero(d->GetIspImgNoise(0)));
  EXPECT_TRUE(objtest::AllZero(d->GetIspImgNoise(1)));
  EXPECT_EQ(d->GetIspImgSharpness(), 0u);
  EXPECT_TRUE(objtest::AllZero(d->GetIspExposureGain(1)));
  EXPECT_TRUE(objtest::AllZero(d->GetIspWBGain(0)));
  EXPECT_EQ(d->GetBackLight(), 0u);
  EXPECT_EQ(d->GetBackLightLevel(), 0u);
  EXPECT_EQ(d->GetDigDynSwitch(), 0u);
  EXPECT_EQ(d->GetDigDynLevel(), 0u);
  EXPECT_EQ(d->GetIspGamma(), 0u);
  EXPECT_EQ(d->GetIspDefog(), 0u);
  EXPECT_EQ(d->GetCameraImgInfo().emImgMode, 0u);
  EXPECT_EQ(d->GetCameraPersonFirst(), 0u);
  EXPECT_EQ(d->GetLocalAssAudExp(), 0u);
  ExpectNothingPosted();
}

// The info lines of the requests and handlers, as they stand.
TEST_F(DgDevInfoCmdTest, RequestsAndHandlersWriteTheirLines) {
  IMtDeviceInfo* d = Dev();
  // Started before the first call, because only lines written from here on can be found in its
  // text.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/dg_devinfo_lines.log", {{"MDL_MTAPI_DGNS", "mtapi"}});
  EXPECT_EQ(d->SetOsdDisplayCmd(2), 0u);
  EXPECT_EQ(d->RemoteLoopTestCmd(1), 0u);
  // IspImgActionCmd is overloaded on its enum type, so the cast picks the brightness variant; an
  // aperture or exposure-mode value would post a different message.
  EXPECT_EQ(d->IspImgActionCmd(EmBrightnessDirection(1)), 0u);
  EXPECT_EQ(d->SetIspWBGainCmd({3, 44}), 0u);
  EXPECT_EQ(d->SetCameraSceneModeCmd(1, 2), 0u);
  EXPECT_EQ(d->GetCameraUpgradePackReq(4), 0u);
  EXPECT_EQ(d->SetLocalAssAudExpCmd(1), 0u);
  // With no cameras the call still writes its start, count and end lines and answers 0.
  TMTHDCameraAiList_Api none{};
  EXPECT_EQ(d->SetAiCamera(none), 0u);
  // From here on, messages are handed to the object as if they had arrived, and its handlers write
  // the lines. Handler names in the log do not always match the message: this notification is
  // logged under OnGetIspImgGammaRsp, and the GetIspParam response below under OnSetIspParamNtf.
  Deliver(ev::Ev_MT_BLL_IspImgInf_Gamma_Ntf, {U(7)});
  // The logged power is the third body, 42; the first two bodies do not appear in the expected
  // line.
  Deliver(ev::Ev_MT_BLL_CodecAudOutPower_Ntf, {U(1), U(2), U(42)});
  Deliver(ev::Ev_MT_BLL_GetLocalLoopState_Rsp, {B(true)});
  Deliver(ev::Ev_MT_BLL_DeviceCameraSceneMode_Ntf, {U(1), U(2), U(0)});
  Deliver(ev::Ev_MT_BLL_DeviceCameraUpgradePack_Rsp, {U(4), Str("cam.pkg")});
  Deliver(ev::Ev_MT_BLL_GetIspParam_Rsp, {S(1), S(2), S(3), S(4)});
  Deliver(ev::Ev_MT_BLL_SetAiCamera_Ntf);
  const std::string text = log.Text();
  // The expected texts keep their uneven spacing and trailing blanks, so tidying a log format in
  // the object means changing the matching entry here.
  for (const char* line : {
           "[CMtDeviceInfo::SetOsdDisplayCmd] bOpen: 2 ",
           "[CMtDeviceInfo::RemoteLoopTestCmd]bFarLoop=1",
           "[CMtDeviceInfo::IspImgActionCmd]emBrightnessDirection = 1",
           "[CMtDeviceInfo::SetIspWBGainCmd] emMode: 3, emGain: 44 ",
           "[CMtDeviceInfo::SetCameraSceneModeCmd] dwVidIdx = 1, emSceneMode = 2 ",
           "[CMtDeviceInfo::GetCameraUpgradePackReq] emVidPort: 4 ",
           "[CMtDeviceInfo::SetLocalAssAudExpCmd] bOpen: 1 ",
           "[CMtDeviceInfo::SetAiCamera] start...",
           "[CMtDeviceInfo::SetAiCamera] tInfo.dwCameraAiNum = 0...",
           "[CMtDeviceInfo::SetAiCamera] end...dwRes = 0 ",
           "[CMtDeviceInfo::OnGetIspImgGammaRsp] m_dwIspGamma: 7 ",
           "[CMtDeviceInfo::OnAudioOutPowerTestNtf]power=42",
           "[CMtDeviceInfo::OnLocalLoopStateRsp]bStart_Api=1",
           "[CMtDeviceInfo::OnSetCameraSceneModeNtf] dwVidIdx=1, emSceneMode=2, dwRet=0 ",
           "[CMtDeviceInfo::OnGetCameraUpgradePackRsp] emVidPort: 4, achPackName: cam.pkg ",
           "[CMtDeviceInfo::OnSetIspParamNtf] GetIspParam_Rsp ",
           "[CMtDeviceInfo::OnSetAiCameraNtf] start...",
           "[CMtDeviceInfo::OnSetAiCameraNtf] end...",
       })
    EXPECT_TRUE(objtest::HasLogRecord(text, line)) << line << "\n" << text;
  // The calls left posted commands and the delivered messages may have left events; neither is the
  // subject here, so both are dropped unchecked.
  ClearPosted();
  ClearEvents();
}

// The object answers its own id and the root id through the set, nothing else.
TEST_F(DgDevInfoCmdTest, TheObjectAnswersItsInterfaceAndTheRoot) {
  IMtDeviceInfo* d = Dev();
  void* out = nullptr;
  // A successful query hands out a further reference, which is given back below; the fixture's own
  // reference stays untouched.
  ASSERT_EQ(d->QueryInterface(IID_IMtApiIF, &out, 1), 0u);
  EXPECT_EQ(out, static_cast<IMtApiIF*>(d));
  static_cast<IMtApiIF*>(out)->Release();
  // A non-null start value, so that finding null afterwards proves the failed query cleared the
  // output itself. Nothing was handed out, so there is nothing to release.
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(d->QueryInterface(IID_IMtFSet, &out, 1), 1u);
  EXPECT_EQ(out, nullptr);
  // Fixed size of the object's list of message names. It has to be adjusted together with any name
  // added to or removed from that list.
  EXPECT_EQ(d->GetMsgNames().size(), 108u);
}

}  // namespace dg_devinfo_cmd_test
