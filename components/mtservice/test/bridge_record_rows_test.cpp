// The address-book and call-record bridge's rows on the real bus, between
// two desktop sessions logged in at the access gateway and a fake record
// service: every row renames by its rule, takes the route of its name's
// ending, keeps the bodies and writes its entry line; the subscription is
// the desktop side's names, the service's notifications and its answers.

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_env.h"
#include "modules/mtservicerecordhandler.h"
#include "mtabstractinstance/mtapps.h"
#include "mtmsg/msgfamilies.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservicehandlermgr.h"
#include "service_test_util.h"
#include "structbase.pb.h"

namespace {

using bridgetest::IsDesktopName;
using bridgetest::RuleRenamed;
using mtbustest::FakePeer;

constexpr std::string_view kRecRowsDesk = ev::family::kMtBll;  // toward the service without "BLL_"
constexpr std::string_view kRecRowsPeer = ev::family::kMt;     // back with it

// The desktop side's names the module subscribes, in the list's order.
const std::vector<std::string> kRecRowsDeskNames = {
    ev::Ev_MT_BLL_RecordInsert_Req,
    ev::Ev_MT_BLL_RecordModify_Req,
    ev::Ev_MT_BLL_RecordDelBySn_Req,
    ev::Ev_MT_BLL_RecordGetInfoByIndex_Req,
    ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Req,
    ev::Ev_MT_BLL_RecordSetMaxOneCallNum_Cmd,
    ev::Ev_MT_BLL_RecordSearch_Req,
    ev::Ev_MT_BLL_RecordNumByType_Req,
    ev::Ev_MT_BLL_RecordClearAll_Cmd,
    ev::Ev_MT_BLL_AddrBookInit_Cmd,
    ev::Ev_MT_BLL_AddrBookClear_Cmd,
    ev::Ev_MT_BLL_AddrBookAddGroup_Req,
    ev::Ev_MT_BLL_AddrBookDelGroup_Req,
    ev::Ev_MT_BLL_AddrBookModifyGroup_Req,
    ev::Ev_MT_BLL_AddrBookAddRoster_Req,
    ev::Ev_MT_BLL_AddrBookDelRoster_Req,
    ev::Ev_MT_BLL_AddrBookModifyRoster_Req,
    ev::Ev_MT_BLL_AddrBookGetRosterInfoByIndex_Req,
    ev::Ev_MT_BLL_AddrBookGetGroupInfoByIndex_Req,
    ev::Ev_MT_BLL_AddrBookGetRosterInfoByGroupSn_Req,
    ev::Ev_MT_BLL_AddrBookGetGroupInfoByGroupSn_Req,
    ev::Ev_MT_BLL_RecordSetCallRecordPath_Cmd,
    ev::Ev_MT_BLL_AddrBookSetLocalRosterPath_Cmd,
    ev::Ev_MT_BLL_AddrBookLoadLocalRosterInfo_Req,
    ev::Ev_MT_BLL_AddrBookSearch_Req,
    ev::Ev_MT_BLL_AddrBookGetTotalNum_Req,
    ev::Ev_MT_BLL_AddrBookGetNumByGroupSn_Req,
};

// The service's notifications, in the list's order.
const std::vector<std::string> kRecRowsNotifications = {
    ev::Ev_MT_RecordInsert_Ntf,          ev::Ev_MT_RecordModify_Ntf,
    ev::Ev_MT_RecordDelBySn_Ntf,         ev::Ev_MT_RecordClearAll_Ntf,
    ev::Ev_MT_AddrBookAddGroup_Ntf,      ev::Ev_MT_AddrBookDelGroup_Ntf,
    ev::Ev_MT_AddrBookModifyGroup_Ntf,   ev::Ev_MT_AddrBookAddRoster_Ntf,
    ev::Ev_MT_AddrBookDelRoster_Ntf,     ev::Ev_MT_AddrBookModifyRoster_Ntf,
    ev::Ev_MT_AddrBookLoadLocalRosterInfo_Ntf, ev::Ev_MT_RecordInit_Fin_Ntf,
};

// The two handlers whose names break "On" + the name's tail without underscores.
const std::set<std::string> kRecRowsShortMethods = {ev::Ev_MT_BLL_AddrBookInit_Cmd, ev::Ev_MT_BLL_AddrBookClear_Cmd};

// The rows with handlers of their own.
const std::set<std::string> kRecRowsOwnHandlers = {
    ev::Ev_MT_BLL_AddrBookInit_Cmd, ev::Ev_MT_BLL_AddrBookSetLocalRosterPath_Cmd,
    ev::Ev_MT_AddrBookLoadLocalRosterInfo_Rsp, ev::Ev_MT_AddrBookAddRoster_Rsp, ev::Ev_MT_AddrBookDelRoster_Rsp};

std::string RecRowsTail(const std::string& in) {
  return in.substr(IsDesktopName(in) ? kRecRowsDesk.size() : kRecRowsPeer.size());
}

std::string RecRowsMethod(const std::string& in) {
  std::string tail = RecRowsTail(in);
  if (kRecRowsShortMethods.count(in) != 0) return "On" + tail.substr(0, tail.rfind('_'));
  tail.erase(std::remove(tail.begin(), tail.end(), '_'), tail.end());
  return "On" + tail;
}

uint32_t RecRowsMode(const std::string& in) {
  if (in.ends_with("_Req")) return emRouteRequest;
  if (in.ends_with("_Rsp")) return emRouteReply;
  return emRouteNotify;  // _Cmd, _Ntf
}

std::string RecRowsKey(uint32_t insId) { return std::to_string(insId) + "*0"; }

std::string RecRowsEscaped(const std::string& s) { return std::regex_replace(s, std::regex(R"([\[\]\.])"), R"(\$&)"); }

TEST(BridgeRecordRows, RowsRenameByTheRuleAndRouteByTheEnding) {
  const auto rows = CMtServiceRecordHandler::Rows();
  ASSERT_EQ(rows.size(), 67u);
  std::set<std::string> mapped;
  size_t toService = 0;
  std::set<std::string> own;
  for (const TBridgeRow& row : rows) {
    SCOPED_TRACE(row.incoming);
    const std::string in = row.incoming;
    EXPECT_TRUE(mapped.insert(in).second) << "twice";
    EXPECT_EQ(row.outgoing, RuleRenamed(in));
    EXPECT_EQ(row.post, EmBridgePost::kDispatch);
    EXPECT_EQ(row.mode, RecRowsMode(in));
    EXPECT_EQ(row.log, EmBridgeLog::kInfo);
    EXPECT_EQ(row.method, RecRowsMethod(in));
    EXPECT_EQ(row.text, nullptr);
    if (row.fn != nullptr) own.insert(in);
    toService += IsDesktopName(in) ? 1 : 0;
  }
  EXPECT_EQ(toService, 27u);
  EXPECT_EQ(own, kRecRowsOwnHandlers);
  // The desktop-side rows are the desktop side's subscribed names.
  std::set<std::string> desk(kRecRowsDeskNames.begin(), kRecRowsDeskNames.end());
  std::set<std::string> mappedDesk;
  for (const std::string& in : mapped) {
    if (IsDesktopName(in)) mappedDesk.insert(in);
  }
  EXPECT_EQ(mappedDesk, desk);
}

TEST(BridgeRecordRows, SubscriptionIsTheDeskNamesTheNotificationsAndTheAnswers) {
  std::vector<std::string> want = kRecRowsDeskNames;
  want.insert(want.end(), kRecRowsNotifications.begin(), kRecRowsNotifications.end());
  for (const TBridgeRow& row : CMtServiceRecordHandler::Rows()) {
    if (std::string_view(row.incoming).ends_with("_Rsp")) want.emplace_back(row.incoming);
  }
  ASSERT_EQ(want.size(), 27u + 12u + 28u);
  const auto subs = CMtServiceRecordHandler::Subscription();
  EXPECT_EQ(std::vector<std::string>(subs.begin(), subs.end()), want);

  // The module's own Init on a bus that is a fake: one subscription command,
  // the names in the list's order.
  mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{true, false});
  FakePeer dispatch = bus.Fake(kMtDispatchApp);
  CMtServiceRecordHandler* record = CMtServiceRecordHandler::GetInstance();
  record->Init();
  bus.RunUntilIdle();
  mt::TSubsMsgID ids;
  for (const std::string& name : want) ids.add_msgid(name);
  dispatch.Expect(ev::Ev_MT_Subscribe_Cmd).WithSession("").WithBodyCount(1).With(ids);
  dispatch.ExpectNothingElse();
  EXPECT_STREQ(record->m_szLocalRosterPath, CMtServiceRecordHandler::kDefaultRosterPath);
  EXPECT_TRUE(record->m_lstLocalContact.empty());
  record->Exit();
}

