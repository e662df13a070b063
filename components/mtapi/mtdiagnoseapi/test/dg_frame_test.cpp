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
    "Ev_MT_BLL_CodecAudOutPower_Ntf",
    "Ev_MT_BLL_CodecAudInPower_Ntf",
    "Ev_MT_BLL_CodecRibbonTest_Ntf",
    "Ev_MT_BLL_AutoAudioDelayCheckNtf",
    "Ev_MT_BLL_Conf_RemoteLoop_Ntf",
    "Ev_MT_BLL_LocalLoop_Ntf",
    "Ev_MT_BLL_LocalSingleLoop_Ntf",
    "Ev_MT_BLL_MtmpVideoInPortCap_Ntf",
    "Ev_MT_BLL_HD_SetUsbStatusRt_Ntf",
    "Ev_MT_BLL_MtmpVidInPortRes_Ntf",
    "Ev_MT_BLL_HD_GetCameraListCfg_Ntf",
    "Ev_MT_BLL_NetCaptureState_Ntf",
    "Ev_MT_BLL_ExportNetCapture_Rsp",
    "Ev_MT_BLL_ExportLog_Rsp",
    "Ev_MT_BLL_BandwidthTestResult_Ntf",
    "Ev_MT_BLL_ExportLogProgress_Ntf",
    "Ev_MT_BLL_ExportNetCaptureProgress_Ntf",
    "Ev_MT_BLL_DeleteNetCapFile_Ntf",
    "Ev_MT_BLL_MtmpVidSrcStatus_Ntf",
    "Ev_MT_BLL_HDMtStartSucess_Ntf",
    "Ev_MT_BLL_AddrBookExportProgress_Ntf",
    "Ev_MT_BLL_AddrBookImportProgress_Ntf",
    "Ev_MT_BLL_MicrophoneConnectStatus_Ntf",
    "Ev_MT_BLL_MicrophoneBatteryLevel_Ntf",
    "Ev_MT_BLL_MicrophoneVersionStatus_Ntf",
    "Ev_MT_BLL_MicrophoneUpgrade_Ntf",
    "Ev_MT_BLL_HD_SetRfMatchStateListCfg_Ntf",
    "Ev_MT_BLL_OsdSnapshotBrowse_Ntf",
    "Ev_MT_BLL_SyncTooltipBox_Ntf",
    "Ev_MT_BLL_WirelessMicrophoneBatteryLow_Ntf",
    "Ev_MT_BLL_MicrophoneInfo_Ntf",
    "Ev_MT_BLL_Diagnose_ServerTest_Ntf",
    "Ev_MT_BLL_MicrophoneState_Ntf",
    "Ev_MT_BLL_MicrophoneUpload_Ntf",
    "Ev_MT_BLL_MicUpgradeFileImportProgress_Ntf",
    "Ev_MT_BLL_AllLogFileExportProgress_Ntf",
    "Ev_MT_BLL_IspImgInf_WhiteBalance_Ntf",
    "Ev_MT_BLL_IspImgInf_Shutter_Ntf",
    "Ev_MT_BLL_IspImgInf_Aperture_Ntf",
    "Ev_MT_BLL_IspImgInf_ExposureMode_Ntf",
    "Ev_MT_BLL_IspImgInf_ISO_Ntf",
    "Ev_MT_BLL_IspImgInf_Sharpness_Ntf",
    "Ev_MT_BLL_IspImgInf_Noise_Ntf",
    "Ev_MT_BLL_IspImgInf_xdNoise_Ntf",
    "Ev_MT_BLL_IspImgInf_SharpnessV2_Ntf",
    "Ev_MT_BLL_IspImgInf_ExposureGain_Ntf",
    "Ev_MT_BLL_IspImgInf_WhiteBalanceGain_Ntf",
    "Ev_MT_BLL_IspImgInf_Gamma_Ntf",
    "Ev_MT_BLL_IspImgInf_Defog_Ntf",
    "Ev_MT_BLL_IspImgInf_DigDynSwitch_Ntf",
    "Ev_MT_BLL_IspImgInf_DigDynLevel_Ntf",
    "Ev_MT_BLL_IspImgInf_BackLightSwitch_Ntf",
    "Ev_MT_BLL_IspImgInf_BackLightLevel_Ntf",
    "Ev_MT_BLL_CodecSetOsdOpen_Ntf",
    "Ev_MT_BLL_CodecSetOsdClose_Ntf",
    "Ev_MT_BLL_HD_SetCameraImgModeCfg_Ntf",
    "Ev_MT_BLL_HD_SetCameraPersonFirstCfg_Ntf",
    "Ev_MT_BLL_DeviceCameraSceneMode_Ntf",
    "EV_MT_BLL_SetSubAudExpansion_Ntf",
    "Ev_MT_BLL_ExportDiagInfo_Ntf",
    "Ev_MT_BLL_ExportDiagInfoProgress_Ntf",
    "Ev_MT_BLL_MtQkState_Ntf",
    "Ev_MT_BLL_SetIspParam_Ntf",
    "Ev_MT_BLL_SetAiCamera_Ntf",
    "Ev_MT_BLL_PeopleCountingResult_Ntf",
    "Ev_MT_BLL_FaceCheckInInfo_Ntf",
    "Ev_MT_BLL_ElectricFan_Ntf",
    "Ev_MT_BLL_UploadZip_Ntf",
};

