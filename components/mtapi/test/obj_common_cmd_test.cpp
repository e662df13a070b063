// The common object's command side on a live session: its operations post
// one message each to the access application (bodies checked in text form),
// the answers the gateway delivers become observer events (payload bytes
// checked), and the records kept for the synchronous getters.

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "mtapi/mtapi_features.h"
#include "mtcommon.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "obj_fixture.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "zur/app.h"

namespace obj_common_cmd_test {

using objtest::AllZero;

using mtbustest::Body;
using objtest::CmdRow;
using objtest::NtfRow;
using objtest::ObjEvent;

// An identifier whose 21 bytes are 'A'.. and whose length byte says `len`.
TMtSecCerId_Api CertId(uint8_t len) {
  // Value-initialised, so nothing but the length byte and the 21 bytes set below differs from
  // zero.
  TMtSecCerId_Api id{};
  // The length byte is set apart from the content, so a test can give 0, 5 or 20 over the same
  // bytes and see whether it changes what is sent.
  id.byLen = len;
  // The bytes run from 'A' to 'U'. The expected message bodies end at 'T', so the 21st byte is
  // there to show up if one byte too many were sent.
  for (int i = 0; i < 21; ++i) id.abyFingerPrint[i] = uint8_t('A' + i);
  return id;
}

std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes) {
  // Whole 32-bit words only: 12 bytes give 3 words, and a remainder of 1 to 3 bytes would be
  // dropped without notice.
  std::vector<uint32_t> out(bytes.size() / 4);
  // The guard keeps memcpy away from the data pointers of empty vectors, which may be null. The
  // words are read in the byte order of the host.
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

// The length of the i-th identifier of the list answers below.
size_t CertIdLen(int i) { return i == 1 ? 7 : i == 2 ? 25 : i == 3 ? 256 : 20; }

// Adds a typed shortcut to the shared fixture. Posting, delivering and collecting events all come
// from the base class, so the tests here hold just the messages and the values expected of them.
class ObjCommonCmdTest : public objtest::ObjApiTest {
 protected:
  // Looks the object up by its interface id on each call. The result is a plain pointer the tests
  // do not release; the first test asserts that it is not null before using it.
  IMtCommon* Common() { return Object<IMtCommon>(IID_IMtCommon); }
};

// Table test. A row holds a label, the call, the return value expected (0 in all of them), the
// name of the message posted, its bodies in text form and the number of bodies. A new operation
// needs one more row; when it has no body, the list is empty and the number is 0.
TEST_F(ObjCommonCmdTest, EveryOperationPostsItsMessageWithItsBodies) {
  IMtCommon* c = Common();
  ASSERT_NE(c, nullptr);
  TMtSecCreateCertReq_Api sign{};
  // Two effects hang on this flag: the body carries it as true, and it selects
  // Ev_MT_BLL_CreateSignCert_Req over Ev_MT_BLL_CreateDeviceCert_Req. The value 2 shows that the
  // test is for nonzero, not for equality with 1.
  sign.bIsSign = 2;  // any nonzero asks for the signing certificate
  sign.bIsResetpwd = 0;
  std::strcpy(sign.achDevicecertFileName, "/cert/dev.pem");
  std::strcpy(sign.tName.achCommonName, "mt-1");
  std::strcpy(sign.tName.achCountryName, "CN");
  // Copies the names and the file name, then turns both flags round. The two rows using these
  // requests therefore differ in the message chosen and in the flags, not in the rest of the
  // content.
  TMtSecCreateCertReq_Api device = sign;
  device.bIsSign = 0;
  device.bIsResetpwd = 1;
  TNetAddr_Api kis{};
  // Type 0 has to come out as emIpV4 in the text of the body.
  kis.emIpType = 0;
  // The expected text shows this number in decimal: 0x01000000 is 16777216, plus 0x0A makes
  // 16777226. The value is passed on as it stands, with no swap of bytes.
  kis.dwIp = 0x0100000A;
  kis.dwPort = 9000;
  TAiMtInfoCfg_Api ai{3, 1, 0};  // people counting, on, not paused
  const std::string id20 = "ABCDEFGHIJKLMNOPQRST";  // the 20 bytes behind the length byte
  // Several rows pin a conversion. Identifiers with length bytes 5, 20 and 0 all send the same 20
  // bytes, so the length byte has no say. 70000 becomes 4464, which is 70000 - 65536. The flag 5
  // is sent as true, and -3 keeps its sign in a TS32. Where a row lists two bodies, their order is
  // part of the contract.
  const CmdRow rows[] = {
      {"export cfg", [&] { return c->ExportMtcfgFileReq("/tmp/out/mtcfg.db"); }, 0, ev::Ev_MT_BLL_ExportMtcfg_Req,
       {{"mt.TString", R"(value: "/tmp/out/mtcfg.db")"}}, 1},
      {"import cfg", [&] { return c->ImportMtcfgFileReq("/tmp/in/mtcfg.db", 1); }, 0, ev::Ev_MT_BLL_ImportMtcfg_Req,
       {{"mt.TString", R"(value: "/tmp/in/mtcfg.db")"}, {"mt.TBOOL32", "value: true"}}, 2},
      {"export dbg", [&] { return c->ExportMtDbgcfgFileReq("/tmp/out/dbg.json"); }, 0,
       ev::Ev_MT_BLL_ExportMtDbgcfg_Req, {{"mt.TString", R"(value: "/tmp/out/dbg.json")"}}, 1},
      {"import dbg", [&] { return c->ImportMtDbgcfgFileReq("/tmp/in/dbg.json", 0); }, 0,
       ev::Ev_MT_BLL_ImportMtDbgcfg_Req, {{"mt.TString", R"(value: "/tmp/in/dbg.json")"}, {"mt.TBOOL32", "value: false"}},
       2},
      {"import CA", [&] { return c->ImportCACertCmd("/c/ca.pem"); }, 0, ev::Ev_MT_BLL_ImportCACert_Cmd,
       {{"mt.TString", R"(value: "/c/ca.pem")"}}, 1},
      {"export all CA", [&] { return c->ExportAllCACertReq("/c/out"); }, 0, ev::Ev_MT_BLL_ExportAllCACert_Req,
       {{"mt.TString", R"(value: "/c/out")"}}, 1},
      {"import device", [&] { return c->ImportDeviceCertCmd("/c/dev.p12"); }, 0, ev::Ev_MT_BLL_ImportDeviceCert_Cmd,
       {{"mt.TString", R"(value: "/c/dev.p12")"}}, 1},
      {"export device", [&] { return c->ExportDeviceCertReq("/c/out/dev"); }, 0, ev::Ev_MT_BLL_ExportDeviceCert_Req,
       {{"mt.TString", R"(value: "/c/out/dev")"}}, 1},
      {"create sign (is_sign 2)", [&] { return c->CreateCertReq(sign); }, 0, ev::Ev_MT_BLL_CreateSignCert_Req,
       {{"mt.TMtSecCreateCertReq",
         R"(is_sign: true is_resetpwd: false devicecert_fileName: "/cert/dev.pem" name { country_name: "CN" common_name: "mt-1" state_or_province_name: "" })"}},
       1},
      {"create device (is_sign 0)", [&] { return c->CreateCertReq(device); }, 0, ev::Ev_MT_BLL_CreateDeviceCert_Req,
       {{"mt.TMtSecCreateCertReq", R"(is_sign: false is_resetpwd: true name { common_name: "mt-1" })"}}, 1},
      {"query CA, length byte 5", [&] { return c->QueryCACertInfoReq(CertId(5)); }, 0,
       ev::Ev_MT_BLL_QueryCACertInfo_Req, {{"mt.TBytes", R"(value: "ABCDEFGHIJKLMNOPQRST")"}}, 1},
      {"query device", [&] { return c->QueryDeviceCertInfoReq(2); }, 0, ev::Ev_MT_BLL_QueryDeviceCertInfo_Req,
       {{"mt.TU32", "value: 2"}}, 1},
      {"import sign", [&] { return c->ImportSignCertCmd("/c/sign.pem"); }, 0, ev::Ev_MT_BLL_ImportSignCert_Cmd,
       {{"mt.TString", R"(value: "/c/sign.pem")"}}, 1},
      {"import enc with key", [&] { return c->ImportEncCertCmd("/c/enc.p12", 1, "Pw#9"); }, 0,
       ev::Ev_MT_BLL_ImportEncCertWithKey_Cmd, {{"mt.TString", R"(value: "/c/enc.p12")"}, {"mt.TString", R"(value: "Pw#9")"}},
       2},
      {"import enc PEM: the password is not sent", [&] { return c->ImportEncCertCmd("/c/enc.pem", 0, "Pw#9"); }, 0,
       ev::Ev_MT_BLL_ImportEncPEMCert_Cmd, {{"mt.TString", R"(value: "/c/enc.pem")"}}, 1},
      {"import enc, path only", [&] { return c->ImportEncCertCmd("/c/enc.crt"); }, 0, ev::Ev_MT_BLL_ImportEncCert_Cmd,
       {{"mt.TString", R"(value: "/c/enc.crt")"}}, 1},
      {"export sign", [&] { return c->ExportSignCertReq("/o/s"); }, 0, ev::Ev_MT_BLL_ExportSignCert_Req,
       {{"mt.TString", R"(value: "/o/s")"}}, 1},
      {"export enc", [&] { return c->ExportEncCertReq("/o/e"); }, 0, ev::Ev_MT_BLL_ExportEncCert_Req,
       {{"mt.TString", R"(value: "/o/e")"}}, 1},
      {"CA id list", [&] { return c->GetCACertIDListReq(); }, 0, ev::Ev_MT_BLL_GetCACertIDList_Req, {}, 0},
      {"export CA by id: id first, path second", [&] { return c->ExportCACertByIDReq("/o/ca", CertId(20)); }, 0,
       ev::Ev_MT_BLL_ExportCACertByID_Req, {{"mt.TBytes", R"(value: "ABCDEFGHIJKLMNOPQRST")"}, {"mt.TString", R"(value: "/o/ca")"}},
       2},
      {"delete CA by id", [&] { return c->DeleteCACertByIDReq(CertId(0)); }, 0, ev::Ev_MT_BLL_DeleteCACertByID_Req,
       {{"mt.TBytes", R"(value: "ABCDEFGHIJKLMNOPQRST")"}}, 1},
      {"resume CA", [&] { return c->ResumeQuorCaCertCmd(); }, 0, ev::Ev_MT_BLL_ResumeQuorCaCert_Cmd, {}, 0},
      {"sleep 70000 sends its low 16 bits", [&] { return c->SetSleepReaminTimeCmd(70000); }, 0,
       ev::Ev_MT_BLL_SetSleepReaminTime_Cmd, {{"mt.TU16", "value: 4464"}}, 1},
      {"local sms", [&] { return c->SendLocalSmsCmd("hello there"); }, 0, ev::Ev_MT_BLL_SendLocalSms_Cmd,
       {{"mt.TString", R"(value: "hello there")"}}, 1},
      {"home button", [&] { return c->PressHomeButtonCmd(); }, 0, ev::Ev_MT_BLL_PressHomeButton_Cmd, {}, 0},
      {"cancel strong auth sends 1", [&] { return c->CancelStrongAuthCmd(); }, 0, ev::Ev_MT_BLL_CancelStrongAut_Cmd,
       {{"mt.TU32", "value: 1"}}, 1},
      {"dynamic password", [&] { return c->EnterDynamicPasswordCmd("4821"); }, 0,
       ev::Ev_MT_BLL_EnterDynamicPassword_Cmd, {{"mt.TBytes", R"(value: "4821")"}}, 1},
      {"soft integrity", [&] { return c->GetSoftIntegritySelfTestReq(); }, 0,
       ev::Ev_MT_BLL_HD_GetSoftIntegritySelfTest_Req, {}, 0},
      {"key pair", [&] { return c->ImportKeyPairCmd("/c/kp"); }, 0, ev::Ev_MT_BLL_ImportKeyPair_Cmd,
       {{"mt.TString", R"(value: "/c/kp")"}}, 1},
      {"gm test", [&] { return c->GmAndRandomNumSelfTestCmd(); }, 0, ev::Ev_MT_BLL_GmAndRandomNumSelfTest_Cmd, {}, 0},
      {"get gm test", [&] { return c->GetGmAndRandomNumSelfTestReq(); }, 0,
       ev::Ev_MT_BLL_GetGmAndRandomNumSelfTest_Req, {}, 0},
      {"QT device", [&] { return c->SecTestQTDeviceReq(5); }, 0, ev::Ev_MT_BLL_SecTestQTDevice_Req,
       {{"mt.TBOOL32", "value: true"}}, 1},
      {"device MAC", [&] { return c->SetDeviceMacCmd("00:11:22:33:44:55"); }, 0, ev::Ev_MT_BLL_SetDeviceMac_Cmd,
       {{"mt.TString", R"(value: "00:11:22:33:44:55")"}}, 1},
      {"key pair test", [&] { return c->KeyPairConsistencySelfTestCmd(); }, 0,
       ev::Ev_MT_BLL_KeyPairConsistencySelfTest_Cmd, {}, 0},
      {"get key pair test", [&] { return c->GetKeyPairConsistencySelfTestReq(); }, 0,
       ev::Ev_MT_BLL_GetKeyPairConsistencySelfTest_Req, {}, 0},
      {"reset key", [&] { return c->ResetSecKeyCmd(1); }, 0, ev::Ev_MT_BLL_ResetSecKey_Cmd, {{"mt.TBOOL32", "value: true"}},
       1},
      {"skip wizard", [&] { return c->SkipWizardStaticImageCmd(0); }, 0, ev::Ev_MT_BLL_SkipWizardStaticImage_Cmd,
       {{"mt.TBOOL32", "value: false"}}, 1},
      {"kis server", [&] { return c->SetKisServerCmd(kis); }, 0, ev::Ev_MT_BLL_SetKisServer_Cmd,
       {{"mt.TNetAddr", "ip_type: emIpV4 ip: 16777226 port: 9000"}}, 1},
      {"kis status", [&] { return c->GetKisConnectStatusCmd(); }, 0, ev::Ev_MT_BLL_GetKisConnectStatus_Cmd, {}, 0},
      {"ai function", [&] { return c->SetAiMtFunctionCmd(ai); }, 0, ev::Ev_MT_BLL_SetAiMtFunction_Cmd,
       {{"mt.TAiMtInfoCfg", "is_enable: true aimtfun_type: emPeopleCounting is_pause: false"}}, 1},
      {"ai status", [&] { return c->GetAllAiMtFunctionStatusReq(); }, 0, ev::Ev_MT_BLL_GetAllAiMtFunctionStatus_Req, {},
       0},
      {"ai cfg", [&] { return c->GetAllAiMtFunctionCfgReq(); }, 0, ev::Ev_MT_BLL_GetAiFuncCfgListCfg_Req, {}, 0},
      {"ai history", [&] { return c->GetAiMtHistoryConfRecordReq(1); }, 0, ev::Ev_MT_BLL_GetAiMtHistoryConfRecord_Req,
       {{"mt.TBOOL32", "value: true"}}, 1},
      {"face check", [&] { return c->AiMtFaceCheckCmd(); }, 0, ev::Ev_MT_BLL_AiMtFaceCheck_Cmd, {}, 0},
      {"get kis", [&] { return c->GetKisServerReq(); }, 0, ev::Ev_MT_BLL_GetKisServer_Req, {}, 0},
      {"export faces", [&] { return c->ExportAiMtAllFaceSignInfoReq("/o/f"); }, 0,
       ev::Ev_MT_BLL_ExportAiMtAllFaceSignInfo_Req, {{"mt.TString", R"(value: "/o/f")"}}, 1},
      {"faces", [&] { return c->GetAiMtAllFaceSignInfoReq(-3); }, 0, ev::Ev_MT_BLL_GetAiMtAllFaceSignInfo_Req,
       {{"mt.TS32", "value: -3"}}, 1},
      {"people count", [&] { return c->GetAiMtPeopleCountInfoReq(); }, 0, ev::Ev_MT_BLL_GetAiMtPeopleCountInfo_Req, {}, 0},
      {"ai module", [&] { return c->GetAiIModuleConnectStatusReq(); }, 0, ev::Ev_MT_BLL_AiIModuleConnectStatus_Req, {},
       0},
      {"export record", [&] { return c->ExportAiMtConfRecordReq("/o/r"); }, 0, ev::Ev_MT_BLL_ExportAiMtConfRecord_Req,
       {{"mt.TString", R"(value: "/o/r")"}}, 1},
      {"camera status", [&] { return c->GetAllAiCameraMtFunctionStatusReq(); }, 0,
       ev::Ev_MT_BLL_GetAllAiCameraMtFunctionStatus_Req, {}, 0},
      {"camera cfg", [&] { return c->GetAiCameraInfoCfgReq(); }, 0, ev::Ev_MT_BLL_GetAiCameraInfoCfg_Req, {}, 0},
      {"camera link", [&] { return c->GetAiCameraLinkStatusReq(); }, 0, ev::Ev_MT_BLL_GetAiCameraLinkStatus_Req, {}, 0},
      {"extract code", [&] { return c->GetAiExtractCodeReq(); }, 0, ev::Ev_MT_BLL_GetAiExtractCode_Req, {}, 0},
  };
  // The lambdas capture by reference, so the requests and addresses declared above must still be
  // alive here, where the rows are run.
  RunCmdRows(rows);
}

// The counterpart of the "ai function" row above: type 3 is sent, type 99 is turned down before a
// message is posted.
TEST_F(ObjCommonCmdTest, AnAiFunctionOutsideItsEnumerationIsNotSent) {
  TAiMtInfoCfg_Api ai{99, 1, 0};
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/obj_common_ai99.log", {{"MDL_MTAPI_BS", "mtapi"}});
  // The refusal is told by the return value 1, unlike the 0 of a call that posted and the 10100010
  // of a post the platform refused.
  EXPECT_EQ(Common()->SetAiMtFunctionCmd(ai), 1u);
  ExpectNothingPosted();
  log.Stop();
  // The refused number has to appear in the log, so that a caller seeing the 1 can find out which
  // value was the reason.
  EXPECT_NE(log.Text().find("99"), std::string::npos) << log.Text();
  EXPECT_EQ(log.Errors(), "") << "a refused value is no error of the system";
}

// Three rules in turn: the count decides how many entries are read, an entry with an unknown video
// port is left out without failing the call, and 33 is the most that is sent.
TEST_F(ObjCommonCmdTest, SetAiCameraSendsTheEntriesOfItsCountSkipsUnknownPortsAndCutsAt33) {
  auto list = std::make_unique<TMTHDCameraAiList_Api>();
  *list = {};
  // Four places are filled below but the count says 3, so the entry with port 557 must not show up
  // in the message.
  list->dwCameraAiNum = 3;
  list->atCameraAi[0] = {7, 0x0200000A, 554};  // HDMI 1
  list->atCameraAi[1] = {999, 0x0300000A, 555};  // no video port of the enumeration
  list->atCameraAi[2] = {2, 0x0400000A, 556};  // inner camera
  list->atCameraAi[3] = {8, 0x0500000A, 557};  // past the count
  {
    // The skipped entry is told at WARN level (not ERROR).
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "/objcommoncamera.log", {{"MDL_MTAPI_BS", "mtapi"}},
                                   [this] { bus_.RunUntilIdle(); });
    // A second capture from WARN level up, next to the debug capture. The raw pointer is kept for
    // reading the text later; ownership lies with the reference-counted appender pointer on the
    // next line.
    auto* warns = new mtlogtest::LogCapture(log4cplus::WARN_LOG_LEVEL);
    const log4cplus::SharedAppenderPtr warnsRef(warns);  // keeps it alive until removed
    log4cplus::Logger::getRoot().addAppender(warnsRef);
    // A skipped entry does not fail the call: the return value is still 0 and the remaining
    // entries are sent.
    EXPECT_EQ(Common()->SetAiCamera(*list), 0u);
    // Detached from the root logger so that later log lines no longer reach it. The text can still
    // be read below, because warnsRef holds the appender until the end of this block.
    log4cplus::Logger::getRoot().removeAppender(warnsRef);
    log.Stop();
    EXPECT_NE(warns->Text().find("[CMtCommon::SetAiCamera] entry 1: video port 999 is no EmMtVideoPort, skipped"),
              std::string::npos)
        << warns->Text();
    // An accepted entry leaves no warning. Without this check, a warning written for all entries
    // alike would pass the test.
    EXPECT_EQ(warns->Text().find("video port 7"), std::string::npos) << warns->Text();
    EXPECT_EQ(log.Errors(), "");
  }
  const auto posted = Posted();
  // The whole list travels in one message, not in one message per camera.
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]->msg.GetMsgId(), ev::Ev_MT_BLL_SetAiCamera_Cmd);
  const auto* got = posted[0]->msg.GetBody<mt::TMTHDCameraAiList>(0);
  ASSERT_NE(got, nullptr);
  // Three entries counted, one skipped, two sent. The list closes up: input entry 2 arrives as
  // entry 1, recognised below by video index 2 and port 556.
  ASSERT_EQ(got->camera_ai_list_size(), 2);
  EXPECT_EQ(int(got->camera_ai_list(0).video_index()), 7);
  EXPECT_EQ(got->camera_ai_list(0).ip(), 0x0200000Au);
  EXPECT_EQ(got->camera_ai_list(0).port(), 554u);
  // Fields the input structure gives no value for stay unset in the message, and has_ tells that
  // apart from a field sent with an empty or zero value.
  EXPECT_FALSE(got->camera_ai_list(0).has_camera_type_name());
  EXPECT_FALSE(got->camera_ai_list(0).has_en_people_cnt());
  EXPECT_EQ(int(got->camera_ai_list(1).video_index()), 2);
  EXPECT_EQ(got->camera_ai_list(1).port(), 556u);
  // Empties the record of posted messages, so that the size check of the next step counts that
  // step's message alone.
  ClearPosted();

  // An empty list is still a command: one message goes out, and its body is present with no
  // entries in it.
  list->dwCameraAiNum = 0;
  EXPECT_EQ(Common()->SetAiCamera(*list), 0u);
  const auto empty = Posted();
  ASSERT_EQ(empty.size(), 1u);
  ASSERT_NE(empty[0]->msg.GetBody<mt::TMTHDCameraAiList>(0), nullptr);
  EXPECT_EQ(empty[0]->msg.GetBody<mt::TMTHDCameraAiList>(0)->camera_ai_list_size(), 0);
  ClearPosted();
  // A count far beyond the array must not be followed. The loop below gives each place of the
  // array a known port, so no entry is skipped and the 33 at the end comes from the limit alone.
  // The entries are also identical, which shows that duplicates are not merged.
  list->dwCameraAiNum = 1000;
  for (auto& e : list->atCameraAi) e = {7, 1, 2};
  EXPECT_EQ(Common()->SetAiCamera(*list), 0u);
  const auto many = Posted();
  ASSERT_EQ(many.size(), 1u);
  ASSERT_NE(many[0]->msg.GetBody<mt::TMTHDCameraAiList>(0), nullptr);
  EXPECT_EQ(many[0]->msg.GetBody<mt::TMTHDCameraAiList>(0)->camera_ai_list_size(), 33);
}

