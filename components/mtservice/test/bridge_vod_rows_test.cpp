// The video-on-demand bridge's rows, on the real bus between two desktop
// sessions logged in at the access gateway and a fake VOD and VRS component:
// every row's new name, post routine and route (the session id and request
// path its message leaves with), its bodies passed on and its entry line;
// the subscription in its order, the three answers that are mapped but not
// subscribed, and a request and its answer between one peer and the
// component.

#include <gtest/gtest.h>

#include <log4cplus/loglevel.h>

#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge_env.h"
#include "modules/mtservicevodhandler.h"
#include "mtapitest/api_session.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservicehandlermgr.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

namespace {

using bridgetest::BridgeEnv;
using bridgetest::IsDesktopName;
using bridgetest::RuleRenamed;
using bridgetest::kServiceIid;
using mtbustest::Expectation;
using mtbustest::FakePeer;

enum class VodRowsRoute { kRequest, kForward, kReply };

struct VodRowsCase {
  const char* in;
  const char* out;
  VodRowsRoute route;
  const char* logged;  // the method of the entry line
};

constexpr VodRowsRoute kVodReq = VodRowsRoute::kRequest;
constexpr VodRowsRoute kVodFwd = VodRowsRoute::kForward;
constexpr VodRowsRoute kVodRsp = VodRowsRoute::kReply;

// What the desktop side and the component rely on, written out in the
// module's order.
// clang-format off
const VodRowsCase kVodRowsCases[] = {
    {ev::Ev_MT_BLL_VODPlay_Cmd, ev::Ev_MT_VODPlay_Cmd, kVodFwd, "OnVODPlayCmd"},
    {ev::Ev_MT_BLL_GetRunVODInfo_Req, ev::Ev_MT_GetRunVODInfo_Req, kVodReq, "OnGetRunVODInfoReq"},
    {ev::Ev_MT_BLL_GetVODInfo_Req, ev::Ev_MT_GetVODInfo_Req, kVodReq, "OnGetVODInfoReq"},
    {ev::Ev_MT_BLL_VODOver_Cmd, ev::Ev_MT_VODOver_Cmd, kVodFwd, "OnVODOverCmd"},
    {ev::Ev_MT_BLL_VODPause_Cmd, ev::Ev_MT_VODPause_Cmd, kVodFwd, "OnVODPauseCmd"},
    {ev::Ev_MT_BLL_VODResume_Cmd, ev::Ev_MT_VODResume_Cmd, kVodFwd, "OnVODResumeCmd"},
    {ev::Ev_MT_BLL_VODChangeSpeed_Cmd, ev::Ev_MT_VODChangeSpeed_Cmd, kVodFwd, "OnVODChangeSpeedCmd"},
    {ev::Ev_MT_BLL_VODChangeProcess_Cmd, ev::Ev_MT_VODChangeProcess_Cmd, kVodFwd, "OnVODChangeProcessCmd"},
    {ev::Ev_MT_BLL_VODStreamPlay_Cmd, ev::Ev_MT_VODStreamPlay_Cmd, kVodFwd, "OnVODStreamPlayCmd"},
    {ev::Ev_MT_BLL_GetVODStreamInfo_Req, ev::Ev_MT_GetVODStreamInfo_Req, kVodReq, "OnGetVODStreamInfoReq"},
    {ev::Ev_MT_BLL_VODStreamOver_Cmd, ev::Ev_MT_VODStreamOver_Cmd, kVodFwd, "OnVODStreamOverCmd"},
    {ev::Ev_MT_BLL_VODStreamPause_Cmd, ev::Ev_MT_VODStreamPause_Cmd, kVodFwd, "OnVODStreamPauseCmd"},
    {ev::Ev_MT_BLL_VODStreamResume_Cmd, ev::Ev_MT_VODStreamResume_Cmd, kVodFwd, "OnVODStreamResumeCmd"},
    {ev::Ev_MT_BLL_VODStreamChangeSpeed_Cmd, ev::Ev_MT_VODStreamChangeSpeed_Cmd, kVodFwd, "OnVODStreamChangeSpeedCmd"},
    {ev::Ev_MT_BLL_VODStreamChangeProcess_Cmd, ev::Ev_MT_VODStreamChangeProcess_Cmd, kVodFwd, "OnVODStreamChangeProcessCmd"},
    {ev::Ev_MT_BLL_VrsLogin_Cmd, ev::Ev_MT_VrsLogin_Cmd, kVodReq, "OnVrsLoginCmd"},
    {ev::Ev_MT_BLL_VrsLogout_Cmd, ev::Ev_MT_VrsLogout_Cmd, kVodReq, "OnVrsLogoutCmd"},
    {ev::Ev_MT_BLL_VrsGetFolderInfo_Cmd, ev::Ev_MT_VrsGetFolderInfo_Cmd, kVodReq, "OnVrsGetFolderInfoCmd"},
    {ev::Ev_MT_BLL_VrsGetPrgsInfo_Cmd, ev::Ev_MT_VrsGetPrgsInfo_Cmd, kVodReq, "OnVrsGetPrgsInfoCmd"},
    {ev::Ev_MT_BLL_VrsGetRoomListInfo_Cmd, ev::Ev_MT_VrsGetRoomListInfo_Cmd, kVodReq, "OnVrsGetRoomListInfoCmd"},
    {ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Cmd, ev::Ev_MT_VrsGetReserveRoomListInfo_Cmd, kVodReq, "OnVrsGetReserveRoomListInfoCmd"},
    {ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Cmd, ev::Ev_MT_VrsNewGetResRoomInfo_Cmd, kVodReq, "OnVrsGetReserveRoomListInfoCmd"},
    {ev::Ev_MT_BLL_VrsSearchFilesInfo_Cmd, ev::Ev_MT_VrsSearchFilesInfo_Cmd, kVodReq, "OnVrsSearchFilesInfoCmd"},
    {ev::Ev_MT_VODPlay_Ntf, ev::Ev_MT_BLL_VODPlay_Ntf, kVodFwd, "OnVODPlayNtf"},
    {ev::Ev_MT_VODStatus_Ntf, ev::Ev_MT_BLL_VODStatus_Ntf, kVodFwd, "OnVODStatusNtf"},
    {ev::Ev_MT_GetRunVODInfo_Rsp, ev::Ev_MT_BLL_GetRunVODInfo_Rsp, kVodRsp, "OnGetRunVODInfoRsp"},
    {ev::Ev_MT_GetVODInfo_Rsp, ev::Ev_MT_BLL_GetVODInfo_Rsp, kVodRsp, "OnGetVODInfoRsp"},
    {ev::Ev_MT_VODOver_Ntf, ev::Ev_MT_BLL_VODOver_Ntf, kVodFwd, "OnVODOverNtf"},
    {ev::Ev_MT_VODPause_Ntf, ev::Ev_MT_BLL_VODPause_Ntf, kVodFwd, "OnVODPauseNtf"},
    {ev::Ev_MT_VODResume_Ntf, ev::Ev_MT_BLL_VODResume_Ntf, kVodFwd, "OnVODResumeNtf"},
    {ev::Ev_MT_VODChangeSpeed_Ntf, ev::Ev_MT_BLL_VODChangeSpeed_Ntf, kVodFwd, "OnVODChangeSpeedNtf"},
    {ev::Ev_MT_VODChangeProcess_Ntf, ev::Ev_MT_BLL_VODChangeProcess_Ntf, kVodFwd, "OnVODChangeProcessNtf"},
    {ev::Ev_MT_VODStreamPlay_Ntf, ev::Ev_MT_BLL_VODStreamPlay_Ntf, kVodFwd, "OnVODStreamPlayNtf"},
    {ev::Ev_MT_VODStreamStatus_Ntf, ev::Ev_MT_BLL_VODStreamStatus_Ntf, kVodFwd, "OnVODStreamStatusNtf"},
    {ev::Ev_MT_GetVODStreamInfo_Rsp, ev::Ev_MT_BLL_GetVODStreamInfo_Rsp, kVodRsp, "OnGetVODStreamInfoRsp"},
    {ev::Ev_MT_VODStreamOver_Ntf, ev::Ev_MT_BLL_VODStreamOver_Ntf, kVodFwd, "OnVODStreamOverNtf"},
    {ev::Ev_MT_VODStreamPause_Ntf, ev::Ev_MT_BLL_VODStreamPause_Ntf, kVodFwd, "OnVODStreamPauseNtf"},
    {ev::Ev_MT_VODStreamResume_Ntf, ev::Ev_MT_BLL_VODStreamResume_Ntf, kVodFwd, "OnVODStreamResumeNtf"},
    {ev::Ev_MT_VODStreamChangeSpeed_Ntf, ev::Ev_MT_BLL_VODStreamChangeSpeed_Ntf, kVodFwd, "OnVODStreamChangeSpeedNtf"},
    {ev::Ev_MT_VODStreamChangeProcess_Ntf, ev::Ev_MT_BLL_VODStreamChangeProcess_Ntf, kVodFwd, "OnVODStreamChangeProcessNtf"},
    {ev::Ev_MT_VrsLogin_Ntf, ev::Ev_MT_BLL_VrsLogin_Ntf, kVodFwd, "OnVrsLoginNtf"},
    {ev::Ev_MT_VrsLogout_Ntf, ev::Ev_MT_BLL_VrsLogout_Ntf, kVodFwd, "OnVrsLogoutNtf"},
    {ev::Ev_MT_VrsGetFolderInfo_Ntf, ev::Ev_MT_BLL_VrsGetFolderInfo_Ntf, kVodFwd, "OnVrsGetFolderInfoNtf"},
    {ev::Ev_MT_VrsGetFolderInfo_Fin_Ntf, ev::Ev_MT_BLL_VrsGetFolderInfo_Fin_Ntf, kVodFwd, "OnVrsGetFolderInfoFinNtf"},
    {ev::Ev_MT_VrsGetPrgsInfo_Ntf, ev::Ev_MT_BLL_VrsGetPrgsInfo_Ntf, kVodFwd, "OnVrsGetPrgsInfoNtf"},
    {ev::Ev_MT_VrsGetPrgsDetailInfo_Ntf, ev::Ev_MT_BLL_VrsGetPrgsDetailInfo_Ntf, kVodFwd, "OnVrsGetPrgsInfoNtf"},
    {ev::Ev_MT_VrsGetPrgsInfo_Fin_Ntf, ev::Ev_MT_BLL_VrsGetPrgsInfo_Fin_Ntf, kVodFwd, "OnVrsGetPrgsInfoFinNtf"},
    {ev::Ev_MT_VrsGetRoomListInfo_Ntf, ev::Ev_MT_BLL_VrsGetRoomListInfo_Ntf, kVodFwd, "OnVrsGetRoomListInfoNtf"},
    {ev::Ev_MT_VrsGetRoomListInfo_Fin_Ntf, ev::Ev_MT_BLL_VrsGetRoomListInfo_Fin_Ntf, kVodFwd, "OnVrsGetRoomListInfoFinNtf"},
    {ev::Ev_MT_VrsGetReserveRoomListInfo_Ntf, ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Ntf, kVodFwd, "OnVrsGetReserveRoomListInfoNtf"},
    {ev::Ev_MT_VrsNewGetResRoomInfo_Ntf, ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Ntf, kVodFwd, "OnVrsGetReserveRoomListInfoNtf"},
    {ev::Ev_MT_VrsGetReserveRoomListInfo_Fin_Ntf, ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Fin_Ntf, kVodFwd, "OnVrsGetReserveRoomListInfoFinNtf"},
    {ev::Ev_MT_VrsNewGetResRoomInfo_Fin_Ntf, ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Fin_Ntf, kVodFwd, "OnVrsGetReserveRoomListInfoFinNtf"},
    {ev::Ev_MT_VrsGetListTimerOut_Ntf, ev::Ev_MT_BLL_VrsGetListTimerOut_Ntf, kVodFwd, "OnVrsVrsGetListTimerOutNtf"},
};
// clang-format on

// The subscription in its order.
const std::vector<std::string> kVodRowsSubscription = {
    ev::Ev_MT_BLL_VODPlay_Cmd,
    ev::Ev_MT_BLL_GetRunVODInfo_Req,
    ev::Ev_MT_BLL_GetVODInfo_Req,
    ev::Ev_MT_BLL_VODOver_Cmd,
    ev::Ev_MT_BLL_VODPause_Cmd,
    ev::Ev_MT_BLL_VODResume_Cmd,
    ev::Ev_MT_BLL_VODChangeSpeed_Cmd,
    ev::Ev_MT_BLL_VODChangeProcess_Cmd,
    ev::Ev_MT_BLL_VODStreamPlay_Cmd,
    ev::Ev_MT_VODSwitchStream_Cmd,
    ev::Ev_MT_BLL_GetVODStreamInfo_Req,
    ev::Ev_MT_BLL_VODStreamOver_Cmd,
    ev::Ev_MT_BLL_VODStreamPause_Cmd,
    ev::Ev_MT_BLL_VODStreamResume_Cmd,
    ev::Ev_MT_BLL_VODStreamChangeSpeed_Cmd,
    ev::Ev_MT_BLL_VODStreamChangeProcess_Cmd,
    ev::Ev_MT_BLL_VrsLogin_Cmd,
    ev::Ev_MT_BLL_VrsLogout_Cmd,
    ev::Ev_MT_BLL_VrsGetFolderInfo_Cmd,
    ev::Ev_MT_BLL_VrsGetPrgsInfo_Cmd,
    ev::Ev_MT_BLL_VrsGetRoomListInfo_Cmd,
    ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Cmd,
    ev::Ev_MT_BLL_VrsSearchFilesInfo_Cmd,
    ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Cmd,
    ev::Ev_MT_VODPlay_Ntf,
    ev::Ev_MT_VODStatus_Ntf,
    ev::Ev_MT_VODOver_Ntf,
    ev::Ev_MT_VODPause_Ntf,
    ev::Ev_MT_VODResume_Ntf,
    ev::Ev_MT_VODChangeSpeed_Ntf,
    ev::Ev_MT_VODChangeProcess_Ntf,
    ev::Ev_MT_VODStreamPlay_Ntf,
    ev::Ev_MT_VODStreamStatus_Ntf,
    ev::Ev_MT_VODStreamOver_Ntf,
    ev::Ev_MT_VODStreamPause_Ntf,
    ev::Ev_MT_VODStreamResume_Ntf,
    ev::Ev_MT_VODStreamChangeSpeed_Ntf,
    ev::Ev_MT_VODStreamChangeProcess_Ntf,
    ev::Ev_MT_VODStreamStartRecieve_Cmd,
    ev::Ev_MT_VODStreamStopRecieve_Cmd,
    ev::Ev_MT_VrsLogin_Ntf,
    ev::Ev_MT_VrsLogout_Ntf,
    ev::Ev_MT_VrsGetFolderInfo_Ntf,
    ev::Ev_MT_VrsGetFolderInfo_Fin_Ntf,
    ev::Ev_MT_VrsGetPrgsInfo_Ntf,
    ev::Ev_MT_VrsGetPrgsDetailInfo_Ntf,
    ev::Ev_MT_VrsGetPrgsInfo_Fin_Ntf,
    ev::Ev_MT_VrsGetRoomListInfo_Ntf,
    ev::Ev_MT_VrsGetRoomListInfo_Fin_Ntf,
    ev::Ev_MT_VrsGetReserveRoomListInfo_Ntf,
    ev::Ev_MT_VrsGetReserveRoomListInfo_Fin_Ntf,
    ev::Ev_MT_VrsNewGetResRoomInfo_Ntf,
    ev::Ev_MT_VrsNewGetResRoomInfo_Fin_Ntf,
    ev::Ev_MT_VrsGetListTimerOut_Ntf,
};

// The stream receive commands: mapped and subscribed, but no forwarding row.
const std::set<std::string> kVodRowsStreamCmds = {ev::Ev_MT_VODStreamStartRecieve_Cmd, ev::Ev_MT_VODSwitchStream_Cmd,
                                                  ev::Ev_MT_VODStreamStopRecieve_Cmd};

std::string VodRowsKey(uint32_t insId) { return std::to_string(insId) + "*0"; }

std::string VodRowsEscaped(const std::string& s) {
  return std::regex_replace(s, std::regex(R"([\[\]\.\*\+\?\(\)\{\}\^\$\|\\])"), R"(\$&)");
}

TEST(BridgeVodRows, TheTableInOrderWithItsRoutines) {
  const auto rows = CMtServiceVodHandler::Rows();
  ASSERT_EQ(rows.size(), std::size(kVodRowsCases));
  ASSERT_EQ(rows.size(), 54u);
  const BridgeHandlerFn request = BridgeFn(&CMtServiceVodHandler::OnVodRequest);
  const BridgeHandlerFn login = BridgeFn(&CMtServiceVodHandler::OnVrsLoginReq);
  for (size_t i = 0; i < rows.size(); ++i) {
    const TBridgeRow& row = rows[i];
    const VodRowsCase& want = kVodRowsCases[i];
    SCOPED_TRACE(want.in);
    EXPECT_STREQ(row.incoming, want.in);
    EXPECT_STREQ(row.outgoing, want.out);
    EXPECT_EQ(row.outgoing, RuleRenamed(row.incoming));  // no row breaks the rule
    EXPECT_EQ(row.log, EmBridgeLog::kInfo);
    const std::string_view in = row.incoming;
    const bool vrsLoginState = in == ev::Ev_MT_VrsLogin_Ntf || in == ev::Ev_MT_VrsLogout_Ntf;
    switch (want.route) {
      case VodRowsRoute::kRequest:
        // Pushed by the row's handler, then posted as a forward.
        EXPECT_TRUE(row.fn == request || row.fn == login);
        EXPECT_EQ(row.post, EmBridgePost::kPostToNoSession);
        EXPECT_EQ(row.mode, static_cast<uint32_t>(emRouteNotify));
        break;
      case VodRowsRoute::kForward:
        EXPECT_TRUE(row.fn != request && row.fn != login);
        EXPECT_EQ(row.post, vrsLoginState ? EmBridgePost::kDispatch : EmBridgePost::kPostToNoSession);
        EXPECT_EQ(row.mode, static_cast<uint32_t>(emRouteNotify));
        break;
      case VodRowsRoute::kReply:
        EXPECT_EQ(row.fn, nullptr);
        EXPECT_EQ(row.post, EmBridgePost::kPostTo);
        EXPECT_EQ(row.mode, static_cast<uint32_t>(emRouteReply));
        break;
    }
  }
}

// The module's own Init on a bus that is a fake: the 57 names mapped, one
// subscription command with the 54 names in the list's order.
TEST(BridgeVodRows, InitMapsTheRowsAndStreamCommandsAndSubscribesTheList) {
  mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{true, false});
  FakePeer dispatch = bus.Fake(kMtDispatchApp);
  CMtServiceVodHandler* vod = CMtServiceVodHandler::GetInstance();
  vod->Init();
  bus.RunUntilIdle();
  mt::TSubsMsgID want;
  for (const std::string& name : kVodRowsSubscription) want.add_msgid(name);
  ASSERT_EQ(want.msgid_size(), 54);
  dispatch.Expect(ev::Ev_MT_Subscribe_Cmd).WithSession("").WithBodyCount(1).With(want);
  dispatch.ExpectNothingElse();

