// The conference object's notifications through the real API of this
// process: the call link state and the end of a call, the conference
// lists, the online terminals (also on a small stack), the applicant
// lists, what this terminal sees, the registration results, the RTC
// streams, the encoder buffers, every handler's refusal of a missing or
// mistyped body, and the bounds of the caches that single notifications
// grow.

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "mtapi/mtapi_vc.h"
#include "mtconf.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtvc_objref.h"
#include "mtvcapi.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "vc_fixture.h"

namespace conf_ntf_test {

using mtbustest::Body;
using objtest::NtfRow;
using objtest::ObjEvent;
using objtest::U32At;

// Each test hands Deliver a message name and its bodies as protobuf text, then looks at two
// results: the events posted to the observer and the cache inside the conference object. Both are
// checked because a handler may store without posting, or post without storing. Call ClearEvents
// between steps when a check should see just the latest message, since posted events otherwise
// pile up over the test.
class ConfNtfTest : public vctest::VcApiTest {
 protected:
  // The reference goes first. As a plain member it would be destroyed with the fixture, which is
  // after the base TearDown has already run.
  void TearDown() override {
    ref_.reset();
    vctest::VcApiTest::TearDown();
  }
  // Session 1's conference object, held until the test ends.
  IMtConf* Conf() {
    // The reference is taken at the first call and kept, so later calls return the same object.
    // The raw pointer handed out is good until TearDown resets ref_.
    if (!ref_) ref_ = std::make_unique<MtVcObjRef<IMtConf>>(1, IID_IMtConf);
    EXPECT_TRUE(*ref_);
    return ref_->get();
  }
  // f(conf) under the object lock, as a getter reads.
  template <class F>
  auto Read(F f) {
    // The plain auto return type drops references, so what f returns is copied while the lock is
    // still held; a list element can thus be looked at after the call. The lock is a std::mutex,
    // which is not recursive: f must not call Read or lock the object again.
    IMtConf* c = Conf();
    std::lock_guard<std::mutex> lock(c->ObjectLock());
    return f(*c);
  }
  int32_t CallState() {
    return Read([](IMtConf& c) { return c.m_tMtCallLinkState.emCallState; });
  }
  // The ids of events posted since the last clear, in order.
  static std::vector<uint32_t> Ids() {
    // The order is kept because some tests check which of two events comes first, for instance
    // 2129 before 2078.
    std::vector<uint32_t> out;
    for (const ObjEvent& e : Events()) out.push_back(e.id);
    return out;
  }
  // Without a reason the field is left out of the text altogether, so the handler sees an unset
  // field, not an empty one. Link("emCallIdle", "emDisconnect_Normal") sends "call_state:
  // emCallIdle call_dis_reason: emDisconnect_Normal".
  void Link(const char* state, const char* reason = nullptr) {
    std::string text = std::string("call_state: ") + state;
    if (reason) text += std::string(" call_dis_reason: ") + reason;
    Deliver(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, {{"mt.TMtCallLinkSate", text}});
  }

  // Empty until Conf() is first called, so a test that looks at events alone need not take a
  // reference.
  std::unique_ptr<MtVcObjRef<IMtConf>> ref_;
};

// The two fields come without braces, so the text serves both as the whole body of a TMtId and,
// wrapped by the caller, inside label { }, mt { } or mt_id { }.
std::string Id(uint32_t mcu, uint32_t ter) {
  return "mcu_id: " + std::to_string(mcu) + " ter_id: " + std::to_string(ter);
}
// A TRpMtInfo of n terminals labelled {1, 1..n} (alias "t<i>").
std::string TerList(uint32_t n, uint32_t first = 1) {
  // A first other than 1 shifts labels and aliases together: n = 3 and first = 5 give terminals 5,
  // 6 and 7 with the aliases t5, t6 and t7.
  std::string s;
  for (uint32_t i = first; i < first + n; ++i)
    s += "mt_info { label { " + Id(1, i) + " } alias: \"t" + std::to_string(i) + "\" } ";
  return s;
}
TMtId_Api IdAt(const std::vector<uint8_t>& bytes, size_t at) { return TMtId_Api{U32At(bytes, at), U32At(bytes, at + 4)}; }

// ---- link state ------------------------------------------------------------

TEST_F(ConfNtfTest, LinkStateOpensAndEndsACall) {
  // One delivered state with what must follow from it. The event list is compared whole and in
  // order, so an empty list demands that the step posts nothing. stored is the number in the cache
  // after the step, which need not be the number of the delivered state.
  struct Step {
    const char* state;
    const char* reason;
    std::vector<uint32_t> events;  // posted by this step
    int32_t stored;                // call state afterwards
  };
  // The cases share one object and nothing resets it between them. Each case therefore ends with
  // emCallIdle, which brings the stored state back to 0 for the next.
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // The end event depends on the state stored before the idle arrives: 9 gives 2028, 8 gives 2027,
  // and others such as 0 or 4 give 2029. That is why emCallHanging must leave the 9 in place: in
  // the second case the idle after it still finds a conference and posts 2028. A repeated
  // emCallIncoming posts nothing, while an idle on an idle object still posts 2029.
  const Case cases[] = {
      {"idle while idle", {{"emCallIdle", "emDisconnect_Rejected", {2029}, 0}}},
      {"conference, hanging, idle",
       {{"emCallMCC", nullptr, {2033}, 9}, {"emCallHanging", nullptr, {}, 9}, {"emCallIdle", "emDisconnect_Normal", {2028}, 0}}},
      {"point to point, idle", {{"emCallP2P", nullptr, {2032}, 8}, {"emCallIdle", "emDisconnect_Normal", {2027}, 0}}},
      {"calling, incoming, repeat",
       {{"emCallOuting", nullptr, {2030}, 3}, {"emCallIncoming", nullptr, {2031}, 4}, {"emCallIncoming", nullptr, {}, 4},
        {"emCallIdle", nullptr, {2029}, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.state);
      // Cleared for each step, so that Ids() holds the events of this one delivery.
      ClearEvents();
      Link(s.state, s.reason);
      EXPECT_EQ(Ids(), s.events);
      EXPECT_EQ(CallState(), s.stored);
    }
  }
}

TEST_F(ConfNtfTest, EndEventsCarryTheReason) {
  Link("emCallP2P");
  // Drops the 2032 posted by the start of the call; only the end is of interest here.
  ClearEvents();
  Link("emCallIdle", "emDisconnect_Normal");
  const auto e = EventsOf(2027);
  // An ASSERT, because the lines below index e[0] and must not run on an empty list.
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].len1, 4u);
  // The reason travels as a 32-bit number in the first buffer, with emDisconnect_Normal arriving
  // as 1, and the second buffer stays empty.
  EXPECT_EQ(objtest::U32Of(e[0].data1), 1u);
  EXPECT_EQ(e[0].len2, 0u);
}

TEST_F(ConfNtfTest, StateAboveNineChangesNothing) {
  // A call is set up first so that the stored 9 can be told from both 0 and 10: the check at the
  // end then shows that the odd state was neither stored nor taken as the end of the call.
  Link("emCallMCC");
  ClearEvents();
  // State 10 is no EmMtCallState: sent as its number.
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  mt::TMtCallLinkSate rec;
  // SetEnumValue takes a plain integer, where the generated setter wants a value of the enum type.
  rec.GetReflection()->SetEnumValue(&rec, rec.GetDescriptor()->FindFieldByName("call_state"), 10);
  msg.AddBody(rec);
  DeliverMsg(msg);
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(CallState(), 9);
}

// The response posts 2034 in each of the three steps, after the state's own event if there is one:
// incoming gives 2031 and then 2034, connected gives 2034 alone and is stored as 7. An idle in a
// response posts none of the end events 2027 to 2029, unlike an idle in the notification.
TEST_F(ConfNtfTest, LinkStateResponsePostsWithoutEndingTheCall) {
  Deliver(ev::Ev_MT_BLL_Conf_CallLinkState_Rsp, {{"mt.TMtCallLinkSate", "call_state: emCallIncoming"}});
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{2031, 2034}));
  ClearEvents();
  Deliver(ev::Ev_MT_BLL_Conf_CallLinkState_Rsp, {{"mt.TMtCallLinkSate", "call_state: emCallConnected"}});
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{2034}));
  EXPECT_EQ(CallState(), 7);
  ClearEvents();
  Deliver(ev::Ev_MT_BLL_Conf_CallLinkState_Rsp, {{"mt.TMtCallLinkSate", "call_state: emCallIdle"}});
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{2034}));
}

