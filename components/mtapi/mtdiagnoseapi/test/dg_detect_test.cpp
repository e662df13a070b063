// The detection object of a session's diagnose function set, through its
// entry functions and the session's bus messages: what each command posts
// (texts and structs refused when null), what each answer and notification
// raises (a missing or other body raises nothing and keeps nothing), the
// three kept states and their getters, the one 1052 of a bandwidth result
// and the two timing lines.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dg_fixture.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structdevice.h"
#include "mtapi/apistruct_structnet.h"
#include "mtapi/mtapi_diagnose.h"
#include "mtdetect.h"
#include "mtdgns_objref.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace dg_detect_test {

using mtbustest::Body;
using objtest::ObjEvent;

// The protobuf text of the time that the capture state and capture status tests send. ExpectTime
// holds the same values as numbers, so a change here has to be made there too.
constexpr char kTime[] = "year: 2026 month: 12 day: 30 hour: 1 minute: 2 second: 3 microsecond: 456";

// Follows the same cycle for the detection object: commands are called through the entry functions
// for session 1 and their posted messages checked, answers are delivered on the bus and their
// events checked, and getters are compared with what was raised. Sessions 7 and 9 stand for ones
// without a function set. ClearEvents separates the good answers of a test from the bad ones that
// follow, which should raise nothing.
class DgDetectTest : public dgtest::DgApiTest {};

// The seven values of kTime are all different, so two fields swapped in the conversion fail here.
void ExpectTime(const TMTTime_Api& t) {
  EXPECT_EQ(t.wYear, 2026);
  EXPECT_EQ(t.byMonth, 12);
  EXPECT_EQ(t.byDay, 30);
  EXPECT_EQ(t.byHour, 1);
  EXPECT_EQ(t.byMinute, 2);
  EXPECT_EQ(t.bySecond, 3);
  EXPECT_EQ(t.wMicroSecond, 456);
}

// A service record that the register command accepts. Its numbers 3, 7, 8, 9 and 10 differ from
// one another, so the expected message text shows whether each one reached its own field. Other
// tests change a single field of it to get a record that is refused.
TMTServiceInfo_Api Service() {
  TMTServiceInfo_Api s{};
  s.dwIndex = 3;
  // Appears in the expected message in decimal: 0x6A0001 is 106 * 65536 + 1 = 6946817.
  s.dwMtaid = 0x6A0001;
  std::strcpy(s.achPath, "../../opt/mt/lib/libwatch.so");  // as given: the service manager judges it
  std::strcpy(s.achSysalias, "watch");
  s.emStartmod = 1;  // by library
  // Holds spaces, a semicolon and a slash on purpose of the comparison: the message must carry the
  // text character for character, with nothing cut off or escaped.
  std::strcpy(s.achSrtfuncname, "WatchStart; rm -rf /");
  std::strcpy(s.achEndfuncname, "WatchStop");
  s.emSrvstate = 0;
  s.emSrvklstate = 0;
  s.dwTime = 7;
  s.dwTimestamp = 8;
  s.dwDllhandler = 9;
  s.dwProcesspid = 10;
  std::strcpy(s.achVersion, "1.2.3");
  return s;
}

