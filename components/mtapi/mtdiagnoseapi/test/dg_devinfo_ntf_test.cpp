// The device information object's message map through session 1's bus
// messages: every name raises its event with its payload; every handler
// refuses a missing or mistyped body (no event, kept values unchanged), but
// for people counting and face check-in, which post zeros; the kept values
// reach the getters.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dg_devinfo_test_support.h"
#include "dg_fixture.h"
#include "mtapi/mtdeviceinfo.h"
#include "mtdgns_objref.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"

namespace dg_devinfo_ntf_test {

using namespace devinfotest;
using objtest::NtfRow;

// The tests are table driven. A row gives a message name, the bodies to deliver in order, the
// event id to expect and a check of that event's payload. The object behind Dev() is the one that
// handles the delivered messages, so a getter called on it after a delivery shows what the handler
// stored.
class DgDevInfoNtfTest : public dgtest::DgApiTest {
 protected:
  // Session 1's device information object (through its diagnose set).
  MtDgnsObjRef<IMtDeviceInfo> Dev() { return MtDgnsObjRef<IMtDeviceInfo>(1, IID_IMtDeviceInfo); }
};

// Two entries with four different numbers, so a swapped field or a swapped entry shows up. Nine
// microphone and hotspot names carry this same record. It also serves as the well-formed record of
// the wrong type in the refusal table.
const Body kMicInfo{"mt.TMTMicInfo", "MicStatus { MicId: 1 Status: 2 } MicStatus { MicId: 3 Status: 4 }"};

// Looks at the second entry, 3 and 4, rather than the first. A handler that copied one entry, or
// copied the first one twice, would leave 1 and 2 or zeros there and fail.
Check MicInfo() {
  return Struct<TMTMicInfo_Api>([](const TMTMicInfo_Api& m) {
    EXPECT_EQ(m.dwMicStatusNum, 2u);
    EXPECT_EQ(m.atMicStatus[1].dwMicId, 3u);
    EXPECT_EQ(m.atMicStatus[1].dwStatus, 4u);
  });
}

// The three numbers are captured by value because the returned check runs later, from the row
// table, when these parameters are gone. A true third body is expected as the number 1 in bResult.
Check Loop(uint32_t a, uint32_t b, uint32_t r) {
  return Struct<TMtLoopResult_Api>([=](const TMtLoopResult_Api& l) {
    EXPECT_EQ(l.dwCompType, a);
    EXPECT_EQ(l.dwCompIdx, b);
    EXPECT_EQ(l.bResult, r);
  });
}

// The numbers in the bodies are mostly distinct within a row, so that a handler which reads its
// bodies in the wrong order is caught by the payload check as well as by the event id.
TEST_F(DgDevInfoNtfTest, EveryNameRaisesItsEvent) {
  // One capability entry with two ports. The port count is not sent as a field of its own: the
  // handler has to derive it from the number of repeated video_port values, which is why the check
  // below expects 2. These records are shared because a Rsp and a Ntf name carry the same body and
  // differ in the event they raise.
  const Body vidCap{"mt.TMTHDVidInPortCapList", "video_cap_list { video_type: 1 video_port: 2 video_port: 3 }"};
  const Body vidSrc{"mt.TMtVidSrcInfoList", "video_src_status { video_width: 1920 video_height: 1080 }"};
  const Body vidRes{"mt.TMtVidInPortResInfoList", "video_inport_status { video_width: 1280 frame_rate: 30 }"};
  const Body micVer{"mt.TMicVersionList", R"(MicVer { MicId: 2 Version: "v1.2" })"};
  const Body micState{"mt.TMicUpgradeStateList", "MicUpgradeState { MicId: 1 State: 2 Progress: 30 }"};
  const Check vidCapCheck = Struct<TMTHDVidInPortCapList_Api>([](const TMTHDVidInPortCapList_Api& l) {
    EXPECT_EQ(l.byVideoCapListCount, 1u);
    EXPECT_EQ(l.atVideoCapList[0].byVideoPortNum, 2u);
  });
  // The height is checked, not the width. With 1920 and 1080 in the body, a copy that mixed up the
  // two fields would answer 1920 here.
  const Check vidSrcCheck = Struct<TMtVidSrcInfoList_Api>([](const TMtVidSrcInfoList_Api& l) {
    EXPECT_EQ(l.byVideoSrcStatusNum, 1u);
    EXPECT_EQ(l.atVideoSrcStatus[0].dwVideoHeight, 1080u);
  });
  // The body sets a width of 1280 and a rate of 30 and leaves the other fields out, so reading 30
  // back shows that the rate is taken by its name and not by its place in the record.
  const Check vidResCheck = Struct<TMtVidInPortResInfoList_Api>([](const TMtVidInPortResInfoList_Api& l) {
    EXPECT_EQ(l.dwVideoInportStatusNum, 1u);
    EXPECT_EQ(l.atVideoInportStatus[0].dwFrameRate, 30u);
  });
  const Check micVerCheck = Struct<TMicVersionList_Api>([](const TMicVersionList_Api& l) {
    EXPECT_EQ(l.byMicVerNum, 1u);
    EXPECT_STREQ(l.atMicVer[0].achVersion, "v1.2");
  });
  const Check micStateCheck = Struct<TMicUpgradeStateList_Api>([](const TMicUpgradeStateList_Api& l) {
    EXPECT_EQ(l.byMicUpgradeStateNum, 1u);
    EXPECT_EQ(l.atMicUpgradeState[0].dwProgress, 30u);
  });
  // Some values are wider than the field they end in, to pin the narrowing to the low 8 bits:
  // 0x1F7 is posted as the byte 0xF7, 0x150 as 0x50, and the ribbon test status 0x100 as 0. The
  // PLD version 0x105 must pass whole. Negative results keep their bit pattern, so S(-1) arrives
  // as 0xFFFFFFFF. Signed, unsigned and 8-bit scalars are mixed in the first group on purpose:
  // those handlers take a number of any of these types.
  const NtfRow rows[] = {
      // loops, power and ribbon tests (scalar bodies of any record)
      {ev::Ev_MT_BLL_GetRemoteLoopState_Rsp, {U(1), U(2), B(true)}, 7070, Loop(1, 2, 1)},
      {ev::Ev_MT_BLL_GetAudRmtLoopState_Rsp, {U(1), U(2), B(true)}, 7149, Loop(1, 2, 1)},
      {ev::Ev_MT_BLL_CodecAudOutPower_Ntf, {U(3), S(4), U(55)}, 7037, Words({3, 4, 55})},
      {ev::Ev_MT_BLL_CodecAudInPower_Ntf, {S(5), U8(6), U(66)}, 7038, Words({5, 6, 66})},
      {ev::Ev_MT_BLL_CodecRibbonTest_Ntf, {U8(1)}, 7039, Word(1)},
      {ev::Ev_MT_BLL_AutoAudioDelayCheckNtf, {U(120), S(-3)}, 7040, Two(120, uint32_t(-3))},
      {ev::Ev_MT_BLL_Conf_RemoteLoop_Ntf, {U(1), U(2), B(true)}, 7043, Loop(1, 2, 1)},
      {ev::Ev_MT_BLL_LocalLoop_Ntf, {B(true)}, 7042, Word(1)},
      {ev::Ev_MT_BLL_LocalSingleLoop_Ntf, {S(9), S(7), B(true)}, 7041, Words({9, 7, 1})},
      // audio and video ports
      {ev::Ev_MT_BLL_MtmpAudioInVolume_Rsp, {U(0x1F7)}, 7044, Byte(0xF7)},
      {ev::Ev_MT_BLL_MtmpMicVolumeDetect_Rsp, {S(3), U(0x142)}, 7045,
       [](const ObjEvent& e) {
         // The two bodies go to separate parts of the event: the first as a full word in data1,
         // the second as one byte in data2. The level 0x142 loses its upper bits and arrives as
         // 0x42, with a length of 1 and not 4.
         EXPECT_EQ(e.data1, WordBytes({3}));
         EXPECT_EQ(e.data2, std::vector<uint8_t>{0x42});
         EXPECT_EQ(e.len2, 1u);
       }},
      {ev::Ev_MT_BLL_MtmpAudioInputState_Rsp,
       {{"mt.TMultiAudInputState", "audio_input_state { emAudInputType: 2 bUsed: true }"}}, 7046,
       Struct<TMultiAudInputState_Api>([](const TMultiAudInputState_Api& s) {
         // The record holds no count, so byAudioInputStateNum must come from the number of
         // entries. The flag is compared with exactly 1, not just with non-zero.
         EXPECT_EQ(s.byAudioInputStateNum, 1u);
         EXPECT_EQ(s.atAudioInputState[0].bUsed, 1);
         EXPECT_EQ(s.atAudioInputState[0].emAudInputType, 2);
       })},
      {ev::Ev_MT_BLL_MtmpAudioOutputState_Rsp,
       {{"mt.TMultiAudOutputState", "audio_output_state { emAudOutputType: 3 bUsed: true }"}}, 7047,
       Struct<TMultiAudOutputState_Api>([](const TMultiAudOutputState_Api& s) {
         EXPECT_EQ(s.byAudioOutputStateNum, 1u);
         EXPECT_EQ(s.atAudioOutputState[0].emAudOutputType, 3);
       })},
      {ev::Ev_MT_BLL_MtmpVideoInPortCap_Ntf, {vidCap}, 7048, vidCapCheck},
      {ev::Ev_MT_BLL_MtmpVideoInPortCap_Rsp, {vidCap}, 7049, vidCapCheck},
      {ev::Ev_MT_BLL_MtmpGetSdiInOut_Rsp, {S(2)}, 7050, Word(2)},
      {ev::Ev_MT_BLL_DeviceDetectCpuAndMem_Rsp,
       {{"mt.TMTCpuAndMemState", "cpu_idle_percent: 80 mem_total_size: 1000 mem_alloc_size: 600 mem_free_size: 400"}},
       7051, Words({80, 1000, 600, 400})},
      {ev::Ev_MT_BLL_GetLocalLoopState_Rsp, {B(true)}, 7052, Word(1)},
      {ev::Ev_MT_BLL_MtmpVidSrcStatus_Rsp, {vidSrc}, 7053, vidSrcCheck},
      {ev::Ev_MT_BLL_MtmpVidSrcStatus_Ntf, {vidSrc}, 7054, vidSrcCheck},
      {ev::Ev_MT_BLL_CodecRibbonTestStatus_Rsp, {U(0x100)}, 7055, Word(0)},
      {ev::Ev_MT_BLL_InquirePathStructure_Rsp,
       {Str("/usr/data"), {"mt.TMTPathStructureDetail", R"(path_unit_list { file_type: 1 path: "/usr/data/log" })"}},
       7058,
       [](const ObjEvent& e) {
         // The path is posted with its terminating zero: "/usr/data" has 9 characters, so 10 bytes
         // are expected. Building the expected string with an explicit length of 10 takes in the
         // literal's own terminator. Without that length the string would stop at 9 and the
         // comparison would fail.
         EXPECT_EQ(std::string(e.data1.begin(), e.data1.end()), std::string("/usr/data", 10));
         EXPECT_EQ(e.len1, 10u);
         // The length is asserted before the bytes are viewed as the struct, since the lines below
         // read fields at their offsets in it. The full struct is posted even though one entry is
         // filled. A failed ASSERT leaves this lambda, not the whole test.
         ASSERT_EQ(e.len2, sizeof(TMTPathStructureDetail_Api));
         auto tree = objtest::As<TMTPathStructureDetail_Api>(e.data2);
         EXPECT_EQ(tree->dwCount, 1u);
         EXPECT_EQ(tree->atPathUnit[0].emFileType, 1u);
         EXPECT_STREQ(tree->atPathUnit[0].achPath, "/usr/data/log");
       }},
      {ev::Ev_MT_BLL_MtmpVidInPortRes_Rsp, {vidRes}, 7059, vidResCheck},
      {ev::Ev_MT_BLL_MtmpVidInPortRes_Ntf, {vidRes}, 7060, vidResCheck},
      // versions, start, files, address book
      {ev::Ev_MT_BLL_PldVersion_Rsp, {U(0x105)}, 7061, Word(0x105)},
      {ev::Ev_MT_BLL_FpgaVersion_Rsp, {U(11), U(22)}, 7062, Two(11, 22)},
      {ev::Ev_MT_BLL_FpgaVersionList_Rsp, {{"mt.TFpgaVersionList", "FpgaVersion: 7 FpgaVersion: 8"}}, 7098,
       Struct<TFpgaVersionList_Api>([](const TFpgaVersionList_Api& l) {
         // The versions are plain repeated numbers, not nested entries. Finding 8 at index 1 shows
         // that the order of the message is kept.
         EXPECT_EQ(l.byFpgaVersionNum, 2u);
         EXPECT_EQ(l.adwFpgaVersion[1], 8u);
       })},
      {ev::Ev_MT_BLL_InquireHDMtStartSucess_Rsp, {B(true)}, 7063, Word(1)},
      {ev::Ev_MT_BLL_HDMtStartSucess_Ntf, {U(5)}, 7064, NoData()},
      {ev::Ev_MT_BLL_FileExistCheck_Rsp, {B(true), Str("/a/b"), U(9)}, 7065,
       Struct<TFileExistCheck_Api>([](const TFileExistCheck_Api& f) {
         // The bodies come as flag, path, value. The checks pick each one out of the struct by
         // field, so the struct may order them differently, but the handler must read them in that
         // sequence.
         EXPECT_EQ(f.bExist, 1u);
         EXPECT_EQ(f.dwValue, 9u);
         EXPECT_STREQ(f.achPath, "/a/b");
       })},
      {ev::Ev_MT_BLL_AddrBookExport_Rsp, {S(-1)}, 7066, Word(0xFFFFFFFFu)},
      {ev::Ev_MT_BLL_AddrBookExportProgress_Ntf, {U(50)}, 7067, Word(50)},
      {ev::Ev_MT_BLL_AddrBookImport_Rsp, {S(0)}, 7068, Word(0)},
      {ev::Ev_MT_BLL_AddrBookImportProgress_Ntf, {U(100)}, 7069, Word(100)},
      // microphones
      {ev::Ev_MT_BLL_MicrophoneConnectStatus_Rsp, {kMicInfo}, 7071, MicInfo()},
      {ev::Ev_MT_BLL_MicrophoneConnectStatus_Ntf, {kMicInfo}, 7072, MicInfo()},
      {ev::Ev_MT_BLL_MicrophoneBatteryLevel_Rsp, {kMicInfo}, 7073, MicInfo()},
      {ev::Ev_MT_BLL_MicrophoneBatteryLevel_Ntf, {kMicInfo}, 7074, MicInfo()},
      {ev::Ev_MT_BLL_MicrophoneVersionStatus_Rsp, {kMicInfo}, 7075, MicInfo()},
      {ev::Ev_MT_BLL_MicrophoneVersionStatus_Ntf, {kMicInfo}, 7076, MicInfo()},
      {ev::Ev_MT_BLL_MicrophoneUpgrade_Ntf, {kMicInfo}, 7077, MicInfo()},
      {ev::Ev_MT_BLL_OpenHotspot_Rsp, {kMicInfo}, 7078, MicInfo()},
      {ev::Ev_MT_BLL_Hotspot_State_Rsp, {kMicInfo}, 7079, MicInfo()},
      {ev::Ev_MT_BLL_HD_SetRfMatchStateListCfg_Ntf,
       {{"mt.TMTRfMatchStateList", "rf_match_status { is_matched: true matched_id: 4 }"}}, 7080,
       Struct<TMTRfMatchStateList_Api>([](const TMTRfMatchStateList_Api& l) {
         EXPECT_EQ(l.dwRfMatchStatusNum, 1u);
         EXPECT_EQ(l.atRfMatchStatus[0].dwMatchedId, 4u);
       })},
      {ev::Ev_MT_BLL_SetOsdTransparent_Rsp, {B(true), S(3)}, 7081, Two(1, 3)},
      {ev::Ev_MT_BLL_WirelessMicrophoneBatteryLow_Ntf, {B(true)}, 7084, Word(1)},
      {ev::Ev_MT_BLL_MicrophoneInfo_Rsp, {micVer}, 7086, micVerCheck},
      {ev::Ev_MT_BLL_MicrophoneInfo_Ntf, {micVer}, 7087, micVerCheck},
      {ev::Ev_MT_BLL_MicrophoneState_Rsp, {micState}, 7090, micStateCheck},
      {ev::Ev_MT_BLL_MicrophoneState_Ntf, {micState}, 7091, micStateCheck},
      {ev::Ev_MT_BLL_MicrophoneUpload_Ntf, {U(1)}, 7092, Word(1)},
      {ev::Ev_MT_BLL_MicUpgradeFileImport_Rsp, {S(0)}, 7093, Word(0)},
      {ev::Ev_MT_BLL_MicUpgradeFileImportProgress_Ntf, {U(10)}, 7094, Word(10)},
      {ev::Ev_MT_BLL_ExportAllLogFile_Rsp, {S(-2)}, 7095, Word(uint32_t(-2))},
      {ev::Ev_MT_BLL_AllLogFileExportProgress_Ntf, {U(20)}, 7096, Word(20)},
      {ev::Ev_MT_BLL_GetE1ModuleNum_Rsp, {U(2)}, 7097, Word(2)},
      {ev::Ev_MT_BLL_HD_GetCameraListCfg_Ntf, {{"mt.TMTHDCameraList", R"(cameralist { camera_type_name: "PTZ" ip: 5 })"}},
       7099, Struct<TMTHDCameraList_Api>([](const TMTHDCameraList_Api& l) {
         EXPECT_EQ(l.byCameralistNum, 1u);
         EXPECT_STREQ(l.atCameralist[0].achCameraTypeName, "PTZ");
       })},
      // the camera's image settings: the older pairs answer with the lower id
      {ev::Ev_MT_BLL_IspImgInf_Sharpness_Ntf, {U(2)}, 7101, Word(2)},
      {ev::Ev_MT_BLL_IspImgInf_Sharpness_Rsp, {U(3)}, 7100, Word(3)},
      {ev::Ev_MT_BLL_IspImgInf_WhiteBalance_Ntf, {U(4)}, 7113, Word(4)},
      {ev::Ev_MT_BLL_IspImgInf_WhiteBalance_Rsp, {U(5)}, 7112, Word(5)},
      {ev::Ev_MT_BLL_IspImgInf_Shutter_Ntf, {U(6)}, 7111, Word(6)},
      {ev::Ev_MT_BLL_IspImgInf_Shutter_Rsp, {U(7)}, 7110, Word(7)},
      {ev::Ev_MT_BLL_IspImgInf_Noise_Ntf, {U(1)}, 7103, Word(1)},
      {ev::Ev_MT_BLL_IspImgInf_Noise_Rsp, {U(2)}, 7102, Word(2)},
      {ev::Ev_MT_BLL_IspImgInf_ISO_Ntf, {U(3)}, 7105, Word(3)},
      {ev::Ev_MT_BLL_IspImgInf_ISO_Rsp, {U(4)}, 7104, Word(4)},
      {ev::Ev_MT_BLL_IspImgInf_Aperture_Ntf, {U(5)}, 7109, Word(5)},
      {ev::Ev_MT_BLL_IspImgInf_Aperture_Rsp, {U(6)}, 7108, Word(6)},
      {ev::Ev_MT_BLL_IspImgInf_ExposureMode_Ntf, {U(1)}, 7107, Word(1)},
      {ev::Ev_MT_BLL_IspImgInf_ExposureMode_Rsp, {U(2)}, 7106, Word(2)},
      // ... the newer ones with the higher
      {ev::Ev_MT_BLL_IspImgInf_xdNoise_Ntf, {U(0), U(0x107)}, 7118, Struct<TIspNoise_Api>([](const TIspNoise_Api& n) {
         // The value 0x107 is 256 + 7 and byValue keeps the low 8 bits, so 7 is expected. The type
         // in front of it is not changed.
         EXPECT_EQ(n.emType, 0u);
         EXPECT_EQ(n.byValue, 7u);
       })},
      {ev::Ev_MT_BLL_IspImgInf_xdNoise_Rsp, {U(1), U(9)}, 7119, Struct<TIspNoise_Api>([](const TIspNoise_Api& n) {
         // The answer takes the same two bodies as the notification and fills the same struct;
         // what differs is the event id, 7119 instead of 7118.
         EXPECT_EQ(n.emType, 1u);
         EXPECT_EQ(n.byValue, 9u);
       })},
      {ev::Ev_MT_BLL_IspImgInf_SharpnessV2_Ntf, {U(0x150)}, 7120, Byte(0x50)},
      {ev::Ev_MT_BLL_IspImgInf_SharpnessV2_Rsp, {U(0x51)}, 7121, Byte(0x51)},
      {ev::Ev_MT_BLL_IspImgInf_ExposureGain_Ntf, {U(1), U(30)}, 7122, Words({1, 30})},
      {ev::Ev_MT_BLL_IspImgInf_ExposureGain_Rsp, {U(0), U(31)}, 7123, Words({0, 31})},
      {ev::Ev_MT_BLL_IspImgInf_WhiteBalanceGain_Ntf, {U(0), U(40)}, 7124, Words({0, 40})},
      {ev::Ev_MT_BLL_IspImgInf_WhiteBalanceGain_Rsp, {U(2), U(41)}, 7125, Words({2, 41})},
      {ev::Ev_MT_BLL_IspImgInf_BackLightSwitch_Ntf, {B(true)}, 7134, Word(1)},
      {ev::Ev_MT_BLL_IspImgInf_BackLightSwitch_Rsp, {B(false)}, 7135, Word(0)},
      {ev::Ev_MT_BLL_IspImgInf_BackLightLevel_Ntf, {U(3)}, 7136, Word(3)},
      {ev::Ev_MT_BLL_IspImgInf_BackLightLevel_Rsp, {U(4)}, 7137, Word(4)},
      {ev::Ev_MT_BLL_IspImgInf_DigDynSwitch_Ntf, {B(true)}, 7130, Word(1)},
      {ev::Ev_MT_BLL_IspImgInf_DigDynSwitch_Rsp, {B(true)}, 7131, Word(1)},
      {ev::Ev_MT_BLL_IspImgInf_DigDynLevel_Ntf, {U(5)}, 7132, Word(5)},
      {ev::Ev_MT_BLL_IspImgInf_DigDynLevel_Rsp, {U(6)}, 7133, Word(6)},
      {ev::Ev_MT_BLL_IspImgInf_Gamma_Ntf, {U(7)}, 7126, Word(7)},
      {ev::Ev_MT_BLL_IspImgInf_Gamma_Rsp, {U(8)}, 7127, Word(8)},
      {ev::Ev_MT_BLL_IspImgInf_Defog_Ntf, {U(9)}, 7128, Word(9)},
      {ev::Ev_MT_BLL_IspImgInf_Defog_Rsp, {U(10)}, 7129, Word(10)},
      // on-screen display, image mode, framing, scene modes, upgrade package
      {ev::Ev_MT_BLL_CodecSetOsdOpen_Ntf, {B(true)}, 7138, Word(1)},
      {ev::Ev_MT_BLL_CodecSetOsdClose_Ntf, {B(false)}, 7139, Word(0)},
      {ev::Ev_MT_BLL_HD_SetCameraImgModeCfg_Ntf, {U(2)}, 7140, Word(2)},
      {ev::Ev_MT_BLL_HD_GetCameraImgModeCfg_Rsp, {U(3)}, 7141, Word(3)},
      {ev::Ev_MT_BLL_HD_SetCameraPersonFirstCfg_Ntf, {B(true)}, 7142, Word(1)},
      {ev::Ev_MT_BLL_HD_GetCameraPersonFirstCfg_Rsp, {B(true)}, 7143, Word(1)},
      {ev::Ev_MT_BLL_DeviceCameraSceneMode_Ntf, {U(1), U(3), U(0)}, 7144, Words({1, 3, 0})},
      {ev::Ev_MT_BLL_DeviceCameraSceneMode_Rsp, {U(2), {"mt.TCameraSceneModeCapList", "SceneModeCap: 1 SceneModeCap: 261"}},
       7145, Struct<TCameraSceneModeCaps_Api>([](const TCameraSceneModeCaps_Api& c) {
         // The first body, a plain number, becomes dwVidIdx; the modes come from the record in the
         // second body. The count is that of the repeated values, here two, one of which needs
         // narrowing: 261 is 256 + 5.
         EXPECT_EQ(c.dwVidIdx, 2u);
         EXPECT_EQ(c.byCount, 2u);
         EXPECT_EQ(c.abySceneMode[0], 1u);
         EXPECT_EQ(c.abySceneMode[1], 5u) << "0x105 arrives as its low 8 bits";
       })},
      {ev::Ev_MT_BLL_DeviceCameraUpgradePack_Rsp, {U(4), Str("pack.bin")}, 7146,
       [](const ObjEvent& e) {
         EXPECT_EQ(e.data1, WordBytes({4}));
         // The name travels in a fixed field of 65 bytes, room for 64 characters and a terminator,
         // whatever the length of the text. The 8 characters of "pack.bin" therefore still give a
         // length of 65.
         ASSERT_EQ(e.len2, 65u);
         EXPECT_EQ(objtest::TextAt(e.data2, 0, 65), "pack.bin");
       }},
      // second audio, QK, ISP parameters, AI cameras, people counting, face check-in
      {ev::EV_MT_BLL_SetSubAudExpansion_Ntf, {B(true), U(0)}, 7147, Two(1, 0)},
      {ev::EV_MT_BLL_GetSubAudExpansion_Rsp, {B(true)}, 7148, Word(1)},
      {ev::Ev_MT_BLL_MtQkState_Ntf, {{"mt.TMtQkState", R"(qk_id: 3 pc_name: "pc" version: "1.0")"}}, 7152,
       Struct<TMtQkState_Api>([](const TMtQkState_Api& q) {
         EXPECT_EQ(q.dwQkId, 3u);
         EXPECT_STREQ(q.achPcName, "pc");
       })},
      {ev::Ev_MT_BLL_SetIspParam_Ntf, {S(1), S(2), S(3), S(4)}, 7154, Words({1, 2, 3, 4})},
      {ev::Ev_MT_BLL_GetIspParam_Rsp, {U(5), U(6), U(7), U(8)}, 7155, Words({5, 6, 7, 8})},
  };
  // with the three names the base package handles too (below): one per bound name
  EXPECT_EQ(std::size(rows) + 3, 108u);
  // The count above ties the table to the message map: 105 rows here and the three names tested
  // separately make 108. Whoever binds another name has to add its row and raise the total. It is
  // an EXPECT, so the rows still run when the total is off and show which events are wrong.
  RunNtfRows(rows);
}

// A row per handler: a body it needs is missing, or a checked body is of
// another record (record bodies are always checked).
TEST_F(DgDevInfoNtfTest, AMissingOrMistypedBodyRaisesNothing) {
  // An event id of 0 stands for "no event may be raised", so such rows need no check. How strict a
  // handler is about scalars differs. The PLD version refuses a signed number and the start answer
  // refuses an unsigned one where it wants a flag, while the power tests accept mixed numbers and
  // are refused here with a string or a missing body. When a handler's body types change, its row
  // here must still hold a body that it refuses.
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_Conf_RemoteLoop_Ntf, {U(1), U(2)}, 0},
      {ev::Ev_MT_BLL_CodecAudOutPower_Ntf, {U(1), U(2)}, 0},
      {ev::Ev_MT_BLL_CodecAudInPower_Ntf, {U(1), Str("2"), U(3)}, 0},
      {ev::Ev_MT_BLL_CodecRibbonTest_Ntf, {}, 0},
      {ev::Ev_MT_BLL_AutoAudioDelayCheckNtf, {U(1)}, 0},
      {ev::Ev_MT_BLL_LocalLoop_Ntf, {Str("1")}, 0},
      {ev::Ev_MT_BLL_LocalSingleLoop_Ntf, {S(9), S(7)}, 0},
      {ev::Ev_MT_BLL_MtmpAudioInVolume_Rsp, {}, 0},
      {ev::Ev_MT_BLL_MtmpMicVolumeDetect_Rsp, {S(3)}, 0},
      {ev::Ev_MT_BLL_MtmpAudioInputState_Rsp, {U(1)}, 0},
      {ev::Ev_MT_BLL_MtmpAudioOutputState_Rsp, {kMicInfo}, 0},
      {ev::Ev_MT_BLL_MtmpVideoInPortCap_Ntf, {}, 0},
      {ev::Ev_MT_BLL_MtmpGetSdiInOut_Rsp, {}, 0},
      {ev::Ev_MT_BLL_DeviceDetectCpuAndMem_Rsp, {U(1)}, 0},
      {ev::Ev_MT_BLL_GetLocalLoopState_Rsp, {}, 0},
      {ev::Ev_MT_BLL_MtmpVidSrcStatus_Ntf, {U(1)}, 0},
      {ev::Ev_MT_BLL_CodecRibbonTestStatus_Rsp, {}, 0},
      {ev::Ev_MT_BLL_InquirePathStructure_Rsp, {Str("/x")}, 0},
      {ev::Ev_MT_BLL_MtmpVidInPortRes_Ntf, {U(1)}, 0},
      {ev::Ev_MT_BLL_PldVersion_Rsp, {S(1)}, 0},
      {ev::Ev_MT_BLL_FpgaVersion_Rsp, {U(1)}, 0},
      {ev::Ev_MT_BLL_FpgaVersionList_Rsp, {U(1)}, 0},
      {ev::Ev_MT_BLL_InquireHDMtStartSucess_Rsp, {U(1)}, 0},
      {ev::Ev_MT_BLL_HDMtStartSucess_Ntf, {}, 7064, NoData()},  // reads no body
      {ev::Ev_MT_BLL_FileExistCheck_Rsp, {B(true), Str("/a")}, 0},
      {ev::Ev_MT_BLL_AddrBookExport_Rsp, {U(1)}, 0},
      {ev::Ev_MT_BLL_AddrBookExportProgress_Ntf, {S(1)}, 0},
      {ev::Ev_MT_BLL_AddrBookImport_Rsp, {U(1)}, 0},
      {ev::Ev_MT_BLL_AddrBookImportProgress_Ntf, {S(1)}, 0},
      {ev::Ev_MT_BLL_MicrophoneConnectStatus_Rsp, {U(1)}, 0},
      {ev::Ev_MT_BLL_MicrophoneConnectStatus_Ntf, {}, 0},
      {ev::Ev_MT_BLL_MicrophoneBatteryLevel_Rsp, {U(1)}, 0},
      {ev::Ev_MT_BLL_MicrophoneBatteryLevel_Ntf, {U(1)}, 0},
      {ev::Ev_MT_BLL_MicrophoneVersionStatus_Rsp, {U(1)}, 0},
      {ev::Ev_MT_BLL_MicrophoneVersionStatus_Ntf, {U(1)}, 0},
      {ev::Ev_MT_BLL_MicrophoneUpgrade_Ntf, {U(1)}, 0},
      {ev::Ev_MT_BLL_OpenHotspot_Rsp, {U(1)}, 0},
      {ev::Ev_MT_BLL_Hotspot_State_Rsp, {}, 0},
      {ev::Ev_MT_BLL_HD_SetRfMatchStateListCfg_Ntf, {kMicInfo}, 0},
      {ev::Ev_MT_BLL_SetOsdTransparent_Rsp, {B(true)}, 0},
      {ev::Ev_MT_BLL_WirelessMicrophoneBatteryLow_Ntf, {U(1)}, 0},
      {ev::Ev_MT_BLL_MicrophoneInfo_Ntf, {kMicInfo}, 0},
      {ev::Ev_MT_BLL_MicrophoneState_Rsp, {}, 0},
      {ev::Ev_MT_BLL_MicrophoneUpload_Ntf, {S(1)}, 0},
      {ev::Ev_MT_BLL_MicUpgradeFileImport_Rsp, {U(1)}, 0},
      {ev::Ev_MT_BLL_MicUpgradeFileImportProgress_Ntf, {S(1)}, 0},
      {ev::Ev_MT_BLL_ExportAllLogFile_Rsp, {U(1)}, 0},
      {ev::Ev_MT_BLL_AllLogFileExportProgress_Ntf, {S(1)}, 0},
      {ev::Ev_MT_BLL_GetE1ModuleNum_Rsp, {S(1)}, 0},
      {ev::Ev_MT_BLL_HD_GetCameraListCfg_Ntf, {U(1)}, 0},
      {ev::Ev_MT_BLL_IspImgInf_Sharpness_Rsp, {S(2)}, 0},
      {ev::Ev_MT_BLL_IspImgInf_WhiteBalance_Ntf, {S(2)}, 0},
      {ev::Ev_MT_BLL_IspImgInf_Shutter_Rsp, {}, 0},
      {ev::Ev_MT_BLL_IspImgInf_Noise_Ntf, {S(2)}, 0},
      {ev::Ev_MT_BLL_IspImgInf_ISO_Rsp, {B(true)}, 0},
      {ev::Ev_MT_BLL_IspImgInf_Aperture_Ntf, {S(2)}, 0},
      {ev::Ev_MT_BLL_IspImgInf_ExposureMode_Rsp, {S(2)}, 0},
      {ev::Ev_MT_BLL_IspImgInf_xdNoise_Ntf, {U(0)}, 0},
      {ev::Ev_MT_BLL_IspImgInf_SharpnessV2_Rsp, {S(1)}, 0},
      {ev::Ev_MT_BLL_IspImgInf_ExposureGain_Ntf, {U(1), S(2)}, 0},
      {ev::Ev_MT_BLL_IspImgInf_WhiteBalanceGain_Rsp, {U(0)}, 0},
      {ev::Ev_MT_BLL_IspImgInf_BackLightSwitch_Ntf, {U(1)}, 0},
      {ev::Ev_MT_BLL_IspImgInf_BackLightLevel_Rsp, {S(1)}, 0},
      {ev::Ev_MT_BLL_IspImgInf_DigDynSwitch_Rsp, {U(1)}, 0},
      {ev::Ev_MT_BLL_IspImgInf_DigDynLevel_Ntf, {}, 0},
      {ev::Ev_MT_BLL_IspImgInf_Gamma_Rsp, {S(1)}, 0},
      {ev::Ev_MT_BLL_IspImgInf_Defog_Ntf, {S(1)}, 0},
      {ev::Ev_MT_BLL_CodecSetOsdOpen_Ntf, {U(1)}, 0},
      {ev::Ev_MT_BLL_HD_GetCameraImgModeCfg_Rsp, {S(1)}, 0},
      {ev::Ev_MT_BLL_HD_SetCameraPersonFirstCfg_Ntf, {U(1)}, 0},
      {ev::Ev_MT_BLL_DeviceCameraSceneMode_Ntf, {U(1), U(2)}, 0},
      {ev::Ev_MT_BLL_DeviceCameraSceneMode_Rsp, {U(1), U(2)}, 0},
      {ev::Ev_MT_BLL_DeviceCameraUpgradePack_Rsp, {U(4)}, 0},
      {ev::EV_MT_BLL_SetSubAudExpansion_Ntf, {B(true)}, 0},
      {ev::EV_MT_BLL_GetSubAudExpansion_Rsp, {U(1)}, 0},
      {ev::Ev_MT_BLL_MtQkState_Ntf, {}, 0},
      {ev::Ev_MT_BLL_SetIspParam_Ntf, {S(1), S(2), S(3)}, 0},
  };
  // The rows with kMicInfo are the sharpest ones: the body is present and can be parsed, yet it is
  // another record than the handler needs, so a test for mere presence would let it through.
  RunNtfRows(rows);
}