TEST_F(ConfNtfTest, EndOfCallClearsTheCacheAndKeepsFive) {
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_tViewTerParam.emType; }), 0) << "Init's reset clears the view's default";
  // The deliveries up to the closing idle put non-zero values into the cache, so that a zero
  // afterwards means the field was cleared and not that it was never written.
  Link("emCallMCC");
  Deliver(ev::Ev_MT_BLL_Conf_TerLabel_Ntf, {{"mt.TMtId", Id(1, 3)}, {"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_Conf_Callid_Ntf, {{"mt.TString", "value: \"call-7\""}});
  Deliver(ev::Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf, {{"mt.TMtAssRcvVidStatus", "ass_vid_rcv { bactive: true }"}});
  Deliver(ev::Ev_MT_BLL_Conf_AssSndSream_Status_Ntf, {{"mt.TMtAssSndVidStatus", "ass_vid_snd { bactive: true }"}});
  // The flag starts at 1 after Init, so false is delivered here: finding 0 after the call shows
  // that the end did not put the starting value back.
  Deliver(ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Ntf, {{"mt.TBOOL32", "value: false"}});
  Deliver(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf, {{"mt.TRpMtInfo", TerList(3)}});
  Deliver(ev::Ev_MT_BLL_Conf_SendThisTer_Ntf,
          {{"mt.TBOOL32", "value: true"}, {"mt.TViewTerParam", "mt { " + Id(1, 2) + " } type: emMediaAV"}});
  Deliver(ev::Ev_MT_BLL_Conf_RoomNum_Ntf, {{"mt.TU32", "value: 9"}, {"mt.TU32", "value: 4"}});
  // The call has to be ended by the notification; the response with the same state does not post
  // the end of a call.
  Link("emCallIdle", "emDisconnect_Normal");
  // All fields are checked in one Read, so they are seen in a single locked state.
  Read([](IMtConf& c) {
    EXPECT_EQ(c.m_tMtCallLinkState.emCallState, 0);
    EXPECT_TRUE(objtest::AllZero(c.m_tSelfLabel));
    EXPECT_TRUE(objtest::AllZero(c.m_tConfInfo));
    EXPECT_TRUE(objtest::AllZero(c.m_tViewTerParam));
    EXPECT_TRUE(objtest::AllZero(c.m_tAssSndStreamStatus));
    EXPECT_EQ(c.m_bView, 0);
    EXPECT_TRUE(c.m_mapOnLineTer.empty());
    EXPECT_EQ(c.m_dwTotalRoomNum, 0u);
    // kept
    EXPECT_EQ(c.m_bRecallDial, 0);
    EXPECT_STREQ(c.m_achCallId, "call-7");
    EXPECT_EQ(c.m_tAssRcvStreamStatus.atAssVidStatus[0].bBactive, 1);
    return 0;
  });
}

// ---- conference lists --------------------------------------------------------

std::vector<Body> ListPage(uint32_t type, uint32_t code, uint32_t n, uint32_t first = 0) {
  // The three bodies are list type, code and page, in the order the handler takes them. Code 1
  // announces further pages, 0 marks the last one, and another value such as 5 is a failure.
  // Entries are numbered from first, so ListPage(0, 1, 2, 3) carries the conferences "3" and "4".
  std::string page;
  for (uint32_t i = 0; i < n; ++i) page += "conf_name_info { conf_e164: \"" + std::to_string(first + i) + "\" } ";
  return {{"mt.TU32", "value: " + std::to_string(type)}, {"mt.TU32", "value: " + std::to_string(code)},
          {"mt.TRpMtConfNameInfo", page}};
}

TEST_F(ConfNtfTest, ConfListPagesAccumulateUntilTheLastThenStartAnew) {
  // Type 0 lands in m_vecHoldConfList, type 1 in m_vecBookConfList.
  auto hold = [&] { return Read([](IMtConf& c) { return c.m_vecHoldConfList.size(); }); };
  Deliver(ev::Ev_MT_BLL_Conf_ConfList_Rsp, ListPage(0, 1, 3));
  Deliver(ev::Ev_MT_BLL_Conf_ConfList_Rsp, ListPage(0, 1, 2, 3));
  Deliver(ev::Ev_MT_BLL_Conf_ConfList_Rsp, ListPage(0, 0, 4, 5));
  // 3 + 2 + 4 entries from three pages. Both code 1 pages kept the list open and the code 0 page
  // closed it.
  EXPECT_EQ(hold(), 9u);
  // Each page is posted by itself, with the type in the first buffer and the code in the second,
  // so the observer does not wait for the complete list.
  ASSERT_EQ(EventsOf(2043).size(), 3u);
  EXPECT_EQ(U32At(EventsOf(2043)[2].data1, 0), 0u);
  EXPECT_EQ(U32At(EventsOf(2043)[2].data2, 0), 0u);
  Deliver(ev::Ev_MT_BLL_Conf_ConfList_Rsp, ListPage(0, 0, 5, 20));
  // The list was closed by the page before, so this page replaces the nine entries instead of
  // making fourteen; the first entry being "20" confirms that the old ones are gone.
  EXPECT_EQ(hold(), 5u);
  EXPECT_STREQ(Read([](IMtConf& c) { return c.m_vecHoldConfList[0]; }).achConfE164, "20");

  // A failure after a complete list empties it and reads no entry.
  Deliver(ev::Ev_MT_BLL_Conf_ConfList_Rsp, ListPage(1, 0, 2));
  ClearEvents();
  // The failing page carries two entries as well. A size of 0 therefore shows both that the
  // earlier two were dropped and that these were not stored, while the code 5 still reaches the
  // observer.
  Deliver(ev::Ev_MT_BLL_Conf_ConfList_Rsp, ListPage(1, 5, 2));
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_vecBookConfList.size(); }), 0u);
  ASSERT_EQ(EventsOf(2043).size(), 1u);
  EXPECT_EQ(U32At(EventsOf(2043)[0].data1, 0), 1u);
  EXPECT_EQ(U32At(EventsOf(2043)[0].data2, 0), 5u);

  // Another type: posted, nothing kept.
  ClearEvents();
  Deliver(ev::Ev_MT_BLL_Conf_ConfList_Rsp, ListPage(3, 0, 2));
  EXPECT_EQ(EventsOf(2043).size(), 1u);
  // The 5 are the entries "20" to "24" still held under type 0; the page of type 3 added nothing
  // to either list.
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_vecHoldConfList.size() + c.m_vecTempConfList.size(); }), 5u);

  // Removal takes a TU32: a TU16 changes nothing.
  Deliver(ev::Ev_MT_BLL_Conf_RemoveConfList_Cmd, {{"mt.TU16", "value: 0"}});
  // The value 0 would name the hold list, so its five entries survive purely because the body has
  // the wrong type. The same value in a TU32 empties the list.
  EXPECT_EQ(hold(), 5u);
  Deliver(ev::Ev_MT_BLL_Conf_RemoveConfList_Cmd, {{"mt.TU32", "value: 0"}});
  EXPECT_EQ(hold(), 0u);
}

// ---- online terminals ------------------------------------------------------------

TEST_F(ConfNtfTest, OnlineListPostsAtMost256) {
  Deliver(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf, {{"mt.TRpMtInfo", TerList(300)}});
  auto e = EventsOf(2051);
  ASSERT_EQ(e.size(), 1u);
  // len1 counts bytes, not entries: 256 records of the API type. The number of entries comes
  // separately in the second buffer.
  EXPECT_EQ(e[0].len1, 256u * sizeof(TMTEntityInfo_Api));
  EXPECT_EQ(objtest::U32Of(e[0].data2), 256u);
  Read([](IMtConf& c) {
    EXPECT_EQ(c.m_mapOnLineTer.size(), 256u);
    // The highest key is 256 and there are 256 entries, so the terminals kept are 1 to 256 and the
    // 44 cut off are those at the end of the list.
    EXPECT_EQ(c.m_mapOnLineTer.rbegin()->first.dwTerId, 256u);
    return 0;
  });
  ClearEvents();
  // An empty list is a valid answer, unlike an absent body: it is posted with length 0 and count
  // 0, and it empties the map.
  Deliver(ev::Ev_MT_BLL_Conf_OnLineTerList_Rsp, {{"mt.TRpMtInfo", ""}});
  e = EventsOf(2054);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].len1, 0u);
  EXPECT_EQ(objtest::U32Of(e[0].data2), 0u);
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_mapOnLineTer.size(); }), 0u);
}

// A second list replaces the first; of two entries with the same label
// both are posted and the map keeps the later.
TEST_F(ConfNtfTest, OnlineListReplacesTheMapAndKeepsTheLaterOfTwoLabels) {
  Deliver(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf, {{"mt.TRpMtInfo", TerList(4)}});
  ClearEvents();
  Deliver(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf,
          {{"mt.TRpMtInfo", "mt_info { label { " + Id(1, 2) + " } alias: \"first\" } mt_info { label { " + Id(1, 2) +
                                " } alias: \"second\" } mt_info { label { " + Id(1, 9) + " } }"}});
  const auto e = EventsOf(2051);
  ASSERT_EQ(e.size(), 1u);
  // The event repeats the list as sent, three entries, while the map is keyed by label and ends
  // with two: {1, 2} and {1, 9}.
  EXPECT_EQ(objtest::U32Of(e[0].data2), 3u);
  Read([](IMtConf& c) {
    // A size of 2 also shows that terminals 1, 3 and 4 of the first list are gone; the new list is
    // not merged into the old one.
    EXPECT_EQ(c.m_mapOnLineTer.size(), 2u);
    EXPECT_STREQ(c.m_mapOnLineTer.at(TMtId_Api{1, 2}).tAlias.atAlias[0].achAlias, "second");
    EXPECT_EQ(c.m_mapOnLineTer.count(TMtId_Api{1, 9}), 1u);
    return 0;
  });
}