TEST_F(DgDetectTest, EachCommandPostsItsMessageWithItsBodies) {
  // Zeroed first, then given a domain, an ip and a port. The bandwidth row also checks that the
  // posted message has no ipv6 field, rather than one with nothing in it.
  TMtNTSAddr_Api nts{};
  std::strcpy(nts.achDomain, "nts.example.test");
  // The message carries the same 32 bits, written in decimal in the expected text: 0x0100007F is
  // 16777216 + 127 = 16777343. No byte order is changed on the way.
  nts.dwIp = 0x0100007F;
  nts.dwPort = 5000;
  // The switches take integers, and non-zero values such as 2, 5 and 9 have to arrive as true. An
  // empty tooltip is still posted, with its one body, unlike a null one. The value 0xFFFFFFFF has
  // to come out as 4294967295, which shows that it is carried unsigned. The rows for session 9
  // expect the result 1 and no message.
  const objtest::CmdRow rows[] = {
      {"start capture", [] { return ZrtMt_DiagnoseStartNetCaptureCmd(1); }, 0, ev::Ev_MT_BLL_StartNetCapture_Cmd, {}, 0},
      {"stop capture", [] { return ZrtMt_StopNetCaptureCmd(1); }, 0, ev::Ev_MT_BLL_StopNetCapture_Cmd, {}, 0},
      {"export capture", [] { return ZrtMt_ExportNetCaptureReq("/usb/cap", 1); }, 0,
       ev::Ev_MT_BLL_ExportNetCapture_Req, {{"mt.TString", R"(value: "/usb/cap")"}}, 1},
      {"export log", [] { return ZrtMt_ExportLogReq("/usb/log", 1); }, 0, ev::Ev_MT_BLL_ExportLog_Req,
       {{"mt.TString", R"(value: "/usb/log")"}}, 1},
      {"bandwidth test", [&] { return ZrtMt_BandwidthTestCmd(&nts, 1); }, 0, ev::Ev_MT_BLL_BandwidthTest_Cmd,
       {{"mt.TMtNTSAddr", R"(Domain: "nts.example.test" ip: 16777343 port: 5000)"}}, 1,
       [](const CMtMsg& m) { EXPECT_FALSE(m.GetBody<mt::TMtNTSAddr>(0)->has_ipv6()); }},
      {"snapshot browse on (2)", [] { return ZrtMt_OsdSnapshotBrowseCmd(2, 1); }, 0,
       ev::Ev_MT_BLL_OsdSnapshotBrowse_Cmd, {{"mt.TBOOL32", "value: true"}}, 1},
      {"snapshot browse off", [] { return ZrtMt_OsdSnapshotBrowseCmd(0, 1); }, 0, ev::Ev_MT_BLL_OsdSnapshotBrowse_Cmd,
       {{"mt.TBOOL32", "value: false"}}, 1},
      {"tooltip", [] { return ZrtMt_SyncTooltipBoxCmd("Hello", 1); }, 0, ev::Ev_MT_BLL_SyncTooltipBox_Cmd,
       {{"mt.TString", R"(value: "Hello")"}}, 1},
      {"empty tooltip", [] { return ZrtMt_SyncTooltipBoxCmd("", 1); }, 0, ev::Ev_MT_BLL_SyncTooltipBox_Cmd,
       {{"mt.TString", R"(value: "")"}}, 1},
      {"capture files", [] { return ZrtMt_GetNetCapFileListReq(1); }, 0, ev::Ev_MT_BLL_GetNetCapFileList_Req, {}, 0},
      {"delete capture files", [] { return ZrtMt_DeleteNetCapFileCmd(1); }, 0, ev::Ev_MT_BLL_DeleteNetCapFile_Cmd, {},
       0},
      {"reset user file image", [] { return ZrtMt_ResetUserFileimgCmd(0xFFFFFFFF, 1); }, 0,
       ev::Ev_MT_BLL_ResetUserFileimg_Cmd, {{"mt.TU32", "value: 4294967295"}}, 1},
      {"capture status", [] { return ZrtMt_GetCurCapStatusReq(1); }, 0, ev::Ev_MT_BLL_GetCurCapStatus_Req, {}, 0},
      // the terminal service reads the server test's switch as a TBOOL32
      {"server test on (5)", [] { return ZrtMt_DiagnoseServerTestCmd(5, 1); }, 0,
       ev::Ev_MT_BLL_Diagnose_ServerTest_Cmd, {{"mt.TBOOL32", "value: true"}}, 1},
      {"server test off", [] { return ZrtMt_DiagnoseServerTestCmd(0, 1); }, 0, ev::Ev_MT_BLL_Diagnose_ServerTest_Cmd,
       {{"mt.TBOOL32", "value: false"}}, 1},
      {"thread detect register", [] { return ZrtMt_ThreadDetectRegCmd(Service(), 1); }, 0,
       ev::Ev_MT_BLL_ThreadDetectRegCmd,
       {{"mt.TServiceInfo",
         R"(index: 3 mtaid: 6946817 path: "../../opt/mt/lib/libwatch.so" sysalias: "watch"
            startmod: emSysStartMod_By_Dll srtfuncname: "WatchStart; rm -rf /" endfuncname: "WatchStop"
            time: 7 timestamp: 8 dllhandler: 9 processpid: 10 version: "1.2.3")"}},
       1},
      {"thread detect update", [] { return ZrtMt_ThreadDetectUpdateCmd(12, 1); }, 0,
       ev::Ev_MT_BLL_ThreadDetectUpdateCmd, {{"mt.TU32", "value: 12"}}, 1},
      {"debug configuration?", [] { return ZrtMt_GetIsDbgCfgExistReq(1); }, 0,
       ev::Ev_MT_BLL_DiagnoseGetIsDbgCfgExist_Req, {}, 0},
      {"microphone info", [] { return ZrtMt_TermKeepMicrophoneInfoReq(1); }, 0,
       ev::Ev_MT_BLL_TermKeepMicrophoneInfo_Req, {}, 0},
      {"export diagnosis", [] { return ZrtMt_ExportDiagInfoCmd("/usb/diag", 1); }, 0, ev::Ev_MT_BLL_ExportDiagInfo_Cmd,
       {{"mt.TString", R"(value: "/usb/diag")"}}, 1},
      // the three answer their post's result: 0 once posted
      {"packet duration", [] { return ZrtMt_GetPacketDurationTimeReq(1); }, 0,
       ev::Ev_MT_BLL_GetPacketDurationTime_Req, {}, 0},
      {"fan on (9)", [] { return ZrtMt_ElectricFanCmd(9, 1); }, 0, ev::Ev_MT_BLL_ElectricFan_Cmd,
       {{"mt.TBOOL32", "value: true"}}, 1},
      {"fan time", [] { return ZrtMt_GetElectricFanTimeReq(1); }, 0, ev::Ev_MT_BLL_GetElectricFanTime_Req, {}, 0},
      {"upload archive", [] { return ZrtMt_UploadZipCmd(1); }, 0, ev::Ev_MT_BLL_UploadZip_Cmd, {}, 0},
      // no set for the session: 1, nothing posted
      {"unknown session", [] { return ZrtMt_DiagnoseStartNetCaptureCmd(9); }, 1, ""},
      {"unknown session text", [] { return ZrtMt_ExportLogReq("/x", 9); }, 1, ""},
  };
  // Checks the rows one after the other, both the result of the call and what was posted on the
  // bus.
  RunCmdRows(rows);
}

// A null text or struct answers 1 and posts nothing; so does a service
// record whose enumerations are no members of theirs.
TEST_F(DgDetectTest, NullTextsAndStructsAndOutOfRangeEnumerationsAreRefused) {
  TMTServiceInfo_Api bad = Service();
  // The one difference from the record accepted in the test above, whose start mode is 1, so the
  // refusal can come from nothing else.
  bad.emStartmod = 77;
  // The rows use session 1, which has a set, so the result 1 is caused by the argument. The last
  // three are getters: they have nothing to post, but must refuse a null destination in the same
  // way.
  const objtest::CmdRow rows[] = {
      {"export capture", [] { return ZrtMt_ExportNetCaptureReq(nullptr, 1); }, 1, ""},
      {"export log", [] { return ZrtMt_ExportLogReq(nullptr, 1); }, 1, ""},
      {"bandwidth test", [] { return ZrtMt_BandwidthTestCmd(nullptr, 1); }, 1, ""},
      {"tooltip", [] { return ZrtMt_SyncTooltipBoxCmd(nullptr, 1); }, 1, ""},
      {"export diagnosis", [] { return ZrtMt_ExportDiagInfoCmd(nullptr, 1); }, 1, ""},
      {"service start mode 77", [&] { return ZrtMt_ThreadDetectRegCmd(bad, 1); }, 1, ""},
      {"capture state getter", [] { return ZrtMt_GetNetCaptureState(nullptr, 1); }, 1, ""},
      {"bandwidth getter", [] { return ZrtMt_GetBandwidthTestResult(nullptr, 1); }, 1, ""},
      {"capture status getter", [] { return ZrtMt_GetCurCapStatus(nullptr, 1); }, 1, ""},
  };
  RunCmdRows(rows);
  EXPECT_TRUE(Events().empty());
}

// The three requests that answered 1 after a successful post answer the
// post's result: 0 posted, 1 for a binding that cannot be used.
TEST_F(DgDetectTest, TimingAndUploadRequestsAnswerTheirPostsResult) {
  // Gives the test the object behind the entry functions, so that it can change the session's
  // binding directly. The reference is held until the end of the test, because the binding is
  // read, replaced and put back through it.
  MtDgnsObjRef<IMtDetect> detect(1, IID_IMtDetect);
  ASSERT_TRUE(detect);
  EXPECT_EQ(ZrtMt_GetPacketDurationTimeReq(1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_GetPacketDurationTime_Req, {}, 0));
  EXPECT_EQ(ZrtMt_GetElectricFanTimeReq(1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_GetElectricFanTime_Req, {}, 0));
  EXPECT_EQ(ZrtMt_UploadZipCmd(1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_UploadZip_Cmd, {}, 0));

  // The present binding is saved field by field, since SetSessionInfo replaces it as a whole and
  // the test has to restore it afterwards.
  const uint32_t src = detect->GetSrcIID(), node = detect->GetDstNode(), dst = detect->GetDstIID();
  const uint32_t tag = detect->GetSessionTag();
  uint8_t key[65] = {};
  // Starts as the size of the buffer, 65, and is passed by address to GetSessionKey. The same
  // variable then goes with the key into both SetSessionInfo calls.
  uint16_t keyLen = sizeof key;
  uint32_t keyType = 0;
  (void)detect->GetSessionKey(key, &keyLen, &keyType);
  // Started after the three successful posts, so that the log holds the refused ones.
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/dg_detect_refused.log");
  ASSERT_TRUE(errors.started());
  // The destination is the one value that changes; tag, source, node and key stay as they were. A
  // post that fails now fails because of the destination.
  detect->SetSessionInfo(tag, src, node, 0xFFFB, key, &keyLen, keyType);  // no usable destination
  // Here 1 comes from the failed post and not from the session check, as the package is up and
  // session 1 still has its set. The count of log records below confirms it.
  EXPECT_EQ(ZrtMt_GetPacketDurationTimeReq(1), 1u);
  EXPECT_EQ(ZrtMt_GetElectricFanTimeReq(1), 1u);
  EXPECT_EQ(ZrtMt_UploadZipCmd(1), 1u);
  // Puts the working destination back, so that nothing after this point meets the unusable
  // binding.
  detect->SetSessionInfo(tag, src, node, dst, key, &keyLen, keyType);
  ExpectNothingPosted();
  size_t refused = 0;
  for (const std::string& record : mtlogtest::Records(errors.Text()))
    if (record.find("PostMsgToDispatch() Check Failed") != std::string::npos) ++refused;
  // Three requests, one refusal record each. Records are counted and not occurrences, so the text
  // standing twice in one record would count once.
  EXPECT_EQ(refused, 3u) << errors.Text();
}

// Every handler: its event and payload; a missing or other body raises
// nothing.
TEST_F(DgDetectTest, EachAnswerRaisesItsEventAndABadBodyRaisesNothing) {
  // Longer than the 128 bytes of the event's text block, so the diagnosis row below has to show it
  // cut.
  const std::string longText(200, 'd');
  // Each row gives a message, its bodies, the event it should raise and a check of the payload;
  // event 0 means that none may come. Some handlers take a TS32 as well as a TU32, among them
  // those for the capture export, the deleted capture files and the fan time, while a TBOOL32 is
  // refused where a number is expected. A TU32 is likewise refused where a switch is expected.
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_ExportNetCapture_Rsp, {{"mt.TU32", "value: 1"}}, 1049,
       [](const ObjEvent& e) {
         EXPECT_EQ(objtest::U32Of(e.data1), 1u);
         // The event has no second block at all, which is checked apart from the length being 0.
         EXPECT_FALSE(e.has2);
         EXPECT_EQ(e.len2, 0u);
       }},
      {ev::Ev_MT_BLL_ExportNetCapture_Rsp, {{"mt.TS32", "value: -2"}}, 1049,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 0xFFFFFFFEu); }},
      {ev::Ev_MT_BLL_ExportNetCapture_Rsp, {}, 0},
      {ev::Ev_MT_BLL_ExportNetCapture_Rsp, {{"mt.TBOOL32", "value: true"}}, 0},
      {ev::Ev_MT_BLL_ExportLog_Rsp, {{"mt.TU32", "value: 3"}}, 1051,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 3u); }},
      {ev::Ev_MT_BLL_ExportLog_Rsp, {{"mt.TString", "value: \"3\""}}, 0},
      {ev::Ev_MT_BLL_ExportLogProgress_Ntf, {{"mt.TU32", "value: 55"}}, 1050,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 55u); }},
      {ev::Ev_MT_BLL_ExportLogProgress_Ntf, {}, 0},
      {ev::Ev_MT_BLL_OsdSnapshotBrowse_Ntf, {{"mt.TBOOL32", "value: true"}}, 7082,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 1u); }},
      {ev::Ev_MT_BLL_OsdSnapshotBrowse_Ntf, {{"mt.TU32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_SyncTooltipBox_Ntf, {{"mt.TString", R"(value: "Tip")"}}, 7083,
       [](const ObjEvent& e) {
         // Texts are raised with their closing zero: 3 characters and the zero make 4 bytes.
         // Comparing 4 bytes includes that zero.
         ASSERT_EQ(e.len1, 4u);
         EXPECT_EQ(std::memcmp(e.data1.data(), "Tip", 4), 0);
       }},
      // an empty tooltip: one zero byte
      {ev::Ev_MT_BLL_SyncTooltipBox_Ntf, {{"mt.TString", R"(value: "")"}}, 7083,
       [](const ObjEvent& e) {
         // An empty text still gives a block of one byte, so the observer can read it as a string
         // without testing for a missing block.
         ASSERT_EQ(e.len1, 1u);
         ASSERT_EQ(e.data1.size(), 1u);
         EXPECT_EQ(e.data1[0], 0);
       }},
      {ev::Ev_MT_BLL_SyncTooltipBox_Ntf, {{"mt.TU32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_Diagnose_ServerTest_Ntf, {{"mt.TServerTestResult", "userid: 2 isok: true"}}, 7089,
       [](const ObjEvent& e) {
         // Both fields have to arrive: the user id as a number and the flag as 1 for true.
         auto r = objtest::As<TServerTestResult_Api>(e.data1);
         EXPECT_EQ(r->dwUserid, 2u);
         EXPECT_EQ(r->bIsok, 1);
       }},
      {ev::Ev_MT_BLL_Diagnose_ServerTest_Ntf, {{"mt.TU32", "value: 2"}}, 0},
      {ev::Ev_MT_BLL_DiagnoseGetIsDbgCfgExist_Rsp, {{"mt.TBOOL32", "value: false"}}, 7114,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 0u); }},
      {ev::Ev_MT_BLL_DiagnoseGetIsDbgCfgExist_Rsp, {}, 0},
      {ev::Ev_MT_BLL_ExportNetCaptureProgress_Ntf, {{"mt.TU32", "value: 70"}}, 7115,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 70u); }},
      {ev::Ev_MT_BLL_ExportNetCaptureProgress_Ntf, {{"mt.TBOOL32", "value: true"}}, 0},
      {ev::Ev_MT_BLL_DeleteNetCapFile_Ntf, {{"mt.TS32", "value: 1"}}, 7116,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 1u); }},
      {ev::Ev_MT_BLL_DeleteNetCapFile_Ntf, {}, 0},
      {ev::Ev_MT_BLL_TermKeepMicrophoneInfo_Rsp, {{"mt.TString", R"(value: "mic A")"}}, 7117,
       [](const ObjEvent& e) {
         // Five characters, the space included, and the closing zero.
         ASSERT_EQ(e.len1, 6u);
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.data1.data())), "mic A");
       }},
      {ev::Ev_MT_BLL_TermKeepMicrophoneInfo_Rsp, {{"mt.TU32", "value: 5"}}, 0},
      {ev::Ev_MT_BLL_ExportDiagInfo_Ntf, {{"mt.TU32", "value: 4"}, {"mt.TString", "value: \"" + longText + "\""}}, 7150,
       [&](const ObjEvent& e) {
         EXPECT_EQ(objtest::U32Of(e.data1), 4u);
         // The block has a fixed length whatever the text: of the 200 characters sent, 127 are
         // kept and the last byte is the zero.
         ASSERT_EQ(e.len2, 128u);
         EXPECT_EQ(objtest::TextAt(e.data2, 0, 128), std::string(127, 'd'));
       }},
      // body 0 only: the value and 128 zero bytes
      {ev::Ev_MT_BLL_ExportDiagInfo_Ntf, {{"mt.TU32", "value: 5"}}, 7150,
       [](const ObjEvent& e) {
         EXPECT_EQ(objtest::U32Of(e.data1), 5u);
         // The second body may be missing. The block then keeps its 128 bytes and is all zeros, so
         // an observer can read the same layout in both cases. A missing or mistyped first body,
         // in contrast, raises nothing.
         ASSERT_EQ(e.len2, 128u);
         EXPECT_TRUE(objtest::AllZero(e.data2));
       }},
      {ev::Ev_MT_BLL_ExportDiagInfo_Ntf, {{"mt.TString", R"(value: "x")"}}, 0},
      {ev::Ev_MT_BLL_ExportDiagInfo_Ntf, {}, 0},
      {ev::Ev_MT_BLL_ExportDiagInfoProgress_Ntf, {{"mt.TU32", "value: 99"}}, 7151,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 99u); }},
      {ev::Ev_MT_BLL_ExportDiagInfoProgress_Ntf, {}, 0},
      {ev::Ev_MT_BLL_GetPacketDurationTime_Rsp, {{"mt.TU32", "value: 30"}}, 7153,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 30u); }},
      {ev::Ev_MT_BLL_GetPacketDurationTime_Rsp, {{"mt.TBOOL32", "value: true"}}, 0},
      {ev::Ev_MT_BLL_ElectricFan_Ntf, {{"mt.TBOOL32", "value: true"}}, 7156,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 1u); }},
      {ev::Ev_MT_BLL_ElectricFan_Ntf, {{"mt.TU32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_GetElectricFanTime_Rsp, {{"mt.TS32", "value: 3600"}}, 7157,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 3600u); }},
      {ev::Ev_MT_BLL_GetElectricFanTime_Rsp, {}, 0},
      // whatever it carries: no data
      {ev::Ev_MT_BLL_UploadZip_Ntf, {{"mt.TU32", "value: 1"}, {"mt.TString", R"(value: "z")"}}, 7158,
       [](const ObjEvent& e) {
         // This event is a bare signal. The two bodies in the message are not passed on, and the
         // row after this one shows that it is raised without them as well.
         EXPECT_FALSE(e.has1);
         EXPECT_FALSE(e.has2);
         EXPECT_EQ(e.len1, 0u);
         EXPECT_EQ(e.len2, 0u);
       }},
      {ev::Ev_MT_BLL_UploadZip_Ntf, {}, 7158},
  };
  RunNtfRows(rows);
}

// The capture file list: at most 8 files, texts cut to 64 characters, in a
// zeroed struct.
TEST_F(DgDetectTest, CaptureFileListKeepsEightFilesWithCutTexts) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_GetNetCapFileList_Rsp);
  mt::TNetCapFileList list;
  // 80 characters against the 64 that are kept.
  list.set_file_path(std::string(80, 'p'));
  // One file more than the struct has room for: indices 0 to 7 are kept and index 8 is dropped.
  for (int i = 0; i < 9; ++i) {
    auto* f = list.add_file_list();
    // File 0 gets a name of 70 characters to test the cut. The others have short names holding
    // their index, so that a file in the wrong slot is noticed.
    f->set_file_name(i == 0 ? std::string(70, 'f') : "cap" + std::to_string(i) + ".pcap");
    f->set_file_size(1000u + uint32_t(i));
  }
  msg.AddBody(list);
  DeliverMsg(msg);
  const std::vector<ObjEvent> got = EventsOf(7085);
  ASSERT_EQ(got.size(), 1u);
  // The event carries the whole struct and not just the files in use. The number fits 68 bytes for
  // the path and the count, plus 8 files of 72 bytes: 68 + 576 = 644. A change of layout shows up
  // here.
  ASSERT_EQ(got[0].len1, 644u);
  auto files = objtest::As<TNetCapFileList_Api>(got[0].data1);
  EXPECT_EQ(std::string(files->achFilePath), std::string(64, 'p'));
  EXPECT_EQ(files->byFileListNum, 8);
  EXPECT_EQ(std::string(files->atFileList[0].achFileName), std::string(64, 'f'));
  EXPECT_EQ(std::string(files->atFileList[7].achFileName), "cap7.pcap");
  // File 7 was given 1000 + 7, so the last slot holds its own size and not that of the dropped
  // file.
  EXPECT_EQ(files->atFileList[7].dwFileSize, 1007u);

  ClearEvents();
  // A body of another type, then no body at all; neither may raise an event with an empty list.
  Deliver(ev::Ev_MT_BLL_GetNetCapFileList_Rsp, {{"mt.TU32", "value: 1"}});
  Deliver(ev::Ev_MT_BLL_GetNetCapFileList_Rsp);
  EXPECT_TRUE(Events().empty());
}

