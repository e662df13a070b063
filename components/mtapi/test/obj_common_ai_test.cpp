// The common member of a session's base function set through the real API of
// this process: the AI notifications and answers the gateway delivers become
// observer events with their bytes; the two AI lists are kept (converted over
// the previous list), the other notifications keep nothing.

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
#include "structcommon.pb.h"

namespace obj_common_ai_test {

using objtest::U32At;
using objtest::TextAt;
using objtest::AllZero;

using objtest::NtfRow;
using objtest::ObjEvent;

// Layouts of the payloads (C layout, 32-bit integers):
// TAiMtFuncStatusList_Api: count (8-bit) 0, entries {type, success} at 4 + 8i; 132.
constexpr size_t kStatusList = 132;
// TAiMtFeatureList_Api: count 0, entries {type, enabled, paused} at 4 + 12i; 196.
constexpr size_t kCfgList = 196;
// TAiAllFaceSignList_Api: group count 0, 64 groups at 4 + 30480g; a group:
// face count 0, 64 faces at 4 + 472f, place name char[257] 30212, width
// 30472, height 30476; a face: niid 0, name 65, reserved char[129] 130,
// time 259, position 324, department 389 (char[65] each), rectangle 456.
constexpr size_t kFaceAll = 1950724;
constexpr size_t kFaceGroup = 30480;
constexpr size_t kFace = 472;
// TAiRecordsConfTxt_Api: line count 0, 64 lines at 1 + 581i; a line: 259
// reserved bytes, time char[65] 259, content char[257] 324.
constexpr size_t kRecords = 37185;
constexpr size_t kRecordLine = 581;
// TMTFaceCheckInList_Api: video index 0, count 4, 33 entries at 8 + 323i
// (name char[33] 0, time char[33] 33, position char[257] 66); 10668.
constexpr size_t kCheckIn = 10668;

std::string StatusEntries(int n, int firstType) {
  std::string t;
  for (int i = 0; i < n; ++i)
    t += "aimtfuncstatus { aimtfun_type: " + std::to_string((firstType + i) % 11) +
         " is_success: " + (i % 2 == 0 ? "true" : "false") + " } ";
  return t;
}

class ObjCommonAiTest : public objtest::ObjApiTest {
 protected:
  IMtCommon* Common() { return Object<IMtCommon>(IID_IMtCommon); }
  // The kept lists as their getters hand them out, as bytes.
  std::vector<uint8_t> KeptStatus() {
    const TAiMtFuncStatusList_Api list = Common()->GetAllAiMtFunctionStatus();
    const auto* p = reinterpret_cast<const uint8_t*>(&list);
    return {p, p + sizeof list};
  }
  std::vector<uint8_t> KeptCfg() {
    const TAiMtFeatureList_Api list = Common()->GetAllAiMtFunctionCfg();
    const auto* p = reinterpret_cast<const uint8_t*>(&list);
    return {p, p + sizeof list};
  }
};

const mtbustest::Body kAiTrue{"mt.TBOOL32", "value: true"};
const mtbustest::Body kAiFalse{"mt.TBOOL32", "value: false"};
const mtbustest::Body kAiU32{"mt.TU32", "value: 70001"};
const mtbustest::Body kAiStr{"mt.TString", "value: \"n1\""};

// The switch-like notifications: one 32-bit value from body 0, or nothing.
TEST_F(ObjCommonAiTest, MeetingFunctionFamily) {
  struct Flag {
    const char* name;
    uint32_t event;
    bool u32;  // a TU32 state, else a TBOOL32
  };
  const Flag flags[] = {
      {ev::Ev_MT_BLL_AiVideoConference_Ntf, 1680, false}, {ev::Ev_MT_BLL_AiSendAss_Ntf, 1681, true},
      {ev::Ev_MT_BLL_AiMuteConf_Ntf, 1682, false},        {ev::Ev_MT_BLL_AiQuietConf_Ntf, 1685, false},
      {ev::Ev_MT_BLL_AiNamePlate_Ntf, 1687, false},       {ev::Ev_MT_BLL_AiGuideVideo_Ntf, 1688, false},
      {ev::Ev_MT_BLL_AiAdaptiveFram_Ntf, 1689, false},    {ev::Ev_MT_BLL_AiSmartTrack_Ntf, 1690, false},
      {ev::Ev_MT_BLL_AiPeopleLable_Ntf, 1691, false},     {ev::Ev_MT_BLL_AiFaceSign_Ntf, 1692, false},
      {ev::Ev_MT_BLL_AiConfRecord_Ntf, 1693, false},      {ev::Ev_MT_BLL_AiAudState_Ntf, 1694, true},
      {ev::Ev_MT_BLL_GetAiIModuleConnectStatus_Rsp, 1652, false},
      {ev::Ev_MT_BLL_GetAiIModuleConnectStatus_Ntf, 1655, false},
      {ev::Ev_MT_BLL_ExportAiMtConfRecord_Rsp, 1664, false},
      {ev::Ev_MT_BLL_ExportAiMtAllFaceSignInfo_Rsp, 1647, false},
      {ev::Ev_MT_BLL_GetAiMtPeopleCountInfo_Ntf, 1650, true},
      {ev::Ev_MT_BLL_GetAiMtPeopleCountInfo_Rsp, 1648, true},
  };
  std::vector<NtfRow> rows;
  for (const Flag& f : flags) {
    const uint32_t want = f.u32 ? 70001u : 1u;
    rows.push_back({f.name, {f.u32 ? kAiU32 : kAiTrue}, f.event, [want](const ObjEvent& e) {
                      EXPECT_EQ(e.len1, 4u);
                      EXPECT_EQ(U32At(e.data1, 0), want);
                      EXPECT_EQ(e.len2, 0u);
                    }});
    if (!f.u32)
      rows.push_back({f.name, {kAiFalse}, f.event, [](const ObjEvent& e) { EXPECT_EQ(U32At(e.data1, 0), 0u); }});
    rows.push_back({f.name, {}, 0, {}});
    rows.push_back({f.name, {f.u32 ? kAiTrue : kAiU32}, 0, {}});  // the other record type
  }
  // No payload: posted whatever the bodies, with no data.
  for (auto [name, event] : {std::pair{ev::Ev_MT_BLL_AiCreateConf_Ntf, 1679u}, std::pair{ev::Ev_MT_BLL_AiHangConf_Ntf, 1683u},
                             std::pair{ev::Ev_MT_BLL_AiEndConf_Ntf, 1684u}, std::pair{ev::Ev_MT_BLL_AiApplyChair_Ntf, 1686u},
                             std::pair{ev::Ev_MT_BLL_GetAiMtHistoryConfRecord_Fin_Rsp, 1644u}}) {
    for (const std::vector<mtbustest::Body>& bodies : {std::vector<mtbustest::Body>{}, {kAiTrue}, {kAiStr, kAiU32}}) {
      rows.push_back({name, bodies, event, [](const ObjEvent& e) {
                        EXPECT_EQ(e.len1, 0u);
                        EXPECT_EQ(e.len2, 0u);
                        EXPECT_TRUE(e.data1.empty());
                      }});
    }
  }
  RunNtfRows(rows);
}

TEST_F(ObjCommonAiTest, SingleRecordNotifications) {
  const std::string caption(300, 'c');
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_SetAiMtFunction_Ntf, {{"mt.TAiMtFuncStatus", "is_success: true aimtfun_type: emNamePlate"}}, 1641,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 8u);
         EXPECT_EQ(U32At(e.data1, 0), 5u);  // the type first, then success
         EXPECT_EQ(U32At(e.data1, 4), 1u);
       }},
      {ev::Ev_MT_BLL_SetAiMtFunction_Ntf, {kAiTrue}, 0, {}},
      {ev::Ev_MT_BLL_SetAiFuncCfg_Ntf, {{"mt.TAiMtInfoCfg", "is_enable: true aimtfun_type: emIntellTrack is_pause: true"}},
       1662,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 12u);
         EXPECT_EQ(U32At(e.data1, 0), 10u);
         EXPECT_EQ(U32At(e.data1, 4), 1u);
         EXPECT_EQ(U32At(e.data1, 8), 1u);
       }},
      {ev::Ev_MT_BLL_SetAiFuncCfg_Ntf, {}, 0, {}},
      {ev::Ev_MT_BLL_AiCaptionConf_Ntf,
       {{"mt.TAiCaptionConfTxt", "content: \"" + caption + "\" result: false local: true"}}, 1656,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 264u);
         EXPECT_EQ(TextAt(e.data1, 0, 257), std::string(256, 'c'));
         EXPECT_EQ(U32At(e.data1, 260), 0u);  // local is not carried
       }},
      {ev::Ev_MT_BLL_AiCaptionConf_Ntf, {{"mt.TAiCaptionConfTxt", "content: \"hi\" result: true"}}, 1656,
       [](const ObjEvent& e) { EXPECT_EQ(U32At(e.data1, 260), 1u); }},
      {ev::Ev_MT_BLL_AiCaptionConf_Ntf, {kAiStr}, 0, {}},
      {ev::Ev_MT_BLL_AiRealTimeRecord_Rsp,
       {{"mt.TAiRecordConfTxt",
         "meeting_place: \"room\" name: \"ann\" time: \"10:00\" content: \"hello\" result: true niid: \"7\""}},
       1657,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 581u);
         for (size_t i = 0; i < 259; ++i) EXPECT_EQ(e.data1[i], 0) << "reserved byte " << i;
         EXPECT_EQ(TextAt(e.data1, 259, 65), "10:00");
         EXPECT_EQ(TextAt(e.data1, 324, 257), "hello");
       }},
      {ev::Ev_MT_BLL_AiRealTimeRecord_Rsp, {kAiStr}, 0, {}},
      {ev::Ev_MT_BLL_AiPersonVoice_Ntf, {{"mt.TString", "value: \"" + std::string(300, 'p') + "\""}}, 1677,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 257u);
         EXPECT_EQ(TextAt(e.data1, 0, 257), std::string(256, 'p'));
       }},
      {ev::Ev_MT_BLL_AiMachineVoice_Ntf, {{"mt.TString", "value: \"ok\""}}, 1678,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 257u);
         EXPECT_EQ(TextAt(e.data1, 0, 257), "ok");
       }},
      {ev::Ev_MT_BLL_AiMachineVoice_Ntf, {kAiU32}, 0, {}},
      {ev::Ev_MT_BLL_GetAllAiCameraMtFunctionStatus_Rsp, {{"mt.TAiMtFuncStatusList", StatusEntries(2, 2)}}, 1663,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, kStatusList);
         EXPECT_EQ(e.data1[0], 2);
         EXPECT_EQ(U32At(e.data1, 4), 2u);
         EXPECT_EQ(U32At(e.data1, 8), 1u);
         EXPECT_EQ(U32At(e.data1, 12), 3u);
         EXPECT_EQ(U32At(e.data1, 16), 0u);
       }},
      {ev::Ev_MT_BLL_GetAllAiCameraMtFunctionStatus_Rsp, {{"mt.TAiMtFeatureList", ""}}, 0, {}},
  };
  RunNtfRows(rows);
  // The camera list is no kept list.
  EXPECT_EQ(KeptStatus(), std::vector<uint8_t>(kStatusList, 0));
}