// Three names reach the base package's common object too, which raises
// events of its own (1669-1671): these rows look at this object's events
// only. People counting and face check-in post zeros for missing or
// mistyped bodies; the AI camera answer reads no body.
TEST_F(DgDevInfoNtfTest, PeopleCountingFaceCheckInAndAiCameraAnswersAlwaysPost) {
  // A row type of its own, since the loop below has to tolerate events from elsewhere, which the
  // shared row runner is not used for here. Every row names a real event and a check; there is no
  // "no event" case in this table.
  struct Row {
    std::string name;
    std::vector<Body> bodies;
    uint32_t event;
    Check check;
  };
  // The names run from n0 to n33, which makes 34 entries for a list of 33. Because the number is
  // part of the name, the check can tell which entry was left out.
  std::string faces;  // one more than the list holds
  for (int i = 0; i < 34; ++i) faces += "face_checkin { name: \"n" + std::to_string(i) + "\" } ";
  // The order of the rows matters. The full face list and the counts 1 and 12 are delivered before
  // the rows with bad bodies, so anything carried over from an earlier message would show up as
  // non-zero bytes in the later ones. For the same reason the row with one face after the row with
  // 33 must report a count of 1.
  const Row rows[] = {
      {ev::Ev_MT_BLL_SetAiCamera_Ntf, {U(3)}, 7159, NoData()},
      {ev::Ev_MT_BLL_FaceCheckInInfo_Ntf, {U(1), {"mt.TMTFaceCheckInList", faces}}, 7161,
       Struct<TMTFaceCheckInList_Api>([](const TMTFaceCheckInList_Api& l) {
         // The first 33 entries are kept and the surplus is dropped from the end: index 32, the
         // last slot, holds n32, and n33 is gone.
         EXPECT_EQ(l.dwFaceCheckinNum, 33u);
         EXPECT_STREQ(l.atFaceCheckin[32].achName, "n32");
       })},
      {ev::Ev_MT_BLL_SetAiCamera_Ntf, {}, 7159, NoData()},
      {ev::Ev_MT_BLL_PeopleCountingResult_Ntf, {U(1), U(12)}, 7160, Words({1, 12})},
      {ev::Ev_MT_BLL_PeopleCountingResult_Ntf, {}, 7160, Words({0, 0})},
      {ev::Ev_MT_BLL_PeopleCountingResult_Ntf, {S(1), S(2)}, 7160, Words({0, 0})},
      {ev::Ev_MT_BLL_PeopleCountingResult_Ntf, {U(1)}, 7160, Words({0, 0})},
      {ev::Ev_MT_BLL_FaceCheckInInfo_Ntf,
       {U(4), {"mt.TMTFaceCheckInList", R"(face_checkin { name: "Ann" time: "09:00" position: "gate" })"}}, 7161,
       Struct<TMTFaceCheckInList_Api>([](const TMTFaceCheckInList_Api& l) {
         // The number in front of the record is not lost: it ends up in dwReserved, next to the
         // list's own count.
         EXPECT_EQ(l.dwReserved, 4u);
         EXPECT_EQ(l.dwFaceCheckinNum, 1u);
         EXPECT_STREQ(l.atFaceCheckin[0].achName, "Ann");
         EXPECT_STREQ(l.atFaceCheckin[0].achTime, "09:00");
         EXPECT_STREQ(l.atFaceCheckin[0].achPosition, "gate");
       })},
      {ev::Ev_MT_BLL_FaceCheckInInfo_Ntf, {U(4), Str("x")}, 7161,
       [](const ObjEvent& e) {
         // The first body, 4, is a good one, yet nothing of it may appear. One bad body zeroes the
         // whole struct, so dwReserved is 0 here and not 4. People counting follows the same rule:
         // a lone U(1) gives 0 and 0, not 1 and 0.
         EXPECT_EQ(e.len1, sizeof(TMTFaceCheckInList_Api));
         EXPECT_TRUE(objtest::AllZero(e.data1));
       }},
      {ev::Ev_MT_BLL_FaceCheckInInfo_Ntf, {}, 7161,
       [](const ObjEvent& e) {
         // With no bodies at all the event still carries a struct of full size. A receiver can
         // read the fields without first asking whether there is a payload.
         EXPECT_EQ(e.len1, sizeof(TMTFaceCheckInList_Api));
         EXPECT_TRUE(objtest::AllZero(e.data1));
       }},
  };
  // This loop does by hand what the shared runner does for the other tables, but picks out the
  // events of the expected id first and judges the rest by their range afterwards.
  for (const Row& row : rows) {
    // The number of bodies is part of the trace because the same name occurs in several rows, and
    // the name alone would not say which of them failed.
    SCOPED_TRACE(row.name + " with " + std::to_string(row.bodies.size()) + " bodies");
    // Events of the previous row must go first. The same ids come up again and again in this
    // table, so a leftover would turn the expected single event into two.
    ClearEvents();
    Deliver(row.name, row.bodies);
    const auto mine = EventsOf(row.event);
    // Must be fatal, as the next lines read element 0. Exactly one is demanded: a second event for
    // the same message is as wrong as none.
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].session, 1u);
    row.check(mine[0]);
    // The neighbours' ids 1669 to 1671 are let through, without asking how many there are. Any
    // other id fails, so this object cannot raise a second, unexpected kind of event unnoticed.
    for (const ObjEvent& e : Events()) EXPECT_TRUE(e.id == row.event || (e.id >= 1669 && e.id <= 1671)) << e.id;
  }
  ClearEvents();
  ClearPosted();
}

