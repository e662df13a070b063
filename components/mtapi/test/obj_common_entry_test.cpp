// The common object's flat entry functions: for session 1 each calls its
// operation (the message it posts is checked); for a session that does not
// exist each answers 1 and posts nothing; the getters copy the kept record
// out and leave the caller's struct alone when the session is unknown.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mtapi/mtapi_features.h"
#include "mtcommon.h"
#include "mtmsg/msgnames.h"
#include "obj_fixture.h"

namespace obj_common_entry_test {

using mtbustest::Body;

struct EntryCase {
  const char* what;
  std::function<uint32_t(uint32_t)> call;  // with the session id
  std::string name;
  std::vector<Body> bodies;
  int count;
};

constexpr uint32_t kEntryUnknownSession = 9;

std::vector<EntryCase> EntryCases() {
  static TMtSecCreateCertReq_Api sign = [] {
    TMtSecCreateCertReq_Api r{};
    r.bIsSign = 1;
    std::strcpy(r.achDevicecertFileName, "/c/s.pem");
    return r;
  }();
  static TMtSecCerId_Api id = [] {
    TMtSecCerId_Api r{};
    r.byLen = 20;
    for (int i = 0; i < 21; ++i) r.abyFingerPrint[i] = uint8_t('a' + i);
    return r;
  }();
  static TNetUsedInfo_Api net = [] {
    TNetUsedInfo_Api n{};
    n.dwIp = 0x1401A8C0;
    return n;
  }();
  static TMTHDCameraAiList_Api cams = [] {
    TMTHDCameraAiList_Api l{};
    l.dwCameraAiNum = 1;
    l.atCameraAi[0] = {7, 0x0100000A, 80};
    return l;
  }();
  static TMtAiCameraInfoCfg_Api camCfg{};
  const std::string ids = "abcdefghijklmnopqrst";
  return {
      {"net info", [](uint32_t s) { return ZrtMt_SendUsedNetInfoNtf(&net, s); }, ev::Ev_MT_BLL_NetInfo_Ntf,
       {{"mt.TNetUsedInfo", "ip: 335653056"}}, 1},
      {"export cfg", [](uint32_t s) { return ZrtMt_ExportMtcfgFileReq("/o/mtcfg.db", s); }, ev::Ev_MT_BLL_ExportMtcfg_Req,
       {{"mt.TString", R"(value: "/o/mtcfg.db")"}}, 1},
      {"import cfg", [](uint32_t s) { return ZrtMt_ImportMtcfgFileReq("/i/mtcfg.db", 1, s); },
       ev::Ev_MT_BLL_ImportMtcfg_Req, {{"mt.TString", R"(value: "/i/mtcfg.db")"}, {"mt.TBOOL32", "value: true"}}, 2},
      {"export dbg", [](uint32_t s) { return ZrtMt_ExportMtDbgcfgFileReq("/o/d", s); }, ev::Ev_MT_BLL_ExportMtDbgcfg_Req,
       {{"mt.TString", R"(value: "/o/d")"}}, 1},
      {"import dbg", [](uint32_t s) { return ZrtMt_ImportMtDbgcfgFileReq("/i/d", 0, s); }, ev::Ev_MT_BLL_ImportMtDbgcfg_Req,
       {{"mt.TString", R"(value: "/i/d")"}, {"mt.TBOOL32", "value: false"}}, 2},
      {"import CA", [](uint32_t s) { return ZrtMt_ImportCACertCmd("/c/ca", s); }, ev::Ev_MT_BLL_ImportCACert_Cmd,
       {{"mt.TString", R"(value: "/c/ca")"}}, 1},
      {"export all CA", [](uint32_t s) { return ZrtMt_ExportAllCACertReq("/o/ca", s); }, ev::Ev_MT_BLL_ExportAllCACert_Req,
       {{"mt.TString", R"(value: "/o/ca")"}}, 1},
      {"import device", [](uint32_t s) { return ZrtMt_ImportDeviceCertCmd("/c/d", s); }, ev::Ev_MT_BLL_ImportDeviceCert_Cmd,
       {{"mt.TString", R"(value: "/c/d")"}}, 1},
      {"export device", [](uint32_t s) { return ZrtMt_ExportDeviceCertReq("/o/d", s); },
       ev::Ev_MT_BLL_ExportDeviceCert_Req, {{"mt.TString", R"(value: "/o/d")"}}, 1},
      {"create cert", [](uint32_t s) { return ZrtMt_CreateCertReq(sign, s); }, ev::Ev_MT_BLL_CreateSignCert_Req,
       {{"mt.TMtSecCreateCertReq", R"(is_sign: true devicecert_fileName: "/c/s.pem")"}}, 1},
      {"query CA", [](uint32_t s) { return ZrtMt_QueryCACertInfoReq(id, s); }, ev::Ev_MT_BLL_QueryCACertInfo_Req,
       {{"mt.TBytes", R"(value: "abcdefghijklmnopqrst")"}}, 1},
      {"query device", [](uint32_t s) { return ZrtMt_QueryDeviceCertInfoReq(1, s); },
       ev::Ev_MT_BLL_QueryDeviceCertInfo_Req, {{"mt.TU32", "value: 1"}}, 1},
      {"import sign", [](uint32_t s) { return ZrtMt_ImportSignCertCmd("/c/sg", s); }, ev::Ev_MT_BLL_ImportSignCert_Cmd,
       {{"mt.TString", R"(value: "/c/sg")"}}, 1},
      {"import enc PEM", [](uint32_t s) { return ZrtMt_ImportEncPEMCertCmd("/c/e.pem", s); },
       ev::Ev_MT_BLL_ImportEncPEMCert_Cmd, {{"mt.TString", R"(value: "/c/e.pem")"}}, 1},
      {"import enc with key", [](uint32_t s) { return ZrtMt_ImportEncCertWithKeyCmd("/c/e.p12", "k3y", s); },
       ev::Ev_MT_BLL_ImportEncCertWithKey_Cmd, {{"mt.TString", R"(value: "/c/e.p12")"}, {"mt.TString", R"(value: "k3y")"}},
       2},
      {"export sign", [](uint32_t s) { return ZrtMt_ExportSignCertReq("/o/sg", s); }, ev::Ev_MT_BLL_ExportSignCert_Req,
       {{"mt.TString", R"(value: "/o/sg")"}}, 1},
      {"export enc", [](uint32_t s) { return ZrtMt_ExportEncCertReq("/o/e", s); }, ev::Ev_MT_BLL_ExportEncCert_Req,
       {{"mt.TString", R"(value: "/o/e")"}}, 1},
      {"id list", [](uint32_t s) { return ZrtMt_GetCACertIDListReq(s); }, ev::Ev_MT_BLL_GetCACertIDList_Req, {}, 0},
      {"export by id", [](uint32_t s) { return ZrtMt_ExportCACertByIDReq("/o/i", id, s); },
       ev::Ev_MT_BLL_ExportCACertByID_Req, {{"mt.TBytes", R"(value: "abcdefghijklmnopqrst")"}, {"mt.TString", R"(value: "/o/i")"}},
       2},
      {"delete by id", [](uint32_t s) { return ZrtMt_DeleteCACertByIDReq(id, s); }, ev::Ev_MT_BLL_DeleteCACertByID_Req,
       {{"mt.TBytes", R"(value: "abcdefghijklmnopqrst")"}}, 1},
      {"resume CA", [](uint32_t s) { return ZrtMt_ResumeQuorCaCertCmd(s); }, ev::Ev_MT_BLL_ResumeQuorCaCert_Cmd, {}, 0},
      {"sleep 65536 sends 0", [](uint32_t s) { return ZrtMt_SetSleepReaminTimeCmd(65536, s); },
       ev::Ev_MT_BLL_SetSleepReaminTime_Cmd, {{"mt.TU16", "value: 0"}}, 1},
      {"sms", [](uint32_t s) { return ZrtMt_SendLocalSmsCmd("hi", s); }, ev::Ev_MT_BLL_SendLocalSms_Cmd,
       {{"mt.TString", R"(value: "hi")"}}, 1},
      {"home", [](uint32_t s) { return ZrtMt_PressHomeButtonCmd(s); }, ev::Ev_MT_BLL_PressHomeButton_Cmd, {}, 0},
      {"cancel auth", [](uint32_t s) { return ZrtMt_CancelStrongAuthCmd(s); }, ev::Ev_MT_BLL_CancelStrongAut_Cmd,
       {{"mt.TU32", "value: 1"}}, 1},
      {"dynamic password", [](uint32_t s) { return ZrtMt_EnterDynamicPasswordCmd("5150", s); },
       ev::Ev_MT_BLL_EnterDynamicPassword_Cmd, {{"mt.TBytes", R"(value: "5150")"}}, 1},
      {"soft integrity", [](uint32_t s) { return ZrtMt_GetSoftIntegritySelfTestReq(s); },
       ev::Ev_MT_BLL_HD_GetSoftIntegritySelfTest_Req, {}, 0},
      {"import enc", [](uint32_t s) { return ZrtMt_ImportEncCertCmd("/c/e.crt", s); }, ev::Ev_MT_BLL_ImportEncCert_Cmd,
       {{"mt.TString", R"(value: "/c/e.crt")"}}, 1},
      {"key pair", [](uint32_t s) { return ZrtMt_ImportKeyPairCmd("/c/k", s); }, ev::Ev_MT_BLL_ImportKeyPair_Cmd,
       {{"mt.TString", R"(value: "/c/k")"}}, 1},
      {"gm test", [](uint32_t s) { return ZrtMt_GmAndRandomNumSelfTestCmd(s); }, ev::Ev_MT_BLL_GmAndRandomNumSelfTest_Cmd,
       {}, 0},
      {"get gm test", [](uint32_t s) { return ZrtMt_GetGmAndRandomNumSelfTestReq(s); },
       ev::Ev_MT_BLL_GetGmAndRandomNumSelfTest_Req, {}, 0},
      {"mac", [](uint32_t s) { return ZrtMt_SetDeviceMacCmd("aa:bb", s); }, ev::Ev_MT_BLL_SetDeviceMac_Cmd,
       {{"mt.TString", R"(value: "aa:bb")"}}, 1},
      {"key pair test", [](uint32_t s) { return ZrtMt_KeyPairConsistencySelfTestCmd(s); },
       ev::Ev_MT_BLL_KeyPairConsistencySelfTest_Cmd, {}, 0},
      {"get key pair test", [](uint32_t s) { return ZrtMt_GetKeyPairConsistencySelfTestReq(s); },
       ev::Ev_MT_BLL_GetKeyPairConsistencySelfTest_Req, {}, 0},
      {"reset key", [](uint32_t s) { return ZrtMt_ResetSecKeyCmd(0, s); }, ev::Ev_MT_BLL_ResetSecKey_Cmd,
       {{"mt.TBOOL32", "value: false"}}, 1},
      {"skip wizard", [](uint32_t s) { return ZrtMt_SkipWizardStaticImageCmd(1, s); },
       ev::Ev_MT_BLL_SkipWizardStaticImage_Cmd, {{"mt.TBOOL32", "value: true"}}, 1},
      {"kis", [](uint32_t s) { return ZrtMt_SetKisServerCmd(TNetAddr_Api{0, 5, {}, 6}, s); }, ev::Ev_MT_BLL_SetKisServer_Cmd,
       {{"mt.TNetAddr", "ip: 5 port: 6"}}, 1},
      {"kis status", [](uint32_t s) { return ZrtMt_GetKisConnectStatusCmd(s); }, ev::Ev_MT_BLL_GetKisConnectStatus_Cmd,
       {}, 0},
      {"ai function", [](uint32_t s) { return ZrtMt_SetAiMtFunctionCmd(TAiMtInfoCfg_Api{2, 0, 1}, s); },
       ev::Ev_MT_BLL_SetAiMtFunction_Cmd, {{"mt.TAiMtInfoCfg", "aimtfun_type: emFaceSign is_enable: false is_pause: true"}},
       1},
      {"ai status", [](uint32_t s) { return ZrtMt_GetAllAiMtFunctionStatusReq(s); },
       ev::Ev_MT_BLL_GetAllAiMtFunctionStatus_Req, {}, 0},
      {"ai cfg", [](uint32_t s) { return ZrtMt_GetAllAiMtFunctionCfgReq(s); }, ev::Ev_MT_BLL_GetAiFuncCfgListCfg_Req, {},
       0},
      {"ai history", [](uint32_t s) { return ZrtMt_GetAiMtHistoryConfRecordReq(0, s); },
       ev::Ev_MT_BLL_GetAiMtHistoryConfRecord_Req, {{"mt.TBOOL32", "value: false"}}, 1},
      {"face check", [](uint32_t s) { return ZrtMt_AiMtFaceCheckCmd(s); }, ev::Ev_MT_BLL_AiMtFaceCheck_Cmd, {}, 0},
      {"get kis", [](uint32_t s) { return ZrtMt_GetKisServerReq(s); }, ev::Ev_MT_BLL_GetKisServer_Req, {}, 0},
      {"export faces", [](uint32_t s) { return ZrtMt_ExportAiMtAllFaceSignInfoReq("/o/f", s); },
       ev::Ev_MT_BLL_ExportAiMtAllFaceSignInfo_Req, {{"mt.TString", R"(value: "/o/f")"}}, 1},
      {"faces", [](uint32_t s) { return ZrtMt_GetAiMtAllFaceSignInfoReq(2, s); },
       ev::Ev_MT_BLL_GetAiMtAllFaceSignInfo_Req, {{"mt.TS32", "value: 2"}}, 1},
      {"people", [](uint32_t s) { return ZrtMt_GetAiMtPeopleCountInfoReq(s); }, ev::Ev_MT_BLL_GetAiMtPeopleCountInfo_Req,
       {}, 0},
      {"ai module", [](uint32_t s) { return ZrtMt_GetAiIModuleConnectStatusReq(s); },
       ev::Ev_MT_BLL_AiIModuleConnectStatus_Req, {}, 0},
      {"export record", [](uint32_t s) { return ZrtMt_ExportAiMtConfRecordReq("/o/r", s); },
       ev::Ev_MT_BLL_ExportAiMtConfRecord_Req, {{"mt.TString", R"(value: "/o/r")"}}, 1},
      {"camera status", [](uint32_t s) { return ZrtMt_GetAllAiCameraMtFunctionStatusReq(s); },
       ev::Ev_MT_BLL_GetAllAiCameraMtFunctionStatus_Req, {}, 0},
      {"ai camera", [](uint32_t s) { return ZrtMt_SetAiCamera(&cams, s); }, ev::Ev_MT_BLL_SetAiCamera_Cmd,
       {{"mt.TMTHDCameraAiList", "camera_ai_list { video_index: emMtVidHDMI1 ip: 16777226 port: 80 }"}}, 1},
      {"ai camera info", [](uint32_t s) { return ZrtMt_OnSetAiCameraInfoCfgCmd(&camCfg, s); },
       ev::Ev_MT_BLL_SetAiCameraInfoCfg_Cmd,
       {{"mt.TMtAiCameraInfoCfg", "is_UsedCountOfPeople: false is_UsedFaceSign: false is_UsedElectNameplate: false"}}, 1},
      {"camera cfg", [](uint32_t s) { return ZrtMt_GetAiCameraInfoCfgReq(s); }, ev::Ev_MT_BLL_GetAiCameraInfoCfg_Req, {},
       0},
      {"camera link", [](uint32_t s) { return ZrtMt_GetAiCameraLinkStatusReq(s); },
       ev::Ev_MT_BLL_GetAiCameraLinkStatus_Req, {}, 0},
      {"extract code", [](uint32_t s) { return ZrtMt_GetAiExtractCodeReq(s); }, ev::Ev_MT_BLL_GetAiExtractCode_Req, {}, 0},
  };
}


class ObjCommonEntryTest : public objtest::ObjApiTest {};

TEST_F(ObjCommonEntryTest, EachEntryFunctionCallsItsOperationForTheSession) {
  std::vector<objtest::CmdRow> rows;
  for (const EntryCase& c : EntryCases())
    rows.push_back({c.what, [c] { return c.call(1); }, 0, c.name, c.bodies, c.count});
  RunCmdRows(rows);
}

TEST_F(ObjCommonEntryTest, OnAnUnknownSessionEveryEntryFunctionAnswersOneAndPostsNothing) {
  std::vector<objtest::CmdRow> rows;
  for (const EntryCase& c : EntryCases())
    rows.push_back({c.what, [c] { return c.call(kEntryUnknownSession); }, 1, ""});
  RunCmdRows(rows);
  EXPECT_EQ(ZrtMt_QueryCommonIF(0, kEntryUnknownSession), 1u);
  ExpectNothingPosted();
}

TEST_F(ObjCommonEntryTest, TheGetterEntriesLeaveTheCallersStructAloneOnAnUnknownSession) {
  uint32_t keyPair = 77;
  EXPECT_EQ(ZrtMt_GetKeyPairConsistencySelfTestResult(&keyPair, kEntryUnknownSession), 1u);
  EXPECT_EQ(keyPair, 77u);
  GmAndRandomNumTest_Api gm;
  std::memset(&gm, 0xAB, sizeof gm);
  EXPECT_EQ(ZrtMt_GetGmAndRandomNumSelfTestResult(&gm, kEntryUnknownSession), 1u);
  TAiMtFuncStatusList_Api status;
  std::memset(&status, 0xAB, sizeof status);
  EXPECT_EQ(ZrtMt_GetAllAiMtFunctionStatus(&status, kEntryUnknownSession), 1u);
  TAiMtFeatureList_Api cfg;
  std::memset(&cfg, 0xAB, sizeof cfg);
  EXPECT_EQ(ZrtMt_GetAllAiMtFunctionCfg(&cfg, kEntryUnknownSession), 1u);
  TKisServerInfo_Api kis;
  std::memset(&kis, 0xAB, sizeof kis);
  EXPECT_EQ(ZrtMt_GetKisServer(&kis, kEntryUnknownSession), 1u);
  for (const auto* p : {reinterpret_cast<const uint8_t*>(&gm), reinterpret_cast<const uint8_t*>(&status),
                        reinterpret_cast<const uint8_t*>(&cfg), reinterpret_cast<const uint8_t*>(&kis)})
    EXPECT_EQ(p[0], 0xAB);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&kis)[sizeof kis - 1], 0xAB);

  // For the live session they copy the zeroed records out.
  EXPECT_EQ(ZrtMt_GetKeyPairConsistencySelfTestResult(&keyPair, 1), 0u);
  EXPECT_EQ(keyPair, 0u);
  EXPECT_EQ(ZrtMt_GetGmAndRandomNumSelfTestResult(&gm, 1), 0u);
  EXPECT_EQ(ZrtMt_GetAllAiMtFunctionStatus(&status, 1), 0u);
  EXPECT_EQ(ZrtMt_GetAllAiMtFunctionCfg(&cfg, 1), 0u);
  EXPECT_EQ(ZrtMt_GetKisServer(&kis, 1), 0u);
  const std::vector<uint8_t> zeros(sizeof cfg, 0);
  EXPECT_EQ(std::memcmp(&gm, zeros.data(), sizeof gm), 0);
  EXPECT_EQ(std::memcmp(&status, zeros.data(), sizeof status), 0);
  EXPECT_EQ(std::memcmp(&cfg, zeros.data(), sizeof cfg), 0);
  EXPECT_EQ(std::memcmp(&kis, zeros.data(), sizeof kis), 0);
  ExpectNothingPosted();
}