  std::set<std::string> mapped = kVodRowsStreamCmds;
  for (const VodRowsCase& c : kVodRowsCases) mapped.insert(c.in);
  const std::vector<std::string> names = vod->GetMsgNames();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), mapped);
  EXPECT_EQ(names.size(), 57u);
  // Mapped but not subscribed: the three answers.
  std::set<std::string> unsubscribed = mapped;
  for (const std::string& name : kVodRowsSubscription) EXPECT_EQ(unsubscribed.erase(name), 1u) << name;
  EXPECT_EQ(unsubscribed, (std::set<std::string>{ev::Ev_MT_GetRunVODInfo_Rsp, ev::Ev_MT_GetVODInfo_Rsp,
                                                 ev::Ev_MT_GetVODStreamInfo_Rsp}));
  vod->Exit();
}

class BridgeVodRowsRoadTest : public testing::Test {
 protected:
  BridgeVodRowsRoadTest() {
    vod_ = env_.Bus().Fake("vod");
    ui_ = env_.Bus().Fake("ui");
    desk_ = env_.Bus().Fake("desk");
    mt::TMtCallLinkSate idle;
    idle.set_call_state(mt::emCallIdle);
    svctest::WriteKey("emMt_Rt_CallInfo", idle);
    env_.Bus().RunUntilIdle();
  }

