#pragma once
// Test support of the adapters on the real client API of this process: the
// bus harness (manual clock) with a fake access application as the
// session's gateway, the owner started as the desktop starts it
// (CreateApiInstances(0): the API core, its packages and session 1 with the
// owner's callback), session 1 logged in by the gateway's answer. What the
// session posts to the gateway can be checked message by message; messages
// from the gateway are delivered as it delivers them; notifications are
// recorded as by CtrlTest (the queues drained by hand).
//
//   class MyTest : public ctrltest::CtrlApiTest {};
//   TEST_F(MyTest, MakeCall) {
//     EXPECT_EQ(MtEntityPtr()->GetConfCtrl()->MakeCallCmd("1234", 2048, 5), 0u);
//     EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, {{"mt.TString", "value: \"1234\""}}));
//     ExpectNothingPosted();
//     Deliver(ev::Ev_MT_BLL_..._Ntf, {{"mt.TU32", "value: 7"}});
//     Drain();
//     EXPECT_EQ(NotesOf(2030).size(), 1u);
//   }

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "mtbustest/bus_harness.h"
#include "mtapitesting/posted_log.h"
#include "mtbustest/scenario.h"

class CMtMsg;

namespace ctrltest {

class CtrlApiTest : public ::testing::Test {
 protected:
  // The inner password of session 1 in these tests.
  static constexpr const char* kInnerPwd = "ctrl-inner-secret";

  CtrlApiTest();
  void SetUp() override;
  void TearDown() override;

  // The gateway delivers the message to session 1; returns when the API
  // application handled it (the bus is idle). Bodies in text form.
  void Deliver(std::string_view name, const std::vector<mtbustest::Body>& bodies = {});
  void DeliverMsg(const CMtMsg& msg);

  // The oldest message session 1 posted to the gateway that no check took
  // yet must be `name` with these bodies as a subset (fields a body names
  // hold those values) and, with bodyCount >= 0, exactly that many bodies.
  // Takes it; false (and a failure) otherwise.
  bool ExpectPosted(std::string_view name, const std::vector<mtbustest::Body>& bodies = {}, int bodyCount = -1,
                    mtbustest::Where loc = mtbustest::Where::Here());
  // Nothing posted that no check took.
  void ExpectNothingPosted(mtbustest::Where loc = mtbustest::Where::Here());
  void ClearPosted();
  // The names of what was posted and not taken, oldest first.
  std::vector<std::string> PostedNames();
  // The oldest message posted that no check took yet, left for the check (a
  // test reads a field the component chose before it checks the message);
  // null when there is none.
  std::shared_ptr<const mtbustest::Received> PeekPosted();

  // Runs `fn` through the bus (a session destroyed, a package stopped),
  // then forgets what was posted meanwhile; false (nothing forgotten) when
  // the bus does not get idle.
  template <class F>
  bool CallThenClearPosted(F&& fn) {
    bus_.Call(std::forward<F>(fn));
    if (!bus_.RunUntilIdle()) return false;
    ClearPosted();
    return true;
  }

  // Every request of `reqs` (its `what` and `call(ctrl, records)`) answers
  // `result` and posts nothing.
  template <class Ctrl, class Records, class Req>
  void ExpectEachAnswersAndPostsNothing(Ctrl& ctrl, Records& records, const std::vector<Req>& reqs, uint32_t result,
                                        mtbustest::Where loc = mtbustest::Where::Here()) {
    for (const Req& q : reqs) {
      SCOPED_TRACE(q.what);
      EXPECT_EQ(q.call(ctrl, records), result);
      ExpectNothingPosted(loc);
    }
  }

  // Notifications, as CtrlTest records them.
  void Observe(std::initializer_list<uint32_t> events);
  size_t Drain();
  std::vector<Note> NotesOf(uint32_t event) const;
  void ClearNotes();

  mtbustest::BusHarness bus_;
  mtbustest::FakePeer access_;
  PrintLines print_;

 private:
  void Collect();
  mtapitesting::PostedLog posted_;
  NoteRecorder notes_;
};

}  // namespace ctrltest
