// The conference object's table-driven handlers and the hand-written ones
// that only repack: each name with its bodies becomes its event and
// payload.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>

#include "mtconf.h"
#include "mtmsg/msgnames.h"
#include "mtvc_objref.h"
#include "vc_fixture.h"

namespace conf_rows_test {

using mtbustest::Body;
using objtest::NtfRow;
using objtest::ObjEvent;
using objtest::TextAt;
using objtest::U32At;
using objtest::U32Of;

// Fixture that adds a view into the conference object's members to what VcApiTest offers, so a
// test can compare what a delivery left in the object as well as the events it raised.
class ConfRowsTest : public vctest::VcApiTest {
 protected:
  // The reference goes before the base class tears down, so it is released while the base
  // fixture's setup still stands.
  void TearDown() override {
    ref_.reset();
    vctest::VcApiTest::TearDown();
  }
  // Runs f on the conference object with its lock held and hands back f's result. The plain auto
  // return type drops references, so the caller gets a value copied while the lock was still held,
  // not a reference into the object.
  template <class F>
  auto Read(F f) {
    // The reference is made at the first Read and kept for the rest of the test, so later calls
    // look at the same object.
    if (!ref_) ref_ = std::make_unique<MtVcObjRef<IMtConf>>(1, IID_IMtConf);
    // The lock is held for the whole of f. A std::mutex is not recursive, so f must not call Read
    // itself.
    std::lock_guard<std::mutex> lock((*ref_)->ObjectLock());
    // Here get() belongs to MtVcObjRef and yields the object's pointer, while ObjectLock above is
    // reached through MtVcObjRef's own arrow operator, hence the extra star there.
    return f(*ref_->get());
  }
  // Null until the first Read; a test that looks at events alone leaves it so.
  std::unique_ptr<MtVcObjRef<IMtConf>> ref_;
};

// Bodies shared by many rows: a message type name and its fields in protobuf text form. The values
// 5 and 7 differ on purpose of comparison, so a handler that swapped its two parameters would fail
// Two32(e, 5, 7).
const Body kU32_5{"mt.TU32", "value: 5"};
const Body kU32_7{"mt.TU32", "value: 7"};
const Body kTrue{"mt.TBOOL32", "value: true"};
// The two halves differ as well, so an id written in the wrong order shows in IdOf4.
const Body kId{"mt.TMtId", "mcu_id: 1 ter_id: 4"};

// Expects a single 32-bit value in the first buffer and an empty second one. Booleans are checked
// with it too, as a four-byte 1 for true.
void One32(const ObjEvent& e, uint32_t v) {
  EXPECT_EQ(e.len1, 4u);
  EXPECT_EQ(U32Of(e.data1), v);
  EXPECT_EQ(e.len2, 0u);
}
// Expects one 32-bit value in each buffer, a in the first and b in the second. A boolean counts as
// 0 or 1, so a body pair of 5 and true is checked as Two32(e, 5, 1).
void Two32(const ObjEvent& e, uint32_t a, uint32_t b) {
  EXPECT_EQ(U32Of(e.data1), a);
  EXPECT_EQ(e.len2, 4u);
  EXPECT_EQ(U32Of(e.data2), b);
}
// For notifications that carry no body: the event number is the whole message and both buffers are
// empty.
void NoData(const ObjEvent& e) {
  EXPECT_EQ(e.len1, 0u);
  EXPECT_EQ(e.len2, 0u);
}
// Checks the payload made from kId: eight bytes, the mcu id in the first four and the terminal id
// in the next four. A failed ASSERT returns from this helper alone, so a lambda that calls it
// carries on with its next line.
void IdOf4(const ObjEvent& e) {
  ASSERT_EQ(e.len1, 8u);
  EXPECT_EQ(U32At(e.data1, 0), 1u);
  EXPECT_EQ(U32At(e.data1, 4), 4u);
}

// Each row holds a notification, its bodies, the expected event number and a check of the payload.
// The rows with 0 for the event and no check have bodies that do not fit: NotifyConfType without
// its second body, and ConfFailed with a TU16 where the row before it sends a TU32.
TEST_F(ConfRowsTest, RowsBecomeTheirEvents) {
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_Conf_NotifyConfType_Ntf, {kU32_5, {"mt.TU16", "value: 1024"}}, 2035,
       [](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 5u);
         // The length has to be asserted before the two bytes are indexed.
         ASSERT_EQ(e.len2, 2u);
         // The 16-bit value lies low byte first: 1024 is 0x0400, so the bytes are 0 and 4, and 0 |
         // (4 << 8) gives 1024 again.
         EXPECT_EQ(e.data2[0] | (e.data2[1] << 8), 1024);
       }},
      {ev::Ev_MT_BLL_Conf_NotifyConfType_Ntf, {kU32_5}, 0},
      {ev::Ev_MT_BLL_Conf_StackInitFailedReason_Ntf, {kU32_5, kU32_7}, 2026, [](const ObjEvent& e) { Two32(e, 5, 7); }},
      {ev::Ev_MT_BLL_Conf_PreJoinConfResult_Ntf, {kU32_5}, 2044, [](const ObjEvent& e) { One32(e, 5); }},
      {ev::Ev_MT_BLL_Conf_PreCreateConfResult_Ntf, {kU32_7}, 2045, [](const ObjEvent& e) { One32(e, 7); }},
      {ev::Ev_MT_BLL_Conf_ErrorCode_Ntf, {kU32_5}, 2048, [](const ObjEvent& e) { One32(e, 5); }},
      {ev::Ev_MT_BLL_GetMtListStatus_Rsp, {{"mt.TTerStatusList", "bEnd: true"}}, 2297,
       [](const ObjEvent& e) { EXPECT_EQ(e.len1, sizeof(TerAudStatusList_Api)); }},
      {ev::Ev_MT_BLL_Conf_McReqPassword_Cmd, {}, 2061, NoData},
      {ev::Ev_MT_BLL_Conf_DropTerReject_Ntf, {}, 2062, NoData},
      {ev::Ev_MT_BLL_Conf_ProlongResult_Ntf, {kTrue}, 2067, [](const ObjEvent& e) { One32(e, 1); }},
      {ev::Ev_MT_BLL_Conf_ModifyConfResult_Ntf, {kU32_5, kTrue}, 2068, [](const ObjEvent& e) { Two32(e, 5, 1); }},
      {ev::Ev_MT_BLL_Conf_PrimoVideoOff_Ntf, {}, 2094, NoData},
      {ev::Ev_MT_BLL_Conf_ChairInviteFailed_Ntf, {{"mt.TMtAddr", "alias: \"room\""}, kU32_7}, 2063,
       [](const ObjEvent& e) {
         // The address crosses as one whole fixed-size record, however short the alias in it, and
         // the reason follows in the second buffer.
         EXPECT_EQ(e.len1, sizeof(TMtAddr_Api));
         EXPECT_EQ(U32Of(e.data2), 7u);
       }},
      {ev::Ev_MT_BLL_Conf_ConfFailed_Ntf, {kU32_7}, 2064, [](const ObjEvent& e) { One32(e, 7); }},
      {ev::Ev_MT_BLL_Conf_ConfFailed_Ntf, {{"mt.TU16", "value: 7"}}, 0},
      {ev::Ev_MT_BLL_Conf_RestTime_Ntf, {{"mt.TU16", "value: 15"}}, 2066, [](const ObjEvent& e) { EXPECT_EQ(e.len1, 2u); }},
      {ev::Ev_MT_BLL_Conf_ApplySpeakTimerOut_Ntf, {}, 2072, NoData},
      {ev::Ev_MT_BLL_Conf_ApplyChairTimerOut_Ntf, {}, 2073, NoData},
      {ev::Ev_MT_BLL_Conf_ApplyChiemeTimerOut_Ntf, {}, 2074, NoData},
      {ev::Ev_MT_BLL_Conf_ApplyCancelMuteTimerOut_Ntf, {}, 2075, NoData},
      {ev::Ev_MT_BLL_Conf_ChairAssignSpeakRes_Ntf, {kTrue}, 2077, [](const ObjEvent& e) { One32(e, 1); }},
      {ev::Ev_MT_BLL_Conf_SendThisTerResult_Ntf, {kTrue, kId}, 2083,
       [](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 1u);
         // Here the id is in the second buffer, behind the result, so IdOf4, which reads the
         // first, cannot be used.
         ASSERT_EQ(e.len2, 8u);
         EXPECT_EQ(U32At(e.data2, 4), 4u);
       }},
      {ev::Ev_MT_BLL_Conf_SeenByOther_Ntf, {}, 2084, NoData},
      {ev::Ev_MT_BLL_Conf_CancelSeenByOther_Ntf, {}, 2085, NoData},
      {ev::Ev_MT_BLL_Conf_SMS_Ntf, {{"mt.TShortMsg", "mt_dst { mcu_id: 1 }"}}, 2114,
       [](const ObjEvent& e) { EXPECT_EQ(e.len1, sizeof(TShortMsg_Api)); }},
      {ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Ntf, {kId, {"mt.TRpMtVideoAlias", ""}}, 2225,
       [](const ObjEvent& e) {
         IdOf4(e);
         EXPECT_EQ(e.len2, sizeof(TRpMtVideoAlias_Api));
       }},
      {ev::Ev_MT_BLL_Conf_AuthResult_Ntf, {kTrue}, 2214, [](const ObjEvent& e) { One32(e, 1); }},
      {ev::Ev_MT_BLL_Conf_ChairSpecTerSendAssParam_Rsp, {kId}, 2125, IdOf4},
      {ev::Ev_MT_BLL_Conf_ChairSpecTerSendAss_Ntf, {kId}, 2124, IdOf4},
      {ev::Ev_MT_BLL_FxoCallLinkState_Ntf, {{"mt.TFxoState", "emFxo_state: emFxoConnect"}}, 2200,
       [](const ObjEvent& e) { One32(e, 3); }},
      {ev::Ev_MT_BLL_FxoMakeCall_Ntf, {{"mt.TString", "value: \"" + std::string(80, '9') + "\""}}, 2201,
       [](const ObjEvent& e) {
         // 80 digits go in and 64 are kept; with the terminating zero that makes 65 bytes.
         ASSERT_EQ(e.len1, 65u);
         EXPECT_EQ(TextAt(e.data1, 0, 65), std::string(64, '9'));
       }},
      {ev::Ev_MT_BLL_Conf_TerCameroPos_Ntf, {{"mt.TMTAllPreSetNameInfoCfg", ""}}, 2226,
       [](const ObjEvent& e) { EXPECT_EQ(e.len1, sizeof(TMTAllPreSetNameInfoCfg_Api)); }},
      {ev::Ev_MT_BLL_Conf_TerGetTerCameraPos_Ntf, {kId, {"mt.TMTAllPreSetNameInfoCfg", ""}}, 2227,
       [](const ObjEvent& e) {
         IdOf4(e);
         EXPECT_EQ(e.len2, sizeof(TMTAllPreSetNameInfoCfg_Api));
       }},
      {ev::Ev_MT_BLL_FxoCallErrorCode_Ntf, {kU32_5}, 2228, [](const ObjEvent& e) { One32(e, 5); }},
      {ev::Ev_MT_BLL_Conf_GetEncryptType_Rsp, {kU32_5}, 2255, [](const ObjEvent& e) { One32(e, 5); }},
      {ev::Ev_MT_BLL_Conf_PeerNotQt_Ntf, {}, 2267, NoData},
      {ev::Ev_MT_BLL_Conf_GetCloseMainVid_Rsp, {kTrue}, 2270, [](const ObjEvent& e) { One32(e, 1); }},
      {ev::Ev_MT_BLL_RtcSpeakerInfo_Ntf, {{"mt.TRtcSpeakerInfo", "streamid: \"s1\" voice: 9"}}, 2285,
       [](const ObjEvent& e) {
         // The record is passed whole, with the stream id as text at its very start.
         EXPECT_EQ(e.len1, sizeof(TRtcSpeakerInfo_Api));
         EXPECT_EQ(TextAt(e.data1, 0, 129), "s1");
       }},
      {ev::Ev_MT_BLL_MeetingType_Ntf, {{"mt.TU32", "value: 1"}}, 2277, [](const ObjEvent& e) { One32(e, 1); }},
      {ev::Ev_MT_BLL_MeetingTypeRjk_Ntf, {}, 2278, NoData},
      {ev::Ev_MT_BLL_Conf_NtCsvAddUserRst_Ntf, {kTrue, kU32_7}, 2281, [](const ObjEvent& e) { Two32(e, 1, 7); }},
      {ev::Ev_MT_BLL_Conf_RcvInvitedFromCsv_Ntf,
       {{"mt.TS32", "value: 3"}, {"mt.TString", "value: \"0512\""}, {"mt.TS32", "value: 4"}, {"mt.TString", "value: \"board\""}},
       2282,
       [](const ObjEvent& e) {
         // Four bodies are packed into one buffer of two equal halves, a 32-bit number followed by
         // a 65-byte text. 4 + 65 = 69 is padded to 72 so that the next number is aligned, and two
         // halves make 144.
         ASSERT_EQ(e.len1, 144u);
         EXPECT_EQ(U32At(e.data1, 0), 3u);
         EXPECT_EQ(TextAt(e.data1, 4, 65), "0512");
         // The second half starts at 72, which puts its text at 72 + 4 = 76.
         EXPECT_EQ(U32At(e.data1, 72), 4u);
         EXPECT_EQ(TextAt(e.data1, 76, 65), "board");
       }},
      {ev::Ev_MT_BLL_Conf_MakeTerMute_Ntf, {kTrue, {"mt.TBOOL32", "value: false"}}, 2283,
       [](const ObjEvent& e) { Two32(e, 1, 0); }},
      {ev::Ev_MT_BLL_Conf_CancelTerMute_Ntf, {kId}, 2284, IdOf4},
      {ev::Ev_MT_BLL_ChannelState_Ntf, {kU32_5, kU32_7}, 2289, [](const ObjEvent& e) { Two32(e, 5, 7); }},
      {ev::Ev_MT_BLL_CodecTransOver_Ntf, {kU32_5}, 2292, [](const ObjEvent& e) { One32(e, 5); }},
      {ev::Ev_MT_BLL_CodecRecFile_Ntf, {kU32_5}, 2295, [](const ObjEvent& e) { One32(e, 5); }},
      {ev::Ev_MT_BLL_CodecRecTransDiskAlarm_Ntf, {kU32_7}, 2294, [](const ObjEvent& e) { One32(e, 7); }},
      {ev::Ev_MT_BLL_ChangeMeetingComplete_Ntf, {}, 2299, NoData},
      {ev::Ev_MT_BLL_StartChangeMeeting_Ntf, {}, 2300, NoData},
  };
  // Nothing is delivered before this call; the table above just builds the message texts and
  // stores the checks.
  RunNtfRows(rows);
}