  // The hop the gateway puts on a request of session A, and the gateway's
  // own key (the session of whatever the gateway hands the bus).
  std::string AHop() { return VodRowsKey(env_.A().InsId()); }
  static std::string GatewayKey() { return VodRowsKey(mtapitest::kGatewayIid); }

  BridgeEnv env_;
  FakePeer vod_;   // the VOD and VRS component
  FakePeer ui_;    // a subscriber of the desktop side's names
  FakePeer desk_;  // a desktop-side peer on the bus itself
};

// The desktop side's rows come from a peer on the bus, so that a session id
// left on the way out would show: the bus hands a message to the session of
// its header as well as to the subscribers of its name.
TEST_F(BridgeVodRowsRoadTest, EveryRowOnTheBusWithItsRouteBodiesAndEntryLine) {
  for (const VodRowsCase& c : kVodRowsCases) {
    if (IsDesktopName(c.in)) {
      vod_.Subscribe({c.out});
    } else if (c.route == VodRowsRoute::kForward) {
      ui_.Subscribe({c.out});
    }
  }
  env_.Bus().RunUntilIdle();
  svctest::ServiceLogCapture log(env_.Fixture().Base() + "/bridge_vod_rows.log", log4cplus::INFO_LOG_LEVEL);
  mtlogtest::ErrorLogCapture errors;

  const std::string earlierHop = "9*0";
  uint32_t i = 0;
  for (const VodRowsCase& c : kVodRowsCases) {
    SCOPED_TRACE(c.in);
    // Two bodies every handler passes on as they came (a result of 0 where
    // a handler reads one).
    const mt::TU32 body0 = mtpbtest::U32(0);
    const mt::TU32 body1 = mtpbtest::U32(++i);
    CMtMsg msg = svctest::Msg(c.in, body0, body1);
    msg.SetSeqId(i);
    msg.SetUserData("ud" + std::to_string(i));
    Expectation got;
    if (IsDesktopName(c.in)) {
      // The service gets it with the desk's key as its session.
      msg.SetReqPath({earlierHop});
      desk_.Send(msg);
      env_.Bus().RunUntilIdle();
      std::vector<std::string> path = {earlierHop};
      if (c.route == VodRowsRoute::kRequest) path.push_back(desk_.Key());  // the asker, pushed last
      got = vod_.Expect(c.out).From(kServiceIid).WithPath(path);
    } else if (c.route == VodRowsRoute::kReply) {
      // Addressed to the service along the desk's path: the desk, by the
      // hop popped into the session id, with the rest of the path.
      msg.SetSessionId(svctest::kServiceKey);
      msg.SetReqPath({earlierHop, desk_.Key()});
      vod_.Send(msg);
      env_.Bus().RunUntilIdle();
      got = desk_.Expect(c.out).From(kServiceIid).WithPath({earlierHop});
    } else {
      // A notification: the subscribers, the path unchanged; not back to the
      // sender, whose key the service got it with.
      msg.SetReqPath({earlierHop});
      vod_.Send(msg);
      env_.Bus().RunUntilIdle();
      got = ui_.Expect(c.out).From(kServiceIid).WithPath({earlierHop});
    }
    got.WithBodyCount(2).With(body0).With(body1);
    if (got.Found()) {
      EXPECT_EQ(got.Msg().GetSeqId(), i);
      EXPECT_EQ(got.Msg().GetUserData(), "ud" + std::to_string(i));
    }
    vod_.ExpectNothingElse();
    ui_.ExpectNothingElse();
    desk_.ExpectNothingElse();
    env_.A().ExpectNothingElse();
    env_.B().ExpectNothingElse();
  }

  log.Stop();
  const std::string text = log.Text();
  for (const VodRowsCase& c : kVodRowsCases) {
    SCOPED_TRACE(c.in);
    const std::string line = std::string("[CMtServiceVodHandler::") + c.logged + "]...";
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(MDL_MTSERVICE \(mtservicevodhandler\.cpp:\d+\))" +
                                                   VodRowsEscaped(line))))
        << line;
  }
  // The login command's handler keeps its own name out of the entry line;
  // its second line names the asker's session under the bus's log module.
  EXPECT_EQ(text.find("[CMtServiceVodHandler::OnVrsLoginReq]"), std::string::npos);
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(MDL_MTDISPATCH \(mtservicevodhandler\.cpp:\d+\))" +
                                                 VodRowsEscaped("CMtServiceVodHandler::OnVrsLoginReq strSession =" +
                                                                desk_.Key() + " "))))
      << text;
  EXPECT_EQ(errors.Text(), "");
}