// The session's set (one reference), or null.
IMtFSet* DgFrameSet(uint32_t sessionId) {
  void* p = nullptr;
  if (DgnsModule::QuerySessionIF(sessionId, IID_IMtFSet, &p) != 0) return nullptr;
  return static_cast<IMtFSet*>(static_cast<IMtApiIF*>(p));
}

CMtMsg DgFrameLogin(bool result) {
  mt::TMtcLoginRet ret;
  ret.set_result(result);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
  msg.AddBody(ret);
  return msg;
}

class DgFrameTest : public dgtest::DgApiTest {
 protected:
  // Session 1's base function set (no reference; the API keeps it).
  IMtObject* BaseSet() {
    void* p = nullptr;
    if (QueryBsSessionIF(1, IID_IMtBaseFSet, &p) != 0 || p == nullptr) return nullptr;
    auto* set = static_cast<IMtApiIF*>(p);
    set->Release();
    return set;
  }
  // The subscriptions of the diagnose list among what was posted.
  size_t DgSubscriptions() {
    size_t n = 0;
    for (const auto& p : Posted()) {
      if (p->msg.GetMsgId() != ev::Ev_MT_Subscribe_Cmd) continue;
      const auto* subs = p->msg.GetBody<mt::TSubsMsgID>(0);
      if (subs != nullptr && subs->msgid_size() > 0 && subs->msgid(0) == kDgSubscribed[0]) ++n;
    }
    return n;
  }
};

// ---- the package's edge cases, in order on one package -------------------------------

struct DgFrameStep {
  const char* what;
  std::function<uint32_t()> call;
  uint32_t expected;
};

