// The entity object of a session: every notification of its message map
// delivered as the gateway delivers it, the kept states behind its getters,
// its commands and its entry functions.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtapi/mtapi_features.h"
#include "mtentity.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "obj_fixture.h"
#include "structcfg.pb.h"

namespace obj_entity_test {

using mtbustest::Body;
using objtest::As;
using objtest::ObjEvent;
using objtest::U32Of;

// A version list of n versions, ids 1..n, in text form.
std::string EntityVersions(int n, bool recommend = false) {
  // The field is written only when asked for; left out, it reads as false, and the rows then
  // expect bIsGetRecommend to be 0.
  std::string text = recommend ? "is_get_recommend: true " : "";
  for (int i = 1; i <= n; ++i) {
    // The fields that differ come from the id, so EntityExpectVersions can work them out again:
    // version 2 has software 5.0.2, size 2000 and file f2.bin. A mix-up between two entries is
    // therefore visible.
    text += "ver_list { ver_id: " + std::to_string(i) + " oem_mark: \"oem\" dev_Type: \"SKY\" soft_ver: \"5.0." +
            std::to_string(i) + "\" ver_notes: \"notes\" size: " + std::to_string(1000 * i) +
            " file_name: \"f" + std::to_string(i) + ".bin\" gray_range { niid_list: \"n1\" e164_list: \"e1\" } }";
  }
  return text;
}

// A version list payload: count, the ids in order, the other places zero.
void EntityExpectVersions(const TMTUpgradeVersionInfoList_Api& list, int n) {
  // A failed ASSERT leaves only this helper; the calling test goes on, with the failure recorded.
  ASSERT_EQ(int(list.byVerListCount), n);
  for (int i = 0; i < 10; ++i) {
    const TMTUpgradeVersionInfo_Api& v = list.atVerList[i];
    if (i < n) {
      // Places count from 0 and ids from 1, so place 1 must hold id 2, software 5.0.2 and size
      // 2000.
      EXPECT_EQ(v.dwVerId, uint32_t(i + 1)) << i;
      EXPECT_STREQ(v.achSoftVer, ("5.0." + std::to_string(i + 1)).c_str());
      EXPECT_STREQ(v.achFileName, ("f" + std::to_string(i + 1) + ".bin").c_str());
      EXPECT_EQ(v.dwSize, uint32_t(1000 * (i + 1)));
      EXPECT_STREQ(v.tGrayRange.achNiidList, "n1");
    } else {
      // Places behind the count have to be cleared, so a shorter list cannot show entries of a
      // longer one that was kept before it.
      EXPECT_EQ(v.dwVerId, 0u) << i;
      EXPECT_EQ(v.achSoftVer[0], 0) << i;
    }
  }
}

// Reads a two-byte payload. With any other size it records a failure and returns 0, so the
// caller's comparison does not read beyond the buffer.
uint16_t EntityU16Of(const ObjEvent& e) {
  uint16_t v = 0;
  EXPECT_EQ(e.data1.size(), 2u);
  if (e.data1.size() == 2) std::memcpy(&v, e.data1.data(), 2);
  return v;
}

// The check for events that carry no payload. It has the signature of a row's check, so it stands
// directly in the table.
void EntityExpectNoData(const ObjEvent& e) {
  EXPECT_EQ(e.len1, 0u);
  EXPECT_EQ(e.len2, 0u);
  EXPECT_TRUE(e.data1.empty());
  EXPECT_FALSE(e.has2);
}

// The kept version list, copied through the object's getter.
std::unique_ptr<TMTUpgradeVersionInfoList_Api> EntityKeptList(IMtEntity* ent) {
  auto list = std::make_unique<TMTUpgradeVersionInfoList_Api>();
  // Filled with a pattern first, so a byte that the getter does not write stays 0xAB and breaks
  // the memcmp comparisons made with the result.
  std::memset(list.get(), 0xAB, sizeof *list);
  ent->GetUpgradeVersionList(list.get());
  return list;
}

// Adds the entity object to the shared fixture. The entry functions reach the same object through
// session number 1, so tests can compare the two ways of reading a state.
class ObjEntityTest : public objtest::ObjApiTest {
 protected:
  IMtEntity* Entity() { return Object<IMtEntity>(IID_IMtEntity); }
};

// Runs before anything is delivered, so it sees the values the object starts with: a count-down of
// 10, and zero for the sleep state, the upgrade result and the version list.
TEST_F(ObjEntityTest, TheGettersStartWithTenAndZero) {
  uint16_t count = 0;
  EXPECT_EQ(ZrtMt_GetSleepCountDown(&count, 1), 0u);
  EXPECT_EQ(count, 10u);
  // Set to a value other than the expected 0, so the check proves that the function wrote its
  // out-argument.
  uint32_t state = 77;
  EXPECT_EQ(ZrtMt_GetCodecSleepState(&state, 1), 0u);
  EXPECT_EQ(state, 0u);
  IMtEntity* e = Entity();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetCheckUpgradeResult(), 0u);
  auto kept = EntityKeptList(e);
  auto zero = std::make_unique<TMTUpgradeVersionInfoList_Api>();
  std::memset(zero.get(), 0, sizeof *zero);
  // A comparison of the complete structure, unused places and padding included.
  EXPECT_EQ(std::memcmp(kept.get(), zero.get(), sizeof *zero), 0) << "zero-filled";
}