// The capture state: kept and raised (1048); a bad message keeps it.
TEST_F(DgDetectTest, CaptureStateIsKeptAndRaised) {
  TNetCaptureState_Api state{};
  // The getter answers 0 before any notification has come; zeros mean that nothing is known yet
  // and not that the call failed.
  ASSERT_EQ(ZrtMt_GetNetCaptureState(&state, 1), 0u);
  EXPECT_TRUE(objtest::AllZero(state));

  // Two bodies are needed, the state and the time, in this order.
  Deliver(ev::Ev_MT_BLL_NetCaptureState_Ntf, {{"mt.TU32", "value: 2"}, {"mt.TMTTime", kTime}});
  const std::vector<ObjEvent> got = EventsOf(1048);
  ASSERT_EQ(got.size(), 1u);
  auto raised = objtest::As<TNetCaptureState_Api>(got[0].data1);
  EXPECT_EQ(raised->dwCapState, 2u);
  ExpectTime(raised->tTime);
  ASSERT_EQ(ZrtMt_GetNetCaptureState(&state, 1), 0u);
  // The getter hands out the same bytes that the observer received.
  EXPECT_EQ(std::memcmp(&state, raised.get(), sizeof state), 0);

  ClearEvents();
  // Three messages that must be dropped whole: the time is missing, the state has the wrong type,
  // and the time has the wrong type. They carry 9 where the kept state is 2, so taking over even
  // the readable half would show in the comparison below.
  Deliver(ev::Ev_MT_BLL_NetCaptureState_Ntf, {{"mt.TU32", "value: 9"}});
  Deliver(ev::Ev_MT_BLL_NetCaptureState_Ntf, {{"mt.TString", R"(value: "9")"}, {"mt.TMTTime", kTime}});
  Deliver(ev::Ev_MT_BLL_NetCaptureState_Ntf, {{"mt.TU32", "value: 9"}, {"mt.TU32", "value: 9"}});
  EXPECT_TRUE(Events().empty());
  TNetCaptureState_Api after{};
  // Read into a second struct, so that the state from before the bad messages is still there to
  // compare with.
  ASSERT_EQ(ZrtMt_GetNetCaptureState(&after, 1), 0u);
  EXPECT_EQ(std::memcmp(&after, &state, sizeof state), 0);
}