// The kept values through the getters: zero before the first message, the
// last good value after it, unchanged by a bad one.
TEST_F(DgDevInfoNtfTest, TheGettersAnswerWhatTheHandlersKept) {
  // One reference serves the whole test: the handlers write into this object while the messages
  // are delivered, and the getters read the same object afterwards.
  auto dev = Dev();
  ASSERT_TRUE(dev);
  // These zero checks have to stay ahead of the first Deliver. Further down the object holds
  // values, and a start value could no longer be told from a stored one.
  EXPECT_EQ(dev->GetMtmpAudioInVolume(), 0u);
  EXPECT_TRUE(objtest::AllZero(dev->GetAudioOutPowerTestResult()));
  EXPECT_TRUE(objtest::AllZero(dev->GetMtmpVideoInPortCap()));
  EXPECT_TRUE(objtest::AllZero(dev->GetIspExposureGain(1)));
  // A row pairs a body the handler takes with one it refuses, and a getter that must give the same
  // answer after both.
  struct Kept {
    std::string name;
    std::vector<Body> good;
    std::vector<Body> bad;
    // The getters return words, bytes and whole structs. Wrapping them as functions that yield one
    // 32-bit number lets a single loop compare them all; for a struct, the lambda picks the field
    // that matters.
    std::function<uint32_t(IMtDeviceInfo&)> get;
    uint32_t want;
  };
  // The bad bodies are chosen so that a partial store would be seen. After 11 and 22 the FPGA
  // version gets a lone 1: a handler that stored its first body before looking at the second would
  // then answer 1 instead of 11. The second FPGA row does the same for the other getter with a
  // body of the wrong type. The two second-audio rows depend on their order: they share one
  // getter, the first leaves 1 and the next must bring it to 0, so storing a false is proven too.
  const Kept rows[] = {
      {ev::Ev_MT_BLL_CodecAudOutPower_Ntf, {U(1), U(2), U(77)}, {U(1), U(2)},
       [](IMtDeviceInfo& d) { return d.GetAudioOutPowerTestResult().dwPower; }, 77},
      {ev::Ev_MT_BLL_CodecAudInPower_Ntf, {U(1), U(2), U(78)}, {U(9)},
       [](IMtDeviceInfo& d) { return d.GetAudioInPowerTestResult().dwPower; }, 78},
      {ev::Ev_MT_BLL_MtmpAudioInVolume_Rsp, {U(33)}, {}, [](IMtDeviceInfo& d) { return uint32_t(d.GetMtmpAudioInVolume()); },
       33},
      {ev::Ev_MT_BLL_MtmpGetSdiInOut_Rsp, {U(2)}, {Str("3")}, [](IMtDeviceInfo& d) { return d.GetMtmpSdiInOut(); }, 2},
      {ev::Ev_MT_BLL_MtmpAudioInputState_Rsp,
       {{"mt.TMultiAudInputState", "audio_input_state { emAudInputType: 2 bUsed: true }"}}, {U(1)},
       [](IMtDeviceInfo& d) { return uint32_t(d.GetMtmpAudioInputState().byAudioInputStateNum); }, 1},
      {ev::Ev_MT_BLL_MtmpAudioOutputState_Rsp,
       {{"mt.TMultiAudOutputState", "audio_output_state { emAudOutputType: 3 } audio_output_state { bUsed: true }"}},
       {U(1)}, [](IMtDeviceInfo& d) { return uint32_t(d.GetMtmpAudioOutputState().byAudioOutputStateNum); }, 2},
      {ev::Ev_MT_BLL_DeviceDetectCpuAndMem_Rsp, {{"mt.TMTCpuAndMemState", "cpu_idle_percent: 81"}}, {U(1)},
       [](IMtDeviceInfo& d) { return d.GetDeviceCpuAndMem().dwCpuIdlePercent; }, 81},
      {ev::Ev_MT_BLL_MtmpVideoInPortCap_Rsp, {{"mt.TMTHDVidInPortCapList", "video_cap_list { video_type: 1 }"}}, {},
       [](IMtDeviceInfo& d) { return uint32_t(d.GetMtmpVideoInPortCap().byVideoCapListCount); }, 1},
      {ev::Ev_MT_BLL_PldVersion_Rsp, {U(0x205)}, {S(1)}, [](IMtDeviceInfo& d) { return d.GetPldVersion(); }, 0x205},
      {ev::Ev_MT_BLL_FpgaVersion_Rsp, {U(11), U(22)}, {U(1)}, [](IMtDeviceInfo& d) { return d.GetFpgaVersion1(); }, 11},
      {ev::Ev_MT_BLL_FpgaVersion_Rsp, {U(11), U(22)}, {U(1), S(2)}, [](IMtDeviceInfo& d) { return d.GetFpgaVersion2(); },
       22},
      {ev::Ev_MT_BLL_IspImgInf_Sharpness_Rsp, {U(2)}, {S(3)}, [](IMtDeviceInfo& d) { return d.GetIspImgInfSharpness(); },
       2},
      {ev::Ev_MT_BLL_IspImgInf_WhiteBalance_Rsp, {U(3)}, {S(4)},
       [](IMtDeviceInfo& d) { return d.GetIspImgInfWhiteBalance(); }, 3},
      {ev::Ev_MT_BLL_IspImgInf_Shutter_Ntf, {U(4)}, {S(5)}, [](IMtDeviceInfo& d) { return d.GetIspImgInfShutter(); }, 4},
      {ev::Ev_MT_BLL_IspImgInf_Noise_Rsp, {U(5)}, {S(6)}, [](IMtDeviceInfo& d) { return d.GetIspImgInfNoise(); }, 5},
      {ev::Ev_MT_BLL_IspImgInf_ISO_Ntf, {U(6)}, {S(7)}, [](IMtDeviceInfo& d) { return d.GetIspImgInfISO(); }, 6},
      {ev::Ev_MT_BLL_IspImgInf_Aperture_Rsp, {U(7)}, {S(8)}, [](IMtDeviceInfo& d) { return d.GetIspImgInfAperture(); },
       7},
      {ev::Ev_MT_BLL_IspImgInf_ExposureMode_Ntf, {U(1)}, {S(2)},
       [](IMtDeviceInfo& d) { return d.GetIspImgInfExposureMode(); }, 1},
      {ev::Ev_MT_BLL_IspImgInf_SharpnessV2_Ntf, {U(0x1FE)}, {S(1)},
       [](IMtDeviceInfo& d) { return uint32_t(d.GetIspImgSharpness()); }, 0xFE},
      {ev::Ev_MT_BLL_IspImgInf_BackLightSwitch_Rsp, {B(true)}, {U(0)}, [](IMtDeviceInfo& d) { return d.GetBackLight(); },
       1},
      {ev::Ev_MT_BLL_IspImgInf_BackLightLevel_Ntf, {U(8)}, {S(9)}, [](IMtDeviceInfo& d) { return d.GetBackLightLevel(); },
       8},
      {ev::Ev_MT_BLL_IspImgInf_DigDynSwitch_Ntf, {B(true)}, {U(0)}, [](IMtDeviceInfo& d) { return d.GetDigDynSwitch(); },
       1},
      {ev::Ev_MT_BLL_IspImgInf_DigDynLevel_Rsp, {U(9)}, {S(1)}, [](IMtDeviceInfo& d) { return d.GetDigDynLevel(); }, 9},
      {ev::Ev_MT_BLL_IspImgInf_Gamma_Ntf, {U(10)}, {S(1)}, [](IMtDeviceInfo& d) { return d.GetIspGamma(); }, 10},
      {ev::Ev_MT_BLL_IspImgInf_Defog_Rsp, {U(11)}, {S(1)}, [](IMtDeviceInfo& d) { return d.GetIspDefog(); }, 11},
      {ev::Ev_MT_BLL_HD_SetCameraImgModeCfg_Ntf, {U(2)}, {S(3)},
       [](IMtDeviceInfo& d) { return d.GetCameraImgInfo().emImgMode; }, 2},
      {ev::Ev_MT_BLL_HD_GetCameraPersonFirstCfg_Rsp, {B(true)}, {U(0)},
       [](IMtDeviceInfo& d) { return d.GetCameraPersonFirst(); }, 1},
      {ev::EV_MT_BLL_SetSubAudExpansion_Ntf, {B(true), U(0)}, {B(false)},
       [](IMtDeviceInfo& d) { return d.GetLocalAssAudExp(); }, 1},
      {ev::EV_MT_BLL_GetSubAudExpansion_Rsp, {B(false)}, {U(1)}, [](IMtDeviceInfo& d) { return d.GetLocalAssAudExp(); },
       0},
  };
  for (const Kept& row : rows) {
    SCOPED_TRACE(row.name);
    // The good message comes first, since the refusal below means something only when there is a
    // stored value that could be damaged.
    Deliver(row.name, row.good);
    EXPECT_EQ(row.get(*dev.get()), row.want);
    // Drops the event raised by the good body. Without this the emptiness check after the bad one
    // would always fail.
    ClearEvents();
    Deliver(row.name, row.bad);
    EXPECT_TRUE(Events().empty());
    // The same expected number as before. For the SharpnessV2 row that is 0xFE, from the 0x1FE
    // sent, so the narrowed value is what is kept, not the number as it arrived.
    EXPECT_EQ(row.get(*dev.get()), row.want) << "unchanged by a bad body";
  }
  ClearPosted();
}