class BridgeRecordRoadTest : public testing::Test {
 protected:
  BridgeRecordRoadTest() {
    record_ = env_.Bus().Fake("record", kMtRecordApp);
    ui_ = env_.Bus().Fake("ui");
    for (const TBridgeRow& row : CMtServiceRecordHandler::Rows()) {
      if (IsDesktopName(row.incoming)) record_.Subscribe({row.outgoing});
    }
    env_.Bus().RunUntilIdle();
  }

  // The path a request of session A carries as the service receives it.
  std::string AHop() { return RecRowsKey(env_.A().InsId()); }
  static std::string GatewayKey() { return RecRowsKey(mtapitest::kGatewayIid); }

  bridgetest::BridgeEnv env_;
  FakePeer record_;  // the record service, registered, never started
  FakePeer ui_;
};

TEST_F(BridgeRecordRoadTest, EveryRowOnTheBusWithItsRouteBodiesAndEntryLine) {
  svctest::ServiceLogCapture log(env_.Fixture().Base() + "/bridge_record_rows.log", log4cplus::INFO_LOG_LEVEL);
  for (const std::string& name : kRecRowsNotifications) ui_.Subscribe({RuleRenamed(name)});
  env_.Bus().RunUntilIdle();

  uint32_t i = 0;
  for (const TBridgeRow& row : CMtServiceRecordHandler::Rows()) {
    SCOPED_TRACE(row.incoming);
    const std::string in = row.incoming;
    const std::string out = row.outgoing;
    // Bodies that no handler of its own takes: only forwarded.
    const mt::TU32 body0 = mtpbtest::U32(++i);
    const mt::TString body1 = mtpbtest::Str("body of " + in);
    CMtMsg msg = svctest::Msg(in, body0, body1);
    if (IsDesktopName(in)) {
      // From session A through the gateway: a request keeps A's route as
      // its last hops, a command goes as it came.
      env_.A().Send(msg);
      env_.Bus().RunUntilIdle();
      std::vector<std::string> path;
      if (in.ends_with("_Req")) path = {AHop(), GatewayKey()};
      record_.Expect(out).From(bridgetest::kServiceIid).WithPath(path).WithBodyCount(2).With(body0).With(body1);
    } else if (in.ends_with("_Rsp")) {
      // An answer along a request's path, addressed to nobody (the service
      // subscribes it): A only.
      msg.SetReqPath({AHop(), GatewayKey()});
      record_.Send(msg);
      env_.Bus().RunUntilIdle();
      env_.A().Expect(out).WithBodyCount(2).With(body0).With(body1);
    } else {
      // A notification: the subscribers, the path unchanged.
      msg.SetReqPath({"12*0"});
      record_.Send(msg);
      env_.Bus().RunUntilIdle();
      ui_.Expect(out).From(bridgetest::kServiceIid).WithPath({"12*0"}).WithBodyCount(2).With(body0).With(body1);
    }
    record_.ExpectNothingElse();
    ui_.ExpectNothingElse();
    env_.A().ExpectNothingElse();
    env_.B().ExpectNothingElse();
  }

  log.Stop();
  const std::string text = log.Text();
  for (const TBridgeRow& row : CMtServiceRecordHandler::Rows()) {
    SCOPED_TRACE(row.incoming);
    const std::string line = "[CMtServiceRecordHandler::" + RecRowsMethod(row.incoming) + "]...\n";
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\(mtservicerecordhandler\.cpp:\d+\))" + RecRowsEscaped(line))))
        << line;
  }
}

