// The diagnose package's frame on the real API: start and stop, the session
// hooks and check, the entries' answers (the check's code as it is), the
// factory and its ids, the function set (its members, subscription and login
// re-bind), the package object (the session limit, the callback), a
// destroyed session's set and the version command.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "dg_fixture.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_diagnose.h"
#include "mtapi/mtdeviceinfo.h"
#include "mtapi/mtserverinfo.h"
#include "mtapi_baseapi.h"
#include "mtapitesting/api_events.h"
#include "mtcallinfo.h"
#include "mtdgns_ids.h"
#include "mtdgns_objref.h"
#include "mtdiagnoseapi.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "package_frame_cases.h"
#include "structcommon.pb.h"
#include "zur/shell.h"
#include "zur/zur.h"
#include "zurtest/telnet_capture.h"

namespace {

constexpr uint8_t kDgFrameKey[32] = {0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9, 0xBA, 0xCB,
                                     0xDC, 0xED, 0xFE, 0x0F, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76,
                                     0x87, 0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F, 0x1E};

// The diagnose sessions' subscription, in order.
const char* const kDgSubscribed[] = {
    ev::Ev_MT_BLL_CodecAudOutPower_Ntf,
    ev::Ev_MT_BLL_CodecAudInPower_Ntf,
    ev::Ev_MT_BLL_CodecRibbonTest_Ntf,
    ev::Ev_MT_BLL_AutoAudioDelayCheckNtf,
    ev::Ev_MT_BLL_Conf_RemoteLoop_Ntf,
    ev::Ev_MT_BLL_LocalLoop_Ntf,
    ev::Ev_MT_BLL_LocalSingleLoop_Ntf,
    ev::Ev_MT_BLL_MtmpVideoInPortCap_Ntf,
    ev::Ev_MT_BLL_HD_SetUsbStatusRt_Ntf,
    ev::Ev_MT_BLL_MtmpVidInPortRes_Ntf,
    ev::Ev_MT_BLL_HD_GetCameraListCfg_Ntf,
    ev::Ev_MT_BLL_NetCaptureState_Ntf,
    ev::Ev_MT_BLL_ExportNetCapture_Rsp,
    ev::Ev_MT_BLL_ExportLog_Rsp,
    ev::Ev_MT_BLL_BandwidthTestResult_Ntf,
    ev::Ev_MT_BLL_ExportLogProgress_Ntf,
    ev::Ev_MT_BLL_ExportNetCaptureProgress_Ntf,
    ev::Ev_MT_BLL_DeleteNetCapFile_Ntf,
    ev::Ev_MT_BLL_MtmpVidSrcStatus_Ntf,
    ev::Ev_MT_BLL_HDMtStartSucess_Ntf,
    ev::Ev_MT_BLL_AddrBookExportProgress_Ntf,
    ev::Ev_MT_BLL_AddrBookImportProgress_Ntf,
    ev::Ev_MT_BLL_MicrophoneConnectStatus_Ntf,
    ev::Ev_MT_BLL_MicrophoneBatteryLevel_Ntf,
    ev::Ev_MT_BLL_MicrophoneVersionStatus_Ntf,
    ev::Ev_MT_BLL_MicrophoneUpgrade_Ntf,
    ev::Ev_MT_BLL_HD_SetRfMatchStateListCfg_Ntf,
    ev::Ev_MT_BLL_OsdSnapshotBrowse_Ntf,
    ev::Ev_MT_BLL_SyncTooltipBox_Ntf,
    ev::Ev_MT_BLL_WirelessMicrophoneBatteryLow_Ntf,
    ev::Ev_MT_BLL_MicrophoneInfo_Ntf,
    ev::Ev_MT_BLL_Diagnose_ServerTest_Ntf,
    ev::Ev_MT_BLL_MicrophoneState_Ntf,
    ev::Ev_MT_BLL_MicrophoneUpload_Ntf,
    ev::Ev_MT_BLL_MicUpgradeFileImportProgress_Ntf,
    ev::Ev_MT_BLL_AllLogFileExportProgress_Ntf,
    ev::Ev_MT_BLL_IspImgInf_WhiteBalance_Ntf,
    ev::Ev_MT_BLL_IspImgInf_Shutter_Ntf,
    ev::Ev_MT_BLL_IspImgInf_Aperture_Ntf,
    ev::Ev_MT_BLL_IspImgInf_ExposureMode_Ntf,
    ev::Ev_MT_BLL_IspImgInf_ISO_Ntf,
    ev::Ev_MT_BLL_IspImgInf_Sharpness_Ntf,
    ev::Ev_MT_BLL_IspImgInf_Noise_Ntf,
    ev::Ev_MT_BLL_IspImgInf_xdNoise_Ntf,
    ev::Ev_MT_BLL_IspImgInf_SharpnessV2_Ntf,
    ev::Ev_MT_BLL_IspImgInf_ExposureGain_Ntf,
    ev::Ev_MT_BLL_IspImgInf_WhiteBalanceGain_Ntf,
    ev::Ev_MT_BLL_IspImgInf_Gamma_Ntf,
    ev::Ev_MT_BLL_IspImgInf_Defog_Ntf,
    ev::Ev_MT_BLL_IspImgInf_DigDynSwitch_Ntf,
    ev::Ev_MT_BLL_IspImgInf_DigDynLevel_Ntf,
    ev::Ev_MT_BLL_IspImgInf_BackLightSwitch_Ntf,
    ev::Ev_MT_BLL_IspImgInf_BackLightLevel_Ntf,
    ev::Ev_MT_BLL_CodecSetOsdOpen_Ntf,
    ev::Ev_MT_BLL_CodecSetOsdClose_Ntf,
    ev::Ev_MT_BLL_HD_SetCameraImgModeCfg_Ntf,
    ev::Ev_MT_BLL_HD_SetCameraPersonFirstCfg_Ntf,
    ev::Ev_MT_BLL_DeviceCameraSceneMode_Ntf,
    ev::EV_MT_BLL_SetSubAudExpansion_Ntf,
    ev::Ev_MT_BLL_ExportDiagInfo_Ntf,
    ev::Ev_MT_BLL_ExportDiagInfoProgress_Ntf,
    ev::Ev_MT_BLL_MtQkState_Ntf,
    ev::Ev_MT_BLL_SetIspParam_Ntf,
    ev::Ev_MT_BLL_SetAiCamera_Ntf,
    ev::Ev_MT_BLL_PeopleCountingResult_Ntf,
    ev::Ev_MT_BLL_FaceCheckInInfo_Ntf,
    ev::Ev_MT_BLL_ElectricFan_Ntf,
    ev::Ev_MT_BLL_UploadZip_Ntf,
};

// The package as the shared frame cases see it.
struct DgFrame {
  using Module = DgnsModule;
  static constexpr uint32_t kNotUp = ERR_MTAPI_DGNS_NOT_INITED;
  static constexpr uint32_t kPost = ERR_MTAPI_DGNS_POST;
  static constexpr const char* kUnknownNtf = ev::Ev_MT_BLL_ImQuantum_Ntf;  // the IM package's, none of ours
  static constexpr bool kHooksAndCallback = true;
  static constexpr bool kCheckOtherAfterStop = false;
  static std::span<const mtpkg::MemberRow> Members() { return {DgnsTraits::kMembers, DgnsTraits::kMemberCount}; }
  static const char* FirstSubscribed() { return kDgSubscribed[0]; }
  static uint32_t Init() { return ZrtMt_DiagnoseInit(); }
  static uint32_t Uninit() { return ZrtMt_DiagnoseUninit(); }
  static uint32_t IsInited() { return ZrtMt_DiagnoseIsInited(); }
  static uint32_t Check(uint32_t sid) { return CheckDiagnoseSession(sid); }
  static uint32_t Create(uint32_t sid) { return ZrtMt_DiagnoseCreateInstance(sid); }
  static uint32_t Destroy(uint32_t sid) { return ZrtMt_DiagnoseDestoryInstance(sid); }
  static uint32_t SessionInfo(uint32_t tag, uint32_t src, uint32_t node, uint32_t dst, uint32_t sid,
                              const uint8_t* key, const uint16_t* len, uint32_t type) {
    return SetDiagnoseSessionInfo(tag, src, node, dst, sid, key, len, type);
  }
  static uint32_t NotifyCallback(MtApiNotifyCallback cb) { return SetDiagnoseNotifyCallback(cb); }
  static uint32_t Deliver(CMtMsg* msg, uint32_t sid) { return uint32_t(OnDiagnosePackageMsg(msg, 0, 0, sid)); }
};

class DgFrameTest : public pkgframe::FrameTest<dgtest::DgApiTest, DgFrame> {};

// ---- the package's edge cases, in order on one package -------------------------------

TEST_F(DgFrameTest, StartStopHooksChecksAndEntriesFollowTheirAnswers) {
  TMTTotalUsedPort_Api* ports = new TMTTotalUsedPort_Api{};
  uint32_t runTime = 0;
  pkgframe::OwnSteps own;
  own.started = {
      {"an entry for an unknown session", [] { return ZrtMt_GetPortInfoReq(2); }, 1},
      {"a getter for an unknown session", [&] { return ZrtMt_GetMTRunTime(&runTime, 2); }, 1},
  };
  own.up = {{"the same flag", [] { return IsDiagnoseApiInited(); }, 1}};
  own.stopped = {
      {"an entry after the stop", [] { return ZrtMt_GetPortInfoReq(1); }, ERR_MTAPI_DGNS_NOT_INITED},
      {"an entry of an unknown session after the stop", [] { return ZrtMt_GetTerInfoReq(2); },
       ERR_MTAPI_DGNS_NOT_INITED},
      {"a getter after the stop", [&] { return ZrtMt_GetPortInfo(ports, 1); }, ERR_MTAPI_DGNS_NOT_INITED},
      {"a null getter after the stop", [] { return ZrtMt_GetMTRunTime(nullptr, 1); }, ERR_MTAPI_DGNS_NOT_INITED},
      {"the on-demand statistics after the stop", [] { return ZrtMt_PostCallStatistics(1); },
       ERR_MTAPI_DGNS_NOT_INITED},
  };
  own.restarted = {{"its entries post again", [] { return ZrtMt_GetPortInfoReq(1); }, 0}};
  pkgframe::RunSteps(pkgframe::StartStopSteps<DgFrame>(own));
  delete ports;
  EXPECT_EQ(runTime, 0u) << "an unreached getter writes nothing";
  // The restart subscribed session 1 once more; the last step posted its
  // request; nothing else went out.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_Subscribe_Cmd));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DiagnoseGetPortInfo_Req));
  ExpectNothingPosted();
  EXPECT_TRUE(Events().empty());
}

TEST_F(DgFrameTest, EntriesAnswerTheChecksCodeAsItIs) {
  struct Row {
    const char* what;
    uint32_t sessionId;
    bool up;
    uint32_t expected;
  } rows[] = {
      {"session 1, up", 1, true, 0},
      {"unknown session, up", 2, true, 1},
      {"session 0, up", 0, true, 1},
      {"the highest id, up", 0xFFFFFFFFu, true, 1},
      {"session 1, down", 1, false, ERR_MTAPI_DGNS_NOT_INITED},
      {"unknown session, down", 2, false, ERR_MTAPI_DGNS_NOT_INITED},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if (!r.up) (void)ZrtMt_DiagnoseUninit();
    if (r.up && ZrtMt_DiagnoseIsInited() == 0) {
      ASSERT_EQ(ZrtMt_DiagnoseInit(), 0u);
    }
    ClearPosted();
    EXPECT_EQ(ZrtMt_GetTerInfoReq(r.sessionId), r.expected);
    EXPECT_EQ(ZrtMt_DiagnoseGetMTRunTimeReq(r.sessionId), r.expected);
    TTerminalInfo_Api ter{};
    EXPECT_EQ(ZrtMt_GetTerInfo(&ter, r.sessionId), r.expected);
    if (r.expected == 0) {
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DiagnoseGetTerInfo_Req));
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Req));
    }
    ExpectNothingPosted();
  }
  MtDgnsObjRef<IMtApiIF> none(1, MtGuid(0x01020304, 0x0506, 0x0708, 0x090A, 0x0B0C0D0E0F10));
  EXPECT_FALSE(none);
  EXPECT_EQ(none.Code(), ERR_MTAPI_DGNS_NOT_INITED) << "the package is down after the last row";
  ASSERT_EQ(ZrtMt_DiagnoseInit(), 0u);
  MtDgnsObjRef<IMtApiIF> missing(1, MtGuid(0x01020304, 0x0506, 0x0708, 0x090A, 0x0B0C0D0E0F10));
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.Code(), 1u) << "an interface the set does not hold";
}

