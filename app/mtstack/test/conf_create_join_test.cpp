// Conferences over the whole stack, after the login at the address server,
// the registration at the RTC server and the platform login: the desktop
// session creates an instant meeting through the meeting API (fake web API)
// and the RTC server (fake) calls the terminal into it, which answers by
// itself and gets media with the second media peer; a join by conference
// type becomes an RTC call or ends at once; the conference list comes back
// in pages to the asking session only; a creation the platform refuses
// leaves the terminal free to call.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structrest.pb.h"

namespace confcreatejoin {
namespace {

using mtbustest::Expectation;
using mtbustest::FakePeer;
using mtpbtest::U32;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

// The answers to a session's requests come along the request's route, so
// the asking session subscribes to none of them: the bus hands a message
// both to the session its header names and to every subscriber of its name,
// and the gateway passes each copy to the session on the route (a session
// subscribed to an answer gets it twice). Where the other session
// subscribes to an answer, an answer that lost its route would reach it.

// The meeting the desktop creates.
constexpr char kConfName[] = "Standup";

std::string ConfText(const Expectation& answer, uint32_t index) {
  const auto* text = answer.Found() ? answer.Msg().GetBody<mt::TString>(index) : nullptr;
  return text != nullptr ? text->value() : "<none>";
}

// An instant meeting of `members` (account numbers).
mt::TMTInstantConference ConfInstant(const std::vector<std::string>& members) {
  mt::TMTInstantConference conf;
  conf.set_name(kConfName);
  conf.set_duration(60);
  conf.set_bitrate(1024);
  conf.set_meetingtype(mt::emRestMeetingType_Sfu);
  for (const std::string& account : members) {
    mt::TMTInviteMember* member = conf.add_invitemembers();
    member->set_name(account);
    member->set_account(account);
    member->set_accounttype(mt::emAddrE164);
    member->set_protocol(mt::emrtc);
  }
  return conf;
}

mt::TMtJoinConfParam ConfJoin(const std::string& e164, mt::EmRestMeetingSafeType type) {
  mt::TMtJoinConfParam join;
  join.set_call_rate(1024);
  join.set_conf_e164(e164);
  join.set_is_dial(false);
  join.set_conf_name(kConfName);
  join.set_conf_type(type);
  return join;
}

// The session hangs up; the call ends idle with the normal reason.
void ConfHangUp(WholeStack& stack) {
  stack.Watch().Clear();
  stack.Session().Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, U32(mt::emDisconnect_Normal));
  ASSERT_TRUE(stack.ArrivedInOrder(stack.Watch(), {ev::Ev_Mtpa_Hangup_Cmd, ev::Ev_Mtpa_CallDisconnected_Ntf}));
  mt::TMtCallLinkSate idle;
  const std::vector<uint32_t> states = stack.LinkStatesUntil(mt::emCallIdle, &idle);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), static_cast<uint32_t>(mt::emCallIdle));
  EXPECT_EQ(idle.call_dis_reason(), mt::emDisconnect_Normal);
}