// The flags are checked for presence as well as value: a flag of 0 has to be sent as an explicit
// false, not left out of the body.
TEST_F(ObjCommonCmdTest, TheCameraInfoCommandSetsAllThreeFlags) {
  TMtAiCameraInfoCfg_Api cfg{};
  cfg.bUsedCountOfPeople = 1;
  cfg.bUsedFaceSign = 0;
  // Any nonzero value counts as set, so 7 arrives as true.
  cfg.bUsedElectNameplate = 7;
  EXPECT_EQ(Common()->OnSetAiCameraInfoCfgCmd(cfg), 0u);
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]->msg.GetMsgId(), ev::Ev_MT_BLL_SetAiCameraInfoCfg_Cmd);
  const auto* got = posted[0]->msg.GetBody<mt::TMtAiCameraInfoCfg>(0);
  ASSERT_NE(got, nullptr);
  EXPECT_TRUE(got->has_is_usedcountofpeople() && got->is_usedcountofpeople());
  // This is the line that needs has_. An unset field would also read as false, and a receiver
  // could then not tell "switch off" from "not given".
  EXPECT_TRUE(got->has_is_usedfacesign() && !got->is_usedfacesign());
  EXPECT_TRUE(got->has_is_usedelectnameplate() && got->is_usedelectnameplate());
}