TEST(DgStart, BeforeTheApiCoreTheStartAnswersOneAndThePackageStaysDown) {
  ASSERT_EQ(ZrtMt_IsBSInited(), 0);
  EXPECT_EQ(ZrtMt_DiagnoseInit(), 1u);
  EXPECT_EQ(ZrtMt_DiagnoseIsInited(), 0u);
  EXPECT_EQ(CheckDiagnoseSession(1), ERR_MTAPI_DGNS_NOT_INITED);
  EXPECT_EQ(ZrtMt_GetPortInfoReq(1), ERR_MTAPI_DGNS_NOT_INITED);
  EXPECT_EQ(ZrtMt_DiagnoseUninit(), ERR_MTAPI_DGNS_NOT_INITED);
}

TEST(DgEntries, EveryEntryFunctionOfTheTablesIsLinked) {
  for (uint32_t i = 0; i < kMtDgnsEntryCount; ++i) EXPECT_NE(kMtDgnsEntries[i], nullptr) << i;
}

// ---- a session made before the start -----------------------------------------------------

TEST_F(DgFrameTest, ASessionMadeBeforeTheStartGetsItsSetBindingAndOneSubscription) {
  ASSERT_EQ(ZrtMt_DiagnoseUninit(), 0u);
  ClearPosted();
  ASSERT_EQ(ZrtMt_DiagnoseInit(), 0u);
  EXPECT_EQ(Subscriptions(), 1u);
  EXPECT_EQ(Posted().size(), 1u) << "the subscription and nothing else";
  ClearPosted();
  ExpectSetBoundAsTheBaseSession();
  EXPECT_EQ(ZrtMt_GetPortInfoReq(1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DiagnoseGetPortInfo_Req));
}