// The capture status: four typed bodies kept and raised (7088); a TS32 third
// body raises nothing and keeps the status.
TEST_F(DgDetectTest, CaptureStatusNeedsItsFourBodies) {
  TNetCapStatus_Api status{};
  // As with the capture state, the getter succeeds before any answer and gives zeros.
  ASSERT_EQ(ZrtMt_GetCurCapStatus(&status, 1), 0u);
  EXPECT_TRUE(objtest::AllZero(status));

  // The bodies are told apart by position: state, time, then two numbers. 60 and 4096 differ, so
  // the two would not pass if they were swapped.
  Deliver(ev::Ev_MT_BLL_GetCurCapStatus_Rsp,
          {{"mt.TU32", "value: 1"}, {"mt.TMTTime", kTime}, {"mt.TU32", "value: 60"}, {"mt.TU32", "value: 4096"}});
  const std::vector<ObjEvent> got = EventsOf(7088);
  ASSERT_EQ(got.size(), 1u);
  // The size fits 4 bytes of state, the time's 10 bytes padded to 12, and two numbers of 4 bytes:
  // 4 + 12 + 8 = 24.
  ASSERT_EQ(got[0].len1, 24u);
  auto raised = objtest::As<TNetCapStatus_Api>(got[0].data1);
  EXPECT_EQ(raised->dwState, 1u);
  ExpectTime(raised->tTime);
  EXPECT_EQ(raised->dwParam1, 60u);
  EXPECT_EQ(raised->dwParam2, 4096u);
  ASSERT_EQ(ZrtMt_GetCurCapStatus(&status, 1), 0u);
  EXPECT_EQ(std::memcmp(&status, raised.get(), sizeof status), 0);

  ClearEvents();
  // The third body is a TS32. This handler does not take it in place of a TU32, as some
  // single-value answers do.
  Deliver(ev::Ev_MT_BLL_GetCurCapStatus_Rsp,
          {{"mt.TU32", "value: 2"}, {"mt.TMTTime", kTime}, {"mt.TS32", "value: 61"}, {"mt.TU32", "value: 1"}});
  // Here the fourth body is missing, and the next message has none. The state 2 in these messages
  // must not replace the kept 1.
  Deliver(ev::Ev_MT_BLL_GetCurCapStatus_Rsp, {{"mt.TU32", "value: 2"}, {"mt.TMTTime", kTime}, {"mt.TU32", "value: 61"}});
  Deliver(ev::Ev_MT_BLL_GetCurCapStatus_Rsp);
  EXPECT_TRUE(Events().empty());
  TNetCapStatus_Api after{};
  ASSERT_EQ(ZrtMt_GetCurCapStatus(&after, 1), 0u);
  EXPECT_EQ(std::memcmp(&after, &status, sizeof status), 0);
}