TEST_F(ObjCommonAiTest, StatusListIsKeptAndClippedToSixteen) {
  Deliver(ev::Ev_MT_BLL_GetAllAiMtFunctionStatus_Ntf, {{"mt.TAiMtFuncStatusList", StatusEntries(20, 0)}});
  Deliver(ev::Ev_MT_BLL_GetAllAiMtFunctionStatus_Rsp, {{"mt.TAiMtFuncStatusList", StatusEntries(20, 0)}});
  const auto ntf = EventsOf(1651);
  const auto rsp = EventsOf(1642);
  ASSERT_EQ(ntf.size(), 1u);
  ASSERT_EQ(rsp.size(), 1u);
  ASSERT_EQ(ntf[0].len1, kStatusList);
  EXPECT_EQ(ntf[0].data1, rsp[0].data1);
  EXPECT_EQ(ntf[0].data1[0], 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(U32At(ntf[0].data1, 4 + 8 * i), uint32_t(i % 11)) << i;
    EXPECT_EQ(U32At(ntf[0].data1, 8 + 8 * i), i % 2 == 0 ? 1u : 0u) << i;
  }
  EXPECT_EQ(KeptStatus(), ntf[0].data1);

  // Ten, then three: the count is 3 and places 4 to 10 keep the older entries.
  Deliver(ev::Ev_MT_BLL_GetAllAiMtFunctionStatus_Rsp, {{"mt.TAiMtFuncStatusList", StatusEntries(10, 1)}});
  ClearEvents();
  Deliver(ev::Ev_MT_BLL_GetAllAiMtFunctionStatus_Ntf, {{"mt.TAiMtFuncStatusList", StatusEntries(3, 5)}});
  const auto three = EventsOf(1651);
  ASSERT_EQ(three.size(), 1u);
  const auto& p = three[0].data1;
  EXPECT_EQ(p[0], 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(U32At(p, 4 + 8 * i), uint32_t((5 + i) % 11)) << i;
  for (int i = 3; i < 10; ++i) EXPECT_EQ(U32At(p, 4 + 8 * i), uint32_t((1 + i) % 11)) << i;
  EXPECT_EQ(KeptStatus(), p);

  // A wrong body or none: no event, the list stays.
  ClearEvents();
  Deliver(ev::Ev_MT_BLL_GetAllAiMtFunctionStatus_Rsp, {{"mt.TAiMtFeatureList", ""}});
  Deliver(ev::Ev_MT_BLL_GetAllAiMtFunctionStatus_Ntf);
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(KeptStatus(), p);
  // The single-function notifications leave the list alone.
  Deliver(ev::Ev_MT_BLL_SetAiMtFunction_Ntf, {{"mt.TAiMtFuncStatus", "is_success: true aimtfun_type: emFaceSign"}});
  Deliver(ev::Ev_MT_BLL_FaceCheckInState_Ntf, {kAiStr, kAiTrue});
  EXPECT_EQ(KeptStatus(), p);
}

TEST_F(ObjCommonAiTest, ConfigurationListIsKeptUnderBothNames) {
  std::string list;
  for (int i = 0; i < 18; ++i)
    list += "aimtifeature { aimtfun_type: " + std::to_string(i % 11) + " is_enable: true is_pause: " +
            (i == 1 ? "true" : "false") + " } ";
  Deliver(ev::Ev_MT_BLL_SetAiFuncCfgListCfg_Ntf, {{"mt.TAiMtFeatureList", list}});
  const auto set = EventsOf(1660);
  ASSERT_EQ(set.size(), 1u);
  ASSERT_EQ(set[0].len1, kCfgList);
  EXPECT_EQ(set[0].data1[0], 16);
  EXPECT_EQ(U32At(set[0].data1, 4 + 12), 1u);
  EXPECT_EQ(U32At(set[0].data1, 4 + 12 + 4), 1u);
  EXPECT_EQ(U32At(set[0].data1, 4 + 12 + 8), 1u);
  EXPECT_EQ(U32At(set[0].data1, 4 + 12 * 15), 4u);
  EXPECT_EQ(KeptCfg(), set[0].data1);
  Deliver(ev::Ev_MT_BLL_GetAiFuncCfgListCfg_Rsp,
          {{"mt.TAiMtFeatureList", "aimtifeature { aimtfun_type: emConfCaption is_enable: false }"}});
  const auto get = EventsOf(1661);
  ASSERT_EQ(get.size(), 1u);
  EXPECT_EQ(get[0].data1[0], 1);
  EXPECT_EQ(U32At(get[0].data1, 4), 7u);
  EXPECT_EQ(U32At(get[0].data1, 8), 0u);
  EXPECT_EQ(U32At(get[0].data1, 4 + 12), 1u);  // place 2 keeps the older entry
  EXPECT_EQ(KeptCfg(), get[0].data1);
}

TEST_F(ObjCommonAiTest, FaceSignListsAreClippedToTheirPlaces) {
  std::string groups;
  for (int g = 0; g < 40; ++g) {
    groups += "face_sign_list { MeetingPlaceName: \"room" + std::to_string(g) + "\" width: 1920 height: 1080 ";
    const int faces = g == 1 ? 100 : 2;
    for (int f = 0; f < faces; ++f)
      groups += "face_sign { niid: \"i" + std::to_string(f) + "\" name: \"f" + std::to_string(f) +
                "\" time: \"t\" position: \"p\" department: \"d\" face_location { left: 1 top: 2 right: 3 bottom: 4 } "
                "rotation: 9 } ";
    groups += "} ";
  }
  Deliver(ev::Ev_MT_BLL_GetAiMtAllFaceSignInfo_Rsp, {{"mt.TAiAllFaceSignList", groups}});
  const auto rsp = EventsOf(1645);
  ASSERT_EQ(rsp.size(), 1u);
  const auto& p = rsp[0].data1;
  ASSERT_EQ(rsp[0].len1, kFaceAll);
  ASSERT_EQ(p.size(), kFaceAll);
  EXPECT_EQ(p[0], 32);
  const size_t g1 = 4 + kFaceGroup;
  EXPECT_EQ(p[g1], 64);
  EXPECT_EQ(TextAt(p, g1 + 30212, 257), "room1");
  EXPECT_EQ(U32At(p, g1 + 30472), 1920u);
  EXPECT_EQ(U32At(p, g1 + 30476), 1080u);
  const size_t f63 = g1 + 4 + 63 * kFace;
  EXPECT_EQ(TextAt(p, f63, 65), "i63");
  EXPECT_EQ(TextAt(p, f63 + 65, 65), "f63");
  for (size_t i = 130; i < 259; ++i) ASSERT_EQ(p[f63 + i], 0) << "reserved byte " << i;
  EXPECT_EQ(TextAt(p, f63 + 259, 65), "t");
  EXPECT_EQ(TextAt(p, f63 + 324, 65), "p");
  EXPECT_EQ(TextAt(p, f63 + 389, 65), "d");
  EXPECT_EQ(U32At(p, f63 + 456), 1u);
  EXPECT_EQ(U32At(p, f63 + 468), 4u);
  EXPECT_EQ(TextAt(p, 4 + 31 * kFaceGroup + 30212, 257), "room31");
  EXPECT_EQ(p[4 + 32 * kFaceGroup], 0);  // group 33 is not there
  EXPECT_EQ(TextAt(p, 4 + 32 * kFaceGroup + 30212, 257), "");

  // The notification form and the faces not signed in: the same struct.
  const std::string one = "face_sign_list { MeetingPlaceName: \"hall\" face_sign { name: \"bo\" } }";
  Deliver(ev::Ev_MT_BLL_GetAiMtAllFaceSignInfo_Ntf, {{"mt.TAiAllFaceSignList", one}});
  Deliver(ev::Ev_MT_BLL_GetAiMtFaceNotSignInfo_Rsp, {{"mt.TAiAllFaceSignList", one}});
  const auto ntf = EventsOf(1646);
  const auto notSigned = EventsOf(1666);
  ASSERT_EQ(ntf.size(), 1u);
  ASSERT_EQ(notSigned.size(), 1u);
  EXPECT_EQ(ntf[0].data1, notSigned[0].data1);
  ASSERT_EQ(ntf[0].data1.size(), kFaceAll);
  EXPECT_EQ(ntf[0].data1[0], 1);
  EXPECT_EQ(TextAt(ntf[0].data1, 4 + 4 + 65, 65), "bo");
  ClearEvents();
  Deliver(ev::Ev_MT_BLL_GetAiMtFaceNotSignInfo_Rsp, {kAiStr});
  Deliver(ev::Ev_MT_BLL_GetAiMtAllFaceSignInfo_Ntf);
  EXPECT_TRUE(Events().empty());
}

TEST_F(ObjCommonAiTest, HistoryPagesThenTheEnd) {
  auto page = [](int lines, const std::string& tag) {
    std::string t;
    for (int i = 0; i < lines; ++i)
      t += "record_txt { time: \"" + tag + std::to_string(i) + "\" content: \"line " + std::to_string(i) + "\" } ";
    return mtbustest::Body{"mt.TAiRecordsConfTxt", t};
  };
  Deliver(ev::Ev_MT_BLL_GetAiMtHistoryConfRecord_Rsp, {page(3, "a")});
  Deliver(ev::Ev_MT_BLL_GetAiMtHistoryConfRecord_Rsp, {page(50, "b")});
  Deliver(ev::Ev_MT_BLL_GetAiMtHistoryConfRecord_Rsp, {page(1, "c")});
  Deliver(ev::Ev_MT_BLL_GetAiMtHistoryConfRecord_Fin_Rsp);
  const auto events = Events();
  ASSERT_EQ(events.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i].id, 1643u);
    ASSERT_EQ(events[i].len1, kRecords);
  }
  EXPECT_EQ(events[0].data1[0], 3);
  EXPECT_EQ(TextAt(events[0].data1, 1 + 2 * kRecordLine + 259, 65), "a2");
  EXPECT_EQ(events[1].data1[0], 32);
  EXPECT_EQ(TextAt(events[1].data1, 1 + 31 * kRecordLine + 259, 65), "b31");
  EXPECT_EQ(TextAt(events[1].data1, 1 + 31 * kRecordLine + 324, 257), "line 31");
  EXPECT_EQ(TextAt(events[1].data1, 1 + 32 * kRecordLine + 324, 257), "");
  // Each page on its own: nothing of the 50-line page in the next.
  EXPECT_EQ(events[2].data1[0], 1);
  EXPECT_EQ(TextAt(events[2].data1, 1 + kRecordLine + 259, 65), "");
  EXPECT_EQ(events[3].id, 1644u);
  EXPECT_EQ(events[3].len1, 0u);
  EXPECT_FALSE(events[3].has1);
}