// The handler's arrays live on the heap: a full list is handled on a thread
// whose stack is 256 KB (the payload alone is 442 KB), the online list and
// the main conference's terminals alike.
TEST_F(ConfNtfTest, FullOnlineListOnASmallStack) {
  auto msg = std::make_unique<CMtMsg>();
  msg->SetMsgId(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf);
  mt::TRpMtInfo list;
  // 256 is the most a list handler keeps, so this is the largest payload it has to build.
  for (uint32_t i = 1; i <= 256; ++i) {
    mt::TMtInfo* t = list.add_mt_info();
    t->mutable_label()->set_mcu_id(1);
    t->mutable_label()->set_ter_id(i);
    t->set_alias("t" + std::to_string(i));
  }
  msg->AddBody(list);
  auto main = std::make_unique<CMtMsg>();
  main->SetMsgId(ev::Ev_MT_BLL_MianConfTerminalInfo_Rsp);
  main->AddBody(list);
  mt::TU8 status;
  status.set_value(1);
  main->AddBody(status);
  // A pthread start routine takes one pointer, so the inputs and both results share a struct. It
  // lives in this test's frame, which is fine because the thread is joined before the frame ends.
  // Conf() is called while filling it, on the test's own thread.
  struct Job {
    IMtConf* conf;
    CMtMsg* msg;
    CMtMsg* main;
    uint32_t result;
    uint32_t mainResult;
  } job{Conf(), msg.get(), main.get(), 0, 0};
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  // The size must be in the attributes before pthread_create. At 262144 bytes, a handler that put
  // its 442 KB array on the stack would overrun it and crash the test.
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
  pthread_t th;
  ASSERT_EQ(pthread_create(
                &th, &attr,
                [](void* p) -> void* {
                  auto* j = static_cast<Job*>(p);
                  // The handlers are called directly, not through Deliver, so that they run on
                  // this thread's small stack.
                  j->result = j->conf->OnOnLineTerList_Ntf(j->msg, 0, 0);
                  j->mainResult = j->conf->OnMianConfTerminalInfo_Rsp(j->main, 0, 0);
                  return nullptr;
                },
                &job),
            0);
  // The join comes before the results are read: until then the thread may still be writing to job.
  ASSERT_EQ(pthread_join(th, nullptr), 0);
  pthread_attr_destroy(&attr);
  // A handler returns 1 when it has handled its message; the zeros put into job would show that it
  // refused.
  EXPECT_EQ(job.result, 1u);
  EXPECT_EQ(job.mainResult, 1u);
  ASSERT_EQ(EventsOf(2290).size(), 1u);
  EXPECT_EQ(EventsOf(2290)[0].len1, 256u * sizeof(TMTEntityInfo_Api));
  const auto e = EventsOf(2051);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(objtest::U32Of(e[0].data2), 256u);
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_mapOnLineTer.size(); }), 256u);
}

TEST_F(ConfNtfTest, JoinChangeAndLeave) {
  Deliver(ev::Ev_MT_BLL_Conf_TerJoin_Ntf, {{"mt.TMtInfo", "label { " + Id(1, 5) + " }"}});
  // Being stored and being posted are separate here: the label alone is enough for the map, but
  // 2052 waits for an alias. A change of the same terminal posts 2298 even without one.
  EXPECT_TRUE(EventsOf(2052).empty()) << "a terminal without aliases is stored silently";
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_mapOnLineTer.count(TMtId_Api{1, 5}); }), 1u);
  Deliver(ev::Ev_MT_BLL_ChangeTerminalInfo_Ntf, {{"mt.TMtInfo", "label { " + Id(1, 5) + " }"}});
  EXPECT_EQ(EventsOf(2298).size(), 1u);
  // Makes the terminal that is about to leave the viewed one, so that its departure has a view to
  // clear.
  Deliver(ev::Ev_MT_BLL_Conf_SendThisTer_Ntf,
          {{"mt.TBOOL32", "value: true"}, {"mt.TViewTerParam", "mt { " + Id(1, 5) + " } type: emMediaAV"}});
  Deliver(ev::Ev_MT_BLL_Conf_TerLeft_Ntf, {{"mt.TMtId", Id(1, 5)}});
  Read([](IMtConf& c) {
    // Leaving removes the terminal from the map and zeroes the view's parameters because they
    // named it. The flag m_bView is not touched by this.
    EXPECT_EQ(c.m_mapOnLineTer.count(TMtId_Api{1, 5}), 0u);
    EXPECT_TRUE(objtest::AllZero(c.m_tViewTerParam));
    EXPECT_EQ(c.m_bView, 1) << "the view flag stays";
    return 0;
  });
  EXPECT_EQ(EventsOf(2053).size(), 1u);
}

// ---- applicants, VIP list, delay, participants count ------------------------------------

TEST_F(ConfNtfTest, TheTwentySecondApplicantDropsTheFirst) {
  // 21 is the most the list holds, so these all stay and the next one is the first to push an
  // entry out.
  for (uint32_t i = 1; i <= 21; ++i) Deliver(ev::Ev_MT_BLL_Conf_ApplySpeak_Ntf, {{"mt.TMtId", Id(1, i)}});
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_vecApplySpeak.size(); }), 21u);
  Deliver(ev::Ev_MT_BLL_Conf_ApplySpeak_Ntf, {{"mt.TMtId", Id(1, 22)}});
  Read([](IMtConf& c) {
    EXPECT_EQ(c.m_vecApplySpeak.size(), 21u);
    // With 22 added at the back, the list runs from 2 to 22: the oldest applicant made room.
    EXPECT_EQ(c.m_vecApplySpeak.front().dwTerId, 2u);
    EXPECT_EQ(c.m_vecApplySpeak.back().dwTerId, 22u);
    return 0;
  });
  // A repeated applicant moves to the back.
  Deliver(ev::Ev_MT_BLL_Conf_ApplySpeak_Ntf, {{"mt.TMtId", Id(1, 5)}});
  Read([](IMtConf& c) {
    // Terminal 5 was already listed, so it changes place and the size stays 21; nobody is dropped
    // for it.
    EXPECT_EQ(c.m_vecApplySpeak.size(), 21u);
    EXPECT_EQ(c.m_vecApplySpeak.back().dwTerId, 5u);
    return 0;
  });
  // 21 + 1 + 1: the repeated applicant is announced again like a new one.
  EXPECT_EQ(EventsOf(2069).size(), 23u);
  // The value 2 selects the list of speakers' applications, which is emptied.
  Deliver(ev::Ev_MT_BLL_Conf_SyncApplyerList_Ntf, {{"mt.TU32", "value: 2"}});
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_vecApplySpeak.size(); }), 0u);
}

TEST_F(ConfNtfTest, VipListKeepsThirty) {
  std::string ids;
  for (uint32_t i = 1; i <= 40; ++i) ids += "mt_id { " + Id(2, i) + " } ";
  Deliver(ev::Ev_MT_BLL_Conf_McInfoTerVip_Ntf, {{"mt.TRpMtId", ids}});
  const auto e = EventsOf(2120);
  ASSERT_EQ(e.size(), 1u);
  // The forty ids are cut to thirty in the event as well as in the cache, so the two agree.
  EXPECT_EQ(objtest::As<TMtIdList_Api>(e[0].data1)->dwMtIdNum, 30u);
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_vecVipList.size(); }), 30u);
  Deliver(ev::Ev_MT_BLL_Conf_SetVipResult_Ntf, {{"mt.TBOOL32", "value: false"}});
  // The result notification empties the list even though it reports false.
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_vecVipList.size(); }), 0u);
}

TEST_F(ConfNtfTest, DelayAddsInSixteenBits) {
  Deliver(ev::Ev_MT_BLL_Conf_ConfInfo_Ntf, {{"mt.TMtConfInfo", "duration: 65530"}});
  Deliver(ev::Ev_MT_BLL_Conf_ConfDelay_Ntf, {{"mt.TU16", "value: 10"}});
  // 65530 + 10 = 65540, which in sixteen bits is 65540 - 65536 = 4. The sum wraps round and is not
  // held at the maximum.
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_tConfInfo.wDuration; }), 4u);
  const auto e = EventsOf(2065);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].len1, 2u);
  Deliver(ev::Ev_MT_BLL_Conf_ConfDelay_Ntf, {{"mt.TU32", "value: 10"}});
  // The count is still 1 because the events were not cleared: the one seen is from the TU16
  // before.
  EXPECT_EQ(EventsOf(2065).size(), 1u) << "a TU32 delay is refused";
}