TEST_F(ObjEntityTest, EveryNotificationOfTheMap) {
  // The checks in the table capture this pointer to compare the object's kept state with the event
  // just received.
  IMtEntity* ent = Entity();
  ASSERT_NE(ent, nullptr);
  const std::string longVer(100, 'v');
  // The order of the rows matters, because the object keeps its states between them: the USB row
  // near the end relies on the list of two versions stored by the automatic download. ResetSystem
  // differs from the other names that take a body: without one it still posts, with the value 0.
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_Conf_UISynchronize_Ntf, {{"mt.TS32", "value: 3"}}, 1035,
       [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data1), 3u); }},
      {ev::Ev_MT_BLL_Conf_UISynchronize_Ntf, {}, 0},
      {ev::Ev_MT_BLL_Conf_UISynchronize_Ntf, {{"mt.TString", "value: \"3\""}}, 0},  // a body of the wrong type
      {ev::Ev_MT_BLL_CodecSleepState_Ntf, {{"mt.TBOOL32", "value: true"}}, 1037,
       [ent](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 1u);
         // The event and the getter have to agree once the event has arrived. The later row with
         // false then shows that the state goes back from 1 to 0.
         EXPECT_EQ(ent->GetCodecSleepState(), 1u);
       }},
      {ev::Ev_MT_BLL_CodecSleepState_Ntf, {{"mt.TString", "value: \"1\""}}, 0},  // a body of the wrong type
      {ev::Ev_MT_BLL_CodecSleepState_Ntf, {{"mt.TBOOL32", "value: false"}}, 1037,
       [ent](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 0u);
         EXPECT_EQ(ent->GetCodecSleepState(), 0u);
       }},
      {ev::Ev_MT_BLL_CodecSleepFailReason_Ntf, {{"mt.TU32", "value: 7"}}, 1036,
       [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data1), 7u); }},
      {ev::Ev_MT_BLL_CodecSleepFailReason_Ntf, {}, 0},
      {ev::Ev_MT_BLL_CodecSleepFailReason_Ntf, {{"mt.TString", "value: \"7\""}}, 0},
      // The count-down is a 16-bit word: 70000 keeps its low 16 bits.
      {ev::Ev_MT_BLL_SleepCountDown_Ntf, {{"mt.TU32", "value: 70000"}}, 1046,
       [ent](const ObjEvent& e) {
         // 70000 - 65536 = 4464. The posted word and the kept one are cut in the same way.
         EXPECT_EQ(EntityU16Of(e), 4464u);
         EXPECT_EQ(ent->GetSleepCountDown(), 4464u);
       }},
      {ev::Ev_MT_BLL_SleepCountDown_Ntf, {}, 0},
      {ev::Ev_MT_BLL_CheckUpgradeResult_Ntf, {{"mt.TU32", "value: 5"}}, 1038,
       [ent](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 5u);
         EXPECT_EQ(ent->GetCheckUpgradeResult(), 5u);
       }},
      {ev::Ev_MT_BLL_CheckUpgradeResult_Ntf, {{"mt.TString", "value: \"5\""}}, 0},
      // 12 versions: the first 10 and count 10.
      {ev::Ev_MT_BLL_UpgradeVersionInfo_Ntf, {{"mt.TMTUpgradeVersionInfoList", EntityVersions(12, true)}}, 1039,
       [ent](const ObjEvent& e) {
         auto list = As<TMTUpgradeVersionInfoList_Api>(e.data1);
         // Twelve versions were sent and the array has ten places. The count must be the number
         // stored, 10, or a reader of the list would run past its end.
         EntityExpectVersions(*list, 10);
         EXPECT_EQ(list->bIsGetRecommend, 1);
         // The kept list must match the event byte for byte, so a client that asks later gets what
         // the observer was told.
         EXPECT_EQ(std::memcmp(list.get(), EntityKeptList(ent).get(), sizeof *list), 0) << "kept as posted";
       }},
      // The automatic download replaces the kept list as 1039 does.
      {ev::Ev_MT_BLL_AutoLoadUpgradeFileOk_Ntf, {{"mt.TMTUpgradeVersionInfoList", EntityVersions(2)}}, 1040,
       [ent](const ObjEvent& e) {
         auto list = As<TMTUpgradeVersionInfoList_Api>(e.data1);
         EntityExpectVersions(*list, 2);
         EXPECT_EQ(list->bIsGetRecommend, 0);
         // The ten entries of the earlier row have to be gone: the new list replaces the old one
         // and is not merged into it.
         EntityExpectVersions(*EntityKeptList(ent), 2);
       }},
      {ev::Ev_MT_BLL_UpgradeVersionInfo_Ntf, {{"mt.TMTUpgradeDownloadInfo", "errcode: 1"}}, 0},
      {ev::Ev_MT_BLL_UpgradeVersionInfo_Ntf, {}, 0},
      {ev::Ev_MT_BLL_UpgradeFileDownloadInfo_Ntf,
       {{"mt.TMTUpgradeDownloadInfo", "errcode: 1 total_percent: 80 cur_percent: 40 cur_file_name: \"a.bin\""}}, 1041,
       [](const ObjEvent& e) {
         auto info = As<TMTUpgradeDownloadInfo_Api>(e.data1);
         EXPECT_EQ(info->dwErrcode, 1u);
         // Current and total are given different values, 40 and 80, so swapping them in the
         // conversion would fail here.
         EXPECT_EQ(info->dwCurPercent, 40u);
         EXPECT_EQ(info->dwTotalPercent, 80u);
         EXPECT_STREQ(info->achCurFileName, "a.bin");
       }},
      {ev::Ev_MT_BLL_UpgradeFileDownloadInfo_Ntf, {{"mt.TU32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_UpgradeFileDownloadOk_Ntf, {}, 1042, EntityExpectNoData},
      {ev::Ev_MT_BLL_UpgradeDisconnectServer_Ntf, {}, 1043, EntityExpectNoData},
      {ev::Ev_MT_BLL_UpgradeSysFileUpdateStatus_Ntf, {{"mt.TU32", "value: 2"}}, 1044,
       [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data1), 2u); }},
      {ev::Ev_MT_BLL_UpgradeSysFileUpdateStatus_Ntf, {}, 0},
      {ev::Ev_MT_BLL_UpgradeSysFileUpdateStatus_Ntf, {{"mt.TString", "value: \"2\""}}, 0},
      {ev::Ev_MT_BLL_UsbUpgradeFileCheck_Rsp,
       {{"mt.TBOOL32", "value: true"}, {"mt.TString", "value: \"" + std::string(140, 'u') + "\""},
        {"mt.TMTUpgradeVersionInfoList", EntityVersions(1)}},
       1045,
       [ent](const ObjEvent& e) {
         // 4 + 129 = 133 bytes, rounded up to 136. The ASSERT guards the pointer arithmetic that
         // follows.
         ASSERT_EQ(e.data1.size(), 136u) << "a 32-bit word and char[129], padded to 4";
         EXPECT_EQ(U32Of({e.data1.begin(), e.data1.begin() + 4}), 1u);
         const char* name = reinterpret_cast<const char*>(e.data1.data() + 4);
         // The 140 characters delivered are cut to 128, and the last of the 129 bytes is the
         // terminating zero on which this string construction relies.
         EXPECT_EQ(std::string(name), std::string(128, 'u')) << "at most 128 characters";
         // The version list is the third body of the message but the second payload of the event;
         // flag and name share the first.
         auto list = As<TMTUpgradeVersionInfoList_Api>(e.data2);
         EntityExpectVersions(*list, 1);
         // Two versions are still kept from the automatic download row, while this message carried
         // one. What is found on a USB stick must not replace the list that came from the server.
         EntityExpectVersions(*EntityKeptList(ent), 2);  // not the kept list
       }},
      {ev::Ev_MT_BLL_UsbUpgradeFileCheck_Rsp, {{"mt.TBOOL32", "value: true"}, {"mt.TString", "value: \"x\""}}, 0},
      {ev::Ev_MT_BLL_UsbUpgradeFileCheck_Rsp,
       {{"mt.TBOOL32", "value: true"}, {"mt.TString", "value: \"x\""}, {"mt.TU32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_CodecDspSleep_Rsp, {{"mt.TBOOL32", "value: true"}, {"mt.TU32", "value: 9"}}, 1047,
       [](const ObjEvent& e) {
         // Two 32-bit words, the flag at 0 and the number at 4. Both bodies are required: the rows
         // below leave one out or give it a wrong type, and expect no event.
         ASSERT_EQ(e.data1.size(), 8u);
         EXPECT_EQ(U32Of({e.data1.begin(), e.data1.begin() + 4}), 1u);
         EXPECT_EQ(U32Of({e.data1.begin() + 4, e.data1.end()}), 9u);
       }},
      {ev::Ev_MT_BLL_CodecDspSleep_Rsp, {{"mt.TBOOL32", "value: true"}}, 0},
      {ev::Ev_MT_BLL_CodecDspSleep_Rsp, {{"mt.TString", "value: \"1\""}, {"mt.TU32", "value: 9"}}, 0},
      {ev::Ev_MT_BLL_CodecDspSleep_Rsp, {{"mt.TBOOL32", "value: true"}, {"mt.TString", "value: \"9\""}}, 0},
      {ev::Ev_MT_BLL_OqcResetSystem_Ntf, {}, 1503, EntityExpectNoData},
      // 100 characters: the first 64 and a zero in a char[65] block.
      {ev::Ev_MT_BLL_HD_GetOrbShareVerRt_Rsp, {{"mt.TString", "value: \"" + longVer + "\""}}, 1532,
       [](const ObjEvent& e) {
         // The payload is the whole 65-byte block and not the length of the text; the short
         // version text of the 1603 row arrives in the same size.
         ASSERT_EQ(e.data1.size(), 65u);
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.data1.data())), std::string(64, 'v'));
       }},
      {ev::Ev_MT_BLL_HD_GetOrbShareVerRt_Rsp, {{"mt.TU32", "value: 5"}}, 0},
      {ev::Ev_MT_BLL_ResetSystem_Ntf, {}, 1601, [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data1), 0u); }},
      {ev::Ev_MT_BLL_ResetSystem_Ntf, {{"mt.TBOOL32", "value: true"}}, 1601,
       [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data1), 1u); }},
      {ev::Ev_MT_BLL_HD_GetOrbMtcVerRt_Rsp, {{"mt.TString", "value: \"MTC 5.2.1\""}}, 1603,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.data1.size(), 65u);
         EXPECT_STREQ(reinterpret_cast<const char*>(e.data1.data()), "MTC 5.2.1");
       }},
      {ev::Ev_MT_BLL_HD_GetOrbMtcVerRt_Rsp, {{"mt.TBOOL32", "value: true"}}, 0},
      {ev::Ev_MT_BLL_ResetOsdAdminPwd_Ntf, {}, 1604, EntityExpectNoData},
  };
  // Delivers the rows one after another within the same session, which the kept-state checks
  // depend on.
  RunNtfRows(rows);
}

