// Entry functions on callers' threads racing what the API task and the
// session's creation change under them: the session's destroy and
// re-creation (the package's session map) and a login's re-bind (every
// member's session binding, read by each post). Run under the thread
// sanitizer (tools/sanitize.sh thread) this shows every shared read
// guarded; in a plain run it shows that nothing deadlocks or crashes.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "mtapi/mtapi.h"
#include "mtapi/mtapi_vc.h"
#include "mtapitesting/api_events.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtremotectrl.h"
#include "mtvc_objref.h"
#include "structcommon.pb.h"
#include "vc_fixture.h"

namespace {

class VcRaceTest : public vctest::VcApiTest {};

// Posts through session 1's remote-control object, as an entry function
// does, while the round's budget lasts (the bus then goes idle, so that
// the test's thread can wait for the API task); counts what went out and
// what found no set.
void VcRaceEntries(const std::atomic<bool>& stop, std::atomic<int>& budget, std::atomic<uint32_t>& posted,
                   std::atomic<uint32_t>& missed) {
  while (!stop.load()) {
    MtVcObjRef<IMtRemoteCtrl> o(1, IID_IMtRemoteCtrl);
    if (!o) {
      missed.fetch_add(1);
      (void)CheckVcSession(1);
      std::this_thread::yield();
      continue;
    }
    if (budget.fetch_sub(1) <= 0) {
      std::this_thread::yield();
      continue;
    }
    if (o->PostBodies(ev::Ev_MT_BLL_GetMTInfo_Req) == 0) posted.fetch_add(1);
  }
}

TEST_F(VcRaceTest, EntriesRacingADestroyAndAReBindStayConsistent) {
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> posted{0};
  std::atomic<uint32_t> missed{0};
  std::atomic<int> budget{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 3; ++i)
    callers.emplace_back(VcRaceEntries, std::cref(stop), std::ref(budget), std::ref(posted), std::ref(missed));
  mt::TMtcLoginRet ok;
  ok.set_result(true);
  CMtMsg login;
  login.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
  login.AddBody(ok);
  for (int round = 0; round < 20; ++round) {
    // The re-bind runs on the API task while the callers post.
    budget = 40;
    DeliverMsg(login);
    ASSERT_EQ(ZrtMt_DestroySession(1), 0u) << round;
    ASSERT_EQ(CreateSessionOne(), 1u) << round;
    bus_.RunUntilIdle();
    ASSERT_EQ(CheckVcSession(1), 0u) << round;
  }
  stop = true;
  for (std::thread& t : callers) t.join();
  EXPECT_GT(posted.load(), 0u);
  bus_.RunUntilIdle();
  ClearPosted();
}

// The observer is called on the API task under the API lock while a handler
// runs; an entry function called from there reads the package's map and
// posts without waiting for anything the task holds.
uint32_t g_vcRaceFromObserver = 99;

uint32_t VcRaceObserver(uint32_t eventId, const void* p1, const void* p2, uint32_t len1, uint32_t len2,
                        uint16_t sessionId) {
  if (eventId == 1025) {
    MtVcObjRef<IMtRemoteCtrl> o(1, IID_IMtRemoteCtrl);
    g_vcRaceFromObserver = o ? o->PostBodies(ev::Ev_MT_BLL_GetMTInfo_Req) : 1;
    (void)CheckVcSession(1);
  }
  return mtapitesting::RecordApiEvent(eventId, p1, p2, len1, len2, sessionId);
}

TEST_F(VcRaceTest, AnObserverCallingAnEntryFunctionDoesNotDeadlock) {
  ASSERT_EQ(ZrtMt_SetNotifyCallback(&VcRaceObserver), 0u);
  mt::TMtcLoginRet ok;
  ok.set_result(true);
  CMtMsg login;
  login.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
  login.AddBody(ok);
  g_vcRaceFromObserver = 99;
  DeliverMsg(login);  // fails when the API task does not finish
  EXPECT_EQ(EventsOf(1025).size(), 1u);
  EXPECT_EQ(g_vcRaceFromObserver, 0u) << "the entry posted from inside the observer";
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_GetMTInfo_Req));
}

}  // namespace
