// The common member of a session's base function set through the real API of
// this process: the system notifications the gateway delivers (hints, the
// manufacturing-test register state, the remote-control version, the KIS
// server and its links) become observer events with their bytes and kept
// records; the object's frame (Init, QueryInterface, Exit) and its command
// of its own, SendUsedNetInfoNtf.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "mtcommon.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "obj_fixture.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structnet.pb.h"

namespace obj_common_ntf_test {

using objtest::U32At;
using objtest::TextAt;

using objtest::NtfRow;
using objtest::ObjEvent;

// TKisServerInfo_Api: TNetAddr_Api {type 0, IPv4 4, IPv6 char[129] 8, port
// 140}, status 144; 148 bytes.
constexpr size_t kKisSize = 148;
// TSysHint_Api: hint code 0, extra text char[65] 4; 72 bytes.
constexpr size_t kHintSize = 72;

// Adds typed access to the common object on top of the shared fixture, whose Deliver, Events,
// EventsOf and ClearEvents drive the tests below. Both accessors go through Common(), so a test
// reads the kept state of the same object it calls directly.
class ObjCommonNtfTest : public objtest::ObjApiTest {
 protected:
  // Looked up by interface id on each call. This keeps working after Exit as well: the last reads
  // of EveryNamePostsBeforeExitAndNoneAfter still go through it.
  IMtCommon* Common() { return Object<IMtCommon>(IID_IMtCommon); }
  // The kept KIS server as its getter hands it out.
  TKisServerInfo_Api KeptKis() { return Common()->GetKisServer(); }
};

// Longer than the 65-byte text field of the hint record, so the row that uses it has to be cut.
const std::string kNtfLong100(100, 'h');

// Every row of the system part of the message table, with its edge cases.
TEST_F(ObjCommonNtfTest, SystemNotificationsBecomeTheirEvents) {
  // A row holds the notification name, its bodies in protobuf text form, the id of the expected
  // event and a check of that event. An id of 0 with an empty check means the message must post no
  // event, which is how missing bodies and bodies of the wrong type are covered.
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_SysHint_Ntf, {{"mt.TSysHint", "hint_code: emFailtoRecvDual extra_param: \"dual\""}}, 1407,
       [](const ObjEvent& e) {
         // The code takes 4 bytes and the text 65, which makes 69; alignment to 4 rounds the
         // record up to 72.
         EXPECT_EQ(e.len1, kHintSize);
         // The enum crosses as its plain number: emFailtoRecvDual is 2 here, emFailtoSendDual is 1
         // in the next row.
         EXPECT_EQ(U32At(e.data1, 0), 2u);
         EXPECT_EQ(TextAt(e.data1, 4, 65), "dual");
         // A hint travels in the first payload alone, so the second one has to stay empty.
         EXPECT_EQ(e.len2, 0u);
       }},
      // A 100-character extra text: the first 64 and a zero.
      {ev::Ev_MT_BLL_SysHint_Ntf, {{"mt.TSysHint", "hint_code: emFailtoSendDual extra_param: \"" + kNtfLong100 + "\""}},
       1407,
       [](const ObjEvent& e) {
         EXPECT_EQ(U32At(e.data1, 0), 1u);
         // TextAt reads within the 65 bytes of the field, so a result of exactly 64 characters
         // shows both the cut and the terminating zero in the last place.
         EXPECT_EQ(TextAt(e.data1, 4, 65), std::string(64, 'h'));
       }},
      {ev::Ev_MT_BLL_SysHint_Ntf, {}, 0, {}},
      {ev::Ev_MT_BLL_SysHint_Ntf, {{"mt.TU32", "value: 3"}}, 0, {}},
      {ev::Ev_MT_BLL_MfgTestRegisterInOrOut_Ntf, {{"mt.TBOOL32", "value: true"}}, 1478,
       [](const ObjEvent& e) {
         // The flag is widened to a 32-bit word. The row with false must post as well, with the
         // word 0: a false value is not the same as a missing body.
         EXPECT_EQ(e.len1, 4u);
         EXPECT_EQ(U32At(e.data1, 0), 1u);
       }},
      {ev::Ev_MT_BLL_MfgTestRegisterInOrOut_Ntf, {{"mt.TBOOL32", "value: false"}}, 1478,
       [](const ObjEvent& e) { EXPECT_EQ(U32At(e.data1, 0), 0u); }},
      // A TU32 in place of the TBOOL32: nothing.
      {ev::Ev_MT_BLL_MfgTestRegisterInOrOut_Ntf, {{"mt.TU32", "value: 1"}}, 0, {}},
      {ev::Ev_MT_BLL_DeviceRemoteCtrlVersion_Ntf, {{"mt.TString", "value: \"RC-2.1\""}}, 1593,
       [](const ObjEvent& e) {
         EXPECT_EQ(e.len1, 6u);  // the text without its zero
         // Built from the iterator range and not from a C string, because the payload carries no
         // terminator. By the same rule an empty text still posts its event, with length 0, as the
         // next row checks.
         EXPECT_EQ(std::string(e.data1.begin(), e.data1.end()), "RC-2.1");
       }},
      {ev::Ev_MT_BLL_DeviceRemoteCtrlVersion_Ntf, {{"mt.TString", "value: \"\""}}, 1593,
       [](const ObjEvent& e) { EXPECT_EQ(e.len1, 0u); }},
      {ev::Ev_MT_BLL_DeviceRemoteCtrlVersion_Ntf, {{"mt.TU32", "value: 5"}}, 0, {}},
      {ev::Ev_MT_BLL_GetKisConnectStatus_Ntf,
       {{"mt.TKisConnectStatus",
         "i_kis_conn_status: true video_kis_conn_status: false audio_order_kis_conn_status: true "
         "audio_text_kis_conn_status: false"}},
       1640,
       [](const ObjEvent& e) {
         // An ASSERT, since the reads below go up to offset 12 + 4 = 16 and must not run on a
         // shorter buffer.
         ASSERT_EQ(e.len1, 16u);
         // The four flags alternate 1, 0, 1, 0, so two neighbours written in swapped order would
         // show up here.
         EXPECT_EQ(U32At(e.data1, 0), 1u);
         EXPECT_EQ(U32At(e.data1, 4), 0u);
         EXPECT_EQ(U32At(e.data1, 8), 1u);
         EXPECT_EQ(U32At(e.data1, 12), 0u);
       }},
      {ev::Ev_MT_BLL_KisConnectChangeStatus_Ntf,
       {{"mt.TKisConnectStatus", "video_kis_conn_status: true audio_text_kis_conn_status: true"}}, 1649,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 16u);
         // The i_kis and audio_order flags are absent from this row's text. An unset protobuf bool
         // reads as false, so the words at offsets 0 and 8 are 0 and do not keep the 1 of the
         // preceding row.
         EXPECT_EQ(U32At(e.data1, 0), 0u);
         EXPECT_EQ(U32At(e.data1, 4), 1u);
         EXPECT_EQ(U32At(e.data1, 8), 0u);
         EXPECT_EQ(U32At(e.data1, 12), 1u);
       }},
      {ev::Ev_MT_BLL_KisConnectChangeStatus_Ntf, {{"mt.TBOOL32", "value: true"}}, 0, {}},
  };
  // Runs the table in order against one session, so state kept by the object carries over from one
  // row to the next.
  RunNtfRows(rows);
}