// The version handler serves its two names only: a message of any other name
// handed to it converts nothing and posts nothing.
TEST_F(ObjEntityTest, TheVersionHandlerIgnoresAnyOtherName) {
  IMtEntity* ent = Entity();
  ASSERT_NE(ent, nullptr);
  // Puts a known list of three versions into the object first, so a change made by the calls below
  // would be noticed.
  Deliver(ev::Ev_MT_BLL_UpgradeVersionInfo_Ntf, {{"mt.TMTUpgradeVersionInfoList", EntityVersions(3)}});
  ASSERT_EQ(EventsOf(1039).size(), 1u);
  ClearEvents();
  for (const char* name : {ev::Ev_MT_BLL_UpgradeFileDownloadOk_Ntf, ev::Ev_MT_BLL_CheckUpgradeResult_Ntf}) {
    SCOPED_TRACE(name);
    mt::TMTUpgradeVersionInfoList other;
    // An id that the stored list does not contain, so if this record were taken over, the check of
    // the three versions would fail.
    other.add_ver_list()->set_ver_id(99);
    CMtMsg msg;
    msg.SetMsgId(name);
    msg.AddBody(other);
    // Called directly on the test's thread, because the message map would take these names to
    // other handlers. The body has the right type, so the name alone is the reason for the result
    // 0.
    EXPECT_EQ(ent->OnUpgradeVersionInfoNtf(&msg, 0, 0), 0u);
    // Lets the bus run until idle before looking, so an event posted by the call would have
    // arrived by then.
    bus_.RunUntilIdle();
    EXPECT_TRUE(Events().empty());
    EntityExpectVersions(*EntityKeptList(ent), 3);
  }
}