TEST_F(DgFrameTest, StartStopHooksChecksAndEntriesFollowTheirAnswers) {
  TMTTotalUsedPort_Api* ports = new TMTTotalUsedPort_Api{};
  uint32_t runTime = 0;
  const DgFrameStep steps[] = {
      {"session 1 got its set at the start", [] { return CheckDiagnoseSession(1); }, 0},
      {"no set for session 2", [] { return CheckDiagnoseSession(2); }, 1},
      {"an entry for an unknown session", [] { return ZrtMt_GetPortInfoReq(2); }, 1},
      {"a getter for an unknown session", [&] { return ZrtMt_GetMTRunTime(&runTime, 2); }, 1},
      {"the create hook with session 0 stores nothing", [] { return ZrtMt_DiagnoseCreateInstance(0); }, 0},
      {"still no set for session 0", [] { return CheckDiagnoseSession(0); }, 1},
      {"destroy hook for a session without a set", [] { return ZrtMt_DiagnoseDestoryInstance(7); }, 1},
      {"session info for a session without a set",
       [] { return SetDiagnoseSessionInfo(0, 0, 0, 0, 9, nullptr, nullptr, 0); }, 1},
      {"session info for session 1",
       [] {
         const uint16_t len = 0;
         return SetDiagnoseSessionInfo(0, 0x6E0001, 0, ZurMakeIID(106, 1), 1, nullptr, &len, 0);
       },
       0},
      {"a null notify callback keeps the earlier", [] { return SetDiagnoseNotifyCallback(nullptr); }, 1},
      {"a notify callback", [] { return SetDiagnoseNotifyCallback(&mtapitesting::RecordApiEvent); }, 0},
      {"a second start changes nothing", [] { return ZrtMt_DiagnoseInit(); }, 0},
      {"still up", [] { return ZrtMt_DiagnoseIsInited(); }, 1},
      {"the same flag", [] { return IsDiagnoseApiInited(); }, 1},
      {"the package callback delivers to session 1",
       [] {
         CMtMsg msg;
         msg.SetMsgId("Ev_MT_BLL_DgFrame_Unknown_Ntf");
         CMtApiLockScope lock(nullptr);
         return uint32_t(OnDiagnosePackageMsg(&msg, 0, 0, 1));
       },
       0},
      {"not to a session without a set",
       [] {
         CMtMsg msg;
         msg.SetMsgId("Ev_MT_BLL_DgFrame_Unknown_Ntf");
         CMtApiLockScope lock(nullptr);
         return uint32_t(OnDiagnosePackageMsg(&msg, 0, 0, 2));
       },
       1},
      {"stop", [] { return ZrtMt_DiagnoseUninit(); }, 0},
      {"down", [] { return ZrtMt_DiagnoseIsInited(); }, 0},
      {"check after the stop", [] { return CheckDiagnoseSession(1); }, ERR_MTAPI_DGNS_NOT_INITED},
      {"an entry after the stop", [] { return ZrtMt_GetPortInfoReq(1); }, ERR_MTAPI_DGNS_NOT_INITED},
      {"an entry of an unknown session after the stop", [] { return ZrtMt_GetTerInfoReq(2); },
       ERR_MTAPI_DGNS_NOT_INITED},
      {"a getter after the stop", [&] { return ZrtMt_GetPortInfo(ports, 1); }, ERR_MTAPI_DGNS_NOT_INITED},
      {"a null getter after the stop", [] { return ZrtMt_GetMTRunTime(nullptr, 1); }, ERR_MTAPI_DGNS_NOT_INITED},
      {"the on-demand statistics after the stop", [] { return ZrtMt_PostCallStatistics(1); },
       ERR_MTAPI_DGNS_NOT_INITED},
      {"the package callback after the stop",
       [] {
         CMtMsg msg;
         msg.SetMsgId("Ev_MT_BLL_DgFrame_Unknown_Ntf");
         return uint32_t(OnDiagnosePackageMsg(&msg, 0, 0, 1));
       },
       1},
      {"a second stop", [] { return ZrtMt_DiagnoseUninit(); }, ERR_MTAPI_DGNS_NOT_INITED},
      {"create hook while down", [] { return ZrtMt_DiagnoseCreateInstance(1); }, ERR_MTAPI_DGNS_NOT_INITED},
      {"destroy hook while down", [] { return ZrtMt_DiagnoseDestoryInstance(1); }, ERR_MTAPI_DGNS_NOT_INITED},
      {"session info while down", [] { return SetDiagnoseSessionInfo(0, 0, 0, 0, 1, nullptr, nullptr, 0); },
       ERR_MTAPI_DGNS_NOT_INITED},
      {"notify callback while down", [] { return SetDiagnoseNotifyCallback(&mtapitesting::RecordApiEvent); },
       ERR_MTAPI_DGNS_NOT_INITED},
      {"started again", [] { return ZrtMt_DiagnoseInit(); }, 0},
      {"session 1 has a set again", [] { return CheckDiagnoseSession(1); }, 0},
      {"its entries post again", [] { return ZrtMt_GetPortInfoReq(1); }, 0},
  };
  for (const DgFrameStep& s : steps) EXPECT_EQ(s.call(), s.expected) << s.what;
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
    if (r.up && ZrtMt_DiagnoseIsInited() == 0) ASSERT_EQ(ZrtMt_DiagnoseInit(), 0u);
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
  EXPECT_EQ(DgSubscriptions(), 1u);
  EXPECT_EQ(Posted().size(), 1u) << "the subscription and nothing else";
  ClearPosted();

  IMtObject* base = BaseSet();
  ASSERT_NE(base, nullptr);
  IMtFSet* set = DgFrameSet(1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetSrcIID(), 0x6E0001u);
  EXPECT_EQ(set->GetDstIID(), base->GetDstIID());
  EXPECT_EQ(set->GetDstNode(), base->GetDstNode());
  EXPECT_EQ(set->GetSessionTag(), base->GetSessionTag());
  EXPECT_EQ(set->GetNotifyCallback(), &mtapitesting::RecordApiEvent);
  for (const mtpkg::MemberRow& row :
       std::span<const mtpkg::MemberRow>(DgnsTraits::kMembers, DgnsTraits::kMemberCount)) {
    IMtApiIF* m = set->FindObject(*row.iid);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetSrcIID(), 0x6E0001u);
    EXPECT_EQ(m->GetDstIID(), base->GetDstIID());
    EXPECT_EQ(m->GetNotifyCallback(), &mtapitesting::RecordApiEvent);
    EXPECT_EQ(m->GetErrCode(10), ERR_MTAPI_DGNS_POST);
    m->Release();
  }
  set->Release();
  EXPECT_EQ(ZrtMt_GetPortInfoReq(1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DiagnoseGetPortInfo_Req));
}

