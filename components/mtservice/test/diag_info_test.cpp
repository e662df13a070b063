// The diagnose module's information requests at the bus, with the real
// service and a fake desktop side: its map and timer, the run time, the
// terminal information, the codec statistics, the local loop state, the
// debug configuration's presence, the ribbon test in and out of a call and
// the state of the eleven platform servers.

#include <cstdio>
#include <fstream>
#include <vector>

#include "diag_env.h"
#include "mtabstractinstance/mtapps.h"
#include "mtlog/logclient.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace diag_info_test {
namespace {

using diagtest::DiagEnv;
using diagtest::Ip;
using mtbustest::FakePeer;
using mtpbtest::Bool;
using mtpbtest::U32;
using svctest::WriteKey;

// ---------------------------------------------------------------- module frame

TEST(DiagInfo, ModuleMapsItsElevenNamesAndTheStepTimer) {
  // The environment must be built before Module() is called, since its constructor starts the
  // service whose manager the lookup goes through.
  DiagEnv env;
  CMtServiceDiagnoseHandler* module = DiagEnv::Module();
  // Fatal on purpose: the checks below dereference the pointer, so going on with null would crash
  // the test program instead of failing this test.
  ASSERT_NE(module, nullptr);
  // Ascending, as the map keeps them.
  const std::vector<std::string> names = {
      ev::Ev_MT_BLL_CodecGetStatistic_Req,       ev::Ev_MT_BLL_CodecRibbonTest_Cmd,
      ev::Ev_MT_BLL_DiagnoseGetIsDbgCfgExist_Req, ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Req,
      ev::Ev_MT_BLL_DiagnoseGetPortInfo_Req,     ev::Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Req,
      ev::Ev_MT_BLL_DiagnoseGetTerInfo_Req,      ev::Ev_MT_BLL_Diagnose_ServerTest_Cmd,
      ev::Ev_MT_BLL_GetLocalLoopState_Req,       ev::Ev_MT_BLL_LocalLoop_Cmd,
      ev::Ev_MT_BLL_NET_PingTestResult_Rsp,
  };
  // Vectors compare by content, count and order, so a name mapped or dropped in the module fails
  // here until the list follows. It is one longer than the subscription list of the next test,
  // because the ping answer is mapped but not subscribed by Init.
  EXPECT_EQ(module->GetMsgNames(), names);
  EXPECT_TRUE(module->IsTimerRegistered(CMtServiceDiagnoseHandler::kDiagStepTimer));
  EXPECT_EQ(CMtServiceDiagnoseHandler::kDiagStepTimer, 29530u);
  EXPECT_TRUE(CLogClient::Instance().IsRegistered("MDL_DIAGNOSE"));
  EXPECT_EQ(std::string(kMdlDiagnose), "MDL_DIAGNOSE");
  // ExpectQuiet runs the bus dry before it looks at the three peers, so it also catches a message
  // that was still queued. The error text is read after it for the same reason.
  env.ExpectQuiet();
  EXPECT_EQ(env.Errors(), "");
}

// The module's own Init on a bus that is a fake: one subscription command
// with the ten names in the module's order (the ping answer not among them).
TEST(DiagInfo, InitSubscribesTheTenNamesInTheirOrder) {
  mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{true, false});
  // The fake takes the dispatcher's place before Init posts, so the subscription command lands
  // here and can be inspected as the module wrote it.
  FakePeer dispatch = bus.Fake(kMtDispatchApp);
  CMtServiceDiagnoseHandler* module = CMtServiceDiagnoseHandler::GetInstance();
  module->Init();
  bus.RunUntilIdle();
  // The names go into one repeated field, so their order is part of the expected body. It is the
  // module's own order and differs from the ascending one of GetMsgNames().
  mt::TSubsMsgID want;
  for (const char* name :
       {ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Req, ev::Ev_MT_BLL_DiagnoseGetTerInfo_Req,
        ev::Ev_MT_BLL_DiagnoseGetPortInfo_Req, ev::Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Req,
        ev::Ev_MT_BLL_CodecGetStatistic_Req, ev::Ev_MT_BLL_LocalLoop_Cmd, ev::Ev_MT_BLL_CodecRibbonTest_Cmd,
        ev::Ev_MT_BLL_GetLocalLoopState_Req, ev::Ev_MT_BLL_Diagnose_ServerTest_Cmd,
        ev::Ev_MT_BLL_DiagnoseGetIsDbgCfgExist_Req}) {
    want.add_msgid(name);
  }
  dispatch.Expect(ev::Ev_MT_Subscribe_Cmd).WithSession("").WithBodyCount(1).With(want);
  dispatch.ExpectNothingElse();
  // No service was started on this bus, so the test itself pairs the Init above with an Exit on
  // the shared instance.
  module->Exit();
}