// Makes both the overlong input and the expected remainder after the cut, such as 200 characters
// in and 128 out.
std::string Long(size_t n, char c) { return std::string(n, c); }

// The length passed with a text counts its terminating zero, so "id" arrives as 3 bytes. The limit
// belongs to the event and not to the message type: the same TString is cut at 128, 64 or 32
// characters depending on the notification.
TEST_F(ConfRowsTest, TextsAreCutAndCarryTheirLength) {
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_Conf_Callid_Ntf, {{"mt.TString", "value: \"" + Long(200, 'c') + "\""}}, 2118,
       [](const ObjEvent& e) {
         // 200 characters are cut to 128, and the terminator makes 129.
         ASSERT_EQ(e.len1, 129u);
         EXPECT_EQ(TextAt(e.data1, 0, 129), Long(128, 'c'));
       }},
      {ev::Ev_MT_BLL_Conf_GetCallId_Rsp, {{"mt.TString", "value: \"id\""}}, 2265,
       [](const ObjEvent& e) { EXPECT_EQ(e.len1, 3u); }},
      {ev::Ev_MT_BLL_Conf_IsRecallDial_Ntf, {{"mt.TString", "value: \"" + Long(40, '5') + "\""}}, 2206,
       [](const ObjEvent& e) {
         // 40 digits are cut to 32, plus the terminator.
         ASSERT_EQ(e.len1, 33u);
         EXPECT_EQ(TextAt(e.data1, 0, 33), Long(32, '5'));
       }},
      {ev::Ev_MT_BLL_Conf_IsRecallDialResult_Ntf, {kTrue, {"mt.TString", "value: \"88\""}}, 2208,
       [](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 1u);
         EXPECT_EQ(e.len2, 3u);
       }},
      {ev::Ev_MT_BLL_NewFileCallBack_Ntf, {{"mt.TString", "value: \"" + Long(300, 'f') + "\""}}, 2293,
       [](const ObjEvent& e) {
         // This text travels in the second buffer with the first left empty, and it is not cut:
         // 300 characters and the terminator make 301.
         EXPECT_EQ(e.len1, 0u);
         EXPECT_EQ(e.len2, 301u);
       }},
      {ev::Ev_MT_BLL_CodecTransFile_Ntf, {kU32_5, {"mt.TString", "value: \"" + Long(300, 'f') + "\""}}, 2296,
       [](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 5u);
         // The same 300 characters as in the row before are cut to 256 here, plus the terminator.
         EXPECT_EQ(e.len2, 257u);
       }},
      {ev::Ev_MT_BLL_FxoCallIncoming_Ntf, {{"mt.TString", "value: \"" + Long(70, '1') + "\""}}, 2199,
       [](const ObjEvent& e) { EXPECT_EQ(e.len1, 65u); }},
      {ev::Ev_MT_BLL_Conf_JoinDataConf_Ntf, {{"mt.TString", "value: \"0512\""}, {"mt.TString", "value: \"x\""}}, 2117,
       [](const ObjEvent& e) {
         // Two texts, one per buffer, each with its own length: 4 + 1 and 1 + 1.
         EXPECT_EQ(e.len1, 5u);
         EXPECT_EQ(e.len2, 2u);
       }},
  };
  RunNtfRows(rows);
}