TEST_F(ObjCommonEntryTest, QueryCommonIFOnALiveSessionAnswersZeroAndPostsNothing) {
  EXPECT_EQ(ZrtMt_QueryCommonIF(0, 1), 0u);
  ExpectNothingPosted();
}

TEST_F(ObjCommonEntryTest, TheExportRequestIsAnsweredWithEvent1482) {
  EXPECT_EQ(ZrtMt_ExportMtcfgFileReq("/tmp/exported/mtcfg.db", 1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ExportMtcfg_Req, {{"mt.TString", R"(value: "/tmp/exported/mtcfg.db")"}}, 1));
  Deliver(ev::Ev_MT_BLL_ExportMtcfg_Rsp, {{"mt.TS32", "value: 0"}});
  const auto events = EventsOf(1482);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].session, 1u);
  EXPECT_EQ(objtest::U32Of(events[0].data1), 0u);
}

TEST_F(ObjCommonEntryTest, AMissingPointerIsRefusedWithoutAPost) {
  const objtest::CmdRow rows[] = {
      {"getter without a place", [] { return ZrtMt_GetKisServer(nullptr, 1); }, 10100012, ""},
      {"key pair without a place", [] { return ZrtMt_GetKeyPairConsistencySelfTestResult(nullptr, 1); }, 10100012, ""},
      {"camera list missing", [] { return ZrtMt_SetAiCamera(nullptr, 1); }, 10100012, ""},
      {"camera info missing", [] { return ZrtMt_OnSetAiCameraInfoCfgCmd(nullptr, 1); }, 10100012, ""},
      {"net info missing", [] { return ZrtMt_SendUsedNetInfoNtf(nullptr, 1); }, 10100012, ""},
      {"with key, no password", [] { return ZrtMt_ImportEncCertWithKeyCmd("/c/e.p12", nullptr, 1); }, 10100012, ""},
      {"no path", [] { return ZrtMt_ImportEncCertCmd(nullptr, 1); }, 10100012, ""},
      {"PEM without a password is fine", [] { return ZrtMt_ImportEncPEMCertCmd("/c/e.pem", 1); }, 0,
       ev::Ev_MT_BLL_ImportEncPEMCert_Cmd, {{"mt.TString", R"(value: "/c/e.pem")"}}, 1},
  };
  RunCmdRows(rows);
}

}  // namespace obj_common_entry_test