TEST_F(ObjEntityTest, TheKeptStatesAnswerTheEntryFunctions) {
  // Both states are set by notifications and then read through the entry functions, which take the
  // session number as their last argument.
  Deliver(ev::Ev_MT_BLL_SleepCountDown_Ntf, {{"mt.TU32", "value: 30"}});
  Deliver(ev::Ev_MT_BLL_CodecSleepState_Ntf, {{"mt.TBOOL32", "value: true"}});
  uint16_t count = 0;
  EXPECT_EQ(ZrtMt_GetSleepCountDown(&count, 1), 0u);
  EXPECT_EQ(count, 30u);
  uint32_t state = 0;
  EXPECT_EQ(ZrtMt_GetCodecSleepState(&state, 1), 0u);
  EXPECT_EQ(state, 1u);
  // A message without its body changes nothing.
  Deliver(ev::Ev_MT_BLL_SleepCountDown_Ntf);
  EXPECT_EQ(ZrtMt_GetSleepCountDown(&count, 1), 0u);
  EXPECT_EQ(count, 30u);
  // No session: 1, the out-argument untouched.
  count = 1234;
  state = 4321;
  // Session 9 does not exist. The odd values placed in the variables above show that nothing was
  // written to them.
  EXPECT_EQ(ZrtMt_GetSleepCountDown(&count, 9), 1u);
  EXPECT_EQ(ZrtMt_GetCodecSleepState(&state, 9), 1u);
  EXPECT_EQ(count, 1234u);
  EXPECT_EQ(state, 4321u);
}