// Type 0 and type 1 of the noise fill different entries, type 5 the entry of
// type 1; the exposure gain keeps type 1 apart, the white-balance gain type 0.
TEST_F(DgDevInfoNtfTest, IspPairsAndGainsKeepAnEntryPerType) {
  auto dev = Dev();
  ASSERT_TRUE(dev);
  // The notification fills one entry and the answer the other, which shows that both names write
  // to the same store and that the type, not the name, picks the entry.
  Deliver(ev::Ev_MT_BLL_IspImgInf_xdNoise_Ntf, {U(0), U(3)});
  Deliver(ev::Ev_MT_BLL_IspImgInf_xdNoise_Rsp, {U(1), U(4)});
  EXPECT_EQ(dev->GetIspImgNoise(0).byValue, 3u);
  EXPECT_EQ(dev->GetIspImgNoise(1).byValue, 4u);
  // Type 5 has no entry of its own and replaces what type 1 left: the value goes from 4 to 6. The
  // stored type stays 5 as received, so a caller that asks for 1 can get a struct whose emType is
  // not 1. The entry of type 0 must keep its 3.
  Deliver(ev::Ev_MT_BLL_IspImgInf_xdNoise_Ntf, {U(5), U(6)});
  EXPECT_EQ(dev->GetIspImgNoise(1).emType, 5u);
  EXPECT_EQ(dev->GetIspImgNoise(1).byValue, 6u);
  EXPECT_EQ(dev->GetIspImgNoise(0).byValue, 3u);

  Deliver(ev::Ev_MT_BLL_IspImgInf_ExposureGain_Ntf, {U(0), U(20)});
  EXPECT_EQ(dev->GetIspExposureGain(0).emGain, 20u) << "type 0 fills entry B";
  // The getter sorts its argument as the handler sorts the type: 1 picks one entry and 7 falls to
  // the other, the same one as 0. Entry 1 still reads 0, since nothing has been sent for it yet.
  EXPECT_EQ(dev->GetIspExposureGain(7).emGain, 20u);
  EXPECT_EQ(dev->GetIspExposureGain(1).emGain, 0u);
  // Filling the entry of type 1 must leave the other at 20. Checking both after each delivery
  // catches a handler that writes to the two at once.
  Deliver(ev::Ev_MT_BLL_IspImgInf_ExposureGain_Rsp, {U(1), U(21)});
  EXPECT_EQ(dev->GetIspExposureGain(1).emGain, 21u) << "type 1 fills entry A";
  EXPECT_EQ(dev->GetIspExposureGain(0).emGain, 20u);

  // Here the split lies elsewhere than for the exposure gain: 0 stands alone and the other types
  // share an entry. A gain sent with type 3 is therefore found under 1 as well, with 31 as its
  // value and 3 still as its type.
  Deliver(ev::Ev_MT_BLL_IspImgInf_WhiteBalanceGain_Ntf, {U(0), U(30)});
  Deliver(ev::Ev_MT_BLL_IspImgInf_WhiteBalanceGain_Rsp, {U(3), U(31)});
  EXPECT_EQ(dev->GetIspWBGain(0).emGain, 30u);
  EXPECT_EQ(dev->GetIspWBGain(1).emGain, 31u);
  EXPECT_EQ(dev->GetIspWBGain(3).emType, 3u);
  // Two events are expected although three noise messages were sent: the one of type 1 came in as
  // an answer and raised 7119. The second of the two belongs to type 5.
  const auto noise = EventsOf(7118);
  ASSERT_EQ(noise.size(), 2u);
  EXPECT_EQ(noise[1].data1, WordBytes({5, 6}));  // the pair just received
  ClearEvents();
  ClearPosted();
}