TEST_F(ConfNtfTest, ParticipantsCountIsKeptOnSuccess) {
  Deliver(ev::Ev_MT_BLL_SetParticipantsCountSubMode_Ntf,
          {{"mt.TConfParticipantsCount", "strConfE164: \"0512\" dwSpeakingCount: 3 dwAudienceCount: 40"},
           {"mt.TBOOL32", "value: true"}});
  auto e = EventsOf(2307);
  ASSERT_EQ(e.size(), 1u);
  // On success the first buffer holds 1000 and the second the counts, which are also cached.
  EXPECT_EQ(objtest::U32Of(e[0].data1), 1000u);
  EXPECT_EQ(objtest::As<TConfParticipantsCount_Api>(e[0].data2)->dwAudienceCount, 40u);
  Read([](IMtConf& c) {
    EXPECT_STREQ(c.m_tParticipantsCount.achConfE164, "0512");
    EXPECT_EQ(c.m_tParticipantsCount.dwSpeakingCount, 3u);
    return 0;
  });
  ClearEvents();
  Deliver(ev::Ev_MT_BLL_SetParticipantsCountSubMode_Ntf,
          {{"mt.TConfParticipantsCount", "dwSpeakingCount: 9"}, {"mt.TBOOL32", "value: false"}});
  e = EventsOf(2307);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(objtest::U32Of(e[0].data1), 0u);
  // On failure the record is posted zeroed although the body carried a speaking count of 9, and
  // the cache keeps the 3 from the last success.
  EXPECT_TRUE(objtest::AllZero(e[0].data2));
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_tParticipantsCount.dwSpeakingCount; }), 3u);
}

// ---- seeing ------------------------------------------------------------------------------

std::vector<Body> Seeing(const std::vector<std::pair<const char*, uint32_t>>& entries) {
  // Each pair is a channel name and a terminal number on MCU 1. The names count from em1st = index
  // 0, so em6th is found in the map under key 5.
  std::string s;
  for (const auto& [chan, ter] : entries) s += std::string("mt_see { chan_idx: ") + chan + " mt_id { " + Id(1, ter) + " } } ";
  return {{"mt.TRpMtSeeing", s}};
}

TEST_F(ConfNtfTest, TheEndOfTheViewComesBeforeTheSeeingList) {
  Deliver(ev::Ev_MT_BLL_Conf_SendThisTer_Ntf,
          {{"mt.TBOOL32", "value: false"}, {"mt.TViewTerParam", "mt { " + Id(1, 7) + " } type: emMediaAV"}});
  Deliver(ev::Ev_MT_BLL_Conf_YouAreSeeing_Ntf, Seeing({{"em1st", 7}}));
  // The view was requested with the flag false; seeing the viewed terminal 7 in the list is what
  // turns m_bView to 1.
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_bView; }), 1);
  ClearEvents();
  Deliver(ev::Ev_MT_BLL_Conf_YouAreSeeing_Ntf, Seeing({{"em1st", 8}}));
  // Terminal 7 is no longer in the list, so its view is over. The observer hears that first, as
  // 2129 with value 0, and gets the new list afterwards.
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{2129, 2078}));
  EXPECT_EQ(objtest::U32Of(EventsOf(2129)[0].data1), 0u);
  ClearEvents();
  Deliver(ev::Ev_MT_BLL_Conf_YouAreSeeing_Rsp, Seeing({{"em1st", 8}}));
  // The view has already ended, so the same list in a response brings its own event and no second
  // 2129.
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{2079}));
}

// More than four channels: the event carries the first four with count 4;
// the channel map and the view check read every entry.
TEST_F(ConfNtfTest, SeeingListOfSixPostsFour) {
  // The viewed terminal is the one seen on the sixth channel, beyond the four that fit the event.
  // A view check that read just the posted part would miss it.
  Deliver(ev::Ev_MT_BLL_Conf_SendThisTer_Ntf,
          {{"mt.TBOOL32", "value: false"}, {"mt.TViewTerParam", "mt { " + Id(1, 16) + " } type: emMediaAV"}});
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "conf_seeing_log.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                 [this] { bus_.RunUntilIdle(); });
  Deliver(ev::Ev_MT_BLL_Conf_YouAreSeeing_Ntf,
          Seeing({{"em1st", 11}, {"em2nd", 12}, {"em3rd", 13}, {"em4th", 14}, {"em5th", 15}, {"em6th", 16}}));
  log.Stop();
  const auto e = EventsOf(2078);
  ASSERT_EQ(e.size(), 1u);
  const auto list = objtest::As<TMTChanVidSrcList_Api>(e[0].data1);
  EXPECT_EQ(list->byChanVidSrcNum, 4u);
  // Index 3 is the fourth channel, em4th, showing terminal 14: the first four entries are posted
  // in their order.
  EXPECT_EQ(list->atChanVidSrc[3].dwChanIdx, 3u);
  EXPECT_EQ(list->atChanVidSrc[3].tMtId.dwTerId, 14u);
  Read([](IMtConf& c) {
    EXPECT_EQ(c.m_mapChanSeeing.size(), 6u);
    EXPECT_EQ(c.m_mapChanSeeing.at(5).dwTerId, 16u);
    EXPECT_EQ(c.m_bView, 1) << "the sixth entry shows the viewed terminal";
    return 0;
  });
  // Cutting the list leaves a record that gives the full number, and it is not logged as an error.
  EXPECT_TRUE(objtest::HasLogRecord(log.Text(), "[CMtConf::OnVideoSeeingPos_Ntf] 6 channels seen, the event carries the first 4"))
      << log.Text();
  EXPECT_EQ(log.Errors(), "");
}

// ---- registration, RTC streams, encoder buffers ------------------------------------------

TEST_F(ConfNtfTest, RegistrationReasons) {
  // A success has no reason body and is posted with reason 100. A failure needs its reason as a
  // third body: 100 passes through unchanged, while 150 is posted as 6. The last row is a failure
  // without that body and expects no event, which the event number 0 stands for.
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_Conf_RegResult_Ntf, {{"mt.TU32", "value: 2"}, {"mt.TBOOL32", "value: true"}}, 2115,
       [](const ObjEvent& e) {
         EXPECT_EQ(objtest::U32Of(e.data1), 2u);
         EXPECT_EQ(objtest::U32Of(e.data2), 100u);
       }},
      {ev::Ev_MT_BLL_Conf_RegResult_Ntf, {{"mt.TU32", "value: 2"}, {"mt.TBOOL32", "value: false"}, {"mt.TU32", "value: 150"}},
       2115, [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data2), 6u); }},
      {ev::Ev_MT_BLL_Conf_RegResult_Rsp, {{"mt.TU32", "value: 1"}, {"mt.TBOOL32", "value: false"}, {"mt.TU32", "value: 100"}},
       2116, [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data2), 100u); }},
      {ev::Ev_MT_BLL_Conf_RegResult_Ntf, {{"mt.TU32", "value: 2"}, {"mt.TBOOL32", "value: false"}}, 0},
  };
  RunNtfRows(rows);
}

std::string Streams(const std::vector<std::pair<std::string, uint32_t>>& s) {
  std::string out;
  for (const auto& [id, ter] : s) out += "stream { streamid: \"" + id + "\" mtid { " + Id(1, ter) + " } } ";
  return out;
}