TEST_F(ObjCommonAiTest, ExtractCodeNeedsBothTexts) {
  const std::string code(300, 'k');
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_AiExtractCode_Ntf, {{"mt.TString", "value: \"node-a\""}, {"mt.TString", "value: \"" + code + "\""}},
       1665,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 320u);
         EXPECT_EQ(TextAt(e.data1, 0, 64), "node-a");
         EXPECT_EQ(TextAt(e.data1, 64, 256), std::string(255, 'k'));
       }},
      {ev::Ev_MT_BLL_GetAiExtractCode_Rsp,
       {{"mt.TString", "value: \"" + std::string(70, 'n') + "\""}, {"mt.TString", "value: \"x1\""}}, 1696,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 320u);
         EXPECT_EQ(TextAt(e.data1, 0, 64), std::string(63, 'n'));
         EXPECT_EQ(TextAt(e.data1, 64, 256), "x1");
       }},
      {ev::Ev_MT_BLL_AiExtractCode_Ntf, {{"mt.TString", "value: \"node-a\""}}, 0, {}},
      {ev::Ev_MT_BLL_GetAiExtractCode_Rsp, {kAiStr, kAiU32}, 0, {}},
  };
  RunNtfRows(rows);
}

TEST_F(ObjCommonAiTest, CameraResultsAndStates) {
  std::string entries;
  for (int i = 0; i < 40; ++i)
    entries += "face_checkin { name: \"n" + std::to_string(i) + "\" time: \"09:0" + std::to_string(i % 10) +
               "\" position: \"seat " + std::to_string(i) + "\" } ";
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_SetAiCamera_Ntf, {kAiTrue}, 1669,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 4u);
         EXPECT_EQ(U32At(e.data1, 0), 1u);
       }},
      {ev::Ev_MT_BLL_SetAiCamera_Ntf, {}, 0, {}},
      {ev::Ev_MT_BLL_SetAiCamera_Ntf, {kAiU32}, 0, {}},
      {ev::Ev_MT_BLL_GetAiCameraLinkStatus_Rsp, {kAiFalse}, 1695,
       [](const ObjEvent& e) { EXPECT_EQ(U32At(e.data1, 0), 0u); }},
      {ev::Ev_MT_BLL_GetAiCameraLinkStatus_Rsp, {kAiStr}, 0, {}},
      {ev::Ev_MT_BLL_GetAiCameraInfoCfg_Rsp, {{"mt.TMtAiCameraInfoCfg", "is_UsedFaceSign: true"}}, 1676,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 12u);
         EXPECT_EQ(U32At(e.data1, 0), 0u);
         EXPECT_EQ(U32At(e.data1, 4), 1u);
         EXPECT_EQ(U32At(e.data1, 8), 0u);
       }},
      {ev::Ev_MT_BLL_SetAiCameraInfoCfg_Ntf,
       {{"mt.TMtAiCameraInfoCfg", "is_UsedCountOfPeople: true is_UsedFaceSign: false is_UsedElectNameplate: true"}}, 1675,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 12u);
         EXPECT_EQ(U32At(e.data1, 0), 1u);
         EXPECT_EQ(U32At(e.data1, 4), 0u);
         EXPECT_EQ(U32At(e.data1, 8), 1u);
       }},
      {ev::Ev_MT_BLL_SetAiCameraInfoCfg_Ntf, {kAiTrue}, 0, {}},
      {ev::Ev_MT_BLL_FaceCheckInInfo_Ntf, {{"mt.TU32", "value: 2"}, {"mt.TMTFaceCheckInList", entries}}, 1671,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, kCheckIn);
         EXPECT_EQ(U32At(e.data1, 0), 2u);
         EXPECT_EQ(U32At(e.data1, 4), 33u);
         const size_t last = 8 + 32 * 323;
         EXPECT_EQ(TextAt(e.data1, last, 33), "n32");
         EXPECT_EQ(TextAt(e.data1, last + 33, 33), "09:02");
         EXPECT_EQ(TextAt(e.data1, last + 66, 257), "seat 32");
       }},
      // Without body 1, or with another record: all zero, posted all the same.
      {ev::Ev_MT_BLL_FaceCheckInInfo_Ntf, {{"mt.TU32", "value: 2"}}, 1671,
       [](const ObjEvent& e) {
         EXPECT_EQ(e.len1, kCheckIn);
         EXPECT_TRUE(AllZero(e.data1));
       }},
      {ev::Ev_MT_BLL_FaceCheckInInfo_Ntf, {kAiStr, {"mt.TMTFaceCheckInList", entries}}, 1671,
       [](const ObjEvent& e) { EXPECT_TRUE(AllZero(e.data1)); }},
      {ev::Ev_MT_BLL_PeopleCountingResult_Ntf, {{"mt.TU32", "value: 1"}, {"mt.TU32", "value: 12"}}, 1670,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 8u);
         EXPECT_EQ(U32At(e.data1, 0), 1u);
         EXPECT_EQ(U32At(e.data1, 4), 12u);
       }},
      {ev::Ev_MT_BLL_PeopleCountingResult_Ntf, {{"mt.TU32", "value: 1"}}, 1670,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 8u);
         EXPECT_TRUE(AllZero(e.data1));
       }},
      {ev::Ev_MT_BLL_PeopleCountingResult_Ntf, {{"mt.TU32", "value: 1"}, kAiTrue}, 1670,
       [](const ObjEvent& e) { EXPECT_TRUE(AllZero(e.data1)); }},
      {ev::Ev_MT_BLL_ElectronicNamePlateState_Ntf, {kAiStr, kAiTrue}, 1674,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 8u);
         EXPECT_EQ(U32At(e.data1, 0), 5u);
         EXPECT_EQ(U32At(e.data1, 4), 1u);
       }},
      {ev::Ev_MT_BLL_FaceCheckInState_Ntf, {kAiStr, kAiFalse}, 1673,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 8u);
         EXPECT_EQ(U32At(e.data1, 0), 2u);
         EXPECT_EQ(U32At(e.data1, 4), 0u);
       }},
      {ev::Ev_MT_BLL_PeopleCountingState_Ntf, {kAiU32, kAiTrue}, 1672,
       [](const ObjEvent& e) {
         EXPECT_EQ(U32At(e.data1, 0), 3u);
         EXPECT_EQ(U32At(e.data1, 4), 1u);
       }},
      {ev::Ev_MT_BLL_PeopleCountingState_Ntf, {kAiTrue}, 0, {}},
      {ev::Ev_MT_BLL_FaceCheckInState_Ntf, {kAiStr, kAiU32}, 0, {}},
  };
  RunNtfRows(rows);
}