// Counts clipped to their records, texts cut to their fields.
TEST_F(DgDevInfoNtfTest, CountsAreClippedAndTextsCut) {
  // The texts hold more entries than fit, 20 modes for 16 places and 33 devices for 32, and the
  // values follow the position so that the last entry kept can be recognised.
  std::string modes, devices;
  // Modes count from 1, so place 15 must hold 16. The addresses below count from 0, so place 31
  // must hold 31.
  for (int i = 0; i < 20; ++i) modes += "SceneModeCap: " + std::to_string(i + 1) + " ";
  for (int i = 0; i < 33; ++i) devices += "cameralist { ip: " + std::to_string(i) + " } ";
  // Both texts are longer than their fields: 300 characters where 256 are kept, and 100 where 64
  // are kept.
  const std::string longPath(300, 'p'), longPack(100, 'k');
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_DeviceCameraSceneMode_Rsp, {U(1), {"mt.TCameraSceneModeCapList", modes}}, 7145,
       Struct<TCameraSceneModeCaps_Api>([](const TCameraSceneModeCaps_Api& c) {
         // The count is the number kept, not the 20 that were sent. A reader that loops up to
         // byCount thus stays inside the array of 16.
         EXPECT_EQ(c.byCount, 16u);
         EXPECT_EQ(c.abySceneMode[15], 16u);
       })},
      {ev::Ev_MT_BLL_HD_GetCameraListCfg_Ntf, {{"mt.TMTHDCameraList", devices}}, 7099,
       Struct<TMTHDCameraList_Api>([](const TMTHDCameraList_Api& l) {
         EXPECT_EQ(l.byCameralistNum, 32u);
         EXPECT_EQ(l.atCameralist[31].dwIp, 31u);
       })},
      {ev::Ev_MT_BLL_FileExistCheck_Rsp, {B(false), Str(longPath), U(1)}, 7065,
       Struct<TFileExistCheck_Api>([&](const TFileExistCheck_Api& f) {
         // Reading achPath as a C string also proves the terminator: the string ends after 256
         // characters only if a zero follows them. The lambda may capture the long text by
         // reference, because the rows are run before this test returns.
         EXPECT_EQ(std::string(f.achPath), longPath.substr(0, 256));
       })},
      {ev::Ev_MT_BLL_DeviceCameraUpgradePack_Rsp, {U(2), Str(longPack)}, 7146,
       [&](const ObjEvent& e) { EXPECT_EQ(objtest::TextAt(e.data2, 0, 65), longPack.substr(0, 64)); }},
      {ev::Ev_MT_BLL_DeviceCameraUpgradePack_Rsp, {U(2), Str("")}, 7146,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len2, 65u);
         EXPECT_TRUE(objtest::AllZero(e.data2));
       }},
  };
  RunNtfRows(rows);
}