TEST_F(ObjCommonNtfTest, KisServerIsKeptAndPostedUnderEitherName) {
  // Both address forms are filled although the type says IPv6, to show that each is copied
  // regardless of the type. 16909060 is 0x01020304, four different bytes, so a changed byte order
  // would be noticed.
  const std::string rec = "net_addr { ip_type: emIpV6 ip: 16909060 ip_v6: \"fe80::1\" port: 8443 } status: true";
  // The same record goes in under two names: the Set name must give event 1638 and the Get answer
  // event 1639.
  Deliver(ev::Ev_MT_BLL_SetKisServer_Ntf, {{"mt.TKisServerInfo", rec}});
  Deliver(ev::Ev_MT_BLL_GetKisServer_Rsp, {{"mt.TKisServerInfo", rec}});
  const auto set = EventsOf(1638);
  const auto get = EventsOf(1639);
  ASSERT_EQ(set.size(), 1u);
  ASSERT_EQ(get.size(), 1u);
  EXPECT_EQ(set[0].len1, kKisSize);
  EXPECT_EQ(set[0].data1, get[0].data1);  // identical buffers
  // emIpV6 is stored as 1. The reads that follow walk the nested address: number at 4, text at 8,
  // and the port at 140, because 8 + 129 = 137 is rounded up to the next multiple of 4.
  EXPECT_EQ(U32At(set[0].data1, 0), 1u);
  EXPECT_EQ(U32At(set[0].data1, 4), 16909060u);
  EXPECT_EQ(TextAt(set[0].data1, 8, 129), "fe80::1");
  EXPECT_EQ(U32At(set[0].data1, 140), 8443u);
  EXPECT_EQ(U32At(set[0].data1, 144), 1u);
  const TKisServerInfo_Api kept = KeptKis();
  // A comparison of all 148 bytes, so the three padding bytes between the IPv6 text and the port
  // have to agree between the event and the kept record too.
  EXPECT_EQ(std::memcmp(&kept, set[0].data1.data(), kKisSize), 0);

  // No body: no event, and the kept record stays.
  ClearEvents();
  // The first message has no body, the second one of a foreign type. Both have to end the same
  // way, with nothing posted and nothing stored.
  Deliver(ev::Ev_MT_BLL_SetKisServer_Ntf);
  Deliver(ev::Ev_MT_BLL_GetKisServer_Rsp, {{"mt.TU32", "value: 1"}});
  EXPECT_TRUE(Events().empty());
  const TKisServerInfo_Api still = KeptKis();
  // The set vector is the test's own copy of the events, so ClearEvents does not touch the bytes
  // used here as the reference.
  EXPECT_EQ(std::memcmp(&still, set[0].data1.data(), kKisSize), 0);

  // Without net_addr: the default address (IPv4, zeros, empty IPv6 text) and
  // the status; nothing of the previous address stays.
  Deliver(ev::Ev_MT_BLL_SetKisServer_Ntf, {{"mt.TKisServerInfo", "status: true"}});
  const auto bare = EventsOf(1638);
  ASSERT_EQ(bare.size(), 1u);
  // The expected record is zeros with a single 1 at offset 144, the low byte of the little-endian
  // status word. Type 0 is IPv4, so the zeros also stand for the default type.
  std::vector<uint8_t> want(kKisSize, 0);
  want[144] = 1;
  EXPECT_EQ(bare[0].data1, want);
  const TKisServerInfo_Api now = KeptKis();
  // The kept record has to be replaced as a whole. If the address of the first delivery survived
  // in it, the event could be right while the getter still returned port 8443.
  EXPECT_EQ(std::memcmp(&now, want.data(), kKisSize), 0);
}