// An AI function the enumeration lacks (the sender's value 15, which the
// parser keeps aside) is skipped with a line: a list keeps its known
// entries, a single record posts nothing. Read as it stands it would be
// function 0, the voice aide.
TEST_F(ObjCommonAiTest, UnknownAiFunctionIsSkipped) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/objcommonaibad.log", {{"MDL_MTAPI_BS", "mtapi"}});
  mt::TAiMtFuncStatusList list;
  auto* a = list.add_aimtfuncstatus();
  a->set_aimtfun_type(mt::emFaceSign);
  a->set_is_success(true);
  auto* b = list.add_aimtfuncstatus();
  b->set_is_success(true);
  b->mutable_unknown_fields()->AddVarint(2, 15);  // aimtfun_type 15
  list.add_aimtfuncstatus()->set_aimtfun_type(mt::emNamePlate);
  for (const char* name : {ev::Ev_MT_BLL_GetAllAiMtFunctionStatus_Rsp, ev::Ev_MT_BLL_GetAllAiCameraMtFunctionStatus_Rsp}) {
    CMtMsg m;
    m.SetMsgId(name);
    m.AddBody(list);
    DeliverMsg(m);
  }
  const auto kept = EventsOf(1642);
  const auto camera = EventsOf(1663);
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_EQ(camera.size(), 1u);
  for (const auto* e : {&kept[0], &camera[0]}) {
    ASSERT_EQ(e->len1, kStatusList);
    EXPECT_EQ(e->data1[0], 2);
    EXPECT_EQ(U32At(e->data1, 4), 2u);
    EXPECT_EQ(U32At(e->data1, 8), 1u);
    EXPECT_EQ(U32At(e->data1, 12), 5u);
    EXPECT_EQ(U32At(e->data1, 16), 0u);
  }
  EXPECT_EQ(KeptStatus(), kept[0].data1);

  mt::TAiMtFeatureList cfgs;
  cfgs.add_aimtifeature()->mutable_unknown_fields()->AddVarint(2, 21);
  cfgs.add_aimtifeature()->set_aimtfun_type(mt::emGuideVideo);
  CMtMsg cfgMsg;
  cfgMsg.SetMsgId(ev::Ev_MT_BLL_SetAiFuncCfgListCfg_Ntf);
  cfgMsg.AddBody(cfgs);
  DeliverMsg(cfgMsg);
  const auto cfgEvents = EventsOf(1660);
  ASSERT_EQ(cfgEvents.size(), 1u);
  EXPECT_EQ(cfgEvents[0].data1[0], 1);
  EXPECT_EQ(U32At(cfgEvents[0].data1, 4), 6u);

  ClearEvents();
  mt::TAiMtFuncStatus one;
  one.set_is_success(true);
  one.mutable_unknown_fields()->AddVarint(2, 15);
  CMtMsg oneMsg;
  oneMsg.SetMsgId(ev::Ev_MT_BLL_SetAiMtFunction_Ntf);
  oneMsg.AddBody(one);
  DeliverMsg(oneMsg);
  mt::TAiMtInfoCfg cfg;
  cfg.set_is_enable(true);
  cfg.mutable_unknown_fields()->AddVarint(2, 15);
  CMtMsg cfgOne;
  cfgOne.SetMsgId(ev::Ev_MT_BLL_SetAiFuncCfg_Ntf);
  cfgOne.AddBody(cfg);
  DeliverMsg(cfgOne);
  EXPECT_TRUE(Events().empty());
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {"[CMtCommon::OnGetAllAiMtFunctionStatus_Rsp] entry 1: AI function 15 is none of EmAiMtFunction, skipped",
                           "[CMtCommon::OnSetAiFuncCfgListCfg_Ntf] entry 0: AI function 21 is none of EmAiMtFunction, skipped",
                           "[CMtCommon::OnSetAiMtFunction_Ntf] AI function 15 is none of EmAiMtFunction, not posted"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(log.Errors(), "");
}