TEST_F(ConfRowsTest, ListsAreClippedToTheirRecords) {
  std::string gk;
  // 600 terminals, the first with an E.164 number of 140 digits (the whole
  // message stays within the bus's 64 KB).
  for (int i = 0; i < 600; ++i)
    gk += "mt_info { alias: \"a" + std::to_string(i) + "\" e164: \"" + (i == 0 ? Long(140, '7') : "7") + "\" } ";
  std::string statuses;
  // The labels run from 1 to 300 without a repeat, so the size of m_mapTerStatus checked at the
  // end shows entries that were cut, not duplicates that fell together.
  for (uint32_t i = 1; i <= 300; ++i) statuses += "mt_status { label { mcu_id: 1 ter_id: " + std::to_string(i) + " } } ";
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_Conf_GetGkRegMtList_Ntf, {{"mt.TRpMtInfo", gk}, kTrue}, 2126,
       [](const ObjEvent& e) {
         // The buffer has room for 512 records of 258 bytes, 512 * 258 = 132096, followed by a
         // four-byte count. The count therefore sits at offset 132096 and the total is 132100.
         ASSERT_EQ(e.len1, 132100u);
         EXPECT_EQ(U32At(e.data1, 132096), 512u);
         // Offset 129 is the second 129-byte text of the first record, the E.164 number; its 140
         // digits are cut to 128 and a terminator.
         EXPECT_EQ(TextAt(e.data1, 129, 129), Long(128, '7'));
         EXPECT_EQ(U32Of(e.data2), 1u);
       }},
      {ev::Ev_MT_BLL_Conf_GetTerStatusList_Rsp, {{"mt.TRpMtEntityStatus", statuses}}, 2090,
       [](const ObjEvent& e) {
         // Unlike the gatekeeper list, this buffer holds the records alone and the count goes into
         // the second one. 300 statuses were sent and 256 remain.
         EXPECT_EQ(e.len1, 256u * sizeof(TMtEntityStatus_Api));
         EXPECT_EQ(U32Of(e.data2), 256u);
       }},
  };
  RunNtfRows(rows);
  // The object's own copy of the list is cut to the same 256, not just the event.
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_mapTerStatus.size(); }), 256u);
}