// The answers are mapped but not subscribed: only one addressed to the
// service reaches it. A request of a peer without a path goes out with the
// peer's key as its path and an empty session id; the answer on that path
// goes to the peer with an empty path (and to the subscribers of its name).
// Through the gateway, a session's request and its answer reach that session.
TEST_F(BridgeVodRowsRoadTest, RequestsAndTheirAnswersFindTheAsker) {
  ui_.Subscribe({ev::Ev_MT_BLL_GetVODInfo_Rsp, ev::Ev_MT_BLL_GetVODStreamInfo_Rsp});
  vod_.Subscribe({ev::Ev_MT_GetVODInfo_Req, ev::Ev_MT_GetVODStreamInfo_Req});
  env_.Bus().RunUntilIdle();
  mtlogtest::ErrorLogCapture errors;

  vod_.Send(svctest::Msg(ev::Ev_MT_GetVODInfo_Rsp, mtpbtest::Str("stray")));
  env_.Bus().RunUntilIdle();
  ui_.ExpectNothingElse();

  desk_.Send(svctest::Msg(ev::Ev_MT_BLL_GetVODInfo_Req, mtpbtest::U32(42)));
  auto req = vod_.Expect(ev::Ev_MT_GetVODInfo_Req).From(kServiceIid).WithPath({desk_.Key()}).With(mtpbtest::U32(42));
  ASSERT_TRUE(req.Found());
  desk_.ExpectNothingElse();
  const mt::TString list = mtpbtest::Str("programme list");
  vod_.Reply(req, ev::Ev_MT_GetVODInfo_Rsp, {list});
  env_.Bus().RunUntilIdle();
  desk_.Expect(ev::Ev_MT_BLL_GetVODInfo_Rsp).From(kServiceIid).WithPath({}).WithBodyCount(1).With(
      mtpbtest::Str("programme list"));
  ui_.Expect(ev::Ev_MT_BLL_GetVODInfo_Rsp).WithPath({}).With(mtpbtest::Str("programme list"));

  env_.A().Send(svctest::Msg(ev::Ev_MT_BLL_GetVODStreamInfo_Req, mtpbtest::U32(7)));
  auto streamReq = vod_.Expect(ev::Ev_MT_GetVODStreamInfo_Req)
                       .From(kServiceIid)
                       .WithPath({AHop(), GatewayKey()})
                       .With(mtpbtest::U32(7));
  ASSERT_TRUE(streamReq.Found());
  const mt::TString streams = mtpbtest::Str("streams");
  vod_.Reply(streamReq, ev::Ev_MT_GetVODStreamInfo_Rsp, {streams});
  env_.Bus().RunUntilIdle();
  env_.A().Expect(ev::Ev_MT_BLL_GetVODStreamInfo_Rsp).WithBodyCount(1).With(mtpbtest::Str("streams"));
  ui_.Expect(ev::Ev_MT_BLL_GetVODStreamInfo_Rsp).With(mtpbtest::Str("streams"));

  desk_.ExpectNothingElse();
  ui_.ExpectNothingElse();
  env_.A().ExpectNothingElse();
  env_.B().ExpectNothingElse();
  vod_.ExpectNothingElse();
  EXPECT_EQ(errors.Text(), "");
}

}  // namespace