// ---- the subscription --------------------------------------------------------------

TEST_F(DgFrameTest, SubscriptionIsOneMessageOfTheSixtyEightNamesInOrder) {
  IMtFSet* set = DgFrameSet(1);
  ASSERT_NE(set, nullptr);
  {
    CMtApiLockScope lock(nullptr);
    EXPECT_EQ(set->SubscribeMsg(), 0u);
  }
  set->Release();
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u) << "one subscription";
  const CMtMsg& msg = posted[0]->msg;
  EXPECT_EQ(msg.GetMsgId(), ev::Ev_MT_Subscribe_Cmd);
  ASSERT_EQ(msg.GetBodyCount(), 1u);
  const auto* subs = msg.GetBody<mt::TSubsMsgID>(0);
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
  IMtObject* base = BaseSet();
  ASSERT_NE(base, nullptr);
  const uint32_t capture = ZurMakeIID(coretest::kCoreCaptureApp, 1);
  const uint16_t keyLen = sizeof kDgFrameKey;
  struct Row {
    const char* what;
    bool withBody;
    bool result;
    bool rebinds;
  } rows[] = {
      {"refused", true, false, false},
      {"no body", false, false, false},
      {"accepted", true, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The base session's binding after a login that agreed on an SM4 key.
    base->SetSessionInfo(0x5252, 0x6E0001, 0, capture, kDgFrameKey, &keyLen, 4);
    (void)coretest::CoreCaptureTake();
    if (r.withBody) {
      DeliverMsg(DgFrameLogin(r.result));
    } else {
      CMtMsg bare;
      bare.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
      DeliverMsg(bare);
    }
    ClearPosted();
    EXPECT_EQ(ZrtMt_GetTerInfoReq(1), 0u);
    bus_.RunUntilIdle();
    const auto captured = coretest::CoreCaptureTake();
    if (r.rebinds) {
      ASSERT_EQ(captured.size(), 1u) << "the post went to the base session's new destination";
      EXPECT_EQ(captured[0].event, kEvMtApiSecure);
      EXPECT_EQ(captured[0].event, 29305);
      EXPECT_EQ(captured[0].srcId, 0x6E0001u);
      ExpectNothingPosted();
    } else {
      EXPECT_TRUE(captured.empty());
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DiagnoseGetTerInfo_Req)) << "still plain, to the access application";
    }
  }
  IMtFSet* set = DgFrameSet(1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetSessionTag(), 0x5252u);
  EXPECT_TRUE(set->HasSessionKey());
  IMtApiIF* detect = set->FindObject(IID_IMtDetect);
  ASSERT_NE(detect, nullptr);
  EXPECT_TRUE(detect->HasSessionKey()) << "the members took the key too";
  detect->Release();
  set->Release();
}