// What the handlers answer where the table has its own rule. The answers
// never leave the API task, so the handlers are called here on the test's
// thread: safe because nothing is in flight (SetUp and every Deliver return
// with the bus idle, so the API task runs no handler meanwhile), and the
// records they write are taken under the object lock as on the API task.
TEST_F(ObjCommonAiTest, HandlerResults) {
  IMtCommon* c = Common();
  CMtMsg empty;
  empty.SetMsgId(ev::Ev_MT_BLL_SetAiCamera_Ntf);
  EXPECT_EQ(c->OnSetAiCameraNtf(&empty, 0, 0), 1u);  // nothing posted, 1 all the same
  EXPECT_EQ(c->OnSetAiCameraNtf(nullptr, 0, 0), 0u);
  EXPECT_EQ(c->OnGetAiCameraLinkStatusRsp(nullptr, 0, 0), 0u);
  EXPECT_EQ(c->OnFaceCheckInInfoNtf(nullptr, 0, 0), 0u);
  EXPECT_EQ(c->OnPeopleCountingResultNtf(nullptr, 0, 0), 0u);
  EXPECT_TRUE(Events().empty());
  mt::TAiMtInfoCfg cfg;
  cfg.set_is_enable(true);
  CMtMsg cfgMsg;
  cfgMsg.SetMsgId(ev::Ev_MT_BLL_SetAiFuncCfg_Ntf);
  cfgMsg.AddBody(cfg);
  EXPECT_EQ(c->OnSetAiFuncCfg_Ntf(&cfgMsg, 0, 0), 0u);  // 0 in every case
  EXPECT_EQ(EventsOf(1662).size(), 1u);
  CMtMsg fin;
  fin.SetMsgId(ev::Ev_MT_BLL_GetAiMtHistoryConfRecord_Fin_Rsp);
  EXPECT_EQ(c->OnGetAiMtHistoryConfRecord_Fin_Rsp(&fin, 0, 0), 0u);  // the observer's answer
  // A shared handler reached by a name of neither kind posts nothing.
  mt::TU32 n;
  n.set_value(4);
  CMtMsg other;
  other.SetMsgId(ev::Ev_MT_BLL_AiSendAss_Ntf);
  other.AddBody(n);
  ClearEvents();
  EXPECT_EQ(c->OnGetAiMtPeopleCountInfo_Rsp(&other, 0, 0), 1u);
  EXPECT_TRUE(Events().empty());
}