// Follows the flags through a sequence of deliveries, where each result depends on the ones before
// it, so the order of the steps matters.
TEST_F(ConfRowsTest, MixingAndCompositionFlags) {
  // Reads six flags under one lock as a string of digits, in the order VAC, discussion, custom
  // mix, conference composition, custom composition, chime-in. "001000" thus means that custom mix
  // alone is set.
  auto flags = [&] {
    return Read([](IMtConf& c) {
      return std::to_string(c.m_bInVac) + std::to_string(c.m_bIsDiscussMode) + std::to_string(c.m_bIsCustomMix) +
             std::to_string(c.m_bIsConfVmp) + std::to_string(c.m_bIsCustomVmp) + std::to_string(c.m_bIsChimeIn);
    });
  };
  // The label is delivered first, with the same id, 1 and 3, that the mixing list further down
  // contains.
  Deliver(ev::Ev_MT_BLL_Conf_TerLabel_Ntf, {{"mt.TMtId", "mcu_id: 1 ter_id: 3"}, {"mt.TBOOL32", "value: false"}});
  Deliver(ev::Ev_MT_BLL_Conf_StartVACResult_Ntf, {{"mt.TBOOL32", "value: false"}});
  // Asserted because the next line indexes the first event.
  ASSERT_EQ(EventsOf(2096).size(), 1u);
  // A single false body becomes two 32-bit values here, both 0.
  Two32(EventsOf(2096)[0], 0, 0);
  Deliver(ev::Ev_MT_BLL_Conf_StartCustomMixResult_Ntf, {kTrue});
  EXPECT_EQ(flags(), "001000");
  Deliver(ev::Ev_MT_BLL_Conf_MixParam_Ntf,
          {{"mt.TMtMixParam", "discuss_mode: emMcuVacWholeMix mix_item { mt_id { mcu_id: 1 ter_id: 3 } }"}});
  // The whole-mix message turns 001000 into 110001: VAC and discussion go up, custom mix is
  // cleared, and chime-in goes up.
  EXPECT_EQ(flags(), "110001");
  EXPECT_EQ(EventsOf(2112).size(), 1u);
  // The successful start has to come before the failed one, or the flag would be 0 without the
  // failure having cleared it.
  Deliver(ev::Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf, {kTrue});
  Deliver(ev::Ev_MT_BLL_Conf_GetCustomVMPParamResult_Ntf, {{"mt.TMtVmpParam", "vmp_mode: emMt_VMP_MODE_CTRL"}});
  Deliver(ev::Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf, {{"mt.TBOOL32", "value: false"}});
  EXPECT_EQ(flags(), "110001") << "a failed custom start clears its flag";
  Deliver(ev::Ev_MT_BLL_Conf_StopCustomVMPResult_Ntf, {kTrue});
  // The stop leaves the custom composition record all zero, although a mode was delivered before
  // it.
  EXPECT_TRUE(Read([](IMtConf& c) { return objtest::AllZero(c.m_tCustomVmpParam); }));
  // Two start results were delivered and both count, the failed one included; the stop was
  // delivered once.
  EXPECT_EQ(EventsOf(2105).size(), 2u);
  EXPECT_EQ(EventsOf(2106).size(), 1u);
}