// ---- the subscription --------------------------------------------------------------

TEST_F(DgFrameTest, SubscriptionIsOneMessageOfTheSixtyEightNamesInOrder) {
  const mt::TSubsMsgID* subs = SubscribeAgain();
  ASSERT_NE(subs, nullptr);
  ASSERT_EQ(subs->msgid_size(), 68);
  ASSERT_EQ(std::size(kDgSubscribed), 68u);
  for (int i = 0; i < 68; ++i) EXPECT_EQ(subs->msgid(i), kDgSubscribed[i]) << i;
  const std::set<std::string> unique(subs->msgid().begin(), subs->msgid().end());
  EXPECT_EQ(unique.size(), 68u) << "each name once";
  // None of the four answers of the call and terminal objects: they come
  // back to the session that asked.
  for (const char* answer : {ev::Ev_MT_BLL_DiagnoseGetPortInfo_Rsp, ev::Ev_MT_BLL_CodecGetStatistic_Rsp,
                             ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Rsp, ev::Ev_MT_BLL_DiagnoseGetTerInfo_Rsp})
    EXPECT_EQ(unique.count(answer), 0u) << answer;
}

// ---- the login re-bind ---------------------------------------------------------------

TEST_F(DgFrameTest, AnAcceptedLoginMakesTheNextPostSealedARefusedOneChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(LoginRebindCases(kDgFrameKey, 0x5252, [] { return ZrtMt_GetTerInfoReq(1); },
                                           ev::Ev_MT_BLL_DiagnoseGetTerInfo_Req));
  ExpectMemberHasKey(IID_IMtDetect);
}