TEST_F(ObjCommonCmdTest, TheCameraCommandsReportARefusedPost) {
  IMtCommon* c = Common();
  // The session values are saved first, because the next step points the object at another
  // destination and they are needed to put it back at the end.
  const uint32_t tag = c->GetSessionTag(), src = c->GetSrcIID(), node = c->GetDstNode(), dst = c->GetDstIID();
  // An instance nobody runs: the platform refuses the post.
  c->SetSessionInfo(tag, src, 0, ZurMakeIID(3999, 1), nullptr, nullptr, 0);
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/obj_common_refused.log");
  ASSERT_TRUE(errors.started());
  auto list = std::make_unique<TMTHDCameraAiList_Api>();
  *list = {};
  TMtAiCameraInfoCfg_Api cfg{};
  // The post's failure comes back as the return value, 10100010, from both camera commands. The
  // export call below shows the same code for an operation taken from the table test.
  EXPECT_EQ(c->SetAiCamera(*list), 10100010u);
  EXPECT_EQ(c->OnSetAiCameraInfoCfgCmd(cfg), 10100010u);
  EXPECT_EQ(c->ExportMtcfgFileReq("/x"), 10100010u);
  // The failure is also logged, with the name of the message that could not be sent. That name is
  // what tells the two camera commands apart, as their return values are equal.
  const std::string lines = errors.NewLines("MDL_MTAPI_BS");
  EXPECT_NE(lines.find("Send msg Failed , MsgID=Ev_MT_BLL_SetAiCamera_Cmd"), std::string::npos) << lines;
  EXPECT_NE(lines.find("MsgID=Ev_MT_BLL_SetAiCameraInfoCfg_Cmd"), std::string::npos) << lines;
  // With the old destination back, the same call succeeds and posts: a refused post leaves nothing
  // behind in the object that blocks later ones.
  c->SetSessionInfo(tag, src, node, dst, nullptr, nullptr, 0);
  EXPECT_EQ(c->SetAiCamera(*list), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetAiCamera_Cmd));
}