// Handlers with a rule of their own. In the MianConfTerminalInfo rows the second body decides:
// with 3 no event is expected, while 2 gives event 2305.
TEST_F(ConfRowsTest, OtherHandCases) {
  const NtfRow rows[] = {
      // Without its base information: application 10, authentication 3.
      {ev::Ev_MT_BLL_HD_SetMtStreamStatusRt_Ntf, {kU32_5}, 2257,
       [](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 5u);
         const auto info = objtest::As<MtcBaseInfo_Api>(e.data2);
         EXPECT_EQ(info->emAppType, 10);
         EXPECT_EQ(info->emAuthType, 3);
       }},
      {ev::Ev_MT_BLL_MianConfTerminalInfo_Rsp, {{"mt.TRpMtInfo", "mt_info {}"}, {"mt.TU8", "value: 3"}}, 0},
      {ev::Ev_MT_BLL_MianConfTerminalInfo_Rsp, {{"mt.TRpMtInfo", "mt_info {}"}, {"mt.TU8", "value: 2"}}, 2305,
       [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data2), 1u); }},
      {ev::Ev_MT_BLL_Conf_GetConfDetailInfo_Ntf, {kU32_5, {"mt.TMtConfDetailInfo", "short_num: \"9\""}}, 2046,
       [](const ObjEvent& e) {
         EXPECT_EQ(U32Of(e.data1), 5u);
         // With 5 as the first value the detail is expected blank, even though the body carries a
         // short number.
         EXPECT_TRUE(objtest::AllZero(e.data2));
       }},
      {ev::Ev_MT_BLL_RtcPlay_Ntf, {kU32_7, kTrue}, 2309,
       [](const ObjEvent& e) {
         // The two bodies are packed into one buffer in reverse order: the number 7 is sent first
         // and the flag second, but the flag lies at offset 0 and the 7 at offset 4.
         ASSERT_EQ(e.len1, 8u);
         EXPECT_EQ(U32At(e.data1, 0), 1u);
         EXPECT_EQ(U32At(e.data1, 4), 7u);
       }},
      {ev::Ev_MT_BLL_Conf_SyncApplyerList_Ntf, {{"mt.TU32", "value: 4"}}, 2286, [](const ObjEvent& e) { One32(e, 4); }},
  };
  RunNtfRows(rows);
  Deliver(ev::Ev_MT_BLL_Conf_PollState_Ntf, {{"mt.TMtPollInfo", "action: emStart"}});
  // A pause after the start: polling must stay 1, while the stored record takes over the new keep
  // time of 9.
  Deliver(ev::Ev_MT_BLL_Conf_PollState_Ntf, {{"mt.TMtPollInfo", "action: emPause keep_time: 9"}});
  Read([](IMtConf& c) {
    EXPECT_EQ(c.m_bIsPolling, 1);
    EXPECT_EQ(c.m_tPollInfo.wKeepTime, 9u);
    return 0;
  });
}

}  // namespace conf_rows_test