TEST_F(ObjCommonNtfTest, LogLinesNameHandlerAndMessage) {
  // Capturing has to begin before the first Deliver, as the lines of interest are written while
  // the notifications are handled.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/objcommonntf.log", {{"MDL_MTAPI_BS", "mtapi"}});
  Deliver(ev::Ev_MT_BLL_SysHint_Ntf, {{"mt.TSysHint", "hint_code: emFailtoRecvDual"}});
  Deliver(ev::Ev_MT_BLL_MfgTestRegisterInOrOut_Ntf, {{"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_DeviceRemoteCtrlVersion_Ntf, {{"mt.TString", "value: \"RC-9\""}});
  // One handler serves both KIS server names, so this single delivery has to produce two of the
  // lines below: the handler's own entry line and the one that names the Get answer with its
  // record.
  Deliver(ev::Ev_MT_BLL_GetKisServer_Rsp, {{"mt.TKisServerInfo", "status: true"}});
  Deliver(ev::Ev_MT_BLL_KisConnectChangeStatus_Ntf, {{"mt.TKisConnectStatus", "i_kis_conn_status: true"}});
  // Capturing ends before the text is read, so the search runs over the finished log.
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {"[CMtCommon::OnSysHintNtf] tHint=2", "[CMtCommon::OnMfgTestRegisterInOrOutNtf] bRegisterState = 1",
                           "[CMtCommon::OnDeviceRemoteCtrlVersion_Ntf] RC-9", "[CMtCommon::OnSetKisServer_Ntf] ...",
                           "[CMtCommon::Ev_MT_BLL_GetKisServer_Rsp]  KisInfo = status: true",
                           "[CMtCommon::Ev_MT_BLL_KisConnectChangeStatus_Ntf] status = i_kis_conn_status: true"}) {
    // A plain substring search: spacing inside the expected pieces counts, including the double
    // space before KisInfo, but the order of the lines is not checked. A failure prints the whole
    // log.
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(log.Errors(), "");
}

// A name the map does not route cannot be delivered, so the handlers are
// called on the test's thread: safe because nothing is in flight (SetUp
// returns with the bus idle and the test delivers nothing meanwhile), and the
// handler writes the kept record under the object lock.
TEST_F(ObjCommonNtfTest, SharedHandlerReachedByAnotherNamePostsNothing) {
  IMtCommon* c = Common();
  mt::TKisServerInfo kis;
  kis.set_status(true);
  mt::TKisConnectStatus link;
  link.set_i_kis_conn_status(true);
  CMtMsg kisMsg;
  kisMsg.SetMsgId(ev::Ev_MT_Unknown_Ntf);  // none of the handler's names
  kisMsg.AddBody(kis);
  CMtMsg linkMsg;
  linkMsg.SetMsgId(ev::Ev_MT_BLL_GetKisServer_Rsp);
  linkMsg.AddBody(link);
  // The result is 1 because the body was the handler's own record, even though the name selects no
  // event. The return value therefore speaks about the body, not about whether something was
  // posted.
  EXPECT_EQ(c->OnSetKisServer_Ntf(&kisMsg, 0, 0), 1u);
  EXPECT_EQ(c->OnKisConnectStatus_Ntf(&kisMsg, 0, 0), 0u);  // not its record
  CMtMsg otherLink;
  // The reverse case: the right record for the link handler under a name that belongs to the
  // server handler. It returns 1 and still posts nothing.
  otherLink.SetMsgId(ev::Ev_MT_BLL_SetKisServer_Ntf);
  otherLink.AddBody(link);
  EXPECT_EQ(c->OnKisConnectStatus_Ntf(&otherLink, 0, 0), 1u);
  // A null message is answered with 0, like a message whose body is not the expected record.
  EXPECT_EQ(c->OnSetKisServer_Ntf(nullptr, 0, 0), 0u);
  EXPECT_TRUE(Events().empty());
  // The kept record is written before the name is looked at.
  EXPECT_EQ(KeptKis().bStatus, 1);
}