TEST_F(ObjCommonAiTest, LogLinesNameTheHandlerOrTheMessage) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/objcommonai.log", {{"MDL_MTAPI_BS", "mtapi"}});
  Deliver(ev::Ev_MT_BLL_GetAllAiMtFunctionStatus_Rsp, {{"mt.TAiMtFuncStatusList", StatusEntries(1, 2)}});
  Deliver(ev::Ev_MT_BLL_GetAiMtPeopleCountInfo_Ntf, {{"mt.TU32", "value: 9"}});
  Deliver(ev::Ev_MT_BLL_AiExtractCode_Ntf, {{"mt.TString", "value: \"nd\""}, kAiStr});
  Deliver(ev::Ev_MT_BLL_AiPersonVoice_Ntf, {{"mt.TString", "value: \"hello\""}});
  Deliver(ev::Ev_MT_BLL_AiSendAss_Ntf, {{"mt.TU32", "value: 6"}});
  Deliver(ev::Ev_MT_BLL_SetAiCamera_Ntf);
  Deliver(ev::Ev_MT_BLL_PeopleCountingResult_Ntf, {{"mt.TU32", "value: 1"}, {"mt.TU32", "value: 12"}});
  Deliver(ev::Ev_MT_BLL_ElectronicNamePlateState_Ntf, {kAiStr, kAiTrue});
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {
           "[CMtCommon::Ev_MT_BLL_GetAllAiMtFunctionStatus_Rsp]list = aimtfuncstatus",
           "[CMtCommon::Ev_MT_BLL_GetAiMtPeopleCountInfo_Ntf] count = 9",
           "[CMtCommon::Ev_MT_BLL_AiExtractCode_Ntf]pStrNode = nd",
           "[CMtCommon::OnAiPersonVoice_Ntf] person = hello",
           "[CMtCommon::OnAiMtSendAss_Ntf] dwAssState = 6",
           "[CMtCommon::OnSetAiCameraNtf] start...",
           "[CMtCommon::OnSetAiCameraNtf] pbRes = 0 end...",
           "[CMtCommon::OnPeopleCountingResultNtf] dwVideoIndex = 1, dwPeopleNum = 12",
           "[CMtCommon::OnElectronicNamePlateStateNtf] emAiMtFunctionType = 5, bSuccess = 1",
           "[CMtCommon::OnElectronicNamePlateStateNtf] end...",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace obj_common_ai_test