TEST_F(ConfNtfTest, LabelChangeOfThreeWithTwoKnown) {
  // A full list that makes "a" and "b" known; the label change below acts on known streams alone.
  Deliver(ev::Ev_MT_BLL_RtcStream_Ntf, {{"mt.TRtcStreamList", Streams({{"a", 1}, {"b", 2}})}});
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_mapRtcStream.size(); }), 2u);
  Deliver(ev::Ev_MT_BLL_RtcMixStreamLabelChange_Ntf, {{"mt.TRtcStreamList", Streams({{"b", 7}, {"x", 8}, {"a", 9}})}});
  const auto e = EventsOf(2276);
  ASSERT_EQ(e.size(), 1u);
  // The first buffer is a two-byte count of the streams that were known, here 2. The second is
  // still sized for the three that were sent, so a reader must go by the count and not by the
  // length.
  EXPECT_EQ(e[0].len1, 2u);
  EXPECT_EQ(e[0].data1[0], 2u);
  ASSERT_EQ(e[0].len2, 3u * sizeof(TRtcStreamInfo_Api));
  // The event data is a byte vector, so the records are copied into properly typed storage before
  // their fields are read.
  TRtcStreamInfo_Api recs[3];
  std::memcpy(recs, e[0].data2.data(), sizeof recs);
  EXPECT_STREQ(recs[0].achStreamid, "b");
  EXPECT_EQ(recs[0].tMtid.dwTerId, 7u);
  // The known streams are closed up in list order: "b", then "a", with the unknown "x" between
  // them skipped. The room left at the end stays zero.
  EXPECT_STREQ(recs[1].achStreamid, "a");
  EXPECT_TRUE(objtest::AllZero(recs[2]));
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_mapRtcStream.at("a").tMtid.dwTerId; }), 9u);
  // All unknown: nothing posted.
  ClearEvents();
  // "y" is not in the cache, and a change without a single known stream is not worth an event.
  Deliver(ev::Ev_MT_BLL_RtcMixStreamLabelChange_Ntf, {{"mt.TRtcStreamList", Streams({{"y", 1}})}});
  EXPECT_TRUE(Events().empty());
  // Added, left, a full empty list.
  Deliver(ev::Ev_MT_BLL_RtcStreamAdded_Ntf, {{"mt.TRtcStreamList", Streams({{"c", 3}})}});
  Deliver(ev::Ev_MT_BLL_RtcStreamLeft_Ntf, {{"mt.TRtcStreamList", Streams({{"a", 0}, {"zz", 0}})}});
  // "a" and "b", plus the added "c", less "a", leaves "b" and "c". "x" from the label change was
  // not added on the way.
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_mapRtcStream.size(); }), 2u);
  ASSERT_EQ(EventsOf(2275).size(), 1u);
  // The count is that of the streams listed as left, including the unknown "zz", not of those
  // actually removed.
  EXPECT_EQ(EventsOf(2275)[0].data1[0], 2u);
  // An empty full list replaces the cache like any other and so empties it.
  Deliver(ev::Ev_MT_BLL_RtcStream_Ntf, {{"mt.TRtcStreamList", ""}});
  EXPECT_EQ(Read([](IMtConf& c) { return c.m_mapRtcStream.size(); }), 0u);
}

// The encoder messages here begin with the same two TS32 bodies, type 2 and index 1; more holds
// what the particular message adds after them.
std::vector<Body> Enc(std::vector<Body> more) {
  std::vector<Body> b{{"mt.TS32", "value: 2"}, {"mt.TS32", "value: 1"}};
  b.insert(b.end(), more.begin(), more.end());
  return b;
}

TEST_F(ConfNtfTest, EncoderBuffersArePacked) {
  const NtfRow rows[] = {
      // Frame rate 300 travels as its low byte, first, then type and index.
      {ev::Ev_MT_BLL_Conf_PeerAdjustFps_Ntf, Enc({{"mt.TU8", "value: 300"}}), 2263,
       [](const ObjEvent& e) {
         // The fields are packed without padding: 1 + 4 + 4 bytes, so type and index start at
         // offsets 1 and 5. An ordinary struct of these fields would take 12 bytes.
         ASSERT_EQ(e.len1, 9u);
         // 300 - 256 = 44.
         EXPECT_EQ(e.data1[0], 44u);
         EXPECT_EQ(U32At(e.data1, 1), 2u);
         EXPECT_EQ(U32At(e.data1, 5), 1u);
       }},
      {ev::Ev_MT_BLL_Conf_PeerAdjustRes_Ntf, Enc({{"mt.TU16", "value: 70000"}, {"mt.TU16", "value: 720"}}), 2262,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 12u);
         // 70000 does not fit sixteen bits: 70000 - 65536 = 4464. The width stands at the front of
         // the 2 + 2 + 4 + 4 bytes, low byte first.
         EXPECT_EQ(e.data1[0] | (e.data1[1] << 8), 4464);
       }},
      {ev::Ev_MT_BLL_Conf_SetEncFps_Ntf, Enc({{"mt.TU8", "value: 30"}}), 2240,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 9u);
         // In this message type and index come first, so the rate is the last byte, at offset 8.
         // The order differs from the PeerAdjustFps event above, although both are 9 bytes long.
         EXPECT_EQ(e.data1[8], 30u);
       }},
      {ev::Ev_MT_BLL_Conf_SetEncRes_Ntf, Enc({{"mt.TU16", "value: 1280"}, {"mt.TU16", "value: 720"}}), 2239,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 12u);
         // Type and index fill bytes 0 to 7; width and height follow as two bytes each, low byte
         // first.
         EXPECT_EQ(e.data1[8] | (e.data1[9] << 8), 1280);
         EXPECT_EQ(e.data1[10] | (e.data1[11] << 8), 720);
       }},
      {ev::Ev_MT_BLL_Conf_SetBitrate_Ntf, Enc({{"mt.TU16", "value: 2048"}}), 2241,
       [](const ObjEvent& e) { EXPECT_EQ(e.len1, 10u); }},
      {ev::Ev_MT_BLL_Conf_SetBitRate_Ntf, Enc({{"mt.TU32", "value: 2048"}}), 2261,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 12u);
         // The bit rate leads here, unlike in the other Set messages, and takes four bytes.
         EXPECT_EQ(U32At(e.data1, 0), 2048u);
       }},
      {ev::Ev_MT_BLL_Conf_FastUpdate_Ntf, Enc({}), 2242, [](const ObjEvent& e) { EXPECT_EQ(e.len1, 8u); }},
      {ev::Ev_MT_BLL_Conf_FastUpdate_Ntf, {{"mt.TU32", "value: 2"}, {"mt.TS32", "value: 1"}}, 0},
  };
  // The last row sends the right value 2 in a TU32 where a TS32 is due. The type of a body counts,
  // not just its value, so no event may follow.
  RunNtfRows(rows);
}

// The media key of the encoder channels reaches the observer and no log line.
TEST_F(ConfNtfTest, MediaKeyIsPostedNotLogged) {
  const std::string addr = "ip: 16777343 port: 5000";
  std::vector<Body> b = Enc({{"mt.TNetAddr", addr}, {"mt.TNetAddr", addr}, {"mt.TNetAddr", addr}, {"mt.TNetAddr", addr}});
  // The capture starts before the first delivery, so whatever the two handlers log is in the text
  // searched below.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "conf_key_log.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                 [this] { bus_.RunUntilIdle(); });
  // Both channels begin with the same type, index and four addresses, so each message is built on
  // its own copy of that prefix.
  auto aud = b;
  aud.insert(aud.end(), {{"mt.TAudEncDecParam", "aac_rate: 64"}, {"mt.TBOOL32", "value: true"},
                         {"mt.TDynamicPayload", "mtKeyRealPT: 97"}, {"mt.TEncryptKey", "key: \"K3yS3cretMedia\""}});
  Deliver(ev::Ev_MT_BLL_Conf_AudEncChanParam_Ntf, aud);
  auto vid = b;
  vid.insert(vid.end(), {{"mt.TVidEncParam", "bitrate: 1024"}, {"mt.TDynamicPayload", "mtKeyRealPT: 96"},
                         {"mt.TEncryptKey", "key: \"K3yS3cretMedia\""}});
  Deliver(ev::Ev_MT_BLL_Conf_VidEncChanParam_Ntf, vid);
  log.Stop();
  const auto a = EventsOf(2234);
  const auto v = EventsOf(2235);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(v.size(), 1u);
  // The exact lengths pin the packed layout of the two buffers: a record that changes size shows
  // up here.
  EXPECT_EQ(a[0].len1, 682u);
  EXPECT_EQ(v[0].len1, 698u);
  const std::string abytes(a[0].data1.begin(), a[0].data1.end());
  // The key has to be found in the event, otherwise its absence from the log would prove nothing.
  EXPECT_NE(abytes.find("K3yS3cretMedia"), std::string::npos);
  EXPECT_EQ(log.Text().find("K3yS3cretMedia"), std::string::npos) << log.Text();
  // The handler's own record shows that the capture was really taking this module's output while
  // the key passed through.
  EXPECT_TRUE(objtest::HasLogRecord(log.Text(), "[CMtConf::OnAudEncChanParam_Ntf]..."));
  EXPECT_EQ(log.Errors(), "");
}

// ---- every handler refuses a missing or mistyped body -------------------------------------