TEST_F(ObjCommonNtfTest, QueryInterfaceAnswersItsOwnAndTheRootId) {
  IMtCommon* c = Common();
  for (const TMtApiGuid& iid : {IID_IMtCommon, IID_IMtApiIF}) {
    void* out = nullptr;
    c->AddRef();
    // AddRef followed by Release leaves the count as it was, and Release returns it. This is how
    // the test reads the current number of references without changing it.
    const int32_t before = c->Release();
    EXPECT_EQ(c->QueryInterface(iid, &out, 77), 0u);
    // The expected pointer goes through IMtApiIF before it becomes void*, since a cast between
    // base classes may change the address and a void* comparison would not adjust for that.
    EXPECT_EQ(out, static_cast<void*>(static_cast<IMtApiIF*>(c)));
    c->AddRef();
    // With a count of 1 before, the query makes it 2, AddRef 3, and this Release returns 2. The
    // extra Release below gives back the reference the query handed out; without it each pass of
    // the loop would leave one behind.
    EXPECT_EQ(c->Release(), before + 1);  // one more reference from the query
    c->Release();
  }
  // A value that is not null and is never dereferenced, so that the null found afterwards proves
  // that a refused query clears the out-argument.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(c->QueryInterface(IID_IMtUser, &out, 0), 1u);
  EXPECT_EQ(out, nullptr);
  // The id's bytes in memory order.
  const uint8_t bytes[16] = {0xcf, 0xf1, 0x17, 0x5b, 0x02, 0xea, 0x7f, 0x47,
                             0xbc, 0xf9, 0x3d, 0x80, 0x23, 0x40, 0x58, 0x11};
  EXPECT_EQ(std::memcmp(&IID_IMtCommon, bytes, 16), 0);
}

TEST_F(ObjCommonNtfTest, InitClearsFourRecordsAndKeepsTheOthers) {
  IMtCommon* c = Common();
  {
    // The lock is held in its own block and released before Init is called. Init takes the same
    // lock, and std::mutex is not recursive, so holding it any longer would block the test on
    // itself.
    std::lock_guard<std::mutex> lock(c->ObjectLock());
    // Each record gets its own fill byte, so the check afterwards can tell an untouched record
    // from one that was cleared or overwritten with another.
    std::memset(&c->m_tDevCertInfo, 0x11, sizeof c->m_tDevCertInfo);
    std::memset(&c->m_tCaCertInfo, 0x22, sizeof c->m_tCaCertInfo);
    std::memset(&c->m_tGmAndRandomNumTest, 0x33, sizeof c->m_tGmAndRandomNumTest);
    c->m_tKeyPairTest = 16;
    std::memset(&c->m_tKisServerInfo, 0x44, sizeof c->m_tKisServerInfo);
    std::memset(&c->m_tAiFuncCfgList, 0x55, sizeof c->m_tAiFuncCfgList);
    std::memset(&c->m_tAiFuncStatusList, 0x66, sizeof c->m_tAiFuncStatusList);
  }
  // Init on the test's thread: nothing is in flight (the bus is idle since
  // SetUp), and Init clears the records under the object lock.
  EXPECT_EQ(c->Init(nullptr), 0u);
  std::lock_guard<std::mutex> lock(c->ObjectLock());
  // Compares byte by byte over the full sizeof, so padding counts too: a record that is cleared
  // has to be zero throughout, not just in its named fields.
  auto all = [](const void* p, size_t n, uint8_t b) {
    const auto* q = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
      if (q[i] != b) return false;
    return true;
  };
  // The two certificate records and the key pair result must survive Init with their fill; the
  // four records checked after them must be zero.
  EXPECT_TRUE(all(&c->m_tDevCertInfo, sizeof c->m_tDevCertInfo, 0x11));
  EXPECT_TRUE(all(&c->m_tCaCertInfo, sizeof c->m_tCaCertInfo, 0x22));
  EXPECT_EQ(c->m_tKeyPairTest, 16u);
  EXPECT_TRUE(all(&c->m_tGmAndRandomNumTest, sizeof c->m_tGmAndRandomNumTest, 0));
  EXPECT_TRUE(all(&c->m_tKisServerInfo, sizeof c->m_tKisServerInfo, 0));
  EXPECT_TRUE(all(&c->m_tAiFuncCfgList, sizeof c->m_tAiFuncCfgList, 0));
  EXPECT_TRUE(all(&c->m_tAiFuncStatusList, sizeof c->m_tAiFuncStatusList, 0));
}