// Every list at its capacity + 1: the count says how many were taken.
TEST_F(DgDevInfoNtfTest, EveryListKeepsItsCapacity) {
  // Builds a record in text form with the same item n times. The blank after each one keeps
  // neighbours apart, which matters for bare fields such as "FpgaVersion: 3".
  auto times = [](int n, const std::string& item) {
    std::string out;
    for (int i = 0; i < n; ++i) out += item + " ";
    return out;
  };
  std::string paths;
  // Entries run from /p0 to /p512, 513 in all for a list of 512. Numbered paths let the check name
  // the last one that was kept.
  for (int i = 0; i < 513; ++i) paths += "path_unit_list { file_type: 0 path: \"/p" + std::to_string(i) + "\" } ";
  // This record has two levels, each with its own limit: 21 ports in an entry that holds 20, and
  // the entry repeated 6 times in a list that holds 5. Both limits are overrun in one message.
  const std::string portList = "video_cap_list { video_type: 1 " + times(21, "video_port: 1") + "}";
  // In most rows the entries are identical, as the count alone is under test. If a capacity in a
  // struct changes, the count here and the repetition number must move together, so that the
  // message stays one entry too long.
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_MtmpAudioInputState_Rsp,
       {{"mt.TMultiAudInputState", times(17, "audio_input_state { emAudInputType: 1 bUsed: true }")}}, 7046,
       Struct<TMultiAudInputState_Api>(
           [](const TMultiAudInputState_Api& l) { EXPECT_EQ(l.byAudioInputStateNum, 16u); })},
      {ev::Ev_MT_BLL_MtmpAudioOutputState_Rsp,
       {{"mt.TMultiAudOutputState", times(9, "audio_output_state { emAudOutputType: 1 }")}}, 7047,
       Struct<TMultiAudOutputState_Api>(
           [](const TMultiAudOutputState_Api& l) { EXPECT_EQ(l.byAudioOutputStateNum, 8u); })},
      {ev::Ev_MT_BLL_MtmpVideoInPortCap_Rsp, {{"mt.TMTHDVidInPortCapList", times(6, portList)}}, 7049,
       Struct<TMTHDVidInPortCapList_Api>([](const TMTHDVidInPortCapList_Api& l) {
         // The outer list stops at 5, and even its last entry has its ports cut to 20, so the
         // inner limit is applied to every entry kept and not just to the first.
         EXPECT_EQ(l.byVideoCapListCount, 5u);
         EXPECT_EQ(l.atVideoCapList[4].byVideoPortNum, 20u);
       })},
      {ev::Ev_MT_BLL_MtmpVidSrcStatus_Ntf, {{"mt.TMtVidSrcInfoList", times(21, "video_src_status { frame_rate: 25 }")}},
       7054, Struct<TMtVidSrcInfoList_Api>([](const TMtVidSrcInfoList_Api& l) { EXPECT_EQ(l.byVideoSrcStatusNum, 20u); })},
      {ev::Ev_MT_BLL_MtmpVidInPortRes_Ntf,
       {{"mt.TMtVidInPortResInfoList", times(33, "video_inport_status { frame_rate: 25 }")}}, 7060,
       Struct<TMtVidInPortResInfoList_Api>(
           [](const TMtVidInPortResInfoList_Api& l) { EXPECT_EQ(l.dwVideoInportStatusNum, 32u); })},
      {ev::Ev_MT_BLL_FpgaVersionList_Rsp, {{"mt.TFpgaVersionList", times(17, "FpgaVersion: 3")}}, 7098,
       Struct<TFpgaVersionList_Api>([](const TFpgaVersionList_Api& l) { EXPECT_EQ(l.byFpgaVersionNum, 16u); })},
      {ev::Ev_MT_BLL_MicrophoneBatteryLevel_Ntf, {{"mt.TMTMicInfo", times(17, "MicStatus { MicId: 1 }")}}, 7074,
       Struct<TMTMicInfo_Api>([](const TMTMicInfo_Api& l) { EXPECT_EQ(l.dwMicStatusNum, 16u); })},
      {ev::Ev_MT_BLL_HD_SetRfMatchStateListCfg_Ntf,
       {{"mt.TMTRfMatchStateList", times(17, "rf_match_status { matched_id: 1 }")}}, 7080,
       Struct<TMTRfMatchStateList_Api>([](const TMTRfMatchStateList_Api& l) { EXPECT_EQ(l.dwRfMatchStatusNum, 16u); })},
      {ev::Ev_MT_BLL_MicrophoneInfo_Rsp, {{"mt.TMicVersionList", times(17, "MicVer { MicId: 1 }")}}, 7086,
       Struct<TMicVersionList_Api>([](const TMicVersionList_Api& l) { EXPECT_EQ(l.byMicVerNum, 16u); })},
      {ev::Ev_MT_BLL_MicrophoneState_Ntf, {{"mt.TMicUpgradeStateList", times(9, "MicUpgradeState { MicId: 1 }")}}, 7091,
       Struct<TMicUpgradeStateList_Api>([](const TMicUpgradeStateList_Api& l) { EXPECT_EQ(l.byMicUpgradeStateNum, 8u); })},
      {ev::Ev_MT_BLL_InquirePathStructure_Rsp, {Str("/"), {"mt.TMTPathStructureDetail", paths}}, 7058,
       [](const ObjEvent& e) {
         // As in the first test, the size is settled before the bytes are read as the struct;
         // index 511 lies near its very end.
         ASSERT_EQ(e.len2, sizeof(TMTPathStructureDetail_Api));
         auto tree = objtest::As<TMTPathStructureDetail_Api>(e.data2);
         EXPECT_EQ(tree->dwCount, 512u);
         EXPECT_STREQ(tree->atPathUnit[511].achPath, "/p511");
       }},
  };
  RunNtfRows(rows);
}