// The value is kept as given and only the printed text is reduced to two words: 7 is read back as
// 7 but printed as TRUE, like any other nonzero value.
TEST(DiagInfo, DebugSwitchIsStoredAndPrinted) {
  struct {
    uint32_t value;
    const char* text;
  } const cases[] = {{1, "TRUE"}, {0, "FALSE"}, {7, "TRUE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    testing::internal::CaptureStdout();
    SetServiceDiagnoseDebug(c.value);
    // Text may still sit in the stdio buffer; it has to be pushed out before the capture is read,
    // or the search below could miss the line.
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_bServiceDiagnoseDebug, c.value);
    EXPECT_NE(out.find(std::string("[mtservicediagnosedebug] g_bServiceDiagnoseDebug(") + c.text + ")\n"),
              std::string::npos)
        << out;
  }
  // The switch is a global and the last case leaves it at 7. Later tests in the same process must
  // find it off again.
  SetServiceDiagnoseDebug(0);
}

// ---------------------------------------------------------------- simple answers

TEST(DiagInfo, RunTimeIsAlwaysZeroAndGoesToTheAskerOnly) {
  DiagEnv env;
  env.ui.Send(ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Req);
  env.ui.Expect(ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Rsp).WithBodyCount(1).With(U32(0));
  // The second session asks as well, so the quiet check at the end proves both directions: an
  // answer sent to both sessions would leave one of them with a message nobody expected.
  env.other.Send(ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Req);
  env.other.Expect(ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Rsp).With(U32(0));
  env.ExpectQuiet();
  EXPECT_EQ(env.Errors(), "");
}

TEST(DiagInfo, TerminalInformationIsTheStoredRecordOrEmpty) {
  DiagEnv env;
  mt::TTerminalInfo info;
  info.set_model(mt::emOrbWindows);
  info.set_model_name("Desk");
  info.set_software_ver("5.2.1.7");
  info.set_serial_num("SN-77");
  // Written after the service has started, so a matching answer shows that the record is not taken
  // from a copy made at construction.
  WriteKey("emMt_Rt_TerlInfo", info);
  env.ui.Send(ev::Ev_MT_BLL_DiagnoseGetTerInfo_Req);
  env.ui.Expect(ev::Ev_MT_BLL_DiagnoseGetTerInfo_Rsp).WithBodyCount(1).With(info);

  env.ExpectQuiet();
  EXPECT_EQ(env.Errors(), "");
}

TEST(DiagInfo, UnreadableTerminalInformationIsAnsweredEmpty) {
  DiagEnv env({.model = 0});  // no terminal record
  env.ui.Send(ev::Ev_MT_BLL_DiagnoseGetTerInfo_Req);
  // The answer still carries one body, a default record. A desktop side waiting for the response
  // gets one even when there is nothing to read.
  env.ui.Expect(ev::Ev_MT_BLL_DiagnoseGetTerInfo_Rsp).WithBodyCount(1).With(mt::TTerminalInfo());
  env.ExpectQuiet();
  // Unlike the codec statistics, a terminal record that cannot be read leaves no ERROR line.
  EXPECT_EQ(env.Errors(), "");
}