// The secrets must reach the message but not the log. Both halves are checked, since a password
// missing from the log proves little if it was not handled at all.
TEST_F(ObjCommonCmdTest, NoLogLineCarriesTheCertificateOrTheDynamicPassword) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/obj_common_cmd.log", {{"MDL_MTAPI_BS", "mtapi"}});
  IMtCommon* c = Common();
  EXPECT_EQ(c->ImportEncCertCmd("/c/enc.p12", 1, "Cert#Pw-5521"), 0u);
  EXPECT_EQ(c->ImportEncCertCmd("/c/enc.pem", 0, "Cert#Pw-5521"), 0u);
  EXPECT_EQ(c->EnterDynamicPasswordCmd("739146"), 0u);
  // The password is in the posted body here, so its absence from the log below comes from the
  // logging and not from a lost argument.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImportEncCertWithKey_Cmd, {{"mt.TString", R"(value: "/c/enc.p12")"}, {"mt.TString", R"(value: "Cert#Pw-5521")"}}, 2));
  // No body text is given, only the number 1: the message carries a single body, so there is no
  // room for the password beside the path.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImportEncPEMCert_Cmd, {}, 1));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_EnterDynamicPassword_Cmd, {{"mt.TBytes", R"(value: "739146")"}}, 1));
  // The capture is ended before its text is read, so the checks below work on a finished log.
  log.Stop();
  const std::string text = log.Text();
  // These two finds show that the calls were logged and captured. On an empty log the searches for
  // the secrets would succeed without proving anything.
  EXPECT_NE(text.find("[CMtCommon::ImportEncCertCmd] FilePath: /c/enc.p12, bWithKey=1"), std::string::npos) << text;
  EXPECT_NE(text.find("[CMtCommon::ImportEncCertCmd] FilePath: /c/enc.pem, bWithKey=0"), std::string::npos) << text;
  EXPECT_EQ(text.find("Cert#Pw-5521"), std::string::npos) << text;
  EXPECT_EQ(text.find("739146"), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
}