namespace conf_rows_test {

// Writes n entries of a repeated message field, with terminal ids counting from 1, so the entry at
// index k has terminal id k + 1. With n = 0 the text is empty.
std::string Ids(const char* field, int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += std::string(field) + " { mcu_id: 1 ter_id: " + std::to_string(i) + " } ";
  return s;
}

// Counts beyond a record's capacity are cut, the first entries kept: 192
// poll and mixing members, 8 video sources, 3 aliases of 32 sources.
TEST_F(ConfRowsTest, MemberListsAreClippedToTheirRecords) {
  Deliver(ev::Ev_MT_BLL_Conf_PollState_Ntf, {{"mt.TMtPollInfo", "action: emStart " + Ids("mtlist", 200)}});
  // The 200 members sit inside one mix_item, so it is the inner list that is cut. The part-mix
  // mode is also what the custom mix flag is checked against below.
  Deliver(ev::Ev_MT_BLL_Conf_MixParam_Rsp,
          {{"mt.TMtMixParam", "discuss_mode: emMcuPartMix mix_item { " + Ids("mt_id", 200) + " }"}});
  std::string src;
  // These ids count from 0, so a source that kept its place has an id equal to its index.
  for (int i = 0; i < 10; ++i) src += "videoinfo { id: " + std::to_string(i) + " has_video: true } ";
  Deliver(ev::Ev_MT_BLL_Conf_PeerVideoSrc_Ntf, {{"mt.TRpVideoInfo", src}});
  std::string alias;
  // Both levels overflow at once, 4 aliases with 40 sources each, so the cut has to work on the
  // outer list and within each alias that is kept.
  for (int a = 0; a < 4; ++a) {
    alias += "video_alias_list { video_source_list { ";
    for (int k = 0; k < 40; ++k) alias += "vid_source_info { vid_port: " + std::to_string(k) + " port_name: \"p\" } ";
    alias += "} } ";
  }
  Deliver(ev::Ev_MT_BLL_Conf_PeerVideoAlias_Ntf, {{"mt.TRpMtVideoAlias", alias}});
  Read([](IMtConf& c) {
    EXPECT_EQ(c.m_tPollInfo.byMtlistNum, 192u);
    // Index 191 with terminal id 192 shows that the first entries were kept; had the last 192 of
    // the 200 stayed, it would be 200.
    EXPECT_EQ(c.m_tPollInfo.atMtlist[191].dwTerId, 192u);
    EXPECT_EQ(c.m_tConfInfo.tMixParam.byMixItemNum, 192u);
    EXPECT_EQ(c.m_bIsCustomMix, 1);
    EXPECT_EQ(c.m_tPeerVideoSrc.dwVideoInfoNum, 8u);
    EXPECT_EQ(c.m_tPeerVideoSrc.atVideoInfo[7].dwId, 7);
    EXPECT_EQ(c.m_tPeerVideoAlias.byVideoAliasCount, 3u);
    // The last alias kept is looked at, so the inner cut is shown to reach beyond the first one.
    EXPECT_EQ(c.m_tPeerVideoAlias.atVideoAliasList[2].tVideoSourceList.byVidSourceInfoNum, 32u);
    return 0;
  });
  // Cutting a list neither suppresses nor splits the notification: each of the four messages
  // raises its event once.
  EXPECT_EQ(EventsOf(2091).size(), 1u);
  EXPECT_EQ(EventsOf(2113).size(), 1u);
  EXPECT_EQ(EventsOf(2215).size(), 1u);
  EXPECT_EQ(EventsOf(2128).size(), 1u);
}

}  // namespace conf_rows_test