// The names whose handler needs at least one body.
const char* const kNeedBodies[] = {
    ev::Ev_MT_BLL_Conf_CallLinkState_Rsp, ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, ev::Ev_MT_BLL_Conf_DualStreamSender_Ntf,
    ev::Ev_MT_BLL_Conf_GetDualStreamSender_Rsp, ev::Ev_MT_BLL_Conf_Callid_Ntf, ev::Ev_MT_BLL_Conf_JoinDataConf_Ntf,
    ev::Ev_MT_BLL_Conf_VipList_Rsp, ev::Ev_MT_BLL_Conf_McInfoTerVip_Ntf, ev::Ev_MT_BLL_Conf_SetVipResult_Ntf,
    ev::Ev_MT_BLL_Conf_CallMissed_Ntf, ev::Ev_MT_BLL_Conf_NotifyConfType_Ntf, ev::Ev_MT_BLL_Conf_StackInitFailedReason_Ntf,
    ev::Ev_MT_BLL_Conf_CallEncrypt_Ntf, ev::Ev_MT_BLL_Conf_CallEncrypt_Rsp, ev::Ev_MT_BLL_Conf_AssSndSream_Status_Rsp,
    ev::Ev_MT_BLL_Conf_AssRcvSream_Status_Rsp, ev::Ev_MT_BLL_Conf_AssSndSream_Status_Ntf,
    ev::Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf, ev::Ev_MT_BLL_Conf_ConfList_Rsp, ev::Ev_MT_BLL_Conf_PollState_Ntf,
    ev::Ev_MT_BLL_Conf_PollState_Rsp, ev::Ev_MT_BLL_Conf_PollingMt_Ntf, ev::Ev_MT_BLL_Conf_RemoveConfList_Cmd,
    ev::Ev_MT_BLL_Conf_PreJoinConfResult_Ntf, ev::Ev_MT_BLL_Conf_PreCreateConfResult_Ntf,
    ev::Ev_MT_BLL_Conf_GetConfDetailInfo_Ntf, ev::Ev_MT_BLL_Conf_RoomNum_Ntf, ev::Ev_MT_BLL_Conf_ErrorCode_Ntf,
    ev::Ev_MT_BLL_Conf_TerLabel_Ntf, ev::Ev_MT_BLL_Conf_TerLabel_Rsp, ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf,
    ev::Ev_MT_BLL_Conf_OnLineTerList_Rsp, ev::Ev_MT_BLL_Conf_TerJoin_Ntf, ev::Ev_MT_BLL_Conf_TerLeft_Ntf,
    ev::Ev_MT_BLL_MianConfTerminalInfo_Rsp, ev::Ev_MT_BLL_GetMtListStatus_Rsp, ev::Ev_MT_BLL_ChangeTerminalInfo_Ntf,
    ev::Ev_MT_BLL_SetParticipantsCountSubMode_Ntf, ev::Ev_MT_BLL_Conf_ConfInfo_Ntf, ev::Ev_MT_BLL_Conf_ConfInfo_Rsp,
    ev::Ev_MT_BLL_Conf_SimpleConfInfo_Ntf, ev::Ev_MT_BLL_Conf_ConfWillEnd_Ntf, ev::Ev_MT_BLL_Conf_ProlongResult_Ntf,
    ev::Ev_MT_BLL_Conf_ModifyConfResult_Ntf, ev::Ev_MT_BLL_Conf_ChairInviteFailed_Ntf, ev::Ev_MT_BLL_Conf_ConfFailed_Ntf,
    ev::Ev_MT_BLL_Conf_ConfDelay_Ntf, ev::Ev_MT_BLL_Conf_RestTime_Ntf, ev::Ev_MT_BLL_Conf_ApplySpeak_Ntf,
    ev::Ev_MT_BLL_Conf_SpeakerPos_Ntf, ev::Ev_MT_BLL_Conf_ChairAssignSpeakRes_Ntf, ev::Ev_MT_BLL_Conf_YouAreSeeing_Ntf,
    ev::Ev_MT_BLL_Conf_YouAreSeeing_Rsp, ev::Ev_MT_BLL_Conf_ApplyChairInd_Ntf, ev::Ev_MT_BLL_Conf_Chair_Ntf,
    ev::Ev_MT_BLL_Conf_GetChairToken_Ntf, ev::Ev_MT_BLL_Conf_SendThisTerResult_Ntf, ev::Ev_MT_BLL_Conf_ApplyChimeIn_Ntf,
    ev::Ev_MT_BLL_Conf_ChimeInState_Ntf, ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, ev::Ev_MT_BLL_Conf_GetTerStatusList_Rsp,
    ev::Ev_MT_BLL_Conf_PeerVideoSrc_Ntf, ev::Ev_MT_BLL_Conf_PeerVideoSrc_Rsp, ev::Ev_MT_BLL_Conf_StartVACResult_Ntf,
    ev::Ev_MT_BLL_Conf_StopVACResult_Ntf, ev::Ev_MT_BLL_Conf_StartDiscussResult_Ntf, ev::Ev_MT_BLL_Conf_StopDiscussResult_Ntf,
    ev::Ev_MT_BLL_Conf_StartCustomMixResult_Ntf, ev::Ev_MT_BLL_Conf_StopCustomMixResult_Ntf,
    ev::Ev_MT_BLL_Conf_StartVMPResult_Ntf, ev::Ev_MT_BLL_Conf_StopVMPResult_Ntf, ev::Ev_MT_BLL_Conf_SetVMPParamResult_Ntf,
    ev::Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf, ev::Ev_MT_BLL_Conf_StopCustomVMPResult_Ntf,
    ev::Ev_MT_BLL_Conf_SetCustomVMPParamResult_Ntf, ev::Ev_MT_BLL_Conf_GetVMPParamResult_Ntf,
    ev::Ev_MT_BLL_Conf_GetCustomVMPParamResult_Ntf, ev::Ev_MT_BLL_Conf_SelectVmpResult_Ntf, ev::Ev_MT_BLL_Conf_MixParam_Rsp,
    ev::Ev_MT_BLL_Conf_MixParam_Ntf, ev::Ev_MT_BLL_Conf_CustomVmpParam_Rsp, ev::Ev_MT_BLL_Conf_SMS_Ntf,
    ev::Ev_MT_BLL_Conf_PeerVideoAlias_Ntf, ev::Ev_MT_BLL_Conf_PeerVideoAlias_Rsp, ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Ntf,
    ev::Ev_MT_BLL_Conf_SendThisTer_Ntf, ev::Ev_MT_BLL_Conf_GetSendThisTerParam_Rsp, ev::Ev_MT_BLL_Conf_RegResult_Ntf,
    ev::Ev_MT_BLL_Conf_RegResult_Rsp, ev::Ev_MT_BLL_Conf_AuthResult_Ntf, ev::Ev_MT_BLL_Conf_ChairSpecTerSendAssParam_Rsp,
    ev::Ev_MT_BLL_Conf_ChairSpecTerSendAss_Ntf, ev::Ev_MT_BLL_Conf_GetGkRegMtList_Ntf, ev::Ev_MT_BLL_FxoCallIncoming_Ntf,
    ev::Ev_MT_BLL_FxoCallLinkState_Ntf, ev::Ev_MT_BLL_FxoMakeCall_Ntf, ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Ntf,
    ev::Ev_MT_BLL_Conf_IsRecallDial_Ntf, ev::Ev_MT_BLL_Conf_IsRecallDialResult_Ntf,
    ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Ntf, ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Rsp,
    ev::Ev_MT_BLL_Conf_TerCameroPos_Ntf, ev::Ev_MT_BLL_Conf_TerGetTerCameraPos_Ntf, ev::Ev_MT_BLL_FxoCallErrorCode_Ntf,
    ev::Ev_MT_BLL_Conf_SyncApplyerList_Ntf, ev::Ev_MT_BLL_Conf_EncVidChanParam_Ntf, ev::Ev_MT_BLL_Conf_StartVidEnc_Ntf,
    ev::Ev_MT_BLL_Conf_StopVidEnc_Ntf, ev::Ev_MT_BLL_Conf_SetBitRate_Ntf, ev::Ev_MT_BLL_Conf_PeerAdjustRes_Ntf,
    ev::Ev_MT_BLL_Conf_PeerAdjustFps_Ntf, ev::Ev_MT_BLL_Conf_PeerReqIFrame_Ntf, ev::Ev_MT_BLL_Conf_AudEncChanParam_Ntf,
    ev::Ev_MT_BLL_Conf_VidEncChanParam_Ntf, ev::Ev_MT_BLL_Conf_IsNatTraver_Ntf, ev::Ev_MT_BLL_Conf_StartEnc_Ntf,
    ev::Ev_MT_BLL_Conf_StopEnc_Ntf, ev::Ev_MT_BLL_Conf_SetEncRes_Ntf, ev::Ev_MT_BLL_Conf_SetEncFps_Ntf,
    ev::Ev_MT_BLL_Conf_SetBitrate_Ntf, ev::Ev_MT_BLL_Conf_FastUpdate_Ntf, ev::Ev_MT_BLL_Conf_GetEncryptType_Rsp,
    ev::Ev_MT_BLL_HD_SetMtStreamStatusRt_Ntf, ev::Ev_MT_BLL_Conf_GetCallId_Rsp, ev::Ev_MT_BLL_Conf_GetCloseMainVid_Rsp,
    ev::Ev_MT_BLL_RtcStreamAdded_Ntf, ev::Ev_MT_BLL_RtcStreamLeft_Ntf, ev::Ev_MT_BLL_RtcPlay_Ntf, ev::Ev_MT_BLL_RtcStream_Ntf,
    ev::Ev_MT_BLL_RtcSpeakerInfo_Ntf, ev::Ev_MT_BLL_RtcMixStreamLabelChange_Ntf, ev::Ev_MT_BLL_MeetingType_Ntf,
    ev::Ev_MT_BLL_Conf_JoinAliConfParam_Ntf, ev::Ev_MT_BLL_Conf_GetAliUserDetail_Ntf, ev::Ev_MT_BLL_Conf_NtCsvAddUserRst_Ntf,
    ev::Ev_MT_BLL_Conf_RcvInvitedFromCsv_Ntf, ev::Ev_MT_BLL_Conf_MakeTerMute_Ntf, ev::Ev_MT_BLL_Conf_CancelTerMute_Ntf,
    ev::Ev_MT_BLL_ChannelState_Ntf, ev::Ev_MT_BLL_CodecTransOver_Ntf, ev::Ev_MT_BLL_CodecRecFile_Ntf,
    ev::Ev_MT_BLL_CodecTransFile_Ntf, ev::Ev_MT_BLL_NewFileCallBack_Ntf, ev::Ev_MT_BLL_CodecRecTransDiskAlarm_Ntf,
};