TEST_F(ObjEntityTest, TheCommandsOfTheEntryFunctions) {
  TMTUpgradeClientInfo_Api client;
  // Fields the test does not fill stay empty, and the expected message text accordingly names only
  // the five that are set.
  std::memset(&client, 0, sizeof client);
  std::strcpy(client.tServerInfo.achDomain, "upgrade.example.com");
  std::strcpy(client.tDevInfo.achDevType, "SKY X500");
  std::strcpy(client.tDevInfo.achOemMark, "oem");
  std::strcpy(client.tDevInfo.achE164, "0512001");
  std::strcpy(client.tDevInfo.achCurSoftVer, "5.0.0");
  // Captured by value in the lambda below; the record it points to has to live until RunCmdRows
  // has finished.
  const TMTUpgradeClientInfo_Api* pc = &client;
  uint32_t state = 0;
  uint16_t count = 0;
  // A row holds a label, the call, the expected result, the name of the posted message, its bodies
  // and their number. An empty name means nothing may be posted. Flags are reduced to true or
  // false, so 5 and 3 both arrive as true, while numbers such as -3 pass unchanged. A null record,
  // and a null or empty file name, give 10100012 and no message.
  const objtest::CmdRow rows[] = {
      {"sleep", [] { return ZrtMt_CodecDspSleepReq(1); }, 0, ev::Ev_MT_BLL_CodecDspSleep_Req, {}, 0},
      {"wake up", [] { return ZrtMt_CodecDspWakeupCmd(1); }, 0, ev::Ev_MT_BLL_CodecDspWakeup_Cmd, {}, 0},
      {"reboot", [] { return ZrtMt_RebootSystemCmd(1); }, 0, ev::Ev_MT_BLL_RebootSystem_Cmd, {}, 0},
      {"reset 5", [] { return ZrtMt_ResetSystemCmd(5, 1); }, 0, ev::Ev_MT_BLL_ResetSystem_Cmd,
       {{"mt.TBOOL32", "value: true"}}, 1},
      {"reset 0", [] { return ZrtMt_ResetSystemCmd(0, 1); }, 0, ev::Ev_MT_BLL_ResetSystem_Cmd,
       {{"mt.TBOOL32", "value: false"}}, 1},
      {"check upgrade", [pc] { return ZrtMt_CheckUpgradeCmd(pc, 1); }, 0, ev::Ev_MT_BLL_CheckUpgrade_Cmd,
       {{"mt.TMTUpgradeClientInfo",
         "server_info { domain: \"upgrade.example.com\" } dev_info { dev_type: \"SKY X500\" oem_mark: \"oem\" "
         "e164: \"0512001\" cur_soft_ver: \"5.0.0\" }"}},
       1},
      {"check upgrade without a record", [] { return ZrtMt_CheckUpgradeCmd(nullptr, 1); }, 10100012u, ""},
      {"cancel check", [] { return ZrtMt_CancelCheckUpgradeCmd(1); }, 0, ev::Ev_MT_BLL_CancelCheckUpgrade_Cmd, {}, 0},
      {"download", [] { return ZrtMt_StartDownloadUpgradeFileCmd("f1.bin", 0, 1); }, 0,
       ev::Ev_MT_BLL_StartDownloadUpgradeFile_Cmd, {{"mt.TString", "value: \"f1.bin\""}, {"mt.TU32", "value: 0"}}, 2},
      {"download, value passed on", [] { return ZrtMt_StartDownloadUpgradeFileCmd("f2.bin", 7, 1); }, 0,
       ev::Ev_MT_BLL_StartDownloadUpgradeFile_Cmd, {{"mt.TString", "value: \"f2.bin\""}, {"mt.TU32", "value: 7"}}, 2},
      {"download without a file name", [] { return ZrtMt_StartDownloadUpgradeFileCmd(nullptr, 0, 1); }, 10100012u, ""},
      {"download with an empty file name", [] { return ZrtMt_StartDownloadUpgradeFileCmd("", 0, 1); }, 10100012u, ""},
      {"cancel download", [] { return ZrtMt_CancelDownloadUpgradeFileCmd(1); }, 0,
       ev::Ev_MT_BLL_CancelDownloadUpgradeFile_Cmd, {}, 0},
      {"start upgrade", [] { return ZrtMt_StartUpgradeCmd(-3, 1); }, 0, ev::Ev_MT_BLL_StartUpgrade_Cmd,
       {{"mt.TS32", "value: -3"}}, 1},
      {"usb check", [] { return ZrtMt_UsbUpgradeFileCheckReq("/media/usb/up.bin", 1); }, 0,
       ev::Ev_MT_BLL_UsbUpgradeFileCheck_Req, {{"mt.TString", "value: \"/media/usb/up.bin\""}}, 1},
      {"ui synchronize", [] { return ZrtMt_UISynchronizeCmd(2, 1); }, 0, ev::Ev_MT_BLL_Conf_UISynchronize_Cmd,
       {{"mt.TS32", "value: 2"}}, 1},
      {"sleep state", [&state] { return ZrtMt_GetCodecSleepState(&state, 1); }, 0, ""},
      {"count-down", [&count] { return ZrtMt_GetSleepCountDown(&count, 1); }, 0, ""},
      {"share version", [] { return ZrtMt_GetOrbShareVerReq(1); }, 0, ev::Ev_MT_BLL_HD_GetOrbShareVerRt_Req, {}, 0},
      {"mtc version", [] { return ZrtMt_GetOrbMtcVerReq(1); }, 0, ev::Ev_MT_BLL_HD_GetOrbMtcVerRt_Req, {}, 0},
      {"osd admin password", [] { return ZrtMt_ResetOsdAdminPwdCmd(1); }, 0, ev::Ev_MT_BLL_ResetOsdAdminPwd_Cmd, {}, 0},
      {"camera sleep", [] { return ZrtMt_SetDeviceCameraSleepCmd(3, 1); }, 0, ev::Ev_MT_BLL_DeviceCameraPower_Cmd,
       {{"mt.TBOOL32", "value: true"}}, 1},
      {"camera wake", [] { return ZrtMt_SetDeviceCameraSleepCmd(0, 1); }, 0, ev::Ev_MT_BLL_DeviceCameraPower_Cmd,
       {{"mt.TBOOL32", "value: false"}}, 1},
  };
  // The two getter rows also pass through here: they return 0 and must not put anything on the
  // bus.
  RunCmdRows(rows);
}