// A bandwidth result raises one 1052 (the session's data share's) and is
// kept for the getter; before any result the getter answers 20 zero bytes.
TEST_F(DgDetectTest, BandwidthResultRaisesOneEventAndIsKept) {
  TMTNetStatus_Api net{};
  // The non-zero fill proves that the getter writes all 20 bytes even when no result has come yet.
  std::memset(&net, 0x5A, sizeof net);
  ASSERT_EQ(ZrtMt_GetBandwidthTestResult(&net, 1), 0u);
  // Fixes the layout that callers get: a 4-byte flag and two pairs of 4-byte numbers, 4 + 8 + 8 =
  // 20.
  EXPECT_EQ(sizeof net, 20u);
  EXPECT_TRUE(objtest::AllZero(net));

  // The four numbers are 2048, 3, 4096 and 1, so mixing up the two directions, or bandwidth and
  // drop rate, is found by the checks below.
  Deliver(ev::Ev_MT_BLL_BandwidthTestResult_Ntf,
          {{"mt.TMTNetStatus", "is_timeout: true up_bandwidth_info { band_width: 2048 drop_rate: 3 } "
                               "down_bandwidth_info { band_width: 4096 drop_rate: 1 }"}});
  const std::vector<ObjEvent> got = EventsOf(1052);
  ASSERT_EQ(got.size(), 1u) << "one 1052 for one result";
  ASSERT_EQ(ZrtMt_GetBandwidthTestResult(&net, 1), 0u);
  EXPECT_EQ(net.bIsTimeout, 1);
  EXPECT_EQ(net.tUpBandwidthInfo.dwBandWidth, 2048u);
  EXPECT_EQ(net.tUpBandwidthInfo.dwDropRate, 3u);
  EXPECT_EQ(net.tDownBandwidthInfo.dwBandWidth, 4096u);
  EXPECT_EQ(net.tDownBandwidthInfo.dwDropRate, 1u);
  auto raised = objtest::As<TMTNetStatus_Api>(got[0].data1);
  EXPECT_EQ(std::memcmp(raised.get(), &net, sizeof net), 0);

  ClearEvents();
  // A body of another type must leave the kept result as it is; the comparison with the earlier
  // copy shows it.
  Deliver(ev::Ev_MT_BLL_BandwidthTestResult_Ntf, {{"mt.TU32", "value: 1"}});
  TMTNetStatus_Api after{};
  ASSERT_EQ(ZrtMt_GetBandwidthTestResult(&after, 1), 0u);
  EXPECT_EQ(std::memcmp(&after, &net, sizeof net), 0);
}

