// The REST bridge's rows: names by the renaming rule, the subscription, and
// every row on the real bus (a desktop session's requests, the REST
// service's answers with and without the asker on their path), each with its
// entry line and its bodies passed on unread.

#include <gtest/gtest.h>

#include <log4cplus/logger.h>

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge_env.h"
#include "bridge_rest_bodies.h"
#include "modules/mtserviceresthandler.h"
#include "mtlog/logclient.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/msgfamilies.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "structim.pb.h"

namespace {

using bridgetest::BridgeEnv;
using bridgetest::kServiceIid;
using mtbustest::FakePeer;

constexpr std::string_view kBridgeRestBll = ev::family::kMtBll;
constexpr std::string_view kBridgeRestPlain = ev::family::kMt;

bool BridgeRestIsRequest(const TBridgeRow& row) { return std::string_view(row.incoming).starts_with(kBridgeRestBll); }

// The first generation's rows: all but the later request groups' section,
// which has tests of its own.
std::span<const TBridgeRow> BridgeRestFirstRows() {
  const std::span<const TBridgeRow> all = CMtServiceRestHandler::Rows();
  return all.first(all.size() - CMtServiceRestHandler::LaterRows().size());
}

// The conference-creation rows: coupled with call control, with handlers and
// tests of their own (bridge_rest_create_*).
bool BridgeRestIsCreation(const TBridgeRow& row) {
  for (const char* name : {ev::Ev_MT_BLL_RestCreateConference_Req, ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Req,
                           ev::Ev_MT_RestCreateConference_Rsp, ev::Ev_MT_RestCreatePersonalMeetingRoomConf_Rsp}) {
    if (std::string_view(row.incoming) == name) return true;
  }
  return false;
}

// "On" and the name without its prefix and underscores; the personal-room
// creation's handlers are named without "Rest".
std::string BridgeRestMethodOf(std::string_view incoming) {
  if (incoming == ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Req) return "OnCreatePersonalMeetingRoomConfReq";
  if (incoming == ev::Ev_MT_RestCreatePersonalMeetingRoomConf_Rsp) return "OnCreatePersonalMeetingRoomConfRsp";
  incoming.remove_prefix(incoming.starts_with(kBridgeRestBll) ? kBridgeRestBll.size() : kBridgeRestPlain.size());
  std::string method = "On";
  for (char c : incoming) {
    if (c != '_') method += c;
  }
  return method;
}

// Requests lose "BLL_", answers and notifications get it; no row of this
// module breaks the rule.
TEST(BridgeRestRows, NamesFollowTheRenamingRuleWithoutException) {
  size_t requests = 0;
  size_t answers = 0;
  std::set<std::string> incoming;
  for (const TBridgeRow& row : BridgeRestFirstRows()) {
    SCOPED_TRACE(row.incoming);
    const std::string_view in(row.incoming);
    std::string want;
    if (BridgeRestIsRequest(row)) {
      ++requests;
      want = std::string(kBridgeRestPlain) + std::string(in.substr(kBridgeRestBll.size()));
    } else {
      ASSERT_TRUE(in.starts_with(kBridgeRestPlain));
      ++answers;
      want = std::string(kBridgeRestBll) + std::string(in.substr(kBridgeRestPlain.size()));
    }
    EXPECT_EQ(row.outgoing, want);
    EXPECT_EQ(row.method, BridgeRestMethodOf(in));
    EXPECT_TRUE(incoming.insert(row.incoming).second) << "mapped twice";
  }
  EXPECT_EQ(requests, 85u);
  EXPECT_EQ(answers, 122u);
}

// Every request is subscribed; of the answers exactly those that go out in
// forward mode (the others come back along their request's route).
TEST(BridgeRestRows, SubscriptionHoldsTheRequestsAndTheForwardedAnswers) {
  std::set<std::string> subscribed;
  for (const char* name : CMtServiceRestHandler::Subscription()) {
    EXPECT_TRUE(subscribed.insert(name).second) << name << " twice";
  }
  EXPECT_EQ(subscribed.size(), 147u + 58u);  // and the later request groups' 58
  size_t rows = 0;
  for (const TBridgeRow& row : BridgeRestFirstRows()) {
    SCOPED_TRACE(row.incoming);
    ++rows;
    const bool isSubscribed = subscribed.count(row.incoming) == 1;
    if (BridgeRestIsRequest(row)) {
      EXPECT_TRUE(isSubscribed);
    } else {
      EXPECT_EQ(isSubscribed, row.mode == emRouteNotify);
    }
  }
  EXPECT_EQ(rows, 207u);
  // Every subscribed name has a row.
  for (const std::string& name : subscribed) {
    bool mapped = false;
    for (const TBridgeRow& row : CMtServiceRestHandler::Rows()) mapped = mapped || name == row.incoming;
    EXPECT_TRUE(mapped) << name;
  }
}

TEST(BridgeRestRows, EveryRowIsRenamedRoutedAndLogged) {
  BridgeEnv env;
  FakePeer watch = env.Bus().Fake("watch");
  for (const TBridgeRow& row : BridgeRestFirstRows()) {
    if (BridgeRestIsRequest(row)) {
      env.rest.Subscribe({row.outgoing});
    } else {
      watch.Subscribe({row.outgoing});
    }
  }
  env.Bus().RunUntilIdle();
  // A's requests arrive with A, then the gateway that posted them, as route.
  const std::string serviceKey = std::to_string(kServiceIid) + "*0";
  const std::vector<std::string> routeA = {std::to_string(env.A().InsId()) + "*0",
                                           std::to_string(mtapitest::kGatewayIid) + "*0"};

  svctest::LevelLogCapture log(env.Fixture().Base() + "/bridge_rest_rows.log");

  uint32_t i = 0;
  for (const TBridgeRow& row : BridgeRestFirstRows()) {
    SCOPED_TRACE(row.incoming);
    if (BridgeRestIsCreation(row)) continue;
    if (BridgeRestIsRequest(row)) {
      // From session A through the gateway, which puts A on the path and
      // posts for it. Request mode adds the gateway as the last hop (and
      // empties the session); forward mode leaves the path as it came.
      CMtMsg msg;
      msg.SetMsgId(row.incoming);
      bridgetest::RestRowBodies(msg, row, i);
      env.A().Send(msg);
      env.Bus().RunUntilIdle();
      // The gateway puts A on the path of a request (not of a command).
      const std::vector<std::string> arrived =
          std::string_view(row.incoming).ends_with("_Req") ? std::vector<std::string>{routeA.front()}
                                                           : std::vector<std::string>{};
      auto got = env.rest.Expect(row.outgoing).From(kServiceIid);
      bridgetest::ExpectRestRowBodies(got, row, i);
      if (row.mode == emRouteRequest) {
        EXPECT_EQ(row.post, EmBridgePost::kDispatch);
        got.WithPath(routeA);
      } else {
        // The session stays the gateway's, so the gateway also gets a copy,
        // which it passes to A when A is on the path.
        EXPECT_EQ(row.post, EmBridgePost::kPostTo);
        got.WithPath(arrived);
        if (!arrived.empty()) env.A().Expect(row.outgoing).WithPath({});
      }
    } else {
      // From the REST service: once along a path that names A, once with
      // an empty path. The answers nobody subscribes reach the service only
      // by their session, which the REST service takes from the request;
      // the subscribed ones come to every subscriber, the service among them.
      const bool subscribed = row.mode == emRouteNotify;
      for (const bool viaA : {true, false}) {
        SCOPED_TRACE(viaA ? "path names A" : "empty path");
        const std::vector<std::string> path = viaA ? routeA : std::vector<std::string>{};
        CMtMsg msg;
        msg.SetMsgId(row.incoming);
        msg.SetReqPath(path);
        if (!subscribed) msg.SetSessionId(serviceKey);
        bridgetest::RestRowBodies(msg, row, i);
        env.rest.Send(msg);
        env.Bus().RunUntilIdle();
        auto got = watch.Expect(row.outgoing).From(kServiceIid);
        bridgetest::ExpectRestRowBodies(got, row, i);
        if (row.mode == emRouteReply) {
          // The last hop (the gateway) became the session: the gateway
          // takes it on to A.
          std::vector<std::string> popped = path;
          if (!popped.empty()) popped.pop_back();
          got.WithPath(popped);
          if (viaA) env.A().Expect(row.outgoing).WithPath({});
        } else {
          // Forward mode: path as it came. PostTo keeps the session the bus
          // gave it (the REST service's), the cleared variant goes to the
          // subscribers only.
          got.WithPath(path);
          if (row.post == EmBridgePost::kPostTo) env.rest.Expect(row.outgoing).WithPath(path);
        }
      }
    }
    env.A().ExpectNothingElse();
    env.rest.ExpectNothingElse();
    watch.ExpectNothingElse();
    ++i;
  }

  log.Stop();
  const std::string allText = log.All();
  const std::string infoText = log.InfoUp();
  for (const TBridgeRow& row : BridgeRestFirstRows()) {
    SCOPED_TRACE(row.incoming);
    if (BridgeRestIsCreation(row)) continue;
    const std::string line = std::string("[CMtServiceRestHandler::") + row.method + "]...\n";
    if (row.log == EmBridgeLog::kInfo) {
      EXPECT_NE(infoText.find(line), std::string::npos);
    } else {
      EXPECT_EQ(row.log, EmBridgeLog::kDebug);
      EXPECT_NE(allText.find(line), std::string::npos);
      EXPECT_EQ(infoText.find(line), std::string::npos);
    }
  }
}

}  // namespace