// Every name of the notification part of the table, with a body its handler
// takes; after Exit none of them reaches the object, and the kept records stay.
struct NtfExitCase {
  // Points at one of the message name constants of ev, so the case does not own the text.
  const char* name;
  // In the order in which the message carries them; empty for names that post their event without
  // a body.
  std::vector<mtbustest::Body> bodies;
};
std::vector<NtfExitCase> NtfExitCases() {
  const mtbustest::Body t{"mt.TBOOL32", "value: true"};
  const mtbustest::Body u{"mt.TU32", "value: 3"};
  const mtbustest::Body s{"mt.TString", "value: \"x\""};
  const mtbustest::Body status{"mt.TAiMtFuncStatusList", "aimtfuncstatus { aimtfun_type: emFaceSign is_success: true }"};
  const mtbustest::Body cfgs{"mt.TAiMtFeatureList", "aimtifeature { aimtfun_type: emFaceSign is_enable: true }"};
  const mtbustest::Body faces{"mt.TAiAllFaceSignList", "face_sign_list { MeetingPlaceName: \"a\" }"};
  const mtbustest::Body cam{"mt.TMtAiCameraInfoCfg", "is_UsedFaceSign: true"};
  const mtbustest::Body i{"mt.TS32", "value: 0"};
  const mtbustest::Body cert{"mt.TMtSecCertInfo", "version: 3 serial_number: \"01AB\""};
  // The 9 and the 5 are recognizable values: the test reads the 9 back through the getter to see
  // that a real record was kept.
  const mtbustest::Body selfTest{"mt.TGmAndRandomNumTest", "gmtest_result { errorcode: 5 } randomnumtestresult: 9"};
  const mtbustest::Body keyPair{"mt.TS32", "value: 134283355"};  // 0x0801005B: kept as 16
  return {
      {ev::Ev_MT_BLL_SysHint_Ntf, {{"mt.TSysHint", "hint_code: emFailtoSendDual"}}},
      {ev::Ev_MT_BLL_MfgTestRegisterInOrOut_Ntf, {t}},
      {ev::Ev_MT_BLL_DeviceRemoteCtrlVersion_Ntf, {s}},
      {ev::Ev_MT_BLL_GetKisServer_Rsp, {{"mt.TKisServerInfo", "status: false"}}},
      {ev::Ev_MT_BLL_SetKisServer_Ntf, {{"mt.TKisServerInfo", "status: false"}}},
      {ev::Ev_MT_BLL_SetAiMtFunction_Ntf, {{"mt.TAiMtFuncStatus", "is_success: true"}}},
      {ev::Ev_MT_BLL_GetKisConnectStatus_Ntf, {{"mt.TKisConnectStatus", "i_kis_conn_status: true"}}},
      {ev::Ev_MT_BLL_KisConnectChangeStatus_Ntf, {{"mt.TKisConnectStatus", "i_kis_conn_status: true"}}},
      {ev::Ev_MT_BLL_GetAiMtAllFaceSignInfo_Ntf, {faces}},
      {ev::Ev_MT_BLL_GetAiMtAllFaceSignInfo_Rsp, {faces}},
      {ev::Ev_MT_BLL_GetAiMtFaceNotSignInfo_Rsp, {faces}},
      {ev::Ev_MT_BLL_GetAiMtPeopleCountInfo_Ntf, {u}},
      {ev::Ev_MT_BLL_GetAiMtPeopleCountInfo_Rsp, {u}},
      {ev::Ev_MT_BLL_GetAllAiMtFunctionStatus_Ntf, {status}},
      {ev::Ev_MT_BLL_GetAllAiMtFunctionStatus_Rsp, {status}},
      {ev::Ev_MT_BLL_SetAiFuncCfg_Ntf, {{"mt.TAiMtInfoCfg", "is_enable: true"}}},
      {ev::Ev_MT_BLL_SetAiFuncCfgListCfg_Ntf, {cfgs}},
      {ev::Ev_MT_BLL_GetAiFuncCfgListCfg_Rsp, {cfgs}},
      {ev::Ev_MT_BLL_GetAiIModuleConnectStatus_Rsp, {t}},
      {ev::Ev_MT_BLL_GetAiIModuleConnectStatus_Ntf, {t}},
      {ev::Ev_MT_BLL_AiCaptionConf_Ntf, {{"mt.TAiCaptionConfTxt", "content: \"c\""}}},
      {ev::Ev_MT_BLL_AiRealTimeRecord_Rsp, {{"mt.TAiRecordConfTxt", "content: \"c\""}}},
      {ev::Ev_MT_BLL_GetAiMtHistoryConfRecord_Rsp, {{"mt.TAiRecordsConfTxt", "record_txt { content: \"c\" }"}}},
      {ev::Ev_MT_BLL_GetAiMtHistoryConfRecord_Fin_Rsp, {}},
      {ev::Ev_MT_BLL_AiExtractCode_Ntf, {s, s}},
      {ev::Ev_MT_BLL_GetAiExtractCode_Rsp, {s, s}},
      {ev::Ev_MT_BLL_ExportAiMtConfRecord_Rsp, {t}},
      {ev::Ev_MT_BLL_ExportAiMtAllFaceSignInfo_Rsp, {t}},
      {ev::Ev_MT_BLL_AiPersonVoice_Ntf, {s}},
      {ev::Ev_MT_BLL_AiMachineVoice_Ntf, {s}},
      {ev::Ev_MT_BLL_AiCreateConf_Ntf, {}},
      {ev::Ev_MT_BLL_AiVideoConference_Ntf, {t}},
      {ev::Ev_MT_BLL_AiSendAss_Ntf, {u}},
      {ev::Ev_MT_BLL_AiMuteConf_Ntf, {t}},
      {ev::Ev_MT_BLL_AiHangConf_Ntf, {}},
      {ev::Ev_MT_BLL_AiEndConf_Ntf, {}},
      {ev::Ev_MT_BLL_AiQuietConf_Ntf, {t}},
      {ev::Ev_MT_BLL_AiApplyChair_Ntf, {}},
      {ev::Ev_MT_BLL_AiNamePlate_Ntf, {t}},
      {ev::Ev_MT_BLL_AiGuideVideo_Ntf, {t}},
      {ev::Ev_MT_BLL_AiAdaptiveFram_Ntf, {t}},
      {ev::Ev_MT_BLL_AiSmartTrack_Ntf, {t}},
      {ev::Ev_MT_BLL_AiPeopleLable_Ntf, {t}},
      {ev::Ev_MT_BLL_AiFaceSign_Ntf, {t}},
      {ev::Ev_MT_BLL_AiConfRecord_Ntf, {t}},
      {ev::Ev_MT_BLL_AiAudState_Ntf, {u}},
      {ev::Ev_MT_BLL_GetAllAiCameraMtFunctionStatus_Rsp, {status}},
      {ev::Ev_MT_BLL_SetAiCamera_Ntf, {t}},
      {ev::Ev_MT_BLL_FaceCheckInInfo_Ntf, {u, {"mt.TMTFaceCheckInList", "face_checkin { name: \"n\" }"}}},
      {ev::Ev_MT_BLL_PeopleCountingResult_Ntf, {u, u}},
      {ev::Ev_MT_BLL_PeopleCountingState_Ntf, {s, t}},
      {ev::Ev_MT_BLL_ElectronicNamePlateState_Ntf, {s, t}},
      {ev::Ev_MT_BLL_FaceCheckInState_Ntf, {s, t}},
      {ev::Ev_MT_BLL_SetAiCameraInfoCfg_Ntf, {cam}},
      {ev::Ev_MT_BLL_GetAiCameraInfoCfg_Rsp, {cam}},
      {ev::Ev_MT_BLL_GetAiCameraLinkStatus_Rsp, {t}},
      // the command results
      {ev::Ev_MT_BLL_ExportMtcfg_Rsp, {i}},
      {ev::Ev_MT_BLL_ImportMtcfg_Rsp, {i, t, i, i}},
      {ev::Ev_MT_BLL_ExportMtDbgcfg_Rsp, {i}},
      {ev::Ev_MT_BLL_ImportMtDbgcfg_Rsp, {i}},
      {ev::Ev_MT_BLL_SetOsdLogCtrl_Ntf, {u}},
      {ev::Ev_MT_BLL_ExportAllCACert_Rsp, {t}},
      {ev::Ev_MT_BLL_ExportDeviceCert_Rsp, {t}},
      {ev::Ev_MT_BLL_CreateDeviceCert_Rsp, {t}},
      {ev::Ev_MT_BLL_CreateSignCert_Rsp, {t}},
      {ev::Ev_MT_BLL_QueryCACertInfo_Rsp, {cert}},
      {ev::Ev_MT_BLL_QueryDeviceCertInfo_Rsp, {cert, u}},
      {ev::Ev_MT_BLL_VerifyDynamicPwdRes_Ntf, {u, u}},
      {ev::Ev_MT_BLL_PeerNeedDynPwd_Cmd, {}},
      {ev::Ev_MT_BLL_ExportCACert_Rsp, {t}},
      {ev::Ev_MT_BLL_CancelAuth_Ntf, {t, u}},
      {ev::Ev_MT_BLL_GetCACertIDList_Rsp,
       {{"mt.TS32", "value: 3"}, {"mt.TRpMtSecCaIDList", "cacert_id: \"a\" cacert_id: \"b\" cacert_id: \"c\""}}},
      {ev::Ev_MT_BLL_ExportCACertByID_Rsp, {t}},
      {ev::Ev_MT_BLL_DeleteCACertByID_Rsp, {t}},
      {ev::Ev_MT_BLL_ExportSignCert_Rsp, {t}},
      {ev::Ev_MT_BLL_ExportEncCert_Rsp, {t}},
      {ev::Ev_MT_BLL_ImportSecCert_Ntf, {i, i}},
      {ev::Ev_MT_BLL_HD_SoftIntegritySelfTest_Ntf, {u}},
      {ev::Ev_MT_BLL_HD_GetSoftIntegritySelfTest_Rsp, {u}},
      {ev::Ev_MT_BLL_GmAndRandomNumSelfTest_Ntf, {selfTest}},
      {ev::Ev_MT_BLL_GetGmAndRandomNumSelfTest_Rsp, {selfTest}},
      {ev::Ev_MT_BLL_KeyPairConsistencySelfTest_Ntf, {keyPair}},
      {ev::Ev_MT_BLL_GetKeyPairConsistencySelfTest_Rsp, {keyPair}},
      {ev::Ev_MT_BLL_ResetSecKey_Ntf, {u}},
      {ev::Ev_MT_QtClientCreatSession_Ntf, {{"mt.TMtSecAdateCreatRes", "res: true"}}},
      {ev::Ev_MT_BLL_QtPrePareKeyError_Ntf, {}},
      {ev::Ev_MT_BLL_SecTestQTDevice_Rsp, {u, t}},
      {ev::Ev_MT_BLL_SetSleepReaminTime_Ntf, {{"mt.TU16", "value: 30"}}},
      {ev::Ev_MT_BLL_SendLocalSms_Ntf, {s}},
      {ev::Ev_MT_BLL_PressHomeButton_Ntf, {}},
      {ev::Ev_MT_BLL_SkipWizardStaticImage_Ntf, {t}},
  };
}