TEST(DiagInfo, CodecStatisticsAreAnsweredWhenStored) {
  DiagEnv env;
  mt::TCodecStatistic statistic;
  // One empty entry in each of two lists is enough to tell the stored record from a default one.
  // The case with nothing stored gets no answer at all and is tested with the server states
  // further down.
  statistic.add_main_aud_enc_static();
  statistic.add_main_vid_dec_static();
  WriteKey("emMt_Rt_CodecStatistic", statistic);
  env.ui.Send(ev::Ev_MT_BLL_CodecGetStatistic_Req);
  env.ui.Expect(ev::Ev_MT_BLL_CodecGetStatistic_Rsp).WithBodyCount(1).With(statistic);
  env.ExpectQuiet();
  EXPECT_EQ(env.Errors(), "");
}

TEST(DiagInfo, LocalLoopStateIsTheStoredFlag) {
  DiagEnv env;
  // The row with nothing stored has to stay first: all rows share one environment, and a flag once
  // written remains for the rows after it. Its expected body is a TBOOL32 with no value set, while
  // the "off" row expects one explicitly set to false; both are logged as bLoop=0.
  struct {
    const char* what;
    bool store;
    bool value;
    mt::TBOOL32 answer;
    const char* line;
    const char* other;
  } const cases[] = {
      {"never stored", false, false, mt::TBOOL32(), "bLoop=0,", "bLoop=1,"},
      {"on", true, true, Bool(true), "bLoop=1,", "bLoop=0,"},
      {"off", true, false, Bool(false), "bLoop=0,", "bLoop=1,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.store) WriteKey("emHD_Rt_LocalLoop", Bool(c.value));
    // The mark is the log's length before the request, so LogSince() returns only what this
    // request adds.
    const size_t mark = env.LogMark();
    env.ui.Send(ev::Ev_MT_BLL_GetLocalLoopState_Req);
    env.ui.Expect(ev::Ev_MT_BLL_GetLocalLoopState_Rsp).WithBodyCount(1).With(c.answer);
    // Only this case's lines: the earlier cases wrote the other value.
    const std::string log = env.LogSince(mark);
    EXPECT_NE(log.find("(mtservicediagnosehandler.cpp:"), std::string::npos) << log;
    // The comma at the end of the searched text closes the number, so "bLoop=1," could not match a
    // longer value such as 10.
    EXPECT_NE(log.find(std::string("[CMtServiceDiagnoseHandler::OnGetLocalLoopStateReq]") + c.line),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find(std::string("[CMtServiceDiagnoseHandler::OnGetLocalLoopStateReq]") + c.other),
              std::string::npos)
        << log;
  }
  env.ExpectQuiet();
  EXPECT_EQ(env.Errors(), "");
}

TEST(DiagInfo, DebugConfigurationPresenceFollowsTheFile) {
  DiagEnv env;
  const std::string path = env.Fixture().DbgPath();
  // The result is ignored because the file may not exist yet; either way it is gone before the
  // first request.
  std::remove(path.c_str());
  env.ui.Send(ev::Ev_MT_BLL_DiagnoseGetIsDbgCfgExist_Req);
  env.ui.Expect(ev::Ev_MT_BLL_DiagnoseGetIsDbgCfgExist_Rsp).WithBodyCount(1).With(Bool(false));

  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before the next request. The first answer has already been taken by then, so
  // the two requests see different states of the disk.
  std::ofstream(path) << "{}\n";
  env.ui.Send(ev::Ev_MT_BLL_DiagnoseGetIsDbgCfgExist_Req);
  env.ui.Expect(ev::Ev_MT_BLL_DiagnoseGetIsDbgCfgExist_Rsp).With(Bool(true));
  env.ExpectQuiet();

  // The handler's result is the post's.
  CMtMsg req = svctest::Msg(ev::Ev_MT_BLL_DiagnoseGetIsDbgCfgExist_Req);
  // A direct call bypasses the delivery that stamps the sender's key on a message. The session
  // must be set by hand for the answer to reach the ui peer.
  req.SetSessionId(env.ui.Key());
  EXPECT_EQ(DiagEnv::Module()->OnGetIsDbgCfgExistReq(&req, 0, 0), 1u);
  env.ui.Expect(ev::Ev_MT_BLL_DiagnoseGetIsDbgCfgExist_Rsp).With(Bool(true));
  env.ExpectQuiet();
  EXPECT_EQ(env.Errors(), "");
}

// ---------------------------------------------------------------- ribbon test

TEST(DiagInfo, RibbonTestRunsOnlyOutsideACall) {
  DiagEnv env;
  // The rows share one environment, so the one without a call record comes first; after the second
  // row a record exists for good. A missing record counts as "no call" and gives true, the same as
  // an idle one.
  struct {
    const char* what;
    bool store;
    uint32_t state;
    bool expected;
  } const cases[] = {
      {"nothing stored", false, 0, true},
      {"idle", true, mt::emCallIdle, true},
      {"in a call", true, mt::emCallP2P, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.store) {
      mt::TMtCallLinkSate link;
      link.set_call_state(static_cast<mt::EmMtCallState>(c.state));
      WriteKey("emMt_Rt_CallInfo", link);
    }
    env.ui.Send(ev::Ev_MT_BLL_CodecRibbonTest_Cmd);
    // To the subscriber, not back to the asker (the bus stamps the sender's
    // key as the session on delivery), without a request path.
    env.codec.Expect(ev::Ev_MT_CodecRibbonTest_Cmd).WithPath({}).WithBodyCount(1).With(Bool(c.expected));
    // Checked in each round, so a copy sent back to the ui peer is pinned to the row that caused
    // it.
    env.ExpectQuiet();
  }
  EXPECT_EQ(env.Errors(), "");
}

// The command as the module posts it, on a bus whose dispatcher is a fake:
// a new message in forward mode (empty session, no path), not the incoming
// command with the asker's session and path.
TEST(DiagInfo, RibbonTestIsANewCommandInForwardMode) {
  mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{true, false});
  FakePeer dispatch = bus.Fake(kMtDispatchApp);
  CMtServiceDiagnoseHandler* module = CMtServiceDiagnoseHandler::GetInstance();
  // The incoming body is false while the command expected below carries true, which shows that the
  // value is worked out from the call state and not copied from the request.
  CMtMsg cmd = svctest::Msg(ev::Ev_MT_BLL_CodecRibbonTest_Cmd, Bool(false));
  // The session and the path belong to no peer of this test. If the module reused the incoming
  // message, they would show up in the posted command, where both must be empty.
  cmd.SetSessionId("77*0");
  cmd.SetReqPath({"55*0"});
  EXPECT_EQ(module->OnCodecRibbonTestCmd(&cmd, 0, 0), 1u);
  bus.RunUntilIdle();
  // No call record to read here: outside a call.
  dispatch.Expect(ev::Ev_MT_CodecRibbonTest_Cmd).WithSession("").WithPath({}).WithBodyCount(1).With(Bool(true));
  dispatch.ExpectNothingElse();
  module->Exit();
}

