// The REST bridge's later request groups, row by row: every name of the
// groups with its outgoing name, route mode, handler and entry line (by the
// renaming rule, with the rows that break it listed apart), the
// subscription's share of them, and every row on the real bus: a desktop
// session's requests, the REST service's answers along a path that names the
// asker and along an empty one, and its notifications.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge_env.h"
#include "bridge_rest_bodies.h"
#include "modules/mtserviceloginhandler.h"
#include "modules/mtserviceresthandler.h"
#include "mtmsg/msgfamilies.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "structrest.pb.h"

namespace {

using bridgetest::BridgeEnv;
using bridgetest::kServiceIid;
using mtbustest::FakePeer;

// The groups' names in the order of the table.
constexpr const char* kRestLaterRequests[] = {
    ev::Ev_MT_BLL_RestResumeUserPortrait_Req, ev::Ev_MT_BLL_RestCreatePersonalTemplate_Req,
    ev::Ev_MT_BLL_RestModifyPersonalTemplate_Req, ev::Ev_MT_BLL_RestGetPersonalTemplatesList_Req,
    ev::Ev_MT_BLL_RestGetPerTemplateByID_Req, ev::Ev_MT_BLL_RestGetCommonTemplateList_Req,
    ev::Ev_MT_BLL_RestCreateCommonTemplate_Req, ev::Ev_MT_BLL_RestGetCommonTemplateByID_Req,
    ev::Ev_MT_BLL_RestModifyCommonTemplate_Req, ev::Ev_MT_BLL_RestGetBookConferenceList_Req,
    ev::Ev_MT_BLL_RestGetBookConferenceInfoByID_Req, ev::Ev_MT_BLL_RestStopConference_Req,
    ev::Ev_MT_BLL_RestGetConferenceList_Req, ev::Ev_MT_BLL_RestGetInstantConfInfoByID_Req,
    ev::Ev_MT_BLL_RestGetSimplePerTemplateByID_Req, ev::Ev_MT_BLL_RestGetInviteMembersOfPerTemplate_Req,
    ev::Ev_MT_BLL_RestDeletePersonalTemplate_Req, ev::Ev_MT_BLL_RestDeleteCommonTemplate_Req,
    ev::Ev_MT_BLL_RestGetMixInfoOfPerTemplate_Req, ev::Ev_MT_BLL_RestGetVMPInfoOfPerTemplate_Req,
    ev::Ev_MT_BLL_RestGetPollInfoOfPerTemplate_Req, ev::Ev_MT_BLL_RestGetVIPInfoOfPerTemplate_Req,
    ev::Ev_MT_BLL_RestStartRecord_Req, ev::Ev_MT_BLL_RestStopRecord_Req, ev::Ev_MT_BLL_RestGetRecordState_Req,
    ev::Ev_MT_BLL_RestModifyRecordState_Req, ev::Ev_MT_BLL_RestGetRecordList_Req,
    ev::Ev_MT_BLL_RestGetConfTerminalList_Req, ev::Ev_MT_BLL_RestGetUserDomain_Req,
    ev::Ev_MT_BLL_RestGetUserDomainDepartments_Req, ev::Ev_MT_BLL_RestGetAllUserDomainUser_Req,
    ev::Ev_MT_BLL_RestGetGroupAllDepartmentUserCount_Req, ev::Ev_MT_BLL_RestGetGroup_Req,
    ev::Ev_MT_BLL_RestGetPublicGroupVersion_Req, ev::Ev_MT_BLL_RestGetPublicGroup_Req,
    ev::Ev_MT_BLL_RestGetPublicGroupUser_Req, ev::Ev_MT_BLL_GetAPIVersion_Req,
    ev::Ev_MT_BLL_CreateTerminalFeedback_Req, ev::Ev_MT_BLL_RestGetConfNameVerify_Req,
    ev::Ev_MT_BLL_GetShareConfLink_Req, ev::Ev_MT_BLL_RestCreatePersonalMeetingRoom_Req,
    ev::Ev_MT_BLL_RestModifyPersonalMeetingRoom_Req, ev::Ev_MT_BLL_RestGetPersonalMeetingRoom_Req,
    ev::Ev_MT_BLL_RestCreateBookConference_Req, ev::Ev_MT_BLL_RestUpdateBookConference_Req,
    ev::Ev_MT_BLL_RestDeleteBookConference_Req, ev::Ev_MT_BLL_RestGetConferenceInfoByID_Req,
    ev::Ev_MT_BLL_RestGetMeetingsList_Req,
};
constexpr const char* kRestLaterAnswers[] = {
    ev::Ev_MT_RestResumeUserPortrait_Rsp, ev::Ev_MT_RestCreatePersonalTemplate_Rsp,
    ev::Ev_MT_RestModifyPersonalTemplate_Rsp, ev::Ev_MT_RestGetPersonalTemplatesList_Rsp,
    ev::Ev_MT_RestGetPersonalTemplatesList_Fin_Rsp, ev::Ev_MT_RestGetPerTemplateByID_Rsp,
    ev::Ev_MT_RestGetCommonTemplateList_Rsp, ev::Ev_MT_RestGetCommonTemplateList_Fin_Rsp,
    ev::Ev_MT_RestCreateCommonTemplate_Rsp, ev::Ev_MT_RestGetCommonTemplateByID_Rsp,
    ev::Ev_MT_RestModifyCommonTemplate_Rsp, ev::Ev_MT_RestGetBookConferenceList_Rsp,
    ev::Ev_MT_RestGetBookConferenceList_Fin_Rsp, ev::Ev_MT_RestGetBookConferenceInfoByID_Rsp,
    ev::Ev_MT_RestStopConference_Rsp, ev::Ev_MT_RestGetConferenceList_Rsp, ev::Ev_MT_RestGetConferenceList_Fin_Rsp,
    ev::Ev_MT_RestGetInstantConfInfoByID_Rsp, ev::Ev_MT_RestGetSimplePerTemplateByID_Rsp,
    ev::Ev_MT_RestGetInviteMembersOfPerTemplate_Rsp, ev::Ev_MT_RestGetInviteMembersOfPerTemplate_Fin_Rsp,
    ev::Ev_MT_RestDeletePersonalTemplate_Rsp, ev::Ev_MT_RestDeleteCommonTemplate_Rsp,
    ev::Ev_MT_RestGetMixInfoOfPerTemplate_Rsp, ev::Ev_MT_RestGetVMPInfoOfPerTemplate_Rsp,
    ev::Ev_MT_RestGetPollInfoOfPerTemplate_Rsp, ev::Ev_MT_RestGetVIPInfoOfPerTemplate_Rsp,
    ev::Ev_MT_RestStartRecord_Rsp, ev::Ev_MT_RestStopRecord_Rsp, ev::Ev_MT_RestGetRecordState_Rsp,
    ev::Ev_MT_RestModifyRecordState_Rsp, ev::Ev_MT_RestGetRecordList_Rsp, ev::Ev_MT_RestGetRecordList_Fin_Rsp,
    ev::Ev_MT_RestGetConfTerminalList_Rsp, ev::Ev_MT_RestGetConfTerminalList_Fin_Rsp, ev::Ev_MT_RestGetUserDomain_Rsp,
    ev::Ev_MT_RestGetUserDomain_Fin_Rsp, ev::Ev_MT_RestGetUserDomainDepartments_Rsp,
    ev::Ev_MT_RestGetUserDomainDepartments_Fin_Rsp, ev::Ev_MT_RestGetAllUserDomainUser_Rsp,
    ev::Ev_MT_RestGetAllUserDomainUser_Fin_Rsp, ev::Ev_MT_RestGetGroupAllDepartmentUserCount_Rsp,
    ev::Ev_MT_RestGetGroup_Rsp, ev::Ev_MT_RestGetPublicGroupVersion_Rsp, ev::Ev_MT_RestGetPublicGroup_Rsp,
    ev::Ev_MT_RestGetPublicGroup_Fin_Rsp, ev::Ev_MT_RestGetPublicGroupUser_Rsp,
    ev::Ev_MT_RestGetPublicGroupUser_Fin_Rsp, ev::Ev_MT_RestGetVConfDetailInfo_Rsp, ev::Ev_MT_RestGetVConfList_Rsp,
    ev::Ev_MT_RestGetVConfList_Fin_Rsp, ev::Ev_MT_RestGetVConfResource_Rsp, ev::Ev_MT_PushSrvLogin_Rsp,
    ev::Ev_MT_PushSrvLogout_Rsp, ev::Ev_MT_GetAPIVersion_Rsp, ev::Ev_MT_CreateTerminalFeedback_Rsp,
    ev::Ev_MT_RestGetConfNameVerify_Rsp, ev::Ev_MT_GetShareConfLink_Rsp, ev::Ev_MT_RestCreatePersonalMeetingRoom_Rsp,
    ev::Ev_MT_RestModifyPersonalMeetingRoom_Rsp, ev::Ev_MT_RestGetPersonalMeetingRoom_Rsp,
    ev::Ev_MT_RestCreateBookConference_Rsp, ev::Ev_MT_RestUpdateBookConference_Rsp,
    ev::Ev_MT_RestDeleteBookConference_Rsp, ev::Ev_MT_RestGetConferenceInfoByID_Rsp,
    ev::Ev_MT_RestGetMeetingsList_Rsp, ev::Ev_MT_RestGetMeetingsList_Fin_Rsp,
};
constexpr const char* kRestLaterNotifications[] = {
    ev::Ev_MT_RestCreatePersonalTemplate_Ntf, ev::Ev_MT_RestModifyPersonalTemplate_Ntf,
    ev::Ev_MT_RestCreateCommonTemplate_Ntf, ev::Ev_MT_RestModifyCommonTemplate_Ntf,
    ev::Ev_MT_RestCreateConference_Ntf, ev::Ev_MT_RestDeletePersonalTemplate_Ntf,
    ev::Ev_MT_RestDeleteCommonTemplate_Ntf, ev::Ev_MT_RestStartRecord_Ntf, ev::Ev_MT_RestStopRecord_Ntf,
    ev::Ev_MT_RestCreateBookConference_Ntf, ev::Ev_MT_RestUpdateBookConference_Ntf,
};

// Names whose handler is not "On" and the name without its prefix and
// underscores.
const std::map<std::string_view, std::string_view> kRestLaterMethods = {
    {ev::Ev_MT_BLL_RestCreatePersonalTemplate_Req, "onRestCreatePersonalTemplateReq"},
    {ev::Ev_MT_CreateTerminalFeedback_Rsp, "OnCreateTerminalFeedbackRsq"},
    {ev::Ev_MT_BLL_GetShareConfLink_Req, "OnOnGetShareConfLinkReq"},
    {ev::Ev_MT_BLL_RestCreatePersonalMeetingRoom_Req, "OnCreatePersonalMeetingRoomReq"},
    {ev::Ev_MT_BLL_RestModifyPersonalMeetingRoom_Req, "OnModifyPersonalMeetingRoomReq"},
    {ev::Ev_MT_BLL_RestGetPersonalMeetingRoom_Req, "OnGetPersonalMeetingRoomReq"},
    {ev::Ev_MT_RestCreatePersonalMeetingRoom_Rsp, "OnCreatePersonalMeetingRoomRsp"},
    {ev::Ev_MT_RestModifyPersonalMeetingRoom_Rsp, "OnModifyPersonalMeetingRoomRsp"},
    {ev::Ev_MT_RestGetPersonalMeetingRoom_Rsp, "OnGetPersonalMeetingRoomRsp"},
    // the shared handlers serve the final page too
    {ev::Ev_MT_RestGetPublicGroup_Fin_Rsp, "OnRestGetPublicGroupRsp"},
    {ev::Ev_MT_RestGetPublicGroupUser_Fin_Rsp, "OnRestGetPublicGroupUserRsp"},
};

// Entry lines that differ from "[CMtServiceRestHandler::<handler>]...\n".
const std::map<std::string_view, std::string_view> kRestLaterTexts = {
    {ev::Ev_MT_BLL_RestGetAllUserDomainUser_Req, "[CMtServiceRestHandler::OnRestGetAllUserDomainUserReq] "},
    {ev::Ev_MT_RestGetPublicGroup_Rsp, "[CMtServiceRestHandler::Ev_MT_RestGetPublicGroup_Rsp]...\n"},
    {ev::Ev_MT_RestGetPublicGroup_Fin_Rsp, "[CMtServiceRestHandler::Ev_MT_RestGetPublicGroup_Fin_Rsp]...\n"},
    {ev::Ev_MT_RestGetPublicGroupUser_Rsp, "[CMtServiceRestHandler::Ev_MT_RestGetPublicGroupUser_Rsp]...\n"},
    {ev::Ev_MT_RestGetPublicGroupUser_Fin_Rsp, "[CMtServiceRestHandler::Ev_MT_RestGetPublicGroupUser_Fin_Rsp]...\n"},
    {ev::Ev_MT_BLL_RestGetConfNameVerify_Req, "[CMtServiceRestHandler::OnRestGetConfNameVerifyReq] ... "},
    {ev::Ev_MT_RestGetConfNameVerify_Rsp, "[CMtServiceRestHandler::OnRestGetConfNameVerifyRsp] ... "},
    {ev::Ev_MT_BLL_RestCreatePersonalMeetingRoom_Req, "[CMtServiceRestHandler::OnCreatePersonalMeetingRoomReq]..."},
    {ev::Ev_MT_BLL_RestModifyPersonalMeetingRoom_Req, "[CMtServiceRestHandler::OnModifyPersonalMeetingRoomReq]..."},
    {ev::Ev_MT_BLL_RestGetPersonalMeetingRoom_Req, "[CMtServiceRestHandler::OnGetPersonalMeetingRoomReq]..."},
    {ev::Ev_MT_RestGetPersonalMeetingRoom_Rsp, "[CMtServiceRestHandler::OnGetPersonalMeetingRoomRsp]..."},
    {ev::Ev_MT_RestCreatePersonalMeetingRoom_Rsp, "[CMtServiceRestHandler::OnCreatePersonalMeetingRoomRsp]... "},
    {ev::Ev_MT_RestModifyPersonalMeetingRoom_Rsp, "[CMtServiceRestHandler::OnModifyPersonalMeetingRoomRsp]... "},
    {ev::Ev_MT_RestCreateBookConference_Rsp, "[CMtServiceRestHandler::OnRestCreateBookConferenceRsp]"},
    {ev::Ev_MT_RestUpdateBookConference_Rsp, "[CMtServiceRestHandler::OnRestUpdateBookConferenceRsp]"},
};

// The large paged lists log their entry line at DEBUG level.
const std::set<std::string_view> kRestLaterDebug = {ev::Ev_MT_RestGetAllUserDomainUser_Rsp,
                                                     ev::Ev_MT_RestGetVConfList_Rsp};

// Rows with a handler of their own (the others are the shared forwarding).
const std::set<std::string_view> kRestLaterOwnHandler = {
    ev::Ev_MT_BLL_RestGetAllUserDomainUser_Req, ev::Ev_MT_RestGetAllUserDomainUser_Fin_Rsp,
    ev::Ev_MT_RestGetPublicGroup_Rsp,           ev::Ev_MT_RestGetPublicGroup_Fin_Rsp,
    ev::Ev_MT_RestGetPublicGroupUser_Rsp,       ev::Ev_MT_RestGetPublicGroupUser_Fin_Rsp,
    ev::Ev_MT_BLL_CreateTerminalFeedback_Req,   ev::Ev_MT_CreateTerminalFeedback_Rsp,
};

// Notifications mapped but not subscribed, and the one answer subscribed.
const std::set<std::string_view> kRestLaterNtfUnsubscribed = {ev::Ev_MT_RestCreateBookConference_Ntf,
                                                              ev::Ev_MT_RestUpdateBookConference_Ntf};
constexpr std::string_view kRestLaterRspSubscribed = ev::Ev_MT_CreateTerminalFeedback_Rsp;

enum class EmRestLaterKind { kRequest, kAnswer, kNotification };

struct TRestLaterWant {
  std::string incoming;
  std::string outgoing;
  EmRestLaterKind kind;
  std::string method;
  std::string text;  // the entry line
  bool debug;
  bool ownHandler;
  bool subscribed;
};

// What a row must be, from the lists above and the renaming rule: a request
// loses "BLL_" (the feedback leaves as the plain feedback unless it uploads a
// log), an answer or notification gains it.
std::vector<TRestLaterWant> RestLaterWanted() {
  constexpr std::string_view bll = ev::family::kMtBll;
  constexpr std::string_view plain = ev::family::kMt;
  std::vector<TRestLaterWant> rows;
  const auto add = [&](const char* name, EmRestLaterKind kind) {
    const std::string_view in(name);
    TRestLaterWant w;
    w.incoming = name;
    w.kind = kind;
    const std::string_view rest = in.substr(kind == EmRestLaterKind::kRequest ? bll.size() : plain.size());
    w.outgoing = kind == EmRestLaterKind::kRequest ? std::string(plain) + std::string(rest)
                                                   : std::string(bll) + std::string(rest);
    if (in == ev::Ev_MT_BLL_CreateTerminalFeedback_Req) w.outgoing = ev::Ev_MT_CreateTerminalFeedback_Req;
    if (const auto it = kRestLaterMethods.find(in); it != kRestLaterMethods.end()) {
      w.method = it->second;
    } else {
      w.method = "On";
      for (char c : rest) {
        if (c != '_') w.method += c;
      }
    }
    const auto text = kRestLaterTexts.find(in);
    w.text = text != kRestLaterTexts.end() ? std::string(text->second)
                                           : "[CMtServiceRestHandler::" + w.method + "]...\n";
    w.debug = kRestLaterDebug.count(in) == 1;
    w.ownHandler = kRestLaterOwnHandler.count(in) == 1;
    switch (kind) {
      case EmRestLaterKind::kRequest:
        w.subscribed = true;
        break;
      case EmRestLaterKind::kAnswer:
        w.subscribed = in == kRestLaterRspSubscribed;
        break;
      case EmRestLaterKind::kNotification:
        w.subscribed = kRestLaterNtfUnsubscribed.count(in) == 0;
        break;
    }
    rows.push_back(w);
  };
  for (const char* n : kRestLaterRequests) add(n, EmRestLaterKind::kRequest);
  for (const char* n : kRestLaterAnswers) add(n, EmRestLaterKind::kAnswer);
  for (const char* n : kRestLaterNotifications) add(n, EmRestLaterKind::kNotification);
  return rows;
}

// The line as the log capture keeps it: the writer drops one trailing
// newline, the capture ends each record with one.
std::string RestLaterRecord(const std::string& text) {
  std::string line = text;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line + "\n";
}

TEST(BridgeRestLaterRows, TableHoldsEveryNameWithItsNameModeHandlerAndLine) {
  const std::vector<TRestLaterWant> wanted = RestLaterWanted();
  ASSERT_EQ(wanted.size(), 126u);
  const std::span<const TBridgeRow> rows = CMtServiceRestHandler::LaterRows();
  ASSERT_EQ(rows.size(), wanted.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const TBridgeRow& row = rows[i];
    const TRestLaterWant& w = wanted[i];
    SCOPED_TRACE(w.incoming);
    EXPECT_EQ(row.incoming, w.incoming);
    EXPECT_EQ(row.outgoing, w.outgoing);
    EXPECT_EQ(row.method, w.method);
    switch (w.kind) {
      case EmRestLaterKind::kRequest:
        EXPECT_EQ(row.post, EmBridgePost::kDispatch);
        EXPECT_EQ(row.mode, emRouteRequest);
        break;
      case EmRestLaterKind::kAnswer:
        EXPECT_EQ(row.post, EmBridgePost::kDispatch);
        EXPECT_EQ(row.mode, emRouteReply);
        break;
      case EmRestLaterKind::kNotification:
        EXPECT_EQ(row.post, EmBridgePost::kPostTo);
        EXPECT_EQ(row.mode, emRouteNotify);
        break;
    }
    EXPECT_EQ(row.log, w.debug ? EmBridgeLog::kDebug : EmBridgeLog::kInfo);
    EXPECT_EQ(row.fn != nullptr, w.ownHandler);
    // The row's own line, or the usual one.
    const std::string line =
        row.text != nullptr ? std::string(row.text) : "[CMtServiceRestHandler::" + std::string(row.method) + "]...\n";
    EXPECT_EQ(line, w.text);
  }
  // No name of the module is mapped twice.
  std::set<std::string_view> seen;
  for (const TBridgeRow& row : CMtServiceRestHandler::Rows()) {
    EXPECT_TRUE(seen.insert(row.incoming).second) << row.incoming << " mapped twice";
  }
}

// The subscription takes every request of the groups, their notifications
// but the two of booked conferences, and of the answers only the feedback's;
// every subscribed name is mapped.
TEST(BridgeRestLaterRows, SubscriptionTakesTheRequestsNotificationsAndTheFeedbackAnswer) {
  std::set<std::string_view> subscribed;
  for (const char* name : CMtServiceRestHandler::Subscription()) {
    EXPECT_TRUE(subscribed.insert(name).second) << name << " twice";
  }
  std::set<std::string_view> mapped;
  for (const TBridgeRow& row : CMtServiceRestHandler::Rows()) mapped.insert(row.incoming);
  for (std::string_view name : subscribed) EXPECT_EQ(mapped.count(name), 1u) << name << " subscribed, not mapped";

  size_t ours = 0;
  for (const TRestLaterWant& w : RestLaterWanted()) {
    SCOPED_TRACE(w.incoming);
    EXPECT_EQ(subscribed.count(w.incoming) == 1, w.subscribed);
    if (w.subscribed) ++ours;
  }
  EXPECT_EQ(ours, 48u + 9u + 1u);
}

TEST(BridgeRestLaterRows, EveryRowIsRenamedRoutedAndLogged) {
  BridgeEnv env;
  FakePeer watch = env.Bus().Fake("watch");
  const std::vector<TRestLaterWant> wanted = RestLaterWanted();
  std::map<std::string_view, bool> subscribed;
  for (const TRestLaterWant& w : wanted) subscribed[w.incoming] = w.subscribed;
  for (const TBridgeRow& row : CMtServiceRestHandler::LaterRows()) {
    if (std::string_view(row.incoming).starts_with(ev::family::kMtBll)) {
      env.rest.Subscribe({row.outgoing});
    } else {
      watch.Subscribe({row.outgoing});
    }
  }
  env.Bus().RunUntilIdle();
  // The final page of the user domain's users restarts the keep-alive: with
  // a token and a period, as after a login.
  CMtServiceLoginHandler* login = CMtServiceLoginHandler::GetInstance();
  EXPECT_EQ(login->SetPlatformKeepAliveTest(1), 1u);

  const std::string serviceKey = std::to_string(kServiceIid) + "*0";
  // A's requests arrive with A, then the gateway that posted them, as route.
  const std::vector<std::string> routeA = {std::to_string(env.A().InsId()) + "*0",
                                           std::to_string(mtapitest::kGatewayIid) + "*0"};

  svctest::LevelLogCapture log(env.Fixture().Base() + "/bridge_rest_later_rows.log");

  uint32_t i = 0;
  for (const TBridgeRow& row : CMtServiceRestHandler::LaterRows()) {
    SCOPED_TRACE(row.incoming);
    const std::string_view in(row.incoming);
    if (in.starts_with(ev::family::kMtBll)) {
      // From session A through the gateway; request mode adds the gateway as
      // the last hop and empties the session.
      CMtMsg msg;
      msg.SetMsgId(row.incoming);
      bridgetest::RestRowBodies(msg, row, i);
      env.A().Send(msg);
      env.Bus().RunUntilIdle();
      auto got = env.rest.Expect(row.outgoing).From(kServiceIid).WithPath(routeA);
      bridgetest::ExpectRestRowBodies(got, row, i);
    } else {
      // From the REST service, along a path naming A and along an empty
      // one. What nobody subscribes reaches the service by its session,
      // which the REST service takes from the request.
      for (const bool viaA : {true, false}) {
        SCOPED_TRACE(viaA ? "path names A" : "empty path");
        const std::vector<std::string> path = viaA ? routeA : std::vector<std::string>{};
        CMtMsg msg;
        msg.SetMsgId(row.incoming);
        msg.SetReqPath(path);
        if (!subscribed.at(in)) msg.SetSessionId(serviceKey);
        bridgetest::RestRowBodies(msg, row, i);
        env.rest.Send(msg);
        env.Bus().RunUntilIdle();
        auto got = watch.Expect(row.outgoing).From(kServiceIid);
        bridgetest::ExpectRestRowBodies(got, row, i);
        if (row.mode == emRouteReply) {
          // The last hop (the gateway) became the session; it takes the
          // answer on to A.
          std::vector<std::string> popped = path;
          if (!popped.empty()) popped.pop_back();
          got.WithPath(popped);
          if (viaA) env.A().Expect(row.outgoing).WithPath({});
        } else {
          // Forward mode through PostTo: path and session as they came, so
          // the REST service, whose session it is, gets a copy too.
          got.WithPath(path);
          env.rest.Expect(row.outgoing).WithPath(path);
        }
        if (in == ev::Ev_MT_CreateTerminalFeedback_Rsp) {
          // The pending feedback is ended with a body-less request.
          env.rest.Expect(ev::Ev_MT_CreateTerminalFeedback_Req).From(kServiceIid).WithBodyCount(0).WithPath({});
        }
      }
    }
    env.A().ExpectNothingElse();
    env.rest.ExpectNothingElse();
    watch.ExpectNothingElse();
    ++i;
  }

  log.Stop();
  (void)login->SetPlatformKeepAliveTest(0);
  const std::string allText = log.All();
  const std::string infoText = log.InfoUp();
  for (const TRestLaterWant& w : wanted) {
    SCOPED_TRACE(w.incoming);
    const std::string line = RestLaterRecord(w.text);
    EXPECT_NE(allText.find(line), std::string::npos);
    EXPECT_EQ(infoText.find(line) != std::string::npos, !w.debug);
  }
}

}  // namespace