// The remote-loop handler's three names, and its log line.
TEST_F(DgDevInfoNtfTest, TheLoopStateAnswersAndTheConferenceLoopRaiseTheirOwnEvents) {
  // The capture has to be in place before the first delivery, or the handler's line would be
  // written before anything listens. It writes to a file in the test's temporary directory.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/dg_devinfo_loop.log", {{"MDL_MTAPI_DGNS", "mtapi"}});
  // Three deliveries, two events: the last one lacks the result flag and must add nothing. The
  // third name that leads to this handler, the plain remote loop answer with event 7070, is
  // covered by the first table.
  Deliver(ev::Ev_MT_BLL_GetAudRmtLoopState_Rsp, {U(1), U(2), B(true)});
  Deliver(ev::Ev_MT_BLL_Conf_RemoteLoop_Ntf, {U(1), U(2), B(true)});
  Deliver(ev::Ev_MT_BLL_GetAudRmtLoopState_Rsp, {U(1), U(2)});
  ASSERT_EQ(Events().size(), 2u);
  EXPECT_EQ(Events()[0].id, 7149u);
  EXPECT_EQ(Events()[1].id, 7043u);
  // The payloads are compared with each other byte for byte. With equal bodies, the event id is
  // the one thing that tells a receiver which message it was.
  EXPECT_EQ(Events()[0].data1, Events()[1].data1);
  // The line has to name the message that was delivered, since one handler serves several names
  // and its function name alone would not tell them apart. The record looked for belongs to the
  // second delivery, with type 1, index 2 and result 1.
  EXPECT_TRUE(objtest::HasLogRecord(
      log.Text(), "[CMtDeviceInfo::OnRemoteLoop_Ntf] emCompType=1, emComIdx=2, bResult=1, msg=Ev_MT_BLL_Conf_RemoteLoop_Ntf"))
      << log.Text();
  ClearEvents();
  ClearPosted();
}

}  // namespace dg_devinfo_ntf_test