// ---------------------------------------------------------------- server information

mt::TMtSvrState State(mt::EmServerType type, mt::EmServerState state) {
  mt::TMtSvrState item;
  item.set_svr_type(type);
  item.set_svr_state(state);
  return item;
}

// Every address record and the keys `used` is read from, each with its
// own values; the XMPP record's password must not reach the log.
void StoreServers(bool withStates = true) {
  // Each server has its own last octet and a matching last IPv6 digit, for example 10 and "a" for
  // SIP, so an entry filled from the wrong record cannot pass.
  mt::TMtAPSSvrAddr aps;
  aps.set_domain("aps.example.org");
  aps.set_aps_login_ip(Ip(10, 0, 0, 1));
  aps.set_aps_login_port(60090);
  aps.set_ipv6("fd00::1");
  WriteKey("emMt_Rt_CurAPS", aps);
  // The XAP entry's used flag comes from this separate key, not from the address record.
  WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(true));
  mt::TMtXMPPInfo xnu;
  xnu.set_domain("xnu.example.org");
  xnu.set_ip(Ip(10, 0, 0, 2));
  // A distinctive text, so that searching the whole log for it cannot hit anything else by chance.
  xnu.set_password("fake-xnu-pwd-4711");
  xnu.set_ipv6("fd00::2");
  WriteKey("emMt_Rt_XNU", xnu);
  mt::TMtCSUAddr csu;
  // CSU, VOD and SIP carry their used flag in the address record itself. XNU, SUS, NMS,
  // PlatformApi and KIS have no such source here and are expected as used in both server lists of
  // this file.
  csu.set_is_enable(true);
  csu.set_domain("csu.example.org");
  csu.set_ip(Ip(10, 0, 0, 3));
  csu.set_ipv6("fd00::3");
  WriteKey("emMt_Cfg_CSU", csu);
  mt::TMtSUSAddr sus;
  sus.set_domain("sus.example.org");
  sus.set_ip(Ip(10, 0, 0, 4));
  sus.set_ipv6("fd00::4");
  WriteKey("emMt_Cfg_SUS", sus);
  mt::TMtNMSAddr nms;
  nms.set_domain("nms.example.org");
  nms.set_ip(Ip(10, 0, 0, 5));
  nms.set_ipv6("fd00::5");
  WriteKey("emMt_Cfg_NMS", nms);
  mt::TMtNTSAddr nts;
  nts.set_domain("nts.example.org");
  nts.set_ip(Ip(10, 0, 0, 6));
  nts.set_ipv6("fd00::6");
  WriteKey("emMt_Cfg_NTS", nts);
  // The NTS used flag is read from this key. With false the entry is marked unused but still
  // reports its address.
  WriteKey("emMt_Cfg_BandWidthTest", Bool(false));
  mt::TMtNTPAddr ntp;
  ntp.set_domain("ntp.example.org");
  ntp.set_ip(Ip(10, 0, 0, 7));
  ntp.set_ipv6("fd00::7");
  WriteKey("emMt_Cfg_NTP", ntp);
  mt::TMTCfgSystemTime time;
  // The NTP used flag follows the time synchronisation setting, another record than the one
  // holding its address.
  time.set_bsyncserver(true);
  WriteKey("emHD_Cfg_SysTime", time);
  mt::TMtVODSvrCfg vod;
  // Disabled, yet with a full address: the expected entry has used false and still names the
  // domain, IP and IPv6 address.
  vod.set_is_enable(false);
  vod.set_domain("vod.example.org");
  vod.set_ip(Ip(10, 0, 0, 8));
  vod.set_ipv6("fd00::8");
  WriteKey("emMt_Cfg_VOD", vod);
  mt::TMtPlatformApiAddr api;
  api.set_domain("api.example.org");
  api.set_ip(Ip(10, 0, 0, 9));
  api.set_ipv6("fd00::9");
  WriteKey("emMt_Rt_PlatformApi", api);
  mt::TMtSipSvrAddr sip;
  sip.set_is_enable(true);
  sip.set_domain("sip.example.org");
  sip.set_ip(Ip(10, 0, 0, 10));
  sip.set_ipv6("fd00::a");
  WriteKey("emMt_Cfg_SipSvr", sip);
  mt::TMtKISAddr kis;
  kis.set_domain("kis.example.org");
  kis.set_ip(Ip(10, 0, 0, 11));
  kis.set_ipv6("fd00::b");
  WriteKey("emMt_Rt_KIS", kis);

  // Leaving here gives a caller readable addresses without a state table, the only way to see the
  // missing table's own error line without those of the addresses.
  if (!withStates) return;
  // NMS missing; SIP twice (the first counts); both H.323 types.
  mt::TMtSvrStateTable table;
  *table.add_state_items() = State(mt::emAPS, mt::emLogin_Succ);
  *table.add_state_items() = State(mt::emXNU, mt::emLogging_In);
  *table.add_state_items() = State(mt::emStdH323, mt::emLogin_Succ);
  *table.add_state_items() = State(mt::emNonH323, mt::emDnsQuerying);
  *table.add_state_items() = State(mt::emSIP, mt::emLogin_Succ);
  *table.add_state_items() = State(mt::emSIP, mt::emLogging_In);
  *table.add_state_items() = State(mt::emKIS, mt::emLogging_In);
  // SUS, NTS, NTP, VOD and PlatformApi have no item either, so their state is expected as 0. The
  // two H.323 items carry different states, 3 and 1, so the CSU entry shows which of them was
  // looked up.
  WriteKey("emMt_Rt_SvrLoginStatus", table);
}