// ---- a destroyed session's set -----------------------------------------------------------

TEST_F(DgFrameTest, ADestroyedSessionsSetGoesAndTheNewSessionGetsAFreshOne) {
  IMtFSet* old = DgFrameSet(1);
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(ZrtMt_DestroySession(1), 0u);
  bus_.RunUntilIdle();
  EXPECT_EQ(CheckDiagnoseSession(1), 1u) << "the destroy hook removed the set";
  EXPECT_EQ(ZrtMt_GetPortInfoReq(1), 1u);
  ClearPosted();
  ASSERT_EQ(CreateSessionOne(), 1u);
  bus_.RunUntilIdle();
  IMtFSet* fresh = DgFrameSet(1);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old) << "a fresh set, not the destroyed session's";
  EXPECT_EQ(DgSubscriptions(), 1u);
  ClearPosted();
  EXPECT_EQ(ZrtMt_GetPortInfoReq(1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DiagnoseGetPortInfo_Req));
  fresh->Release();
  // Both maps let the old set go: this reference was the last.
  EXPECT_EQ(old->Release(), 0);
}

// ---- the set and its members ---------------------------------------------------------------

TEST_F(DgFrameTest, TheSetAnswersItsFiveMembersAndRefusesOtherIds) {
  IMtFSet* set = DgFrameSet(1);
  ASSERT_NE(set, nullptr);
  for (const TMtApiGuid* iid : {&IID_IMtCallInfo, &IID_IMtDeviceInfo, &IID_IMtTerminalInfo, &IID_IMtServerInfo,
                                &IID_IMtDetect}) {
    IMtApiIF* member = set->FindObject(*iid);
    ASSERT_NE(member, nullptr);
    void* p = nullptr;
    ASSERT_EQ(set->QueryInterface(*iid, &p, 0), 0u);
    EXPECT_EQ(p, member);
    EXPECT_EQ(member->Release(), 2) << "the set's and the query's reference";
    EXPECT_EQ(static_cast<IMtApiIF*>(p)->Release(), 1);
  }
  void* p = &p;
  EXPECT_EQ(set->QueryInterface(MtGuid(0xDEADBEEF, 1, 2, 3, 4), &p, 0), 1u);
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(set->QueryInterface(IID_IMtFSet, &p, 0), 0u);
  EXPECT_EQ(p, set);
  static_cast<IMtApiIF*>(p)->Release();
  CMtMsg unknown;
  unknown.SetMsgId("Ev_MT_BLL_DgFrame_Unknown_Ntf");
  {
    CMtApiLockScope lock(nullptr);
    EXPECT_EQ(set->HandleMsg(&unknown, 0, 0), 0u);
  }
  EXPECT_TRUE(Events().empty());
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
  IMtApiIF* made = nullptr;
  ASSERT_EQ(CreateDiagnoseObject(CLSID_CMtDiagnoseApi, &made, nullptr), 0u);
  void* p = nullptr;
  ASSERT_EQ(made->QueryInterface(IID_IMtApi, &p, 5), 0u) << "itself, whatever the session id";
  auto* api = static_cast<IMtApi*>(static_cast<IMtApiIF*>(p));
  made->Release();
  EXPECT_EQ(api->DestroyAllSessions(), 1u) << "none to release";
  EXPECT_EQ(api->DestroySession(1), 1u) << "no set";
  p = &p;
  EXPECT_EQ(api->QueryInterface(IID_IMtFSet, &p, 1), 1u);
  for (uint32_t sid = 1; sid <= 128; ++sid) ASSERT_EQ(api->CreateSession(sid), 0u) << sid;
  EXPECT_EQ(api->CreateSession(129), 1u) << "the 129th";
  EXPECT_EQ(api->QueryInterface(IID_IMtFSet, &p, 129), 1u);
  ASSERT_EQ(api->QueryInterface(IID_IMtFSet, &p, 7), 0u);
  auto* seven = static_cast<IMtFSet*>(static_cast<IMtApiIF*>(p));
  EXPECT_EQ(seven->GetSrcIID(), 0x6E0007u);
  EXPECT_EQ(api->DestroySession(7), 0u);
  EXPECT_EQ(api->DestroySession(7), 1u) << "gone";
  EXPECT_EQ(seven->Release(), 0) << "the map released its reference";
  ASSERT_EQ(api->CreateSession(7), 0u);
  EXPECT_EQ(api->CreateSession(200), 1u) << "128 again";

  // A new notify callback reaches every set, and through it every member,
  // once: a second callback replaces it everywhere.
  for (auto cb : {&DgApiCountingCallback, &DgApiSecondCallback}) {
    api->SetNotifyCallback(cb);
    for (uint32_t sid = 1; sid <= 128; ++sid) {
      ASSERT_EQ(api->QueryInterface(IID_IMtFSet, &p, sid), 0u);
      auto* set = static_cast<IMtFSet*>(static_cast<IMtApiIF*>(p));
      EXPECT_EQ(set->GetNotifyCallback(), cb) << sid;
      for (const TMtApiGuid* iid : {&IID_IMtCallInfo, &IID_IMtTerminalInfo, &IID_IMtDetect}) {
        IMtApiIF* m = set->FindObject(*iid);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetNotifyCallback(), cb) << sid;
        m->Release();
      }
      set->Release();
    }
  }
  EXPECT_EQ(api->DestroyAllSessions(), 0u);
  EXPECT_EQ(api->Release(), 0);
}