// Table test for the other direction. A row holds the message delivered, its bodies, the id of the
// event expected, and a check of the payload. Rows with id 0 and no check expect no event: a
// missing body or one of another type drops the whole message.
TEST_F(ObjCommonCmdTest, ResultRowsBecomeEventsWithTheirPayloads) {
  // Makes a check for a payload of one 32-bit number. The inner lambda copies v, because it is
  // stored in the table and runs after this call has returned.
  auto u32 = [](uint32_t v) { return [v](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), v); }; };
  // The same for events with two separate arguments of four bytes each. This differs from one
  // payload holding two numbers, which the rows check through data1 alone.
  auto two = [](uint32_t a, uint32_t b) {
    return [a, b](const ObjEvent& e) {
      EXPECT_EQ(e.len1, 4u);
      EXPECT_EQ(e.len2, 4u);
      EXPECT_EQ(objtest::U32Of(e.data1), a);
      EXPECT_EQ(objtest::U32Of(e.data2), b);
    };
  };
  // Checks for events without payload: both arguments must be absent, and their lengths 0 as well.
  auto none = [](const ObjEvent& e) {
    EXPECT_FALSE(e.has1);
    EXPECT_FALSE(e.has2);
    EXPECT_EQ(e.len1, 0u);
    EXPECT_EQ(e.len2, 0u);
  };
  // ImportMtcfg_Rsp brings four bodies but passes on 4, 7 and 9; the flag between them is
  // required, yet not delivered. For ImportSecCert_Ntf the second number is mapped, and not by a
  // fixed offset: 134283336 gives 2, 134283354 gives 15, 134283355 gives 16, 0 stays 0, and the
  // unlisted -5 gives 1. The first number passes unchanged.
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_ExportMtcfg_Rsp, {{"mt.TS32", "value: 0"}}, 1482, u32(0)},
      {ev::Ev_MT_BLL_ExportMtcfg_Rsp, {{"mt.TS32", "value: 2"}}, 1482, u32(2)},
      {ev::Ev_MT_BLL_ExportMtcfg_Rsp, {{"mt.TU32", "value: 0"}}, 0},  // a body of another type
      {ev::Ev_MT_BLL_ExportMtcfg_Rsp, {}, 0},
      {ev::Ev_MT_BLL_ImportMtcfg_Rsp,
       {{"mt.TS32", "value: 4"}, {"mt.TBOOL32", "value: true"}, {"mt.TS32", "value: 7"}, {"mt.TS32", "value: 9"}},
       1483,
       [](const ObjEvent& e) { EXPECT_EQ(Words(e.data1), (std::vector<uint32_t>{4, 7, 9})); }},
      {ev::Ev_MT_BLL_ImportMtcfg_Rsp, {{"mt.TS32", "value: 4"}}, 0},
      {ev::Ev_MT_BLL_ExportMtDbgcfg_Rsp, {{"mt.TS32", "value: 0"}}, 1484, u32(0)},
      {ev::Ev_MT_BLL_ImportMtDbgcfg_Rsp, {{"mt.TS32", "value: 2"}, {"mt.TBOOL32", "value: false"}}, 1485, u32(2)},
      {ev::Ev_MT_BLL_SetOsdLogCtrl_Ntf, {{"mt.TU32", "value: 77"}}, 1495, u32(77)},
      {ev::Ev_MT_BLL_ExportAllCACert_Rsp, {{"mt.TBOOL32", "value: true"}}, 1504, u32(1)},
      {ev::Ev_MT_BLL_ExportCACert_Rsp, {{"mt.TBOOL32", "value: true"}}, 1504, u32(1)},
      {ev::Ev_MT_BLL_ExportDeviceCert_Rsp, {{"mt.TBOOL32", "value: false"}}, 1505, u32(0)},
      {ev::Ev_MT_BLL_ExportDeviceCert_Rsp, {{"mt.TU32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_CreateDeviceCert_Rsp, {{"mt.TBOOL32", "value: true"}}, 1506, u32(1)},
      {ev::Ev_MT_BLL_CreateSignCert_Rsp, {{"mt.TBOOL32", "value: false"}}, 1506, u32(0)},
      {ev::Ev_MT_BLL_VerifyDynamicPwdRes_Ntf, {{"mt.TBOOL32", "value: true"}, {"mt.TU32", "value: 3"}}, 1510,
       [](const ObjEvent& e) {
         // The two bodies of different types, a flag and an unsigned number, are joined into one
         // structure: true becomes nLocal 1, and 3 becomes nResult.
         auto r = objtest::As<TMTSecDynPwdCerRet_Api>(e.data1);
         EXPECT_EQ(r->nLocal, 1);
         EXPECT_EQ(r->nResult, 3);
       }},
      {ev::Ev_MT_BLL_PeerNeedDynPwd_Cmd, {}, 1511, none},
      {ev::Ev_MT_BLL_CancelAuth_Ntf, {{"mt.TBOOL32", "value: true"}, {"mt.TU32", "value: 2"}}, 1553, two(1, 2)},
      {ev::Ev_MT_BLL_ExportCACertByID_Rsp, {{"mt.TBOOL32", "value: true"}}, 1519, u32(1)},
      {ev::Ev_MT_BLL_DeleteCACertByID_Rsp, {{"mt.TBOOL32", "value: true"}}, 1518, u32(1)},
      {ev::Ev_MT_BLL_ExportSignCert_Rsp, {{"mt.TBOOL32", "value: true"}}, 1522, u32(1)},
      {ev::Ev_MT_BLL_ExportEncCert_Rsp, {{"mt.TBOOL32", "value: false"}}, 1523, u32(0)},
      {ev::Ev_MT_BLL_ImportSecCert_Ntf, {{"mt.TS32", "value: 0"}, {"mt.TS32", "value: 134283336"}}, 1537, two(0, 2)},
      {ev::Ev_MT_BLL_ImportSecCert_Ntf, {{"mt.TS32", "value: 5"}, {"mt.TS32", "value: 134283354"}}, 1537, two(5, 15)},
      {ev::Ev_MT_BLL_ImportSecCert_Ntf, {{"mt.TS32", "value: 7"}, {"mt.TS32", "value: 134283355"}}, 1537, two(7, 16)},
      {ev::Ev_MT_BLL_ImportSecCert_Ntf, {{"mt.TS32", "value: 4"}, {"mt.TS32", "value: 0"}}, 1537, two(4, 0)},
      {ev::Ev_MT_BLL_ImportSecCert_Ntf, {{"mt.TS32", "value: 1"}, {"mt.TS32", "value: -5"}}, 1537, two(1, 1)},
      {ev::Ev_MT_BLL_ImportSecCert_Ntf, {{"mt.TS32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_HD_SoftIntegritySelfTest_Ntf, {{"mt.TU32", "value: 0"}}, 1561, u32(0)},
      {ev::Ev_MT_BLL_HD_GetSoftIntegritySelfTest_Rsp, {{"mt.TU32", "value: 6"}}, 1560, u32(6)},
      {ev::Ev_MT_BLL_ResetSecKey_Ntf, {{"mt.TU32", "value: 0"}, {"mt.TBOOL32", "value: true"}}, 1589, u32(0)},
      {ev::Ev_MT_BLL_SetSleepReaminTime_Ntf, {{"mt.TU16", "value: 4464"}}, 1538,
       [](const ObjEvent& e) {
         // This payload is two bytes wide and is not widened to four. 4464 is 0x1170, so the bytes
         // are 0x70, 0x11 with the low one first.
         ASSERT_EQ(e.data1.size(), 2u);
         EXPECT_EQ(e.data1, (std::vector<uint8_t>{0x70, 0x11}));
       }},
      {ev::Ev_MT_BLL_SendLocalSms_Ntf, {{"mt.TString", R"(value: "meeting at 3")"}}, 1539,
       [](const ObjEvent& e) {
         // The event carries the full buffer of 512 characters and a terminator, however short the
         // text is. An observer must read up to the terminator and not take the length of the
         // payload as the length of the text.
         ASSERT_EQ(e.data1.size(), 513u);
         EXPECT_STREQ(reinterpret_cast<const char*>(e.data1.data()), "meeting at 3");
       }},
      {ev::Ev_MT_BLL_PressHomeButton_Ntf, {}, 1542, none},
      {ev::Ev_MT_BLL_SkipWizardStaticImage_Ntf, {{"mt.TBOOL32", "value: true"}}, 1629, u32(1)},
      {ev::Ev_MT_QtClientCreatSession_Ntf, {{"mt.TMtSecAdateCreatRes", R"(res: true server_sock_path: "/s")"}}, 1574, u32(1)},
      {ev::Ev_MT_QtClientCreatSession_Ntf, {{"mt.TBOOL32", "value: true"}}, 0},
      {ev::Ev_MT_BLL_QtPrePareKeyError_Ntf, {}, 1576, none},
      {ev::Ev_MT_BLL_SecTestQTDevice_Rsp, {{"mt.TU32", "value: 74565"}, {"mt.TBOOL32", "value: true"}}, 1577,
       [](const ObjEvent& e) {
         // 74565 is 0x12345, but the first four bytes read 0x2345: only the low 16 bits are kept.
         // The flag follows at offset 4 as a 32-bit 1.
         EXPECT_EQ(e.data1, (std::vector<uint8_t>{0x45, 0x23, 0, 0, 1, 0, 0, 0}));
       }},
  };
  RunNtfRows(rows);
}

// The other end of the range of the short text in the table above: 600 characters come in, and the
// payload keeps its size of 513 bytes.
TEST_F(ObjCommonCmdTest, ALongShortMessageArrivesCutTo512Bytes) {
  Deliver(ev::Ev_MT_BLL_SendLocalSms_Ntf, {{"mt.TString", "value: \"" + std::string(600, 'x') + "\""}});
  const auto events = EventsOf(1539);
  ASSERT_EQ(events.size(), 1u);
  ASSERT_EQ(events[0].data1.size(), 513u);
  // The string built from the pointer ends at the first zero byte. Equality with 512 characters
  // therefore also shows that the terminator stands right behind the last one kept.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(events[0].data1.data())), std::string(512, 'x'));
}

TEST_F(ObjCommonCmdTest, CertificateQueriesKeepTheirRecordAndPostIt) {
  std::string print32(32, '\0');
  // The first 26 bytes all differ, so a copy that took the wrong 20 of the 32 would be noticed by
  // the comparison below.
  for (int i = 0; i < 32; ++i) print32[size_t(i)] = char(0x61 + i % 26);
  mt::TMtSecCertInfo info;
  info.set_version(3);
  info.set_serial_number("01AB");
  info.mutable_subject_info()->set_common_name("terminal");
  info.set_finger_print(print32);
  CMtMsg ca;
  ca.SetMsgId(ev::Ev_MT_BLL_QueryCACertInfo_Rsp);
  ca.AddBody(info);
  DeliverMsg(ca);
  auto events = EventsOf(1507);
  ASSERT_EQ(events.size(), 1u);
  auto got = objtest::As<TMtSecCertInfo_Api>(events[0].data1);
  EXPECT_EQ(got->iVersion, 3);
  EXPECT_STREQ(got->achSerialNumber, "01AB");
  EXPECT_STREQ(got->tSubjectInfo.achCommonName, "terminal");
  // The answer has no issuer. The missing part has to arrive as empty text, not as remains of an
  // earlier record.
  EXPECT_STREQ(got->tIssuerInfo.achCommonName, "");
  EXPECT_EQ(got->tFingerPrint.byLen, 20u);  // 32 bytes came, 20 are kept
  EXPECT_EQ(std::memcmp(got->tFingerPrint.abyFingerPrint, print32.data(), 20), 0);
  {
    // The kept record is read under the object's lock, and the inner block gives the lock back
    // before the next answer is delivered.
    std::lock_guard<std::mutex> lock(Common()->ObjectLock());
    // The record kept in the object and the payload of the event must agree byte for byte, so both
    // can be compared as raw memory.
    EXPECT_EQ(std::memcmp(&Common()->m_tCaCertInfo, events[0].data1.data(), sizeof(TMtSecCertInfo_Api)), 0);
  }

  // The device answer needs the echoed type too.
  Deliver(ev::Ev_MT_BLL_QueryDeviceCertInfo_Rsp, {{"mt.TMtSecCertInfo", "version: 2"}});
  // With the second body missing, the answer is dropped as a whole; the certificate alone does not
  // make an event.
  EXPECT_TRUE(EventsOf(1508).empty());
  Deliver(ev::Ev_MT_BLL_QueryDeviceCertInfo_Rsp, {{"mt.TMtSecCertInfo", "version: 2"}, {"mt.TU32", "value: 3"}});
  events = EventsOf(1508);
  ASSERT_EQ(events.size(), 1u);
  // The payload is the 32-bit type followed directly by the certificate record, hence the 4 in
  // front.
  ASSERT_EQ(events[0].data1.size(), 4 + sizeof(TMtSecCertInfo_Api));
  EXPECT_EQ(objtest::U32At(events[0].data1, 0), 3u);
  TMtSecCertInfo_Api dev{};
  // Copied out instead of cast, as the record starts at offset 4 inside a byte buffer.
  std::memcpy(&dev, events[0].data1.data() + 4, sizeof dev);
  EXPECT_EQ(dev.iVersion, 2);
  std::lock_guard<std::mutex> lock(Common()->ObjectLock());
  EXPECT_EQ(Common()->m_tDevCertInfo.dwCertType, 3u);
}

// The number of identifiers delivered is the smallest of the announced count, the number present
// and 64, and a negative count is taken as 0. So 5 announced with 3 present gives 3, and 2
// announced with 10 present gives 2.
TEST_F(ObjCommonCmdTest, TheIdentifierListIsCutToWhatIsThereAnd64ThenCompleted) {
  struct Case {
    int32_t count;
    int present;
    uint8_t expect;
  } cases[] = {{100, 100, 64}, {5, 3, 3}, {2, 10, 2}, {0, 4, 0}, {-1, 4, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    // Each round expects exactly two events, so those of the round before have to go first.
    ClearEvents();
    mt::TS32 count;
    count.set_value(k.count);
    mt::TRpMtSecCaIDList ids;
    for (int i = 0; i < k.present; ++i) {
      // identifiers of 20 bytes, but the second of 7, the third of 25 and
      // the fourth of 256
      const size_t len = CertIdLen(i);
      // The fill character changes with the index, so an identifier landing in the wrong place of
      // the list is seen.
      ids.add_cacert_id(std::string(len, char('0' + i % 64)));
    }
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_BLL_GetCACertIDList_Rsp);
    msg.AddBody(count);
    msg.AddBody(ids);
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "/objcommonids.log", {{"MDL_MTAPI_BS", "mtapi"}},
                                   [this] { bus_.RunUntilIdle(); });
    DeliverMsg(msg);
    log.Stop();
    // A cut is reported only for identifiers that are delivered. In the case of 2 announced and 10
    // present, the 25-byte one is there but not taken, so no line may speak of it.
    const std::string text = log.Text();
    // a line for each identifier cut, the third (25 bytes) and the fourth (256)
    EXPECT_EQ(text.find("[CMtCommon::OnGetCACertIDListRsp] identifier 2: 25 bytes, cut to 20") != std::string::npos,
              k.expect > 2)
        << text;
    EXPECT_EQ(text.find("[CMtCommon::OnGetCACertIDListRsp] identifier 3: 256 bytes, cut to 20") != std::string::npos,
              k.expect > 3)
        << text;
    EXPECT_EQ(log.Errors(), "");
    const auto events = Events();
    // The list comes first, then a second event without payload that marks its end. Both are sent
    // even when the count is 0 or negative, so an observer waiting for the end is not left
    // waiting.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].id, 1520u);
    EXPECT_EQ(events[1].id, 1521u);
    EXPECT_EQ(events[1].len1, 0u);
    auto list = objtest::As<TMtCertIDList_Api>(events[0].data1);
    // 1409 is one count byte plus 64 places of 22 bytes, a place being the length byte and 21
    // bytes. The size is the same for any number of identifiers.
    EXPECT_EQ(events[0].len1, 1409u);
    EXPECT_EQ(list->byCount, k.expect);
    for (int i = 0; i < k.expect; ++i) {
      // The length byte tells what the 20 bytes of the place hold: a longer
      // identifier is cut, its length never passed on (25 would reach into
      // the next place, 256 would read as 0).
      const size_t copied = std::min<size_t>(CertIdLen(i), 20);
      EXPECT_EQ(list->atIds[i].byLen, uint8_t(copied));
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(list->atIds[i].abyFingerPrint), copied),
                std::string(copied, char('0' + i % 64)));
      // Everything behind the copied bytes is zero. For the 7-byte identifier that is bytes 7 to
      // 20; for a full one it is the 21st byte alone.
      for (size_t b = copied; b < 21; ++b) EXPECT_EQ(list->atIds[i].abyFingerPrint[b], 0) << i << " " << b;
    }
    // Places past the count are zero throughout, including their length byte.
    for (int i = k.expect; i < 64; ++i) EXPECT_TRUE(AllZero(list->atIds[i])) << i;
  }
  ClearEvents();
  // A count without the list is no answer: neither the list event nor the closing one is sent.
  Deliver(ev::Ev_MT_BLL_GetCACertIDList_Rsp, {{"mt.TS32", "value: 3"}});
  EXPECT_TRUE(Events().empty());
  // The count of a 32-bit unsigned body is not this reply's.
  mt::TU32 unsigned_count;
  unsigned_count.set_value(1);
  mt::TRpMtSecCaIDList one;
  one.add_cacert_id(std::string(20, 'x'));
  CMtMsg wrong;
  wrong.SetMsgId(ev::Ev_MT_BLL_GetCACertIDList_Rsp);
  wrong.AddBody(unsigned_count);
  wrong.AddBody(one);
  DeliverMsg(wrong);
  EXPECT_TRUE(Events().empty());
}

// The getters read the records kept from earlier answers. Before the first answer these are zero,
// and the last check shows that a getter does not send a request of its own to fill them.
TEST_F(ObjCommonCmdTest, TheGettersReturnZerosBeforeAnyAnswer) {
  IMtCommon* c = Common();
  EXPECT_TRUE(AllZero(c->GetGmAndRandomNumSelfTestResult()));
  EXPECT_EQ(c->GetKeyPairConsistencySelfTestResult(), 0u);
  EXPECT_TRUE(AllZero(c->GetAllAiMtFunctionStatus()));
  EXPECT_TRUE(AllZero(c->GetAllAiMtFunctionCfg()));
  EXPECT_TRUE(AllZero(c->GetKisServer()));
  ExpectNothingPosted();
}

// Two messages feed one record: the reply and the notification raise different events, 1564 and
// 1565, but go through the same mapping and are read back by the same getter.
TEST_F(ObjCommonCmdTest, TheKeyPairResultIsMappedKeptAndReturned) {
  struct Case {
    const char* name;
    // The number as delivered. The observer and the getter see the mapped one: 0x0801005B gives
    // 16, 0x0801005A gives 15, 0 stays 0, and a value with no entry of its own, such as 0x12345,
    // gives 1.
    int32_t raw;
    uint32_t event;
    uint32_t kept;
  } cases[] = {
      {ev::Ev_MT_BLL_GetKeyPairConsistencySelfTest_Rsp, 0x0801005B, 1564, 16},
      {ev::Ev_MT_BLL_KeyPairConsistencySelfTest_Ntf, 0x0801005A, 1565, 15},
      {ev::Ev_MT_BLL_KeyPairConsistencySelfTest_Ntf, 0, 1565, 0},
      {ev::Ev_MT_BLL_GetKeyPairConsistencySelfTest_Rsp, 0x12345, 1564, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.raw);
    ClearEvents();
    Deliver(k.name, {{"mt.TS32", "value: " + std::to_string(k.raw)}});
    const auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, k.event);
    EXPECT_EQ(objtest::U32Of(events[0].data1), k.kept);
    // The getter must return the mapped value the event carried, not the raw one.
    EXPECT_EQ(Common()->GetKeyPairConsistencySelfTestResult(), k.kept);
    // 77 is none of the expected results, so an entry function that returned 0 without writing its
    // output would be caught.
    uint32_t viaEntry = 77;
    EXPECT_EQ(ZrtMt_GetKeyPairConsistencySelfTestResult(&viaEntry, 1), 0u);
    EXPECT_EQ(viaEntry, k.kept);
  }
  // A body of another type changes nothing.
  Deliver(ev::Ev_MT_BLL_GetKeyPairConsistencySelfTest_Rsp, {{"mt.TS32", "value: 134283355"}});
  // The delivery above put 16 into the record, and its event is dropped here. A nonzero record
  // matters: the wrongly typed 0 that follows would change it to 0 if it were accepted.
  ClearEvents();
  Deliver(ev::Ev_MT_BLL_KeyPairConsistencySelfTest_Ntf, {{"mt.TU32", "value: 0"}});
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(Common()->GetKeyPairConsistencySelfTestResult(), 16u);
}