// One expected entry in plain numbers. For the two nullable strings, null and "" are different
// expectations: null leaves the protobuf field unset, while "" sets it to an empty text, which
// has_domain() or has_ipv6() reports as present.
struct SrvEntry {
  const char* name;
  uint32_t type;
  const char* domain;  // null: not set
  uint32_t ip;
  uint32_t state;
  bool used;
  const char* ipv6;  // null: not set
};

mt::TMTSrvInfoList SrvList(const std::vector<SrvEntry>& entries) {
  mt::TMTSrvInfoList list;
  for (const SrvEntry& e : entries) {
    mt::TMTSrvInfo* info = list.add_list();
    info->set_name(e.name);
    info->set_srvtype(static_cast<mt::EmServerType>(e.type));
    if (e.domain != nullptr) info->set_domain(e.domain);
    // The number and flag fields are set even when they are zero or false, so the expected message
    // has them present and not merely at their defaults.
    info->set_ip(e.ip);
    info->set_state(static_cast<mt::EmServerState>(e.state));
    info->set_used(e.used);
    if (e.ipv6 != nullptr) info->set_ipv6(e.ipv6);
  }
  return list;
}

TEST(DiagInfo, ServerInformationHasElevenEntriesInOrder) {
  DiagEnv env;
  StoreServers();
  // Only the CSU entry depends on the H.323 flag. Standard H.323 gives type 7 with that type's
  // state 3; the own stack and a flag never stored both give type 6 with state 1. The unreadable
  // case must run first, since the later rows write the flag.
  struct {
    const char* what;
    int h323;  // -1: the flag unreadable
    SrvEntry csu;
  } const cases[] = {
      {"flag never stored", -1, {"CSU", 6, "csu.example.org", Ip(10, 0, 0, 3), 1, true, "fd00::3"}},
      {"standard H.323", 1, {"CSU", 7, "csu.example.org", Ip(10, 0, 0, 3), 3, true, "fd00::3"}},
      {"own H.323", 0, {"CSU", 6, "csu.example.org", Ip(10, 0, 0, 3), 1, true, "fd00::3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // -1 skips the write, 1 stores true and 0 stores false.
    if (c.h323 >= 0) WriteKey("emMt_Rt_IsH323StackStand", Bool(c.h323 == 1));
    const mt::TMTSrvInfoList expected = SrvList({
        {"XAP", 0, "aps.example.org", Ip(10, 0, 0, 1), 3, true, "fd00::1"},
        {"XNU", 1, "xnu.example.org", Ip(10, 0, 0, 2), 2, true, "fd00::2"},
        c.csu,
        {"SUS", 2, "sus.example.org", Ip(10, 0, 0, 4), 0, true, "fd00::4"},
        {"NMS", 3, nullptr, Ip(10, 0, 0, 5), 0, true, "fd00::5"},
        {"NTS", 4, "nts.example.org", Ip(10, 0, 0, 6), 0, false, nullptr},
        {"NTP", 8, "ntp.example.org", Ip(10, 0, 0, 7), 0, true, nullptr},
        {"VOD", 9, "vod.example.org", Ip(10, 0, 0, 8), 0, false, "fd00::8"},
        {"PlatformApi", 11, "api.example.org", Ip(10, 0, 0, 9), 0, true, "fd00::9"},
        {"Sip", 5, "sip.example.org", Ip(10, 0, 0, 10), 3, true, "fd00::a"},
        {"KIS", 15, "kis.example.org", Ip(10, 0, 0, 11), 2, true, "fd00::b"},
    });
    env.ui.Send(ev::Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Req);
    auto got = env.ui.Expect(ev::Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Rsp).WithBodyCount(1).With(expected);
    // The message is read directly below, so the test must stop here when no answer came.
    ASSERT_TRUE(got.Found());
    const auto* list = got.Msg().GetBody<mt::TMTSrvInfoList>(0);
    ASSERT_NE(list, nullptr);
    // The size is settled before entries 4 to 6 are taken by index; an index past the end of a
    // repeated field is not allowed.
    ASSERT_EQ(list->list_size(), 11);
    EXPECT_FALSE(list->list(4).has_domain());  // NMS
    EXPECT_FALSE(list->list(5).has_ipv6());    // NTS
    EXPECT_FALSE(list->list(6).has_ipv6());    // NTP
    env.ExpectQuiet();
  }
  // The XMPP record's password reaches no log line (nor the answer's trace).
  EXPECT_EQ(env.Log().find("fake-xnu-pwd"), std::string::npos);
  // The H.323 flag is missing in the first row, and this shows that its absence is not reported as
  // an ERROR.
  EXPECT_EQ(env.Errors(), "");
}

TEST(DiagInfo, UnreadableRecordsGiveEmptyEntriesAndTheirErrorLines) {
  DiagEnv env;
  // Readable, without the state of any of the eleven; no record stored.
  mt::TMtSvrStateTable table;
  *table.add_state_items() = State(mt::emDCS, mt::emLogin_Succ);
  // This table has to exist: without one the request would get no answer at all. Its only item is
  // of a type that none of the eleven entries uses, so every lookup falls back to 0.
  WriteKey("emMt_Rt_SvrLoginStatus", table);
  // Without its source a used flag that is read from a record becomes false, as for XAP, CSU, NTS,
  // NTP, VOD and Sip. The other five stay true although their address could not be read.
  const mt::TMTSrvInfoList expected = SrvList({
      {"XAP", 0, "", 0, 0, false, ""},
      {"XNU", 1, "", 0, 0, true, ""},
      {"CSU", 6, "", 0, 0, false, ""},
      {"SUS", 2, "", 0, 0, true, ""},
      {"NMS", 3, nullptr, 0, 0, true, ""},
      {"NTS", 4, "", 0, 0, false, nullptr},
      {"NTP", 8, "", 0, 0, false, nullptr},
      {"VOD", 9, "", 0, 0, false, ""},
      {"PlatformApi", 11, "", 0, 0, true, ""},
      {"Sip", 5, "", 0, 0, false, ""},
      {"KIS", 15, "", 0, 0, true, ""},
  });
  env.ui.Send(ev::Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Req);
  env.ui.Expect(ev::Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Rsp).WithBodyCount(1).With(expected);
  env.ExpectQuiet();
  // The whole text is compared, so the order of the entries counts too. The eleven entries give
  // fourteen lines because XAP, NTS and NTP each read a second key for their used flag. The number
  // in a line is the server type, for example 6 for CSU while the H.323 flag is not stored.
  EXPECT_EQ(env.Errors(),
            "MDL_DIAGNOSE [CMtServiceDiagnoseHandler::GetXAPAddr]Get 0 Addr failed!\n"
            "MDL_DIAGNOSE [CMtServiceDiagnoseHandler::GetXAPAddr]Get emMt_Cfg_LoginPlatformSrv failed!\n"
            "MDL_DIAGNOSE [CMtServiceDiagnoseHandler::GetXNUAddr]Get 1 Addr failed!\n"
            "MDL_DIAGNOSE [CMtServiceDiagnoseHandler::GetCSUAddr]Get 6 Addr failed!\n"
            "MDL_DIAGNOSE [CMtServiceDiagnoseHandler::GetSUSAddr]Get 2 Addr failed!\n"
            "MDL_DIAGNOSE [CMtServiceDiagnoseHandler::GetNMSAddr]Get 3 Addr failed!\n"
            "MDL_DIAGNOSE [CMtServiceDiagnoseHandler::GetNTSAddr]Get 4 Addr failed!\n"
            "MDL_DIAGNOSE [CMtServiceDiagnoseHandler::GetNTSAddr]Get emMt_Cfg_BandWidthTest failed!\n"
            "MDL_DIAGNOSE [CMtServiceDiagnoseHandler::GetNTPAddr]Get 8 Addr failed!\n"
            "MDL_DIAGNOSE [CMtServiceDiagnoseHandler::GetNTPAddr]Get emHD_Cfg_SysTime failed!\n"
            "MDL_DIAGNOSE [CMtServiceDiagnoseHandler::GetVODAddr]Get 9 Addr failed!\n"
            "MDL_DIAGNOSE [CMtServiceDiagnoseHandler::GetPlatformApiAddr]Get 11 Addr failed!\n"
            "MDL_DIAGNOSE [CMtServiceDiagnoseHandler::GetSipAddr]Get 5 Addr failed!\n"
            "MDL_DIAGNOSE [CMtServiceDiagnoseHandler::GetKISAddr]Get 15 Addr failed!\n");
}

// The codec statistics never stored, or the server states (every address
// record stored): no answer and one ERROR line; the handler, called
// directly, logs it again and returns its result.
TEST(DiagInfo, UnreadableStatisticsOrStatesGetNoAnswerAndOneErrorLine) {
  using Handler = uint32_t (CMtServiceDiagnoseHandler::*)(CMtMsg*, uint32_t, uint32_t);
  struct {
    const char* what;
    const char* request;
    bool storeServers;  // the address records, not the states
    Handler handler;
    uint32_t result;  // 0: handed on to the later modules; 1: handled all the same
    std::string line;
  } const cases[] = {
      {"codec statistics", ev::Ev_MT_BLL_CodecGetStatistic_Req, false, &CMtServiceDiagnoseHandler::GetCodecStatisReq,
       0, "MDL_DIAGNOSE [CMtServiceDiagnoseHandler::GetCodecStatisReq]Get codec info failed!\n"},
      {"server states", ev::Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Req, true, &CMtServiceDiagnoseHandler::GetMTSrvInfoReq,
       1, "MDL_DIAGNOSE [CMtServiceDiagnoseHandler::GetMTSrvInfoReq]Get Srv State failed!\n"},
  };
  // Each row gets a fresh environment, so its error text starts empty and nothing stored for one
  // row can satisfy the other.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DiagEnv env;
    if (c.storeServers) StoreServers(false);
    env.ui.Send(c.request);
    // No Expect comes before this, so any answer to the request would be left over and fail here.
    env.ExpectQuiet();
    EXPECT_EQ(env.Errors(), c.line);

    CMtMsg req = svctest::Msg(c.request);
    req.SetSessionId(env.ui.Key());
    // The outer parentheses are needed: a call binds tighter than ->*, so the member has to be
    // selected before it is called.
    EXPECT_EQ((DiagEnv::Module()->*c.handler)(&req, 0, 0), c.result);
    env.ExpectQuiet();
    // Errors() returns everything since the start, so the line from the bus request is still there
    // and the direct call adds the same line once more.
    EXPECT_EQ(env.Errors(), c.line + c.line);
  }
}

TEST(DiagInfo, ServerStateIsTheFirstEntryOfItsTypeOrIdle) {
  // GetSvrState() is static and works on the table passed in, so no service or bus is needed.
  mt::TMtSvrStateTable table;
  *table.add_state_items() = State(mt::emSIP, mt::emLogin_Succ);
  *table.add_state_items() = State(mt::emSIP, mt::emLogging_In);
  *table.add_state_items() = State(mt::emNMS, mt::emDnsQuerying);
  // The table holds 3 and then 2 for SIP. The search stops at the first match, so the later state
  // does not replace the earlier one.
  EXPECT_EQ(CMtServiceDiagnoseHandler::GetSvrState(table, mt::emSIP), 3u);
  EXPECT_EQ(CMtServiceDiagnoseHandler::GetSvrState(table, mt::emNMS), 1u);
  // A type that is not in the table and a table with no items end the same way, with 0. A caller
  // cannot tell "idle" from "not listed" by the result.
  EXPECT_EQ(CMtServiceDiagnoseHandler::GetSvrState(table, mt::emKIS), 0u);
  EXPECT_EQ(CMtServiceDiagnoseHandler::GetSvrState(mt::TMtSvrStateTable(), mt::emAPS), 0u);
}

}  // namespace
}  // namespace diag_info_test