// The session creates an instant meeting that lists its own account: the
// platform creates it, the answer reaches the session alone, the RTC server
// calls the terminal into it and the call is answered without the user; it
// carries media both ways and the hang-up ends it.
TEST(ConfCreateJoin, CreatedMeetingCallsInAndIsAnsweredWithMedia) {
  if (!mtstacktest::kMediaRuns) GTEST_SKIP() << mtstacktest::kNoMediaReason;
  WholeStack stack;
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  FakePeer& watch = stack.Watch();
  stack.SignedIn();
  if (HasFatalFailure()) return;

  stack.Other().Subscribe({ev::Ev_MT_BLL_RestCreateConference_Rsp});
  watch.Subscribe({ev::Ev_Mtpa_CallIncoming_Ntf, ev::Ev_Mtpa_AcceptCall_Cmd});
  watch.Clear();
  session.Send(ev::Ev_MT_BLL_RestCreateConference_Req, ConfInstant({"0512110000099", apstest::kFakeE164}));

  Expectation created = session.Await(ev::Ev_MT_BLL_RestCreateConference_Rsp, kWait);
  ASSERT_TRUE(created.Found()) << "no creation answer";
  EXPECT_EQ(WholeStack::RestErrorId(created), 1000u);
  EXPECT_EQ(ConfText(created, 1), mtstacktest::kCreatedConfId);
  EXPECT_EQ(ConfText(created, 2), mtstacktest::kCreatedMeetingId);
  const std::vector<webapitest::FakeRequest> posts = mtstacktest::WebRequests(stack, "POST", "/api/v1/mc/confs");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_NE(posts[0].body.find(kConfName), std::string::npos) << posts[0].body;
  EXPECT_NE(posts[0].body.find(apstest::kFakeE164), std::string::npos) << posts[0].body;

  // The platform's RTC server calls the terminal into the new meeting.
  const size_t connectsBefore = stack.Rtc().Count("connect");
  const std::string callid = stack.Rtc().CallTerminal("", mtstacktest::kCreatedConfId, kConfName);
  ASSERT_FALSE(callid.empty());
  ASSERT_TRUE(stack.ArrivedInOrder(watch,
                              {ev::Ev_Mtpa_CallIncoming_Ntf, ev::Ev_Mtpa_AcceptCall_Cmd,
                               ev::Ev_Mtpa_CallConnected_Ntf}))
      << stack.Rtc().Log();
  Expectation incoming = watch.Prepone(ev::Ev_Mtpa_CallIncoming_Ntf);
  const auto* in = incoming.Found() ? incoming.Msg().GetBody<mt::TMtCallParam>(0) : nullptr;
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->conf_protocol(), mt::emrtc);
  EXPECT_EQ(in->conf_base_info().conf_id(), mtstacktest::kCreatedConfId);
  // Answered by the terminal itself: no ringing state on the way.
  const std::vector<uint32_t> states = stack.LinkStatesUntil(mt::emCallMCC);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), static_cast<uint32_t>(mt::emCallMCC));
  EXPECT_EQ(std::count(states.begin(), states.end(), static_cast<uint32_t>(mt::emCallIncoming)), 0)
      << "the call waited for the user";
  ASSERT_TRUE(stack.WaitFrames("connect", connectsBefore + 1)) << stack.Rtc().Log();
  const std::vector<Json::Value> connects = stack.Rtc().Frames("connect");
  ASSERT_FALSE(connects.empty());
  EXPECT_EQ(connects.back()["callid"].asString(), callid);

  // Media both ways, as for a dialled meeting.
  ASSERT_TRUE(stack.ArrivedInOrder(watch, {ev::Ev_MT_GetOffer_Cmd, ev::Ev_MT_GetOffer_Ntf, ev::Ev_MT_SetAnswer_Cmd}))
      << stack.Rtc().Log();
  ASSERT_NO_FATAL_FAILURE(mtstacktest::ExpectMediaBothWays(stack));

  ConfHangUp(stack);
  EXPECT_TRUE(stack.WaitFrames("bye", 1)) << stack.Rtc().Log();
  stack.Bus().RunUntilIdle();
  stack.Other().ExpectNone(ev::Ev_MT_BLL_RestCreateConference_Rsp);
  EXPECT_EQ(stack.StopAll(), 0);
}

