// The conference object's chair, speaker and terminal-control commands on a
// live session, through their entry functions: each posts its message with
// exactly its bodies; a decision on applicants empties its list and syncs it
// before the decision goes out; the VIP list, the poll and the second-video
// view reach the cache as the command goes out; a null argument or an
// enumerated field outside its enumeration posts nothing and leaves the
// cache alone.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/mtapi_vc.h"
#include "mtconf.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtvc_objref.h"
#include "structconf.pb.h"
#include "vc_conf_test_support.h"
#include "vc_fixture.h"

namespace vc_conf_chair_test {

using objtest::CmdRow;
using vctest::Exactly;

// Fills the cached applicant lists directly but reads them back through the entry functions, so a
// test judges the counts a caller of the API would see. The helpers that deliver, collect and
// clear messages and events come from the base class.
class VcConfChairTest : public vctest::VcConfObjectTest {
 protected:
  // Three applicants in each of the three lists.
  void FillApplicants() {
    // The lock covers only this block of direct writes and is released on return, so no command or
    // getter called next starts with it already held by the test's thread.
    std::lock_guard<std::mutex> lock(Conf().ObjectLock());
    // Every list gets the same three entries, among them {1, 5}, the terminal the decision tests
    // name. A decision that removed just the accepted applicant would leave 2, while one that
    // empties the list leaves 0.
    for (auto* list : {&Conf().m_vecApplyChair, &Conf().m_vecApplySpeak, &Conf().m_vecApplyChimeIn}) {
      *list = {{1, 4}, {1, 5}, {2, 6}};
    }
  }
  // The counts through the entry functions: chair, speaker, chime-in.
  std::string ApplicantCounts() {
    // Starting at 99 shows a getter that answers 0 without writing its result: the text would then
    // hold "99" and match no expected value. The counts are joined without separators, so they
    // read clearly only below 10. "303" means three chair applicants, no speakers and three
    // chime-ins.
    uint32_t chair = 99, speak = 99, chime = 99;
    EXPECT_EQ(ZrtMt_GetApplyChairNum(&chair, 1), 0u);
    EXPECT_EQ(ZrtMt_GetApplySpeakerNum(&speak, 1), 0u);
    EXPECT_EQ(ZrtMt_GetApplyChimeNum(&chime, 1), 0u);
    return std::to_string(chair) + std::to_string(speak) + std::to_string(chime);
  }
};

// Builds a request to see terminal {2, 11}. The media type and channel come in as plain integers,
// so a test can also pass values outside the enumerations, such as 99 or 999.
TViewTerParam_Api View(int32_t type, int32_t chan) {
  TViewTerParam_Api v;
  std::memset(&v, 0, sizeof v);
  v.tMt = {2, 11};
  v.emType = type;
  // The value is 5 rather than 1 because the two outputs treat it differently: the posted body has
  // to carry is_see_all_chan as true, while the log line prints the raw bAllChan=5.
  v.bIsSeeAllChan = 5;  // any nonzero
  v.emChanIdx = chan;
  std::strcpy(v.achStreamId, "s-11");
  v.bIsForce = 1;
  return v;
}

// A poll of n terminals {1, 100 + i}; the record holds at most 192 of them.
std::unique_ptr<TMtPollInfo_Api> Poll(int32_t action, uint32_t n, int32_t media = 1) {
  auto p = std::make_unique<TMtPollInfo_Api>();
  // Clears the entries past n and the bytes no field sets. Later tests compare whole poll records
  // with memcmp, so leftover bytes here could make equal polls look different.
  std::memset(static_cast<void*>(p.get()), 0, sizeof *p);
  p->emMediaType = media;
  p->emAction = action;
  p->wKeepTime = 20;
  // Keeps the count as asked, even past the capacity: Poll(action, 200) says 200 while the loop
  // fills only 192 entries. That mismatch is what the clipping test needs. The field is one byte,
  // so n has to stay below 256; 256 itself would be stored as 0.
  p->byMtlistNum = static_cast<uint8_t>(n);
  for (uint32_t i = 0; i < n && i < 192; ++i) p->atMtlist[i] = {1, 100 + i};
  p->byPollSchemeId = 7;
  return p;
}

// A short message of n destinations {3, i}.
std::unique_ptr<TShortMsg_Api> Sms(uint32_t n, int32_t type = 2, int32_t speed = 3) {
  auto m = std::make_unique<TShortMsg_Api>();
  std::memset(static_cast<void*>(m.get()), 0, sizeof *m);
  m->emSmsType = type;
  // Differs on purpose from the own label {1, 9} set in the first test, so the source found in the
  // posted body shows which of the two was used.
  m->tMtSrc = {5, 6};
  // As with the poll, the stated count may exceed what is filled: Sms(300) stores 300 in this
  // 16-bit field, but only 256 destinations are written.
  m->wMtDstNum = static_cast<uint16_t>(n);
  for (uint32_t i = 0; i < n && i < 256; ++i) m->atMtDst[i] = {3, i};
  m->emRollSpeed = speed;
  m->byRollTimes = 2;
  std::strcpy(m->achText, "break at ten");
  return m;
}

// Each row gives a label, the call, the expected answer and the name of the message it has to
// post; an empty name stands for a command that posts nothing. No applicants are filled in
// beforehand, so the three reject rows also show that the sync goes out for an empty list.
TEST_F(VcConfChairTest, EveryCommandPostsItsMessageWithExactlyItsBodies) {
  const TMtId_Api ter{3, 17};
  const TMtId_Api vips[] = {{1, 4}, {2, 9}};
  const TViewTerParam_Api view = View(1, 1);
  const auto poll = Poll(1, 2);
  {
    std::lock_guard<std::mutex> lock(Conf().ObjectLock());
    // The short-message row expects mt_src 1/9, taken from here, and not the 5/6 that Sms() writes
    // into the argument.
    Conf().m_tSelfLabel = {1, 9};
  }
  const auto sms = Sms(1);
  // The body text shared by the rows that name terminal ter. Its two numbers differ, so a swap of
  // mcu and terminal would show.
  const std::string id = "mcu_id: 3 ter_id: 17";
  // The reject rows differ only in the list type inside the sync body: 1 for chair, 2 for speaker,
  // 3 for chime-in. A VIP count of 0 with a valid pointer is a proper command and posts an empty
  // body; a null pointer is refused whatever the count, as a later test checks.
  const CmdRow rows[] = {
      {"apply speaker", [] { return ZrtMt_ApplySpeakerCmd(1); }, 0, ev::Ev_MT_BLL_Conf_ApplySpeak_Cmd, {}, 0},
      {"reject speakers", [] { return ZrtMt_RejectApplySpeakerCmd(1); }, 0, ev::Ev_MT_BLL_Conf_SyncApplyerList_Cmd, {}, 1,
       Exactly({{"mt.TU32", "value: 2"}})},
      {"assign speaker", [&] { return ZrtMt_ChairSpecSpeakerCmd(&ter, 1); }, 0, ev::Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd, {},
       1, Exactly({{"mt.TMtId", id}})},
      {"withdraw speaker", [] { return ZrtMt_ChairWithDrawSpeakerCmd(1); }, 0, ev::Ev_MT_BLL_Conf_CancelBroadcast_Cmd, {}, 0},
      {"who is seen", [] { return ZrtMt_GetVideoSeeingReq(1); }, 0, ev::Ev_MT_BLL_Conf_YouAreSeeing_Req, {}, 0},
      {"apply chair", [] { return ZrtMt_ApplyChairmanCmd(1); }, 0, ev::Ev_MT_BLL_Conf_ApplyChair_Cmd, {}, 0},
      {"reject chair applicants", [] { return ZrtMt_RejectApplyChairmanCmd(1); }, 0, ev::Ev_MT_BLL_Conf_SyncApplyerList_Cmd,
       {}, 1, Exactly({{"mt.TU32", "value: 1"}})},
      {"reject cancel-mute only logs", [] { return ZrtMt_RejectApplyCancelMuteCmd(1); }, 0, ""},
      {"withdraw chair", [] { return ZrtMt_WithDrawChairmanCmd(1); }, 0, ev::Ev_MT_BLL_Conf_WithdrawChair_Cmd, {}, 0},
      {"who is chair", [] { return ZrtMt_WhoIsChairCmd(1); }, 0, ev::Ev_MT_BLL_Conf_WhoIsChair_Cmd, {}, 0},
      {"vip list of two", [&] { return ZrtMt_ChairSpecVipCmd(vips, 2, 1); }, 0, ev::Ev_MT_BLL_Conf_ChairSpecVip_Cmd, {}, 1,
       Exactly({{"mt.TRpMtId", "mt_id { mcu_id: 1 ter_id: 4 } mt_id { mcu_id: 2 ter_id: 9 }"}})},
      {"vip list of none", [&] { return ZrtMt_ChairSpecVipCmd(vips, 0, 1); }, 0, ev::Ev_MT_BLL_Conf_ChairSpecVip_Cmd, {}, 1,
       Exactly({{"mt.TRpMtId", ""}})},
      {"second-stream sender", [&] { return ZrtMt_ChairSpecTerSendAssCmd(&ter, 1); }, 0,
       ev::Ev_MT_BLL_Conf_ChairSpecTerSendAss_Cmd, {}, 1, Exactly({{"mt.TMtId", id}})},
      {"second-stream sender parameters", [] { return ZrtMt_ChairSpecTerSendAssParamReq(1); }, 0,
       ev::Ev_MT_BLL_Conf_ChairSpecTerSendAssParam_Req, {}, 0},
      {"vip list request", [] { return ZrtMt_GetVipListReq(1); }, 0, ev::Ev_MT_BLL_Conf_VipList_Req, {}, 0},
      {"see a terminal", [&] { return ZrtMt_SeeSpecTerCmd(&view, 1); }, 0, ev::Ev_MT_BLL_Conf_SendThisTer_Cmd, {}, 1,
       Exactly({{"mt.TViewTerParam", R"(mt { mcu_id: 2 ter_id: 11 } type: emMediaVideo is_see_all_chan: true
                                        chan_idx: em2nd streamId: "s-11" is_force: true)"}})},
      {"see its second stream", [&] { return ZrtMt_SeeSpecTerAss(&ter, 1); }, 0, ev::Ev_MT_BLL_Conf_SeeSpecTerAss_Cmd, {}, 1,
       Exactly({{"mt.TMtId", id}})},
      {"stop seeing", [] { return ZrtMt_CancelSeeTerCmd(1); }, 0, ev::Ev_MT_BLL_Conf_CancelSendThisTer_Cmd, {}, 0},
      {"apply chime-in", [] { return ZrtMt_ApplyChimeCmd(1); }, 0, ev::Ev_MT_BLL_Conf_ApplyChiemeIn_Cmd, {}, 0},
      {"reject chime-in applicants", [] { return ZrtMt_RejectApplyChimeCmd(1); }, 0, ev::Ev_MT_BLL_Conf_SyncApplyerList_Cmd,
       {}, 1, Exactly({{"mt.TU32", "value: 3"}})},
      {"chair names a chime-in", [&] { return ZrtMt_ChairSpecChimeCmd(&ter, 1); }, 0, ev::Ev_MT_BLL_Conf_ChiemeIn_Cmd, {}, 1,
       Exactly({{"mt.TMtId", id}})},
      {"poll", [&] { return ZrtMt_MtChairPollCmd(poll.get(), 1); }, 0, ev::Ev_MT_BLL_Conf_Poll_Cmd, {}, 1,
       Exactly({{"mt.TMtPollInfo", R"(media_type: emMediaVideo action: emStart keep_time: 20
                                     mtlist { mcu_id: 1 ter_id: 100 } mtlist { mcu_id: 1 ter_id: 101 } poll_scheme_id: 7)"}})},
      {"one terminal's status", [&] { return ZrtMt_GetSpecTerStatusCmd(&ter, 1); }, 0, ev::Ev_MT_BLL_Conf_TerGetTerStatus_Cmd,
       {}, 1, Exactly({{"mt.TMtId", id}})},
      {"every terminal's status", [] { return ZrtMt_GetTerListStatusReq(1); }, 0, ev::Ev_MT_BLL_Conf_GetTerStatusList_Req, {},
       0},
      {"short message from the own label", [&] { return ZrtMt_SendConfSmsCmd(sms.get(), 1); }, 0, ev::Ev_MT_BLL_Conf_SMS_Cmd,
       {}, 1,
       Exactly({{"mt.TShortMsg", R"(sms_type: emSMSRollTitle mt_src { mcu_id: 1 ter_id: 9 } mt_dst { mcu_id: 3 ter_id: 0 }
                                   roll_speed: emROLL_SPEED_3 roll_times: 2 text: "break at ten")"}})},
      {"poll state", [] { return ZrtMt_GetPollParamReq(1); }, 0, ev::Ev_MT_BLL_Conf_PollState_Req, {}, 0},
      {"polled terminal", [] { return ZrtMt_GetCurPollMtReq(1); }, 0, ev::Ev_MT_BLL_Conf_GetCurPollMt_Req, {}, 0},
  };
  RunCmdRows(rows);
}

// Each accepting command has two effects that have to come in order: its own list is emptied and
// announced by type, then the decision names the terminal. The other two lists keep their three
// entries.
TEST_F(VcConfChairTest, ADecisionEmptiesItsListAndSyncsItBeforeTheDecisionGoesOut) {
  const TMtId_Api ter{1, 5};
  const struct {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything; the terminal
    // is handed in as a parameter instead.
    uint32_t (*call)(const TMtId_Api*);
    // The list type the sync has to carry: 1 for chair, 2 for speaker, 3 for chime-in.
    uint32_t type;
    const char* decision;
    const char* left;  // chair, speaker, chime-in counts afterwards
  } cases[] = {
      {"accept a speaker", [](const TMtId_Api* t) { return ZrtMt_AccpetSpeakerCmd(t, 1); }, 2,
       ev::Ev_MT_BLL_Conf_ChairAgreeSpeak_Cmd, "303"},
      {"hand the chair over", [](const TMtId_Api* t) { return ZrtMt_ChairSpecNewChairCmd(t, 1); }, 1,
       ev::Ev_MT_BLL_Conf_ChairTransfer_Cmd, "033"},
      {"accept a chime-in", [](const TMtId_Api* t) { return ZrtMt_AcceptChimeCmd(t, 1); }, 3,
       ev::Ev_MT_BLL_Conf_ChiemeIn_Cmd, "330"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Refilled for each case because the one before emptied a list. Without this, handing over the
    // chair after accepting a speaker would give "003" instead of "033".
    FillApplicants();
    ClearPosted();
    EXPECT_EQ(c.call(&ter), 0u);
    EXPECT_EQ(ApplicantCounts(), c.left);
    // The sync first, then the decision: nothing between, nothing after.
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_SyncApplyerList_Cmd, {{"mt.TU32", "value: " + std::to_string(c.type)}}, 1));
    EXPECT_TRUE(ExpectPosted(c.decision, {{"mt.TMtId", "mcu_id: 1 ter_id: 5"}}, 1));
    ExpectNothingPosted();
  }
}

TEST_F(VcConfChairTest, ARejectionEmptiesOnlyItsListAndTheChairsChimeInKeepsTheList) {
  const TMtId_Api ter{1, 5};
  const struct {
    const char* what;
    uint32_t (*call)();
    const char* left;
  } cases[] = {
      {"reject chair applicants", [] { return ZrtMt_RejectApplyChairmanCmd(1); }, "033"},
      {"reject speakers", [] { return ZrtMt_RejectApplySpeakerCmd(1); }, "303"},
      {"reject chime-ins", [] { return ZrtMt_RejectApplyChimeCmd(1); }, "330"},
      {"cancel-mute: nothing", [] { return ZrtMt_RejectApplyCancelMuteCmd(1); }, "333"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from "333", so the single 0 in the expected text can come only from the
    // command under test.
    FillApplicants();
    EXPECT_EQ(c.call(), 0u);
    EXPECT_EQ(ApplicantCounts(), c.left);
  }
  FillApplicants();
  // This posts the same message as accepting a chime-in, but here the chair names a terminal
  // itself. No application is being answered, so the chime-in list stays at three even though {1,
  // 5} is in it.
  EXPECT_EQ(ZrtMt_ChairSpecChimeCmd(&ter, 1), 0u);
  EXPECT_EQ(ApplicantCounts(), "333");
  ClearPosted();
}

TEST_F(VcConfChairTest, TheVipCommandEmptiesTheCachedListUntilTheConferenceReportsIt) {
  const TMtId_Api vips[] = {{1, 4}, {2, 9}};
  for (uint32_t n : {2u, 0u}) {  // a count of 0 empties it too
    SCOPED_TRACE(n);
    {
      std::lock_guard<std::mutex> lock(Conf().ObjectLock());
      // Three entries, none of them in the argument, tell the possible outcomes apart when n is 2:
      // a count of 3 would mean the old list was kept, 2 that the argument was stored, and 0 that
      // the cache was emptied.
      Conf().m_vecVipList = {{7, 1}, {7, 2}, {7, 3}};
    }
    EXPECT_EQ(ZrtMt_ChairSpecVipCmd(vips, n, 1), 0u);
    TMtId_Api out[30];
    uint32_t count = 99;
    EXPECT_EQ(ZrtMt_GetVipList(out, &count, 1), 0u);
    EXPECT_EQ(count, 0u);
    ClearPosted();
  }
}

// Pause is tried with the flag both on and off, and resume with it off, to show that neither
// touches it: a resume does not count as a start. The poll record is cached for every action,
// whether or not the flag moves.
TEST_F(VcConfChairTest, ThePollReachesTheCacheAndOnlyStartAndStopMoveTheFlag) {
  const struct {
    int32_t action;
    BOOL32 before;
    BOOL32 after;
  } cases[] = {
      {mt::emStart, 0, 1}, {mt::emStop, 1, 0}, {mt::emPause, 1, 1}, {mt::emPause, 0, 0}, {mt::emResume, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    {
      std::lock_guard<std::mutex> lock(Conf().ObjectLock());
      // Sets the flag directly so that a case does not depend on where the previous one left it.
      Conf().m_bIsPolling = c.before;
    }
    const auto poll = Poll(c.action, 3);
    EXPECT_EQ(ZrtMt_MtChairPollCmd(poll.get(), 1), 0u);
    BOOL32 polling = 99;
    EXPECT_EQ(ZrtMt_IsPolling(&polling, 1), 0u);
    EXPECT_EQ(polling, c.after);
    auto cached = std::make_unique<TMtPollInfo_Api>();
    EXPECT_EQ(ZrtMt_GetPollParam(cached.get(), 1), 0u);
    // Compares the whole record, including the unused entries after the third terminal, which
    // Poll() set to zero.
    EXPECT_EQ(std::memcmp(cached.get(), poll.get(), sizeof *cached), 0);
    ClearPosted();
  }
}

TEST_F(VcConfChairTest, CountsAreClippedToTheRecordsCapacity) {
  // 200 terminals to poll: 192 go out and the cache counts 192.
  const auto poll = Poll(mt::emStart, 200);
  EXPECT_EQ(ZrtMt_MtChairPollCmd(poll.get(), 1), 0u);
  // A fatal check, because front() below is undefined on an empty list. The same holds for the
  // short message further down.
  ASSERT_EQ(Posted().size(), 1u);
  {
    // The cast gives null if the body is of another type, and the next check stops the test before
    // it is used. The inner block ends the pointer's life before ClearPosted() and frees the name
    // body for the second half.
    const auto* body = dynamic_cast<const mt::TMtPollInfo*>(Posted().front()->msg.GetBody(0));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mtlist_size(), 192);
  }
  ClearPosted();
  auto cached = std::make_unique<TMtPollInfo_Api>();
  EXPECT_EQ(ZrtMt_GetPollParam(cached.get(), 1), 0u);
  // The argument said 200, so here the cached record is not a plain copy of it: its count is
  // brought down to the entries it can really hold.
  EXPECT_EQ(cached->byMtlistNum, 192);
  // 300 destinations of a short message: 256 go out.
  const auto sms = Sms(300);
  EXPECT_EQ(ZrtMt_SendConfSmsCmd(sms.get(), 1), 0u);
  ASSERT_EQ(Posted().size(), 1u);
  const auto* body = dynamic_cast<const mt::TShortMsg*>(Posted().front()->msg.GetBody(0));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->mt_dst_size(), 256);
  // Index 255 is the last destination that fits, and Sms() gave it terminal 255. So the entries go
  // out in order from the first, and the cut is at the end.
  EXPECT_EQ(body->mt_dst(255).ter_id(), 255u);
  ClearPosted();
}

TEST_F(VcConfChairTest, SeeingASecondStreamSetsTheFlagAtOnce) {
  const TMtId_Api ter{3, 17};
  BOOL32 flag = 99;
  ASSERT_EQ(ZrtMt_IsSeeSpecTerAss(&flag, 1), 0u);
  EXPECT_EQ(flag, 0);
  // The refused call has to come while the flag is still 0. After the accepted call below it would
  // be 1 already, and a refusal that wrongly set it could not be seen.
  EXPECT_EQ(ZrtMt_SeeSpecTerAss(nullptr, 1), 1u);
  ASSERT_EQ(ZrtMt_IsSeeSpecTerAss(&flag, 1), 0u);
  EXPECT_EQ(flag, 0) << "a refused command sets nothing";
  EXPECT_EQ(ZrtMt_SeeSpecTerAss(&ter, 1), 0u);
  ASSERT_EQ(ZrtMt_IsSeeSpecTerAss(&flag, 1), 0u);
  EXPECT_EQ(flag, 1);
  ClearPosted();
}

// Every list and cached record is given known contents first, then all the refused calls run, and
// only afterwards is the cache compared. A refusal answers 1 and posts nothing.
TEST_F(VcConfChairTest, ARefusedArgumentPostsNothingAnswersOneAndLeavesTheCache) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/vc_conf_chair_refused.log", {{"MDL_MTAPI_VC", "mtapi"}});
  FillApplicants();
  const auto before = Poll(mt::emStart, 2);
  {
    std::lock_guard<std::mutex> lock(Conf().ObjectLock());
    Conf().m_vecVipList = {{7, 1}};
    Conf().m_tPollInfo = *before;
    Conf().m_bIsPolling = 0;
  }
  // Each bad poll is wrong in one field only: this one keeps the default media type 1, and the
  // next has a valid stop action with media type 99. Both checks are thus reached separately.
  const auto badAction = Poll(9, 1);
  const auto badMedia = Poll(mt::emStop, 1, 99);
  const auto badType = Sms(1, 99);
  const auto badSpeed = Sms(1, 2, 0);
  const TViewTerParam_Api badViewType = View(99, 0);
  const TViewTerParam_Api badChan = View(1, 999);
  // An expected answer of 1 with an empty message name marks a refusal. The two VIP rows show that
  // a null list is refused with a count of 2 and of 0 alike.
  const CmdRow rows[] = {
      {"accept: no speaker", [] { return ZrtMt_AccpetSpeakerCmd(nullptr, 1); }, 1, ""},
      {"assign: no speaker", [] { return ZrtMt_ChairSpecSpeakerCmd(nullptr, 1); }, 1, ""},
      {"no new chair", [] { return ZrtMt_ChairSpecNewChairCmd(nullptr, 1); }, 1, ""},
      {"no vip list", [] { return ZrtMt_ChairSpecVipCmd(nullptr, 2, 1); }, 1, ""},
      {"no vip list, no count", [] { return ZrtMt_ChairSpecVipCmd(nullptr, 0, 1); }, 1, ""},
      {"no second-stream sender", [] { return ZrtMt_ChairSpecTerSendAssCmd(nullptr, 1); }, 1, ""},
      {"no view", [] { return ZrtMt_SeeSpecTerCmd(nullptr, 1); }, 1, ""},
      {"a view of media type 99", [&] { return ZrtMt_SeeSpecTerCmd(&badViewType, 1); }, 1, ""},
      {"a view of channel 999", [&] { return ZrtMt_SeeSpecTerCmd(&badChan, 1); }, 1, ""},
      {"accept: no chime-in", [] { return ZrtMt_AcceptChimeCmd(nullptr, 1); }, 1, ""},
      {"chair chime-in: nobody", [] { return ZrtMt_ChairSpecChimeCmd(nullptr, 1); }, 1, ""},
      {"no poll", [] { return ZrtMt_MtChairPollCmd(nullptr, 1); }, 1, ""},
      {"a poll of action 9", [&] { return ZrtMt_MtChairPollCmd(badAction.get(), 1); }, 1, ""},
      {"a poll of media type 99", [&] { return ZrtMt_MtChairPollCmd(badMedia.get(), 1); }, 1, ""},
      {"status: nobody", [] { return ZrtMt_GetSpecTerStatusCmd(nullptr, 1); }, 1, ""},
      {"no short message", [] { return ZrtMt_SendConfSmsCmd(nullptr, 1); }, 1, ""},
      {"a short message of type 99", [&] { return ZrtMt_SendConfSmsCmd(badType.get(), 1); }, 1, ""},
      {"a short message of roll speed 0", [&] { return ZrtMt_SendConfSmsCmd(badSpeed.get(), 1); }, 1, ""},
  };
  RunCmdRows(rows);
  // Read before the lock is taken below. The counts go through entry functions, and a std::mutex
  // must not be locked again by the thread that holds it.
  EXPECT_EQ(ApplicantCounts(), "333");
  std::lock_guard<std::mutex> lock(Conf().ObjectLock());
  EXPECT_EQ(Conf().m_vecVipList.size(), 1u);
  EXPECT_EQ(std::memcmp(&Conf().m_tPollInfo, before.get(), sizeof *before), 0);
  EXPECT_EQ(Conf().m_bIsPolling, 0);
  log.Stop();
  // The line prints both fields, whichever is at fault. Media type 1 with action 9 therefore
  // identifies the badAction row.
  EXPECT_TRUE(objtest::HasLogRecord(log.Text(), "[CMtConf::MtChairPollCmd] media type 1 or action 9 out of range, not sent"))
      << log.Text();
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(VcConfChairTest, TheCommandsWriteTheirInformationLines) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/vc_conf_chair_lines.log", {{"MDL_MTAPI_VC", "mtapi"}});
  // Terminal and mcu numbers differ here and in other below, so a line that printed them in the
  // wrong places would not match.
  const TMtId_Api ter{3, 17};
  const TMtId_Api vips[] = {{1, 4}};
  // Type 2 and channel 3 reappear in the expected line as type=2 and emBitIdx=3.
  const TViewTerParam_Api view = View(2, 3);
  const auto sms = Sms(1);
  EXPECT_EQ(ZrtMt_AccpetSpeakerCmd(&ter, 1), 0u);
  EXPECT_EQ(ZrtMt_ChairSpecNewChairCmd(&ter, 1), 0u);
  EXPECT_EQ(ZrtMt_ChairSpecVipCmd(vips, 1, 1), 0u);
  EXPECT_EQ(ZrtMt_SeeSpecTerCmd(&view, 1), 0u);
  EXPECT_EQ(ZrtMt_SeeSpecTerAss(&ter, 1), 0u);
  EXPECT_EQ(ZrtMt_SendConfSmsCmd(sms.get(), 1), 0u);
  EXPECT_EQ(ZrtMt_RejectApplyCancelMuteCmd(1), 0u);
  EXPECT_EQ(ZrtMt_ApplyChairmanCmd(1), 0u);
  const TMtId_Api other{4, 21};
  const auto poll = Poll(mt::emStart, 1);
  EXPECT_EQ(ZrtMt_ChairSpecSpeakerCmd(&other, 1), 0u);
  EXPECT_EQ(ZrtMt_ChairSpecTerSendAssCmd(&other, 1), 0u);
  EXPECT_EQ(ZrtMt_AcceptChimeCmd(&other, 1), 0u);
  EXPECT_EQ(ZrtMt_ChairSpecChimeCmd(&other, 1), 0u);
  EXPECT_EQ(ZrtMt_GetSpecTerStatusCmd(&other, 1), 0u);
  EXPECT_EQ(ZrtMt_RejectApplySpeakerCmd(1), 0u);
  EXPECT_EQ(ZrtMt_RejectApplyChairmanCmd(1), 0u);
  EXPECT_EQ(ZrtMt_RejectApplyChimeCmd(1), 0u);
  EXPECT_EQ(ZrtMt_MtChairPollCmd(poll.get(), 1), 0u);
  ClearPosted();
  // Capturing ends before the text is read, so the checks work on a finished log.
  log.Stop();
  const std::string text = log.Text();
  // The texts are compared as they stand, including ter_d in the SeeSpecTerAss line and the
  // AccpetSpeakerCmd spelling. A change to the wording of a log line needs the same change here.
  for (const char* line : {
           "[CMtConf::AccpetSpeakerCmd] ter_id=17, mcu_id=3",
           "[CMtConf::ChairSpecNewChairCmd] ter_id=17, mcu_id=3",
           "[CMtConf::ChairSpecVipCmd] dwNum=1",
           "[CMtConf::SeeSpecTerCmd] ter_id=11, mcu_id=2, type=2, bAllChan=5, emBitIdx=3",
           "[CMtConf::SeeSpecTerAss] ter_d=17, mcu_id=3",
           "[CMtConf::SendConfSmsCmd] emType=2, emSpeed=3, byTimes=2, achTxt=break at ten",
           "[CMtConf::RejectApplyCancelMuteCmd] ...",
           "[CMtConf::ApplyChairmanCmd] ...",
           "[CMtConf::ChairSpecSpeakerCmd] ter_id=21, mcu_id=4",
           "[CMtConf::ChairSpecTerSendAssCmd] ter_id=21, mcu_id=4",
           "[CMtConf::AcceptChimeCmd] ter_id=21, mcu_id=4",
           "[CMtConf::ChairSpecChimeCmd] ter_id=21, mcu_id=4",
           "[CMtConf::GetSpecTerStatusCmd] ter_id=21, mcu_id=4",
           "[CMtConf::RejectApplySpeakerCmd] ...",
           "[CMtConf::RejectApplyChairmanCmd] ...",
           "[CMtConf::RejectApplyChimeCmd] ...",
           "[CMtConf::MtChairPollCmd] ...",
       }) {
    EXPECT_TRUE(objtest::HasLogRecord(text, line)) << line << "\n" << text;
  }
  EXPECT_EQ(log.Errors(), "");
}

// Applicants as the conference reports them: three speakers apply, the
// chair accepts one. The list is empty before anything goes out, and the
// terminal service sees the sync of type 2 before the decision.
TEST_F(VcConfChairTest, ThreeSpeakersFromTheConferenceThenTheChairAcceptsOne) {
  // The applicants arrive as notices from the conference instead of being written into the cache.
  // Each has to raise one event and add one entry to the speaker list alone, hence three events
  // and "030".
  for (uint32_t ter : {4u, 5u, 6u}) {
    Deliver(ev::Ev_MT_BLL_Conf_ApplySpeak_Ntf, {{"mt.TMtId", "mcu_id: 1 ter_id: " + std::to_string(ter)}});
  }
  ASSERT_EQ(EventsOf(2069).size(), 3u);
  ASSERT_EQ(ApplicantCounts(), "030");
  // Drops the events of the three notices, so the check for no events at the end judges only the
  // command.
  ClearEvents();
  const TMtId_Api ter{1, 5};
  EXPECT_EQ(ZrtMt_AccpetSpeakerCmd(&ter, 1), 0u);
  EXPECT_EQ(ApplicantCounts(), "000");
  TMtId_Api out[3];
  // Starts at the size of out and has to come back as 0, so the list getter agrees with the count
  // getter.
  uint32_t count = 3;
  EXPECT_EQ(ZrtMt_GetApplySpeakerList(0, out, &count, 1), 0u);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_SyncApplyerList_Cmd, {{"mt.TU32", "value: 2"}}, 1));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairAgreeSpeak_Cmd, {{"mt.TMtId", "mcu_id: 1 ter_id: 5"}}, 1));
  ExpectNothingPosted();
  EXPECT_TRUE(Events().empty()) << "a command raises no event";
}

// The VIP list the chair names is not taken from the argument: it stays
// empty until the conference reports its list, which is then the cache.
TEST_F(VcConfChairTest, TheVipListIsTheConferencesOnceItReportsIt) {
  // Gives the cache one entry first; otherwise the count of 0 after the command would prove
  // nothing.
  Deliver(ev::Ev_MT_BLL_Conf_McInfoTerVip_Ntf, {{"mt.TRpMtId", "mt_id { mcu_id: 7 ter_id: 1 }"}});
  const TMtId_Api vips[] = {{1, 4}, {2, 9}};
  EXPECT_EQ(ZrtMt_ChairSpecVipCmd(vips, 2, 1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairSpecVip_Cmd, {}, 1));
  TMtId_Api out[30];
  uint32_t count = 99;
  ASSERT_EQ(ZrtMt_GetVipList(out, &count, 1), 0u);
  EXPECT_EQ(count, 0u);
  // The reported list shares {1, 4} with the command but has {3, 8} where the command had {2, 9}.
  // Finding 3 and 8 in the second place shows that the cache came from the report.
  Deliver(ev::Ev_MT_BLL_Conf_VipList_Rsp, {{"mt.TRpMtId", "mt_id { mcu_id: 1 ter_id: 4 } mt_id { mcu_id: 3 ter_id: 8 }"}});
  count = 99;
  ASSERT_EQ(ZrtMt_GetVipList(out, &count, 1), 0u);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(out[1].dwMcuId, 3u);
  EXPECT_EQ(out[1].dwTerId, 8u);
  ClearEvents();
}

// A post that fails (no usable destination) is answered as it is; the
// cache change the command made before it stays.
TEST_F(VcConfChairTest, AFailedPostIsAnsweredAsItIsAndTheCacheChangeBeforeItStays) {
  const TMtId_Api ter{1, 5};
  const TMtId_Api vips[] = {{1, 4}};
  const auto poll = Poll(mt::emStart, 2);
  const struct {
    const char* what;
    // These calls capture locals such as ter, vips and poll, which a plain function pointer could
    // not hold.
    std::function<uint32_t()> call;
    std::function<bool()> changed;
    // Rows that leave this out count one post. The accepting commands give 2, since the decision
    // is still tried after its sync has failed.
    size_t posts = 1;  // the posts tried (a decision tries the sync and itself)
  } cases[] = {
      {"accept a speaker", [&] { return ZrtMt_AccpetSpeakerCmd(&ter, 1); }, [&] { return ApplicantCounts() == "303"; }, 2},
      {"reject chair applicants", [] { return ZrtMt_RejectApplyChairmanCmd(1); },
       [&] { return ApplicantCounts() == "033"; }},
      {"accept a chime-in", [&] { return ZrtMt_AcceptChimeCmd(&ter, 1); }, [&] { return ApplicantCounts() == "330"; }, 2},
      {"name the vips", [&] { return ZrtMt_ChairSpecVipCmd(vips, 1, 1); },
       [&] {
         std::lock_guard<std::mutex> lock(Conf().ObjectLock());
         return Conf().m_vecVipList.empty();
       }},
      {"start a poll",
       [&] { return ZrtMt_MtChairPollCmd(poll.get(), 1); },
       [&] {
         BOOL32 polling = 0;
         auto cached = std::make_unique<TMtPollInfo_Api>();
         // Both getters have to answer 0 before their results count. Flag and record are checked
         // together because starting a poll changes both.
         return ZrtMt_IsPolling(&polling, 1) == 0 && polling == 1 && ZrtMt_GetPollParam(cached.get(), 1) == 0 &&
                std::memcmp(cached.get(), poll.get(), sizeof *cached) == 0;
       }},
      {"see a second stream", [&] { return ZrtMt_SeeSpecTerAss(&ter, 1); },
       [&] {
         BOOL32 flag = 0;
         return ZrtMt_IsSeeSpecTerAss(&flag, 1) == 0 && flag == 1;
       }},
  };
  // Has to be started before the first failing call, since the refused posts are counted from this
  // log at the end.
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/vc_conf_chair_failed_post.log");
  ASSERT_TRUE(errors.started());
  size_t expectedRefusals = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FillApplicants();
    {
      std::lock_guard<std::mutex> lock(Conf().ObjectLock());
      // Puts back the state each case has to change: a VIP list that is not empty and both flags
      // off. A command that did nothing would then fail its changed() check.
      Conf().m_vecVipList = {{7, 1}};
      Conf().m_bIsPolling = 0;
      Conf().m_bSeeSpecTerAss = 0;
    }
    PostNowhere();
    EXPECT_EQ(c.call(), 1u);
    // Only the command itself runs without a destination; posting is restored before the results
    // are checked and the next case begins.
    PostToThePeerAgain();
    EXPECT_TRUE(c.changed());
    ExpectNothingPosted();
    // Adds up to 2 + 1 + 2 + 1 + 1 + 1 = 8 over the six cases. The log has to show exactly that
    // many refused posts, so a decision that gave up after its failed sync would be noticed.
    expectedRefusals += c.posts;
  }
  EXPECT_EQ(RefusedPosts(errors.Text()), expectedRefusals) << errors.Text();
}

}  // namespace vc_conf_chair_test