// The filter looks at the number only, both ends included. Events of other objects can fall into
// the range too, for example 1503, which the entity test expects, so it tells the common object's
// events apart just for names such as those in NtfExitCases.
bool NtfExitIsCommonEvent(uint32_t id) { return id >= 1407 && id <= 1696; }

TEST_F(ObjCommonNtfTest, EveryNamePostsBeforeExitAndNoneAfter) {
  const auto cases = NtfExitCases();
  // Pins the size of the table: a row added or dropped has to be accompanied by a new number here.
  EXPECT_EQ(cases.size(), 91u);
  for (const auto& c : cases) {
    ClearEvents();
    Deliver(c.name, c.bodies);
    size_t mine = 0;
    for (const auto& e : Events()) mine += NtfExitIsCommonEvent(e.id) ? 1 : 0;
    // At least one and not exactly one, so a handler may post more than one event for a message.
    // Clearing at the top of the loop keeps the events of the preceding case out of the count.
    EXPECT_GE(mine, 1u) << c.name;
  }
  // Snapshots are taken after the full table has run and before Exit, so they hold the records
  // that the last deliveries left.
  const TKisServerInfo_Api before = KeptKis();
  const TAiMtFuncStatusList_Api statusBefore = Common()->GetAllAiMtFunctionStatus();
  const TAiMtFeatureList_Api cfgBefore = Common()->GetAllAiMtFunctionCfg();
  const GmAndRandomNumTest_Api selfTestBefore = Common()->GetGmAndRandomNumSelfTestResult();
  // the last records, not zeros
  EXPECT_EQ(cfgBefore.byAimtifeatureNum, 1);
  EXPECT_EQ(selfTestBefore.iRandomnumtestresult, 9);
  EXPECT_EQ(Common()->GetKeyPairConsistencySelfTestResult(), 16u);
  // Exit on the test's thread: nothing is in flight (every Deliver returned
  // with the bus idle), so the API task does not read the map meanwhile.
  EXPECT_EQ(Common()->Exit(), 0u);
  ClearEvents();
  for (const auto& c : cases) Deliver(c.name, c.bodies);
  // Events are collected over the whole second run and filtered once; those with numbers outside
  // the range are allowed.
  for (const auto& e : Events()) EXPECT_FALSE(NtfExitIsCommonEvent(e.id)) << e.id;
  const TKisServerInfo_Api after = KeptKis();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  const TAiMtFuncStatusList_Api statusAfter = Common()->GetAllAiMtFunctionStatus();
  EXPECT_EQ(std::memcmp(&statusBefore, &statusAfter, sizeof statusBefore), 0);
  const TAiMtFeatureList_Api cfgAfter = Common()->GetAllAiMtFunctionCfg();
  EXPECT_EQ(std::memcmp(&cfgBefore, &cfgAfter, sizeof cfgBefore), 0);
  const GmAndRandomNumTest_Api selfTestAfter = Common()->GetGmAndRandomNumSelfTestResult();
  EXPECT_EQ(std::memcmp(&selfTestBefore, &selfTestAfter, sizeof selfTestBefore), 0);
  EXPECT_EQ(Common()->GetKeyPairConsistencySelfTestResult(), 16u);
}