// A join of the SFU type is an RTC call to the conference's number and
// reaches the meeting; a join of the public type, with only the RTC
// registration, has no protocol: it ends idle as unreachable and nothing
// is dialled.
TEST(ConfCreateJoin, JoinBySfuTypeCallsAndPublicTypeWithOnlyRtcEndsUnreachable) {
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  FakePeer& watch = stack.Watch();
  stack.SignedIn();
  if (HasFatalFailure()) return;

  watch.Clear();
  session.Send(ev::Ev_MT_BLL_Conf_JoinConf_Cmd, ConfJoin(mtstacktest::kMeetingE164, mt::emRestMeetingType_Sfu));
  ASSERT_TRUE(stack.ArrivedInOrder(watch, {ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf}))
      << stack.Rtc().Log();
  Expectation make = watch.Prepone(ev::Ev_Mtpa_MakeCall_Cmd);
  const auto* made = make.Found() ? make.Msg().GetBody<mt::TMtCallParam>(0) : nullptr;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->conf_protocol(), mt::emrtc);
  EXPECT_EQ(made->call_addr_type(), mt::emAddrE164);
  ASSERT_GE(made->called_alias().alias_size(), 1);
  EXPECT_EQ(made->called_alias().alias(0).type(), mt::emE164);
  EXPECT_EQ(made->called_alias().alias(0).alias(), mtstacktest::kMeetingE164);
  EXPECT_EQ(stack.LinkStatesUntil(mt::emCallMCC).back(), static_cast<uint32_t>(mt::emCallMCC));
  ConfHangUp(stack);
  if (HasFatalFailure()) return;

  const size_t setups = stack.Rtc().Count("setup");
  watch.Clear();
  session.Send(ev::Ev_MT_BLL_Conf_JoinConf_Cmd, ConfJoin(mtstacktest::kMeetingE164, mt::emRestMeetingType_Public));
  mt::TMtCallLinkSate idle;
  const std::vector<uint32_t> states = stack.LinkStatesUntil(mt::emCallIdle, &idle);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), static_cast<uint32_t>(mt::emCallIdle));
  EXPECT_EQ(idle.call_dis_reason(), mt::emDisconnect_Unreachable);
  stack.Bus().RunUntilIdle();
  watch.ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
  EXPECT_EQ(stack.Rtc().Count("setup"), setups) << "the server saw no setup";
}

// The conference list comes back in pages, then the final answer, to the
// session that asked and no other; a creation the platform refuses returns
// the terminal to idle, and the next call connects.
TEST(ConfCreateJoin, ListPagesReachTheAskerOnlyAndARefusedCreationLeavesTheTerminalFree) {
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  mtapitest::ApiSession& other = stack.Other();
  FakePeer& watch = stack.Watch();
  stack.SignedIn();
  if (HasFatalFailure()) return;

  // The list: the fake lists more conferences than a page holds.
  mt::TMTGetIntanceConfList ask;
  ask.set_start(0);
  ask.set_count(10);
  ask.set_ownconf(0);
  session.Send(ev::Ev_MT_BLL_RestGetConferenceList_Req, ask);
  ASSERT_TRUE(session.WaitFor(ev::Ev_MT_BLL_RestGetConferenceList_Fin_Rsp, kWait).has_value()) << "no final answer of the list";
  std::vector<std::string> listed;
  int pages = 0;
  while (true) {
    const std::vector<std::string> pending = session.PendingNames();
    if (std::find(pending.begin(), pending.end(), ev::Ev_MT_BLL_RestGetConferenceList_Rsp) == pending.end()) break;
    Expectation page = session.Prepone(ev::Ev_MT_BLL_RestGetConferenceList_Rsp);
    ASSERT_TRUE(page.Found());
    EXPECT_EQ(WholeStack::RestErrorId(page), 1000u);
    const auto* list = page.Msg().GetBody<mt::TMTInstantConferenceList>(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->total(), static_cast<uint32_t>(mtstacktest::kListedConfs));
    EXPECT_EQ(list->count(), static_cast<uint32_t>(list->instantconflist_size()));
    for (const mt::TMTInstantConfElement& conf : list->instantconflist()) listed.push_back(conf.confid());
    ++pages;
  }
  EXPECT_EQ(pages, 2);
  session.ExpectNone(ev::Ev_MT_BLL_RestGetConferenceList_Fin_Rsp);
  ASSERT_EQ(listed.size(), static_cast<size_t>(mtstacktest::kListedConfs));
  EXPECT_EQ(listed.front(), "0512119990301");
  EXPECT_EQ(listed.back(), "0512119990305");
  const std::vector<webapitest::FakeRequest> gets = mtstacktest::WebRequests(stack, "GET", "/api/v1/mc/confs");
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_NE(gets[0].query.find("count=10"), std::string::npos) << gets[0].query;
  stack.Bus().RunUntilIdle();
  other.ExpectNone(ev::Ev_MT_BLL_RestGetConferenceList_Rsp);
  other.ExpectNone(ev::Ev_MT_BLL_RestGetConferenceList_Fin_Rsp);

  // A creation the platform refuses: the refusal reaches the session, and
  // the terminal is idle again.
  ASSERT_TRUE(stack.Web().SetRoutes(WholeStack::WebRoutes(
      R"({"method": "POST", "path": "/api/v1/mc/confs", "status": 200,
          "body": "{\"success\": false, \"error_code\": 20412, \"description\": \"no resources\"}"})")));
  other.Subscribe({ev::Ev_MT_BLL_RestCreateConference_Rsp});
  session.Send(ev::Ev_MT_BLL_RestCreateConference_Req, ConfInstant({apstest::kFakeE164}));
  Expectation refused = session.Await(ev::Ev_MT_BLL_RestCreateConference_Rsp, kWait);
  ASSERT_TRUE(refused.Found()) << "no answer to the refused creation";
  EXPECT_EQ(WholeStack::RestErrorId(refused), 20412u);
  stack.Bus().RunUntilIdle();
  other.ExpectNone(ev::Ev_MT_BLL_RestCreateConference_Rsp);

  watch.Clear();
  session.Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, WholeStack::CallParam());
  ASSERT_TRUE(stack.ArrivedInOrder(watch, {ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf}))
      << stack.Rtc().Log();
  EXPECT_EQ(stack.LinkStatesUntil(mt::emCallMCC).back(), static_cast<uint32_t>(mt::emCallMCC));
}

}  // namespace
}  // namespace confcreatejoin