// The hand-written download command returns the post's result: a
// destination nobody runs makes the platform refuse the post.
TEST_F(ObjEntityTest, TheDownloadCommandReportsARefusedPost) {
  IMtEntity* ent = Entity();
  ASSERT_NE(ent, nullptr);
  // Saved so that the real destination can be put back once the refusal has been seen.
  const uint32_t tag = ent->GetSessionTag(), src = ent->GetSrcIID(), node = ent->GetDstNode(), dst = ent->GetDstIID();
  // Only the destination changes; tag and source are passed back as they were, so the entry
  // function still finds the session and gets as far as the post.
  ent->SetSessionInfo(tag, src, 0, ZurMakeIID(3999, 1), nullptr, nullptr, 0);
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/obj_entity_refused.log");
  // Capturing must be running before the call, or the error line that is searched for below would
  // be missed.
  ASSERT_TRUE(errors.started());
  // Another code than the 10100012 of a bad argument, so a caller can tell a refused post from a
  // wrong call.
  EXPECT_EQ(ZrtMt_StartDownloadUpgradeFileCmd("f1.bin", 0, 1), 10100010u);
  const std::string lines = errors.NewLines("MDL_MTAPI_BS");
  EXPECT_NE(lines.find("MsgID=Ev_MT_BLL_StartDownloadUpgradeFile_Cmd"), std::string::npos) << lines;
  // Restores the destination before the second call. That one is identical to the first, so its
  // result of 0 shows that the destination alone made the difference.
  ent->SetSessionInfo(tag, src, node, dst, nullptr, nullptr, 0);
  EXPECT_EQ(ZrtMt_StartDownloadUpgradeFileCmd("f1.bin", 0, 1), 0u);
  // The successful call also has to leave its message on the bus, not just return 0.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_StartDownloadUpgradeFile_Cmd));
}