// As with the key pair, two message names share one record. Here the payload is a whole structure
// and is passed on with no mapping of the error codes.
TEST_F(ObjCommonCmdTest, TheSelfTestRecordIsKeptForBothNamesAndTheGetter) {
  // The second result leaves out its algorithm, so an incomplete entry is covered as well; it
  // still counts as one of the two.
  const std::string text =
      "gmtest_result { emEncrypt: emSM4 errorcode: 0 } gmtest_result { errorcode: 5 } "
      "randomnumtestresult: 9";
  Deliver(ev::Ev_MT_BLL_GmAndRandomNumSelfTest_Ntf, {{"mt.TGmAndRandomNumTest", text}});
  Deliver(ev::Ev_MT_BLL_GetGmAndRandomNumSelfTest_Rsp, {{"mt.TGmAndRandomNumTest", text}});
  const auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].id, 1562u);
  EXPECT_EQ(events[1].id, 1563u);
  // The same content under either name must give identical bytes, which also means that no
  // leftover memory gets into the payload.
  EXPECT_EQ(events[0].data1, events[1].data1);
  auto got = objtest::As<GmAndRandomNumTest_Api>(events[1].data1);
  EXPECT_EQ(got->dwGmtestResultNum, 2u);
  // The named value emSM4 arrives as the plain number 4.
  EXPECT_EQ(got->atGmtestResult[0].emEncrypt, 4);
  EXPECT_EQ(got->atGmtestResult[1].iErrorcode, 5);
  EXPECT_EQ(got->iRandomnumtestresult, 9);
  const GmAndRandomNumTest_Api kept = Common()->GetGmAndRandomNumSelfTestResult();
  // The copy from the getter is compared over its full size, so a member that reached the event
  // but not the kept record would show up.
  EXPECT_EQ(std::memcmp(&kept, events[1].data1.data(), sizeof kept), 0);
  GmAndRandomNumTest_Api viaEntry{};
  EXPECT_EQ(ZrtMt_GetGmAndRandomNumSelfTestResult(&viaEntry, 1), 0u);
  EXPECT_EQ(std::memcmp(&kept, &viaEntry, sizeof kept), 0);
  ClearEvents();
  Deliver(ev::Ev_MT_BLL_GmAndRandomNumSelfTest_Ntf, {{"mt.TU32", "value: 1"}});
  EXPECT_TRUE(Events().empty());
}

// Checks command and notification against each other: the body the command really posted is fed
// back, so the type the sender writes has to be the one the receiver accepts.
TEST_F(ObjCommonCmdTest, SkipWizardIsEchoedBackAsEvent1629) {
  EXPECT_EQ(Common()->SkipWizardStaticImageCmd(1), 0u);
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  // The terminal service renames the command and sends it back with its body.
  CMtMsg echo;
  echo.SetMsgId(ev::Ev_MT_BLL_SkipWizardStaticImage_Ntf);
  // Asserted first, because the next line dereferences the pointer to hand the body on.
  ASSERT_NE(posted[0]->msg.GetBody(0), nullptr);
  echo.AddBody(*posted[0]->msg.GetBody(0));
  DeliverMsg(echo);
  const auto events = EventsOf(1629);
  ASSERT_EQ(events.size(), 1u);
  // The 1 given to the command comes back as the payload, after the trip through the message body.
  EXPECT_EQ(objtest::U32Of(events[0].data1), 1u);
}

}  // namespace obj_common_cmd_test