// ---- a destroyed session's set -----------------------------------------------------------

TEST_F(DgFrameTest, ADestroyedSessionsSetGoesAndTheNewSessionGetsAFreshOne) {
  DestroyedSetCases([] { return ZrtMt_GetPortInfoReq(1); }, ev::Ev_MT_BLL_DiagnoseGetPortInfo_Req);
}

// ---- the set and its members ---------------------------------------------------------------

TEST_F(DgFrameTest, TheSetAnswersItsFiveMembersAndRefusesOtherIds) {
  IMtFSet* set = Set(1);
  ASSERT_NE(set, nullptr);
  for (const TMtApiGuid* iid : {&IID_IMtCallInfo, &IID_IMtDeviceInfo, &IID_IMtTerminalInfo, &IID_IMtServerInfo,
                                &IID_IMtDetect})
    ExpectSetAnswersMember(set, *iid);
  ExpectSetRefusesOtherIds(set);
  ExpectUnknownNameChangesNothing(set);
  set->Release();
}

TEST(DgFactory, MakesEverySevenClassesOnceReferencedAndRefusesOtherIds) {
  ASSERT_EQ(DgnsTraits::kFactoryCount, 7u);
  for (const mtpkg::FactoryRow& row :
       std::span<const mtpkg::FactoryRow>(DgnsTraits::kFactory, DgnsTraits::kFactoryCount)) {
    IMtApiIF* obj = nullptr;
    ASSERT_EQ(CreateDiagnoseObject(*row.clsid, &obj, nullptr), 0u);
    ASSERT_NE(obj, nullptr);
    void* p = nullptr;
    ASSERT_EQ(obj->QueryInterface(*row.iid, &p, 0), 0u);
    EXPECT_EQ(p, obj);
    EXPECT_EQ(obj->Release(), 1);
    if (row.iid != &IID_IMtApi && row.iid != &IID_IMtFSet) {
      ASSERT_EQ(obj->QueryInterface(IID_IMtApiIF, &p, 0), 0u) << "the root id";
      EXPECT_EQ(p, obj);
      EXPECT_EQ(obj->Release(), 1);
    }
    EXPECT_EQ(obj->GetErrCode(1), ERR_MTAPI_DGNS_NOT_INITED) << "error module 8";
    EXPECT_EQ(obj->Release(), 0) << "the factory's one reference";
  }
  IMtApiIF* out = reinterpret_cast<IMtApiIF*>(&out);
  EXPECT_EQ(CreateDiagnoseObject(IID_IMtCallInfo, &out, nullptr), 1u) << "an interface id is no class id";
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(GetDiagnoseErrCode(10), ERR_MTAPI_DGNS_POST);
}

