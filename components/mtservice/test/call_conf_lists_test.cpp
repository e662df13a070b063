// The conference list (an answer for the asking session only, along the
// request's route), the detail and room-number forwarders, and the rows of
// this share in call control's maps and subscription.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_conf_fixture.h"
#include "call_core_env.h"
#include "mtabstractinstance/mtapps.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

using namespace mtbustest::rows;
using callconftest::CallConfFixture;
using callouttest::kPaUserData;
using mtpbtest::Str;
using mtpbtest::U32;
using svctest::FromText;

// The map holds every name of this share and both timers; the subscription
// holds every name but the list's answer, which comes back only along its
// request's route.
TEST(CallConfLists, ListAnswerIsMappedButNotSubscribed) {
  mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{true, false});
  mtbustest::FakePeer dispatch = bus.Fake(kMtDispatchApp);
  callcoretest::CallObject call;
  call->BuildMsgMap();
  bus.RunUntilIdle();
  auto sub = dispatch.Expect(ev::Ev_MT_Subscribe_Cmd);
  const auto* ids = sub.Found() ? sub.Msg().GetBody<mt::TSubsMsgID>(0) : nullptr;
  ASSERT_NE(ids, nullptr);
  dispatch.ExpectNothingElse();
  const std::vector<std::string> subscribed(ids->msgid().begin(), ids->msgid().end());
  const auto isSubscribed = [&](const char* name) {
    return std::find(subscribed.begin(), subscribed.end(), name) != subscribed.end();
  };
  const char* const names[] = {
      ev::Ev_MT_BLL_Conf_JoinConf_Cmd,          ev::Ev_Mtpa_JoinConfResult_Rsp,
      ev::Ev_MT_BLL_Conf_CreateConf_Cmd,        ev::Ev_Mtpa_CreateConfResult_Rsp,
      ev::Ev_MT_BLL_Conf_GetConfList_Req,       ev::Ev_MT_BLL_Conf_GetConfDetailInfo_Cmd,
      ev::Ev_Mtpa_GetConfDetailInfo_Rsp,        ev::Ev_MT_BLL_Conf_GetRoomNum_Cmd,
      ev::Ev_Mtpa_RoomNum_Rsp,                  ev::Ev_MT_BLL_Conf_JoinAliConf_Cmd,
  };
  for (const char* name : names) {
    EXPECT_TRUE(call->IsMsgRegistered(name)) << name;
    EXPECT_TRUE(isSubscribed(name)) << name;
  }
  EXPECT_TRUE(call->IsMsgRegistered(ev::Ev_Mtpa_ConfList_Rsp));
  EXPECT_FALSE(isSubscribed(ev::Ev_Mtpa_ConfList_Rsp));
  EXPECT_TRUE(call->IsTimerRegistered(CMtCall::kTimerCreateConf));
  EXPECT_TRUE(call->IsTimerRegistered(CMtCall::kTimerJoinConf));
}

// A page of the list with one conference.
mt::TRpMtConfNameInfo CallConfPage(const std::string& e164) {
  return FromText<mt::TRpMtConfNameInfo>("conf_name_info { conf_name: \"c\" conf_e164: \"" + e164 + "\" }");
}