// ---- the id table ---------------------------------------------------------------------

std::string DgIdFormat(const uint8_t* b) {
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

TEST(DgIds, TheStandardAndTheStoredFormNameTheSameSixteenBytes) {
  ASSERT_EQ(kDgnsIdCount, 15u) << "root, IMtApi, IMtFSet, the two package classes, five classes with their interfaces";
  std::set<std::string> seen;
  for (const mtpkg::MtIdRow& row : std::span<const mtpkg::MtIdRow>(kDgnsIds, kDgnsIdCount)) {
    SCOPED_TRACE(row.name);
    uint8_t raw[16];
    std::memcpy(raw, row.id, sizeof raw);
    EXPECT_EQ(DgIdFormat(raw), row.stored) << "the bytes as they lie in memory";
    const TMtApiGuid& g = *row.id;
    const uint8_t standard[16] = {uint8_t(g.data1 >> 24), uint8_t(g.data1 >> 16), uint8_t(g.data1 >> 8),
                                  uint8_t(g.data1),       uint8_t(g.data2 >> 8),  uint8_t(g.data2),
                                  uint8_t(g.data3 >> 8),  uint8_t(g.data3),       g.data4[0],
                                  g.data4[1],             g.data4[2],             g.data4[3],
                                  g.data4[4],             g.data4[5],             g.data4[6],
                                  g.data4[7]};
    EXPECT_EQ(DgIdFormat(standard), row.text);
    EXPECT_TRUE(seen.insert(row.text).second) << "each id once";
  }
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
  zurtest::TelnetCapture screen;
  int result = -1;
  ASSERT_EQ(ZurShellRunLine("mtdiagnoseapiver", &result), 0);
  EXPECT_EQ(result, 0);
  const std::string text = screen.Take();
  const std::string head = "version: mtdiagnoseapi-1.1.20140317   compile time: ";
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "exactly one line: " << text;
  EXPECT_NE(text.find(",mtdiagnoseapi r"), std::string::npos) << "no blank after the comma: " << text;
}

}  // namespace