// ---- the package object ---------------------------------------------------------------

uint32_t DgApiCountingCallback(uint32_t, const void*, const void*, uint32_t, uint32_t, uint16_t) { return 0; }
uint32_t DgApiSecondCallback(uint32_t, const void*, const void*, uint32_t, uint32_t, uint16_t) { return 0; }

TEST(DgApiObject, HoldsAtMost128SetsAndANewCallbackReachesEverySetOnce) {
  IMtApi* api = pkgframe::MakeApiObject(&CreateDiagnoseObject, CLSID_CMtDiagnoseApi);
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->DestroySession(1), 1u) << "no set";
  ASSERT_NO_FATAL_FAILURE(pkgframe::FillToTheLimit(api));
  ASSERT_NO_FATAL_FAILURE(pkgframe::DestroyAndRemakeSeven(api));
  EXPECT_EQ(api->CreateSession(200), 1u) << "128 again";

  // A new notify callback reaches every set, and through it every member,
  // once: a second callback replaces it everywhere.
  std::vector<uint32_t> sids;
  for (uint32_t sid = 1; sid <= 128; ++sid) sids.push_back(sid);
  for (auto cb : {&DgApiCountingCallback, &DgApiSecondCallback}) {
    api->SetNotifyCallback(cb);
    pkgframe::ExpectCallbackOnSets(api, cb, sids, {&IID_IMtCallInfo, &IID_IMtTerminalInfo, &IID_IMtDetect});
  }
  EXPECT_EQ(api->DestroyAllSessions(), 0u);
  EXPECT_EQ(api->Release(), 0);
}

// ---- the id table ---------------------------------------------------------------------

TEST(DgIds, TheStandardAndTheStoredFormNameTheSameSixteenBytes) {
  ASSERT_EQ(kDgnsIdCount, 15u) << "root, IMtApi, IMtFSet, the two package classes, five classes with their interfaces";
  pkgframe::ExpectIdTable({kDgnsIds, kDgnsIdCount});
  // As the design writes them: the stored bytes of the package object and
  // of the two objects' interfaces.
  static_assert(mtpkg::MtGuidSame(mtpkg::MtGuidStored("81dd4317-8488-0648-9b0c-79d34f935baa"), CLSID_CMtDiagnoseApi));
  static_assert(mtpkg::MtGuidSame(mtpkg::MtGuidStored("b14ff14e-91d7-db41-a486-fc7babef9e4e"), IID_IMtCallInfo));
  static_assert(mtpkg::MtGuidSame(mtpkg::MtGuidStored("fd009e3d-a482-7b4b-bbe7-eb466489e6e1"), IID_IMtTerminalInfo));
  const uint8_t callInfo[16] = {0xb1, 0x4f, 0xf1, 0x4e, 0x91, 0xd7, 0xdb, 0x41,
                                0xa4, 0x86, 0xfc, 0x7b, 0xab, 0xef, 0x9e, 0x4e};
  EXPECT_EQ(std::memcmp(&IID_IMtCallInfo, callInfo, 16), 0);
}

// ---- the version command ---------------------------------------------------------------

TEST_F(DgFrameTest, VersionCommandPrintsOneLine) {
  pkgframe::ExpectVersionLine("mtdiagnoseapiver", "version: mtdiagnoseapi-1.1.20140317   compile time: ",
                              ",mtdiagnoseapi r");
}

}  // namespace