// The cache as bytes (records) and contents (containers), to compare.
std::string CacheImage(IMtConf& c) {
  // The result is meant for comparing one object with itself at two moments. Raw records go in
  // with their padding, so the images of two different objects may differ although their fields
  // are equal.
  std::string s;
  auto put = [&](const void* p, size_t n) { s.append(static_cast<const char*>(p), n); };
  // Copies the span of members declared from m_bRecallDial up to, but not including, m_vecVipList.
  // It depends on the order of declaration: just plain records may stand in the span, and a new
  // member outside the two spans is compared only if it gets a line of its own here.
  put(&c.m_bRecallDial, reinterpret_cast<const char*>(&c.m_vecVipList) - reinterpret_cast<const char*>(&c.m_bRecallDial));
  // The second run of plain records, between the containers that are written out entry by entry
  // below.
  put(&c.m_tCurPollMt, reinterpret_cast<const char*>(&c.m_mapChanSeeing) - reinterpret_cast<const char*>(&c.m_tCurPollMt));
  for (const auto& v : c.m_vecVipList) put(&v, sizeof v);
  for (const auto& [k, v] : c.m_mapChanSeeing) put(&k, sizeof k), put(&v, sizeof v);
  for (auto* l : {&c.m_vecHoldConfList, &c.m_vecBookConfList, &c.m_vecTempConfList})
    for (const auto& v : *l) put(&v, sizeof v);
  for (const auto& [k, v] : c.m_mapOnLineTer) put(&v, sizeof v);
  for (const auto& [k, v] : c.m_mapTerStatus) put(&v, sizeof v);
  // These lists go in by size alone, so a change that keeps the number of applicants does not
  // show. The semicolon keeps sizes apart: 1 and 21 would otherwise read like 12 and 1.
  for (auto* l : {&c.m_vecApplySpeak, &c.m_vecApplyChair, &c.m_vecApplyChimeIn, &c.m_vecApplyCancelMute})
    s += std::to_string(l->size()) + ";";
  for (const auto& [k, v] : c.m_mapRtcStream) put(&v, sizeof v);
  return s;
}

TEST_F(ConfNtfTest, MissingOrMistypedBodiesPostNothingAndChangeNothing) {
  // A cache with something in it.
  Link("emCallMCC");
  Deliver(ev::Ev_MT_BLL_Conf_TerLabel_Ntf, {{"mt.TMtId", Id(1, 3)}, {"mt.TBOOL32", "value: true"}});
  Deliver(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf, {{"mt.TRpMtInfo", TerList(4)}});
  Deliver(ev::Ev_MT_BLL_Conf_ApplySpeak_Ntf, {{"mt.TMtId", Id(1, 2)}});
  Deliver(ev::Ev_MT_BLL_RtcStream_Ntf, {{"mt.TRtcStreamList", Streams({{"a", 1}})}});
  Deliver(ev::Ev_MT_BLL_Conf_ConfList_Rsp, ListPage(0, 1, 2));
  // Taken once after the cache is filled; each handler in the loop is held against this same
  // image.
  const std::string before = Read([](IMtConf& c) { return CacheImage(c); });
  ClearEvents();
  for (const char* name : kNeedBodies) {
    SCOPED_TRACE(name);
    Deliver(name, {});
    // The second delivery has a body, but of a type the handler does not expect, so a handler that
    // merely counted bodies would go on and be caught.
    Deliver(name, {{"mt.TSubsMsgID", ""}});
    EXPECT_TRUE(Events().empty());
    // Compared inside EXPECT_TRUE, so a mismatch does not print the binary images.
    EXPECT_TRUE(Read([](IMtConf& c) { return CacheImage(c); }) == before);
    // Keeps an event posted by one name from failing the names after it.
    ClearEvents();
  }
  Deliver(ev::Ev_MT_BLL_ImQuantum_Ntf, {{"mt.TU32", "value: 1"}});  // the IM package's name
  EXPECT_TRUE(Events().empty());
}

}  // namespace conf_ntf_test