TEST_F(ObjCommonNtfTest, SendUsedNetInfoPostsTheNetworkInUse) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/objcommonnet.log", {{"MDL_MTAPI_BS", "mtapi"}});
  TNetUsedInfo_Api info{};
  info.emUsedType = 1;
  const uint8_t ip[4] = {192, 168, 1, 20};
  // Copied byte by byte, so the field holds the address in memory order with 192 in the lowest
  // byte on a little-endian machine.
  std::memcpy(&info.dwIp, ip, 4);
  info.dwMask = 0x00FFFFFF;
  // The bytes in memory are 192, 168, 1, 1. As a number that is 16885952, the value expected in
  // the posted record, so the address is passed on without a byte swap.
  info.dwGatewayIp = 0x0101A8C0;
  info.dwDns = 0x08080808;
  info.dwDnsBackup = 0x04040808;
  std::strcpy(info.achIpv6, "fe80::20");
  info.dwMaskIpv6 = 64;
  std::strcpy(info.achGatewayIpv6, "fe80::1");
  info.emCurIpType = 0;
  EXPECT_EQ(Common()->SendUsedNetInfoNtf(&info), 0u);
  // 192.168.1.20 in memory is the 32-bit value 0x1401A8C0.
  ExpectPosted(ev::Ev_MT_BLL_NetInfo_Ntf,
               {{"mt.TNetUsedInfo",
                 "used_type: 1 ip: 335653056 mask: 16777215 gateway_ip: 16885952 dns: 134744072 "
                 "dns_backup: 67373064 ipv6: \"fe80::20\" mask_ipv6: 64 gateway_ipv6: \"fe80::1\" cur_ip_type: 0"}},
               1);
  log.Stop();
  // The space after the address is part of the match, so a longer last number such as 200 would
  // not be accepted.
  EXPECT_NE(log.Text().find("[CMtCommon::SendUsedNetInfoNtf] ip=192.168.1.20 "), std::string::npos) << log.Text();
  EXPECT_NE(log.Text().find("[CMtCommon::SendUsedNetInfoNtf] tCfg_Mt : "), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(ObjCommonNtfTest, SendUsedNetInfoLeavesOutAnUnknownType) {
  TNetUsedInfo_Api info{};
  info.emUsedType = 9;  // no EmNetAdapterWorkType
  // A known value next to the unknown type, to show that only the type is left out and the rest of
  // the record is still sent.
  info.dwIp = 7;
  info.emCurIpType = 1;
  EXPECT_EQ(Common()->SendUsedNetInfoNtf(&info), 0u);
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]->msg.GetMsgId(), ev::Ev_MT_BLL_NetInfo_Ntf);
  const auto* rec = posted[0]->msg.GetBody<mt::TNetUsedInfo>(0);
  ASSERT_NE(rec, nullptr);
  // The field has to be absent, not present with a default, so that a receiver can tell an unknown
  // type from a real one.
  EXPECT_FALSE(rec->has_used_type());
  EXPECT_EQ(rec->ip(), 7u);
  EXPECT_EQ(rec->cur_ip_type(), mt::EmMtIpType(1));
  // Empties the list, so that the last check sees what the null call posts and not the message
  // from above.
  ClearPosted();
  EXPECT_EQ(Common()->SendUsedNetInfoNtf(nullptr), 1u);
  ExpectNothingPosted();
}

}  // namespace obj_common_ntf_test