// Two sessions ask for lists; the protocol side answers in the other order
// and in pages; each session gets its own pages and nothing of the other's.
TEST(CallConfLists, ListPagesReachTheAskingSessionOnly) {
  CallConfFixture f;
  mtbustest::FakePeer other = f.Bus().Fake("ui2");
  f.Ui().Send(ev::Ev_MT_BLL_Conf_GetConfList_Req, U32(0));
  other.Send(ev::Ev_MT_BLL_Conf_GetConfList_Req, U32(1));

  auto first = f.Pa().Expect(ev::Ev_Mtpa_GetConfList_Req);
  first.WithBodyCount(1).WithBody(0, U32(0)).WithPath({f.Ui().Key()}).WithUserData(kPaUserData);
  auto second = f.Pa().Expect(ev::Ev_Mtpa_GetConfList_Req);
  second.WithBodyCount(1).WithBody(0, U32(1)).WithPath({other.Key()}).WithUserData(kPaUserData);

  const mt::TU32 holdType = U32(0);
  const mt::TU32 bookType = U32(1);
  const mt::TU32 more = U32(1);
  const mt::TU32 last = U32(0);
  const mt::TRpMtConfNameInfo bookPage = CallConfPage("B1");
  const mt::TRpMtConfNameInfo holdPage1 = CallConfPage("H1");
  const mt::TRpMtConfNameInfo holdPage2 = CallConfPage("H2");
  f.Pa().Reply(second, ev::Ev_Mtpa_ConfList_Rsp, {bookType, last, bookPage});
  f.Pa().Reply(first, ev::Ev_Mtpa_ConfList_Rsp, {holdType, more, holdPage1});
  f.Pa().Reply(first, ev::Ev_Mtpa_ConfList_Rsp, {holdType, last, holdPage2});
  f.Bus().RunUntilIdle();

  other.Expect(ev::Ev_MT_BLL_Conf_ConfList_Rsp).WithBodyCount(3).WithBody(2, bookPage).WithPath({});
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_ConfList_Rsp).WithBodyCount(3).WithBody(1, more).WithBody(2, holdPage1);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_ConfList_Rsp).WithBodyCount(3).WithBody(1, last).WithBody(2, holdPage2);
  other.ExpectNothingElse();
  f.ExpectNothingElse();
}

// An answer that names no asker on its route is dropped: posted without a
// session it would reach every subscriber of the list.
TEST(CallConfLists, ListAnswerWithoutAnAskerIsDropped) {
  CallConfFixture f;
  mtbustest::FakePeer listener = f.Bus().Fake("listener");
  listener.Subscribe({ev::Ev_MT_BLL_Conf_ConfList_Rsp});
  f.Bus().RunUntilIdle();
  CMtMsg rsp = svctest::Msg(ev::Ev_Mtpa_ConfList_Rsp, U32(0), U32(0), CallConfPage("H1"));
  rsp.SetSessionId(std::to_string(MtAppInsId(kMtServiceApp)) + "*0");  // to the service, as an answer
  f.Pa().Send(rsp);
  f.Bus().RunUntilIdle();
  listener.ExpectNothingElse();
  f.ExpectNothingElse();

  // A list request without its type asks nothing.
  f.Ui().Send(ev::Ev_MT_BLL_Conf_GetConfList_Req, Str("0"));
  f.ExpectNothingElse();
}

// Details and room numbers: the requests go to the protocol side with their
// bodies, the answers to every subscriber of the desktop side.
TEST(CallConfLists, DetailAndRoomForwardersKeepTheBodies) {
  CallConfFixture f;
  mtbustest::Scenario s(f.Bus());
  f.AddTo(s);
  const char kDetail[] = "new_conf_base_info { conf_name: \"weekly\" conf_e164: \"0009\" } bitrate: 2048";
  const mtbustest::Row table[] = {
      Send("ui", ev::Ev_MT_BLL_Conf_GetConfDetailInfo_Cmd, {{"mt.TString", "value: \"0009\""}}),
      Expect("mtpa", ev::Ev_Mtpa_GetConfDetailInfo_Req, {{"mt.TString", "value: \"0009\""}}).UserData(kPaUserData),
      Send("mtpa", ev::Ev_Mtpa_GetConfDetailInfo_Rsp, {{"mt.TU32", "value: 0"}, {"mt.TMtConfDetailInfo", kDetail}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_GetConfDetailInfo_Ntf,
             {{"mt.TU32", "value: 0"}, {"mt.TMtConfDetailInfo", kDetail}}),
      Send("ui", ev::Ev_MT_BLL_Conf_GetRoomNum_Cmd),
      Expect("mtpa", ev::Ev_Mtpa_GetRoomNum_Req).UserData(kPaUserData),
      Send("mtpa", ev::Ev_Mtpa_RoomNum_Rsp, {{"mt.TU32", "value: 12"}, {"mt.TU32", "value: 5"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_RoomNum_Ntf, {{"mt.TU32", "value: 12"}, {"mt.TU32", "value: 5"}}),
  };
  ASSERT_TRUE(s.Run(table));
  f.ExpectNothingElse();
}

}  // namespace