// The getters before the package's start and for a session without a set.
TEST_F(DgDetectTest, GettersAnswerTheSessionCheckAndLeaveTheMemory) {
  TNetCapStatus_Api status{};
  // A recognisable fill, copied to before, so that one comparison at the end covers each of the
  // failed calls that were given this struct.
  std::memset(&status, 0x11, sizeof status);
  const TNetCapStatus_Api before = status;
  // The package is running but session 7 has no set, which gives 1 and not the code for a stopped
  // package.
  EXPECT_EQ(ZrtMt_GetCurCapStatus(&status, 7), 1u);
  // From here on session 1 fails as well, with the code that says the package is down.
  ASSERT_EQ(ZrtMt_DiagnoseUninit(), 0u);
  EXPECT_EQ(ZrtMt_GetCurCapStatus(&status, 1), ERR_MTAPI_DGNS_NOT_INITED);
  // The package check comes before the pointer check: with the package running, a null destination
  // gives 1, but here the not-started code wins.
  EXPECT_EQ(ZrtMt_GetCurCapStatus(nullptr, 1), ERR_MTAPI_DGNS_NOT_INITED);
  EXPECT_EQ(ZrtMt_UploadZipCmd(1), ERR_MTAPI_DGNS_NOT_INITED);
  // Callers may rely on this: when the result is not 0, their struct still holds what it held
  // before the call.
  EXPECT_EQ(std::memcmp(&status, &before, sizeof status), 0);
  ExpectNothingPosted();
}

// The two timing answers write their lines under the base package's module.
TEST_F(DgDetectTest, TimingAnswersWriteTheirLines) {
  // Listens to MDL_MTAPI_BS and not to MDL_MTAPI_DGNS, the module named in DgnsObjectTraits. With
  // the latter the two lines would not be found.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "dg_detect_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  // The two times differ, 30 and 3600, so each line can be matched to its own answer.
  Deliver(ev::Ev_MT_BLL_GetPacketDurationTime_Rsp, {{"mt.TU32", "value: 30"}});
  Deliver(ev::Ev_MT_BLL_GetElectricFanTime_Rsp, {{"mt.TU32", "value: 3600"}});
  // Ends the capture before the text is read, so both lines have been written by then.
  log.Stop();
  const std::string text = log.Text();
  // The handler's name is part of the expected line, so a line written by the wrong handler does
  // not count.
  for (const char* line : {"OnGetPacketDurationTime_Rsp: dwTime=30", "OnGetElectricFanTime_Rsp: dwTime=3600"})
    EXPECT_TRUE(objtest::HasLogRecord(text, line)) << line << "\n" << text;
  EXPECT_NE(text.find("MDL_MTAPI_BS"), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace dg_detect_test