TEST_F(ObjEntityTest, EveryEntryFunctionOnAnUnknownSessionReturnsOneAndSendsNothing) {
  TMTUpgradeClientInfo_Api client;
  std::memset(&client, 0, sizeof client);
  const TMTUpgradeClientInfo_Api* pc = &client;
  uint32_t state = 55;
  uint16_t count = 66;
  // The other tests work with session 1. These numbers lie on both sides of it, from 0 up to the
  // largest 16-bit value.
  for (uint32_t sid : {0u, 2u, 9u, 0xFFFFu}) {
    // Built anew for each number, because the lambdas capture sid. The download row without a name
    // expects 1 here and not 10100012: the session is looked up before the argument is checked.
    const objtest::CmdRow rows[] = {
        {"sleep", [sid] { return ZrtMt_CodecDspSleepReq(sid); }, 1, ""},
        {"wake up", [sid] { return ZrtMt_CodecDspWakeupCmd(sid); }, 1, ""},
        {"reboot", [sid] { return ZrtMt_RebootSystemCmd(sid); }, 1, ""},
        {"reset", [sid] { return ZrtMt_ResetSystemCmd(1, sid); }, 1, ""},
        {"check upgrade", [sid, pc] { return ZrtMt_CheckUpgradeCmd(pc, sid); }, 1, ""},
        {"cancel check", [sid] { return ZrtMt_CancelCheckUpgradeCmd(sid); }, 1, ""},
        {"download", [sid] { return ZrtMt_StartDownloadUpgradeFileCmd("f.bin", 0, sid); }, 1, ""},
        {"download without a name", [sid] { return ZrtMt_StartDownloadUpgradeFileCmd(nullptr, 0, sid); }, 1, ""},
        {"cancel download", [sid] { return ZrtMt_CancelDownloadUpgradeFileCmd(sid); }, 1, ""},
        {"start upgrade", [sid] { return ZrtMt_StartUpgradeCmd(0, sid); }, 1, ""},
        {"usb check", [sid] { return ZrtMt_UsbUpgradeFileCheckReq("/x", sid); }, 1, ""},
        {"ui synchronize", [sid] { return ZrtMt_UISynchronizeCmd(1, sid); }, 1, ""},
        {"sleep state", [sid, &state] { return ZrtMt_GetCodecSleepState(&state, sid); }, 1, ""},
        {"count-down", [sid, &count] { return ZrtMt_GetSleepCountDown(&count, sid); }, 1, ""},
        {"share version", [sid] { return ZrtMt_GetOrbShareVerReq(sid); }, 1, ""},
        {"mtc version", [sid] { return ZrtMt_GetOrbMtcVerReq(sid); }, 1, ""},
        {"osd admin password", [sid] { return ZrtMt_ResetOsdAdminPwdCmd(sid); }, 1, ""},
        {"camera", [sid] { return ZrtMt_SetDeviceCameraSleepCmd(1, sid); }, 1, ""},
    };
    RunCmdRows(rows);
  }
  // Checked after the loop, so the two out-arguments must have stayed untouched in all four
  // passes.
  EXPECT_EQ(state, 55u);
  EXPECT_EQ(count, 66u);
  EXPECT_TRUE(Events().empty());
}