namespace conf_rows_test {

// Every list the bus fills at its capacity and one above it: the capacity
// is kept, the one above it is cut.
TEST_F(ConfRowsTest, ListsAtTheirCapacityAndOneAbove) {
  // Joins one(1) to one(n) into the text of a repeated field, so the number of entries is exactly
  // n.
  auto repeat = [](int n, const std::function<std::string(int)>& one) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += one(i);
    return s;
  };
  // Gives repeat a generator of ids for the field f. The inner lambda copies just the pointer,
  // which works because callers pass string literals, and those live as long as the program.
  auto id = [](const char* f) {
    return [f](int i) { return std::string(f) + " { mcu_id: 1 ter_id: " + std::to_string(i) + " } "; };
  };
  // One list under test: send delivers a message with the given number of entries, and kept reads
  // back how many remained, either from the last event or from the object.
  struct Case {
    const char* what;
    int capacity;
    std::function<void(int)> send;
    // Must run after send, since several of these take back() of the events so far, which needs at
    // least one. Events pile up over the sends, and back() picks the newest.
    std::function<uint32_t()> kept;
  };
  // The lambdas hold repeat and id by reference, so the table must not outlive this test body.
  const Case cases[] = {
      {"online terminals", 256,
       [&, this](int n) {
         Deliver(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf,
                   {{"mt.TRpMtInfo", repeat(n, [](int i) { return "mt_info { label { mcu_id: 1 ter_id: " + std::to_string(i) + " } } "; })}});
       },
       [this]() { return U32Of(EventsOf(2051).back().data2); }},
      {"terminal statuses", 256,
       [&, this](int n) {
         Deliver(ev::Ev_MT_BLL_Conf_GetTerStatusList_Rsp,
                   {{"mt.TRpMtEntityStatus", repeat(n, [](int i) { return "mt_status { label { mcu_id: 1 ter_id: " + std::to_string(i) + " } } "; })}});
       },
       [this]() { return U32Of(EventsOf(2090).back().data2); }},
      {"VIP terminals", 30,
       [&, this](int n) { Deliver(ev::Ev_MT_BLL_Conf_VipList_Rsp, {{"mt.TRpMtId", repeat(n, id("mt_id"))}}); },
       [this]() { return Read([](IMtConf& c) { return uint32_t(c.m_vecVipList.size()); }); }},
      {"gatekeeper terminals", 512,
       [&, this](int n) {
         Deliver(ev::Ev_MT_BLL_Conf_GetGkRegMtList_Ntf,
                   {{"mt.TRpMtInfo", repeat(n, [](int) { return std::string("mt_info { alias: \"a\" } "); })}, kTrue});
       },
       [this]() { return U32At(EventsOf(2126).back().data1, 132096); }},
      {"RTC streams", 256,
       [&, this](int n) {
         // The stream ids differ because the result is the size of a map, where equal keys would
         // fall together and lower the count.
         Deliver(ev::Ev_MT_BLL_RtcStream_Ntf,
                   {{"mt.TRtcStreamList", repeat(n, [](int i) { return "stream { streamid: \"s" + std::to_string(i) + "\" } "; })}});
       },
       [this]() { return Read([](IMtConf& c) { return uint32_t(c.m_mapRtcStream.size()); }); }},
      {"poll terminals", 192,
       [&, this](int n) { Deliver(ev::Ev_MT_BLL_Conf_PollState_Ntf, {{"mt.TMtPollInfo", repeat(n, id("mtlist"))}}); },
       [this]() { return Read([](IMtConf& c) { return uint32_t(c.m_tPollInfo.byMtlistNum); }); }},
      {"mixing members", 192,
       [&, this](int n) {
         Deliver(ev::Ev_MT_BLL_Conf_MixParam_Ntf, {{"mt.TMtMixParam", "mix_item { " + repeat(n, id("mt_id")) + " }"}});
       },
       [this]() { return Read([](IMtConf& c) { return uint32_t(c.m_tConfInfo.tMixParam.byMixItemNum); }); }},
      {"peer video sources", 8,
       [&, this](int n) {
         Deliver(ev::Ev_MT_BLL_Conf_PeerVideoSrc_Rsp,
                   {{"mt.TRpVideoInfo", repeat(n, [](int i) { return "videoinfo { id: " + std::to_string(i) + " } "; })}});
       },
       [this]() { return Read([](IMtConf& c) { return c.m_tPeerVideoSrc.dwVideoInfoNum; }); }},
      {"peer video aliases", 3,
       [&, this](int n) {
         // Empty aliases are enough here, as just their number is compared.
         Deliver(ev::Ev_MT_BLL_Conf_PeerVideoAlias_Rsp,
                   {{"mt.TRpMtVideoAlias", repeat(n, [](int) { return std::string("video_alias_list { } "); })}});
       },
       [this]() { return Read([](IMtConf& c) { return uint32_t(c.m_tPeerVideoAlias.byVideoAliasCount); }); }},
      {"sources of an alias", 32,
       [&, this](int n) {
         // A single alias carries all the sources, so the inner limit is tested apart from the
         // limit of 3 aliases.
         Deliver(ev::Ev_MT_BLL_Conf_PeerVideoAlias_Rsp,
                   {{"mt.TRpMtVideoAlias", "video_alias_list { video_source_list { " +
                                               repeat(n, [](int i) { return "vid_source_info { vid_port: " + std::to_string(i) + " } "; }) +
                                               "} }"}});
       },
       [this]() {
         return Read([](IMtConf& c) { return uint32_t(c.m_tPeerVideoAlias.atVideoAliasList[0].tVideoSourceList.byVidSourceInfoNum); });
       }},
  };
  for (const Case& c : cases) {
    // The cases share the same two checks, so the trace is what names the failing list.
    SCOPED_TRACE(c.what);
    // A full list must come through whole, which catches a limit that is one too low.
    c.send(c.capacity);
    EXPECT_EQ(c.kept(), uint32_t(c.capacity));
    // One more entry must be dropped, which catches a limit that is one too high: 31 VIP terminals
    // still give 30.
    c.send(c.capacity + 1);
    EXPECT_EQ(c.kept(), uint32_t(c.capacity));
  }
}

}  // namespace conf_rows_test