namespace conf_ntf_test {

// The object on its own, as the factory makes it: Init's values, the
// construction defaults that the reset keeps, its interfaces, and nothing
// handled after Exit.
TEST(ConfObjectTest, InitValuesInterfacesAndExit) {
  IMtApiIF* obj = nullptr;
  // The factory returns 0 on success and hands over one reference, which the last Release at the
  // end of the test gives back.
  ASSERT_EQ(CreateVcObject(CLSID_CMtConf, &obj, nullptr), 0u);
  auto* conf = static_cast<IMtConf*>(obj);
  conf->SetNotifyCallback([](uint32_t, const void*, const void*, uint32_t, uint32_t, uint16_t) -> uint32_t { return 0; });
  {
    std::lock_guard<std::mutex> lock(conf->ObjectLock());
    // The flag starts at 1, unlike the fields around it that the reset brings to zero.
    EXPECT_EQ(conf->m_bRecallDial, 1);
    EXPECT_EQ(conf->m_tViewTerParam.emType, 0) << "Init's reset clears the construction default";
    EXPECT_EQ(conf->m_tAssRcvStreamStatus.atAssVidStatus[2].tPcAssSrc.emAppType, 10) << "kept by the reset";
    EXPECT_EQ(conf->m_tAssRcvStreamStatus.atAssVidStatus[2].tPcAssSrc.emAuthType, 3);
    EXPECT_TRUE(objtest::AllZero(conf->m_tAssSndStreamStatus));
    EXPECT_EQ(conf->m_tConfInfo.tVmpParam.atMtItem[0].emMtType, 0);
  }
  void* out = nullptr;
  // A successful query adds a reference. The Release that follows returns the number left, 1,
  // which is the factory's own.
  EXPECT_EQ(obj->QueryInterface(IID_IMtConf, &out, 0), 0u);
  EXPECT_EQ(out, obj);
  EXPECT_EQ(obj->Release(), 1);
  EXPECT_EQ(obj->QueryInterface(IID_IMtApiIF, &out, 0), 0u);
  EXPECT_EQ(obj->Release(), 1);
  // out still points to the object from the query before, so finding it null shows that a refused
  // query overwrites it. No reference was added, hence no Release here.
  EXPECT_EQ(obj->QueryInterface(IID_IMtFSet, &out, 0), 1u);
  EXPECT_EQ(out, nullptr);

  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  mt::TMtCallLinkSate link;
  link.set_call_state(mt::emCallMCC);
  msg.AddBody(link);
  // 1 means the message was handled, which stores state 9.
  EXPECT_EQ(obj->HandleMsg(&msg, 0, 0), 1u);
  EXPECT_EQ(obj->Exit(), 0u);
  // A different state is sent after Exit, so that a handler still at work would change the stored
  // 9 to 8.
  link.set_call_state(mt::emCallP2P);
  CMtMsg again;
  again.SetMsgId(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  again.AddBody(link);
  EXPECT_EQ(obj->HandleMsg(&again, 0, 0), 0u);
  {
    std::lock_guard<std::mutex> lock(conf->ObjectLock());
    // The cache can still be read after Exit, because the object lives until its last reference is
    // released.
    EXPECT_EQ(conf->m_tMtCallLinkState.emCallState, 9);
  }
  // The last reference: from here on neither obj nor conf may be used.
  EXPECT_EQ(obj->Release(), 0);
}

// ---- the bounds of the caches that single notifications grow ------------------

// Each cache holds at most what one full list carries (256): at the bound a
// new key drops the entry that arrived first (not the first in key order),
// a known key is replaced in place, and a list's order is its arrival
// order. Arrival k carries the key 1000 - k, so arrival order and key order
// run opposite.
TEST_F(ConfNtfTest, GrownCachesStopAtTheirBoundAndDropTheOldest) {
  // One way for a cache to grow, written as functions so that a single loop below can run the same
  // steps on each. holds is called inside Read, on an object already locked, and must not lock it
  // again. count is called outside Read and checks the number that callers of the API get.
  struct Case {
    const char* what;
    std::function<void(uint32_t key)> add;  // one notification of a new (or known) key
    // The list that sets up the arrival order (keys in list order); empty: none.
    std::function<void(const std::vector<uint32_t>& keys)> list;
    std::function<bool(IMtConf&, uint32_t key)> holds;
    std::function<uint32_t()> count;  // through the entry function
  };
  const auto deliver = [this](std::string_view name, const std::vector<Body>& bodies) { Deliver(name, bodies); };
  // The label text fits a terminal's info and its status alike, and can be wrapped as mt_info or
  // mt_status for the list forms.
  const auto ter = [](uint32_t key) { return "label { " + Id(1, key) + " }"; };
  const auto stream = [](uint32_t key) { return "stream { streamid: \"s" + std::to_string(key) + "\" }"; };
  const auto onlineHolds = [](IMtConf& c, uint32_t key) { return c.m_mapOnLineTer.count(TMtId_Api{1, key}) == 1; };
  const auto statusHolds = [](IMtConf& c, uint32_t key) { return c.m_mapTerStatus.count(TMtId_Api{1, key}) == 1; };
  const auto streamHolds = [](IMtConf& c, uint32_t key) { return c.m_mapRtcStream.count("s" + std::to_string(key)) == 1; };
  const auto online = [] {
    uint32_t n = 0;
    EXPECT_EQ(ZrtMt_GetConfMtMemberNum(&n, 1), 0u);
    return n;
  };
  const auto statuses = [] {
    uint32_t n = 0;
    EXPECT_EQ(ZrtMt_GetConfMtMemberStatusNum(&n, 1), 0u);
    return n;
  };
  const auto streams = [] {
    // This entry function counts in sixteen bits; the result is widened so that the three counters
    // share one signature.
    uint16_t n = 0;
    EXPECT_EQ(ZrtMt_GetRtcStreamNum(&n, 1), 0u);
    return uint32_t(n);
  };
  // Rows with {} in the place of the list fill the cache by single notifications. The others fill
  // it with one full list, which must set up the same arrival order for the notifications that
  // follow.
  const Case cases[] = {
      {"terminals that join",
       [ter, deliver](uint32_t key) { deliver(ev::Ev_MT_BLL_Conf_TerJoin_Ntf, {{"mt.TMtInfo", ter(key)}}); },
       {}, onlineHolds, online},
      {"terminals that change",
       [ter, deliver](uint32_t key) {
         deliver(ev::Ev_MT_BLL_ChangeTerminalInfo_Ntf, {{"mt.TMtInfo", ter(key)}});
       },
       {}, onlineHolds, online},
      {"joins after an online list",
       [ter, deliver](uint32_t key) { deliver(ev::Ev_MT_BLL_Conf_TerJoin_Ntf, {{"mt.TMtInfo", ter(key)}}); },
       [ter, deliver](const std::vector<uint32_t>& keys) {
         std::string list;
         for (uint32_t key : keys) list += "mt_info { " + ter(key) + " } ";
         deliver(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf, {{"mt.TRpMtInfo", list}});
       },
       onlineHolds, online},
      {"terminal statuses",
       [ter, deliver](uint32_t key) {
         deliver(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, {{"mt.TMtEntityStatus", ter(key)}});
       },
       {}, statusHolds, statuses},
      {"statuses after a status list",
       [ter, deliver](uint32_t key) {
         deliver(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, {{"mt.TMtEntityStatus", ter(key)}});
       },
       [ter, deliver](const std::vector<uint32_t>& keys) {
         std::string list;
         for (uint32_t key : keys) list += "mt_status { " + ter(key) + " } ";
         deliver(ev::Ev_MT_BLL_Conf_GetTerStatusList_Rsp, {{"mt.TRpMtEntityStatus", list}});
       },
       statusHolds, statuses},
      {"added streams",
       [stream, deliver](uint32_t key) {
         deliver(ev::Ev_MT_BLL_RtcStreamAdded_Ntf, {{"mt.TRtcStreamList", stream(key)}});
       },
       {}, streamHolds, streams},
      {"added streams after a full list",
       [stream, deliver](uint32_t key) {
         deliver(ev::Ev_MT_BLL_RtcStreamAdded_Ntf, {{"mt.TRtcStreamList", stream(key)}});
       },
       [stream, deliver](const std::vector<uint32_t>& keys) {
         std::string list;
         for (uint32_t key : keys) list += stream(key) + " ";
         deliver(ev::Ev_MT_BLL_RtcStream_Ntf, {{"mt.TRtcStreamList", list}});
       },
       streamHolds, streams},
  };
  constexpr uint32_t kBound = 256;
  // Arrivals 0 to 255 get the keys 1000 down to 745, and the two past the bound get 744 and 743.
  const auto keyOf = [](uint32_t arrival) { return 1000 - arrival; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Link("emCallIdle");  // the end of a call empties every cache
    // The case stops here if something is left over, since older entries would be dropped first
    // and shift the results below.
    ASSERT_EQ(c.count(), 0u);
    // An empty std::function tests false, which selects the filling by single notifications.
    if (c.list) {
      std::vector<uint32_t> keys;
      for (uint32_t k = 0; k < kBound; ++k) keys.push_back(keyOf(k));
      c.list(keys);
    } else {
      for (uint32_t k = 0; k < kBound; ++k) c.add(keyOf(k));
    }
    ClearEvents();
    // At the bound: all there; a known key again drops nothing.
    EXPECT_EQ(c.count(), kBound);
    // Key 1000 once more. Were it taken for a new entry, the cache would drop one of the others,
    // and the loop below would find it gone.
    c.add(keyOf(0));
    EXPECT_EQ(c.count(), kBound);
    Read([&](IMtConf& conf) {
      for (uint32_t k = 0; k < kBound; ++k) EXPECT_TRUE(c.holds(conf, keyOf(k))) << "arrival " << k;
      return 0;
    });
    // Past it: each new key drops the oldest arrival, the replaced one included.
    c.add(keyOf(kBound));
    EXPECT_EQ(c.count(), kBound);
    Read([&](IMtConf& conf) {
      // Key 744 pushes out key 1000, although 1000 was replaced a moment ago: replacing an entry
      // does not renew its place in the arrival order.
      EXPECT_FALSE(c.holds(conf, keyOf(0)));
      EXPECT_TRUE(c.holds(conf, keyOf(1)));
      EXPECT_TRUE(c.holds(conf, keyOf(kBound)));
      return 0;
    });
    c.add(keyOf(kBound + 1));
    EXPECT_EQ(c.count(), kBound);
    Read([&](IMtConf& conf) {
      // Key 743 takes out 999, the next oldest, so the order holds beyond the first drop.
      EXPECT_FALSE(c.holds(conf, keyOf(1)));
      EXPECT_TRUE(c.holds(conf, keyOf(2)));
      EXPECT_TRUE(c.holds(conf, keyOf(kBound + 1)));
      // Nothing beyond the bound is kept on the side.
      EXPECT_LE(conf.m_arrOnLineTer.size(), kBound);
      // The m_arr members are held to the same bound as the maps; otherwise they could go on
      // growing while the visible counts stay at 256.
      EXPECT_LE(conf.m_arrTerStatus.size(), kBound);
      EXPECT_LE(conf.m_arrRtcStream.size(), kBound);
      return 0;
    });
    ClearEvents();
  }
}

// A terminal that left and joins again arrives anew: the next drop takes
// the one that stayed longest.
TEST_F(ConfNtfTest, ATerminalThatLeavesAndComesBackIsTheNewest) {
  // Fills the map to its bound with terminals 1 to 256 in that order, so terminal 1 is the oldest.
  for (uint32_t ter = 1; ter <= 256; ++ter) Deliver(ev::Ev_MT_BLL_Conf_TerJoin_Ntf, {{"mt.TMtInfo", "label { " + Id(1, ter) + " }"}});
  Deliver(ev::Ev_MT_BLL_Conf_TerLeft_Ntf, {{"mt.TMtId", Id(1, 1)}});
  // The leave made room, so this join brings the map back to 256 without dropping anyone.
  Deliver(ev::Ev_MT_BLL_Conf_TerJoin_Ntf, {{"mt.TMtInfo", "label { " + Id(1, 1) + " }"}});
  // The 257th terminal forces a drop. Had the leave kept terminal 1's old place in the order, 1
  // would go; as it arrived anew, terminal 2 is the oldest and goes instead.
  Deliver(ev::Ev_MT_BLL_Conf_TerJoin_Ntf, {{"mt.TMtInfo", "label { " + Id(1, 900) + " }"}});
  Read([](IMtConf& c) {
    EXPECT_EQ(c.m_mapOnLineTer.size(), 256u);
    EXPECT_EQ(c.m_mapOnLineTer.count(TMtId_Api{1, 1}), 1u);
    EXPECT_EQ(c.m_mapOnLineTer.count(TMtId_Api{1, 2}), 0u);
    EXPECT_EQ(c.m_mapOnLineTer.count(TMtId_Api{1, 900}), 1u);
    return 0;
  });
  ClearEvents();
}

}  // namespace conf_ntf_test