TEST_F(ObjEntityTest, TheLogLinesOfTheObject) {
  // The callback gives the capture a way to run the bus until it is idle, so that lines written
  // while messages are handled can be included.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/obj_entity_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  EXPECT_EQ(ZrtMt_SetDeviceCameraSleepCmd(1, 1), 0u);
  EXPECT_EQ(ZrtMt_UISynchronizeCmd(4, 1), 0u);
  // The command above and this notification log nearly the same text; emReason = 4 belongs to the
  // command and ptReason = 6 to the notification, so different numbers were chosen for them.
  Deliver(ev::Ev_MT_BLL_Conf_UISynchronize_Ntf, {{"mt.TS32", "value: 6"}});
  Deliver(ev::Ev_MT_BLL_ResetSystem_Ntf, {{"mt.TBOOL32", "value: true"}});
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {"[CMtEntity::SetDeviceCameraSleepCmd] bSleep: 1 ", "UISynchronize_Cmd  emReason = 4\n ",
                           "UISynchronize_Cmd  ptReason = 6\n ", "[CMtEntity::OnResetSystem_Ntf] bDelCfgFile: 1 "}) {
    // Trailing spaces and the line break inside the expected pieces are part of the match, so a
    // change in the log format fails here even if the values are right.
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace obj_entity_test