namespace confcreatejoin {
namespace {

// The conference object's list of the ongoing conferences (the hold list,
// type 0) on an RTC platform: the terminal service asks its protocol side,
// which fetches the meeting API's list through the REST service; the pages
// (code 1) and the final answer (code 0, no entry) come back along the
// request's route to the asking session, and hold every conference the
// platform lists, once. Another type is answered at once with code 2.
TEST(ConfCreateJoin, ConferenceListOfTheRtcPlatformComesFromTheMeetingApi) {
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  stack.SignedIn();
  if (HasFatalFailure()) return;

  session.Send(ev::Ev_MT_BLL_Conf_GetConfList_Req, U32(0));
  std::vector<std::string> listed;
  uint32_t code = 1;
  int pages = 0;
  while (code == 1) {
    Expectation page = session.Await(ev::Ev_MT_BLL_Conf_ConfList_Rsp, kWait);
    ASSERT_TRUE(page.Found()) << "after " << pages << " pages";
    page.WithBodyCount(3).WithBody(0, U32(0));
    const auto* got = page.Msg().GetBody<mt::TU32>(1);
    const auto* names = page.Msg().GetBody<mt::TRpMtConfNameInfo>(2);
    ASSERT_NE(got, nullptr);
    ASSERT_NE(names, nullptr);
    code = got->value();
    if (code == 1) ++pages;
    for (const mt::TMtConfNameInfo& conf : names->conf_name_info()) {
      EXPECT_EQ(conf.conf_name().rfind("Listed meeting ", 0), 0u) << conf.conf_name();
      listed.push_back(conf.conf_e164());
    }
  }
  EXPECT_EQ(code, 0u);
  EXPECT_GE(pages, 1);
  ASSERT_EQ(listed.size(), static_cast<size_t>(mtstacktest::kListedConfs));
  EXPECT_EQ(listed.front(), "0512119990301");
  EXPECT_EQ(listed.back(), "0512119990305");
  EXPECT_EQ(mtstacktest::WebRequests(stack, "GET", "/api/v1/mc/confs").size(), 1u);

  session.Send(ev::Ev_MT_BLL_Conf_GetConfList_Req, U32(1));
  Expectation refused = session.Await(ev::Ev_MT_BLL_Conf_ConfList_Rsp, kWait);
  ASSERT_TRUE(refused.Found());
  refused.WithBody(0, U32(1)).WithBody(1, U32(2));
  stack.Bus().RunUntilIdle();
  session.ExpectNone(ev::Ev_MT_BLL_Conf_ConfList_Rsp);

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
}

}  // namespace
}  // namespace confcreatejoin