TEST_F(BridgeRecordRoadTest, ARequestLeavesWithoutItsSessionWhichBecomesItsLastHop) {
  FakePeer named = env_.Bus().Fake("named");  // the session the message arrives with
  auto* module = CMtServiceModulesMgr::GetModule(emMtModuleRecord);
  ASSERT_NE(module, nullptr);
  struct Case {
    const char* name;
    const char* in;
    const char* out;
    std::vector<std::string> path;
    std::vector<std::string> wantPath;
  } const cases[] = {
      {"a search request: the session is pushed", ev::Ev_MT_BLL_RecordSearch_Req, ev::Ev_MT_RecordSearch_Req,
       {"12*0"}, {"12*0", named.Key()}},
      {"a clear-all command: the path as it was", ev::Ev_MT_BLL_RecordClearAll_Cmd, ev::Ev_MT_RecordClearAll_Cmd,
       {"12*0"}, {"12*0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMtMsg msg = svctest::Msg(c.in, mtpbtest::Str("keyword"));
    msg.SetSessionId(named.Key());
    msg.SetReqPath(c.path);
    msg.SetUserData("ud");
    EXPECT_EQ(module->HandleMsg(&msg, 0, 0), 1u);
    env_.Bus().RunUntilIdle();
    record_.Expect(c.out).From(bridgetest::kServiceIid).WithPath(c.wantPath).WithUserData("ud").With(
        mtpbtest::Str("keyword"));
    // With the session id emptied, the bus takes it to the subscribers only.
    named.ExpectNothingElse();
    record_.ExpectNothingElse();
  }
}

TEST_F(BridgeRecordRoadTest, AnAnswerWithoutAPathReachesEverySubscribedSession) {
  const char* const answers[] = {ev::Ev_MT_RecordSearch_Rsp, ev::Ev_MT_AddrBookGetTotalNum_Rsp,
                                 ev::Ev_MT_AddrBookLoadLocalRosterInfo_Ntf};
  for (const char* in : answers) {
    SCOPED_TRACE(in);
    const std::string out = RuleRenamed(in);
    env_.A().Subscribe({out});
    env_.B().Subscribe({out});
    env_.Bus().RunUntilIdle();
    record_.Send(svctest::Msg(in, mtpbtest::U32(3)));
    env_.Bus().RunUntilIdle();
    env_.A().Expect(out).With(mtpbtest::U32(3));
    env_.B().Expect(out).With(mtpbtest::U32(3));
    env_.A().ExpectNothingElse();
    env_.B().ExpectNothingElse();
  }
}

TEST_F(BridgeRecordRoadTest, ARequestAndItsAnswerReachTheAskingSessionOnly) {
  env_.B().Subscribe({ev::Ev_MT_BLL_AddrBookSearch_Rsp});
  env_.Bus().RunUntilIdle();
  env_.A().Send(ev::Ev_MT_BLL_AddrBookSearch_Req, mtpbtest::Str("alice"));
  auto req = record_.Expect(ev::Ev_MT_AddrBookSearch_Req).With(mtpbtest::Str("alice"));
  ASSERT_TRUE(req.Found());
  // The service answers with the path its request carried.
  CMtMsg rsp = svctest::Msg(ev::Ev_MT_AddrBookSearch_Rsp, mtpbtest::U32(1));
  rsp.SetReqPath(req.Msg().GetReqPath());
  record_.Send(rsp);
  env_.Bus().RunUntilIdle();
  env_.A().Expect(ev::Ev_MT_BLL_AddrBookSearch_Rsp).WithBodyCount(1).With(mtpbtest::U32(1));
  // The gateway hands B's subscriber copy to the session on the answer's
  // route as well: A may see it twice, B never.
  (void)env_.A().Allow(ev::Ev_MT_BLL_AddrBookSearch_Rsp);
  env_.A().ExpectNothingElse();
  env_.B().ExpectNothingElse();
  record_.ExpectNothingElse();
}

}  // namespace
