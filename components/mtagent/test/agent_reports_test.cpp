// The agent's reports to the NMS: the server lists, the alarms (registration,
// version, restart after an exception), the exception log, the conference
// report hand-over and every status relay. The exact records with a fake in
// the adapter's place; the main paths end to end through the real adapter to
// the fake NMS.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/value.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "agent/agent_handler.h"
#include "agent_fixture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "nms/agt_records.h"
#include "nms/agt_report_records.h"
#include "nms/nms_events.h"
#include "nms_test_util.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace {

using namespace std::chrono_literals;
using agenttest::AdapterKind;
using agenttest::AgentFixture;
using nmstest::PutText;

const agenttest::AgentOptions kAgtRptFakeAdp{.adapter = AdapterKind::kFake};

// ---------------------------------------------------------------- helpers

template <class T>
std::vector<uint8_t> AgtRptBytes(const T& rec) {
  const auto* p = reinterpret_cast<const uint8_t*>(&rec);
  return {p, p + sizeof rec};
}

// "" when equal, else where the two records first differ.
std::string AgtRptDiff(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got) {
  if (want.size() != got.size()) {
    return "size " + std::to_string(got.size()) + ", expected " + std::to_string(want.size());
  }
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] != got[i]) {
      return "byte " + std::to_string(i) + " is " + std::to_string(got[i]) + ", expected " + std::to_string(want[i]);
    }
  }
  return "";
}

mt::TServerTypes AgtRptTypes(const std::vector<mt::EmServerType>& types) {
  mt::TServerTypes out;
  for (mt::EmServerType t : types) out.add_svr_type(t);
  return out;
}

struct AgtRptSrv {
  mt::EmServerType type;
  std::string ip;
  bool connected;
};

mt::TServerInfos AgtRptServers(const std::vector<AgtRptSrv>& servers) {
  mt::TServerInfos out;
  for (const AgtRptSrv& s : servers) {
    mt::TServerInfo* info = out.add_svr_infos();
    info->set_svr_type(s.type);
    info->set_svr_ip(s.ip);
    info->set_is_svr_con(s.connected);
  }
  return out;
}

// The (type, address) pairs of a connected-servers record.
std::vector<std::pair<std::string, std::string>> AgtRptStates(const TAgtSrvStateList& list) {
  std::vector<std::pair<std::string, std::string>> out;
  for (uint32_t i = 0; i < list.m_byCount && i < kAgtMaxSrv; ++i) {
    out.emplace_back(list.m_atSrvState[i].m_achSrvType, list.m_atSrvState[i].m_achIp);
  }
  return out;
}

void AgtRptSetCallProtocol(mt::EmConfProtocol configured, mt::EmMtCallState state = mt::emCallIdle,
                           mt::EmConfProtocol inCall = mt::emProtocolBegin) {
  mt::TMTCallerProtocol cfg;
  cfg.set_protocol(configured);
  AgentFixture::Write("emMt_Cfg_CallProtocol", cfg);
  mt::TMtCallLinkSate call;
  call.set_call_state(state);
  call.set_conf_protocol(inCall);
  AgentFixture::Write("emMt_Rt_CallInfo", call);
}

void AgtRptSetLogins(const std::vector<std::pair<mt::EmServerType, mt::EmServerState>>& items) {
  mt::TMtSvrStateTable table;
  for (const auto& [type, state] : items) {
    mt::TMtSvrState* item = table.add_state_items();
    item->set_svr_type(type);
    item->set_svr_state(state);
  }
  AgentFixture::Write("emMt_Rt_SvrLoginStatus", table);
}

void AgtRptSetStoredExceptionTime(const std::string& time) {
  mt::TString stored;
  stored.set_value(time);
  AgentFixture::Write("emMt_Cfg_NewExceptionTime", stored);
}

std::string AgtRptWriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = ::testing::TempDir() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return path;
}

mt::TExceptionFileReportData AgtRptException(const std::string& time, const std::string& ver,
                                             const std::string& path) {
  mt::TExceptionFileReportData data;
  data.set_exception_time(time);
  data.set_exception_ver(ver);
  data.set_exception_log(path);
  return data;
}

CMtMsg AgtRptRegResult(uint32_t protocol, bool ok) {
  mt::TU32 p;
  p.set_value(protocol);
  mt::TBOOL32 b;
  b.set_value(ok);
  return MtMakeMsg(ev::Ev_Mtpa_RegResult_Ntf, {&p, &b});
}

bool AgtRptIsTimeText(const std::string& text) {
  static const std::regex kTime("^[0-9]{4}/[0-9]{2}/[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{2}$");
  return std::regex_match(text, kTime);
}

// ---------------------------------------------------------------- call protocol of a server type

struct AgtRptProtocolCase {
  const char* name;
  mt::EmServerType type;
  mt::EmConfProtocol configured;
  mt::EmMtCallState state;
  mt::EmConfProtocol inCall;
  bool expected;
};

TEST(AgentReports, AServerTypeBelongsToTheCallProtocolInUse) {
  AgentFixture fx(kAgtRptFakeAdp);
  const AgtRptProtocolCase cases[] = {
      {"SIP server, SIP configured", mt::emSIP, mt::emsip, mt::emCallIdle, mt::emProtocolBegin, true},
      {"SIP server, H.323 configured", mt::emSIP, mt::em323, mt::emCallIdle, mt::emProtocolBegin, false},
      {"non-standard H.323, H.323 configured", mt::emNonH323, mt::em323, mt::emCallIdle, mt::emProtocolBegin, true},
      {"standard H.323, H.323 configured", mt::emStdH323, mt::em323, mt::emCallIdle, mt::emProtocolBegin, true},
      {"RTC server, RTC configured", mt::emWebRtc, mt::emrtc, mt::emCallIdle, mt::emProtocolBegin, true},
      {"RTC server, SIP configured", mt::emWebRtc, mt::emsip, mt::emCallIdle, mt::emProtocolBegin, false},
      {"H.323 server during an H.323 call, SIP configured", mt::emStdH323, mt::emsip, mt::emCallP2P, mt::em323,
       true},
      {"SIP server during an H.323 call, SIP configured", mt::emSIP, mt::emsip, mt::emCallConnected, mt::em323,
       false},
      {"address server", mt::emAPS, mt::emsip, mt::emCallIdle, mt::emProtocolBegin, false},
      {"a type past the table", mt::emCsv, mt::emsip, mt::emCallIdle, mt::emProtocolBegin, false},
  };
  CMtAgentMsgHandler* handler = CMtAgentMsgHandler::GetInstance();
  ASSERT_NE(handler, nullptr);
  for (const AgtRptProtocolCase& c : cases) {
    SCOPED_TRACE(c.name);
    AgtRptSetCallProtocol(c.configured, c.state, c.inCall);
    EXPECT_EQ(handler->IsSrvTypeOfCallProtocol(c.type), c.expected);
  }
}

// ---------------------------------------------------------------- servers the terminal should reach

struct AgtRptShouldCase {
  const char* name;
  std::vector<mt::EmServerType> types;
  std::vector<std::string> names;
};

TEST(AgentReports, ShouldConnectNamesEachServerOnceFromTheFirst64Types) {
  std::vector<mt::EmServerType> first64(64, mt::emAPS);
  first64.push_back(mt::emNTP);
  std::vector<mt::EmServerType> seventy;
  for (int i = 0; i < 70; ++i) seventy.push_back(static_cast<mt::EmServerType>(i % 18));
  std::vector<mt::EmServerType> everyType;
  for (int i = 0; i <= 17; ++i) everyType.push_back(static_cast<mt::EmServerType>(i));
  const std::vector<std::string> everyName = {"APS", "XNU", "SUS", "NMS", "NDS", "PAS",
                                              "NTP", "VRS", "CMS", "DCS", "NS",  "KIS"};
  const AgtRptShouldCase cases[] = {
      {"a repeated type", {mt::emAPS, mt::emSIP, mt::emAPS}, {"APS", "PAS"}},
      {"the call servers share one name", {mt::emSIP, mt::emNonH323, mt::emStdH323, mt::emWebRtc}, {"PAS"}},
      {"every type: each name once, a type without a name left out", everyType, everyName},
      {"70 types", seventy, everyName},
      {"a type after the first 64 is not read", first64, {"APS"}},
      {"a type without a name first", {mt::emCsv, mt::emAPS}, {"APS"}},
      {"no types", {}, {}},
  };
  AgentFixture fx(kAgtRptFakeAdp);
  for (const AgtRptShouldCase& c : cases) {
    SCOPED_TRACE(c.name);
    fx.Svc().Send(ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd, AgtRptTypes(c.types));
    ASSERT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_SHOULD_CONNSRV_MSG});
    TAgtSrvTypeList want{};
    for (const std::string& n : c.names) PutText(want.m_aachSrvType[want.m_byCount++], n);
    EXPECT_EQ(AgtRptDiff(AgtRptBytes(want), fx.AdpLast(EV_SHOULD_CONNSRV_MSG)), "");
    EXPECT_EQ(fx.AdpLast(EV_SHOULD_CONNSRV_MSG).size(), 8257u);
  }
  CMtAgentMsgHandler* handler = CMtAgentMsgHandler::GetInstance();
  ASSERT_NE(handler, nullptr);
  EXPECT_TRUE(handler->m_tShouldConSrvTypes.svr_type().empty()) << "the last list is kept";
}

// ---------------------------------------------------------------- connected servers

struct AgtRptConCase {
  const char* name;
  std::vector<mt::EmServerType> should;
  std::vector<AgtRptSrv> report;
  std::vector<std::pair<mt::EmServerType, mt::EmServerState>> logins = {};
  mt::EmConfProtocol configured = mt::emsip;
  mt::EmMtCallState state = mt::emCallIdle;
  mt::EmConfProtocol inCall = mt::emProtocolBegin;
  std::string ntpDomain = "";
  const char* ntpIp = "0.0.0.0";
  std::string susDomain = "";
  const char* susIp = "0.0.0.0";
  // The reported (type, address) pairs; empty: nothing is posted.
  std::vector<std::pair<std::string, std::string>> connected = {};
};

TEST(AgentReports, ConnectedServersAreTheReachedOnesTheTerminalShouldReach) {
  const auto apsIn = std::vector<std::pair<mt::EmServerType, mt::EmServerState>>{{mt::emAPS, mt::emLogin_Succ}};
  std::vector<AgtRptSrv> sixtyFive(64, AgtRptSrv{mt::emAPS, "10.0.0.1", false});
  sixtyFive.push_back({mt::emXNU, "10.0.0.2", true});
  const std::string longDomain(80, 'n');
  const AgtRptConCase cases[] = {
      {.name = "a call server of another protocol is left out",
       .should = {mt::emStdH323},
       .report = {{mt::emStdH323, "10.0.0.7", true}}},
      {.name = "the same server during an H.323 call is taken",
       .should = {mt::emStdH323},
       .report = {{mt::emStdH323, "10.0.0.7", true}},
       .state = mt::emCallP2P,
       .inCall = mt::em323,
       .connected = {{"PAS", "10.0.0.7"}}},
      {.name = "NTP and SUS are added and reached with the address server",
       .should = {mt::emNTP, mt::emSUS},
       .report = {},
       .logins = apsIn,
       .ntpIp = "10.1.2.3",
       .susDomain = "sus.example.org",
       .susIp = "192.0.2.7",
       .connected = {{"NTP", "10.1.2.3"}, {"SUS", "sus.example.org"}}},
      {.name = "NTP and SUS the terminal should not reach stay unreported",
       .should = {mt::emAPS},
       .report = {},
       .logins = apsIn,
       .ntpIp = "10.1.2.3"},
      {.name = "NTP and SUS are not reached while the address server is not logged in",
       .should = {mt::emNTP, mt::emSUS},
       .report = {},
       .logins = {{mt::emAPS, mt::emLogging_In}},
       .ntpIp = "10.1.2.3"},
      {.name = "the first address-server item counts",
       .should = {mt::emNTP},
       .report = {},
       .logins = {{mt::emSUS, mt::emLogin_Err}, {mt::emAPS, mt::emLogin_Err}, {mt::emAPS, mt::emLogin_Succ}},
       .ntpIp = "10.1.2.3"},
      {.name = "a server the terminal should not reach is left out",
       .should = {mt::emAPS},
       .report = {{mt::emXNU, "10.0.0.2", true}, {mt::emAPS, "10.0.0.1", true}},
       .connected = {{"APS", "10.0.0.1"}}},
      {.name = "servers none of which is reached post nothing",
       .should = {mt::emAPS, mt::emXNU},
       .report = {{mt::emAPS, "10.0.0.1", false}, {mt::emXNU, "10.0.0.2", false}}},
      {.name = "only the first 64 servers are read",
       .should = {mt::emAPS, mt::emXNU},
       .report = sixtyFive},
      {.name = "a domain is cut to 64 characters",
       .should = {mt::emNTP},
       .report = {},
       .logins = apsIn,
       .ntpDomain = longDomain,
       .connected = {{"NTP", longDomain.substr(0, 64)}}},
      {.name = "a reported NTP server keeps its address, the address server decides its state",
       .should = {mt::emNTP},
       .report = {{mt::emNTP, "192.0.2.9", false}},
       .logins = apsIn,
       .ntpIp = "10.1.2.3",
       .connected = {{"NTP", "192.0.2.9"}}},
  };
  for (const AgtRptConCase& c : cases) {
    SCOPED_TRACE(c.name);
    AgentFixture fx(kAgtRptFakeAdp);
    AgtRptSetCallProtocol(c.configured, c.state, c.inCall);
    AgtRptSetLogins(c.logins);
    mt::TMtNTPAddr ntp;
    ntp.set_domain(c.ntpDomain);
    ntp.set_ip(inet_addr(c.ntpIp));
    AgentFixture::Write("emMt_Cfg_NTP", ntp);
    mt::TMtSUSAddr sus;
    sus.set_domain(c.susDomain);
    sus.set_ip(inet_addr(c.susIp));
    AgentFixture::Write("emMt_Cfg_SUS", sus);
    fx.Svc().Send(ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd, AgtRptTypes(c.should));
    (void)fx.AdpNew();
    fx.Svc().Send(ev::Ev_MT_Agent_Report_ConSrvs_Cmd, AgtRptServers(c.report));
    if (c.connected.empty()) {
      EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{});
      continue;
    }
    ASSERT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_CONNSRV_CONN_MSG});
    EXPECT_EQ(fx.AdpLast(EV_CONNSRV_CONN_MSG).size(), 12417u);
    const auto got = fx.AdpRecord<TAgtSrvStateList>(EV_CONNSRV_CONN_MSG);
    EXPECT_EQ(AgtRptStates(got), c.connected);
    TAgtSrvStateList tail{};
    std::memcpy(&tail, &got, sizeof got);
    for (size_t i = 0; i < c.connected.size(); ++i) tail.m_atSrvState[i] = TAgtSrvState{};
    tail.m_byCount = 0;
    EXPECT_TRUE(nmstest::AllZero(tail)) << "entries past the count are zero";
  }
}

TEST(AgentReports, ReportsMergeIntoOneEntryPerTypeInTableOrder) {
  AgentFixture fx(kAgtRptFakeAdp);
  AgtRptSetCallProtocol(mt::emsip);
  AgtRptSetLogins({{mt::emAPS, mt::emLogin_Succ}});
  mt::TMtNTPAddr ntp;
  ntp.set_ip(inet_addr("10.1.2.3"));
  AgentFixture::Write("emMt_Cfg_NTP", ntp);
  fx.Svc().Send(ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd, AgtRptTypes({mt::emAPS, mt::emXNU, mt::emNTP}));
  (void)fx.AdpNew();
  struct Step {
    const char* name;
    std::vector<AgtRptSrv> report;
    std::vector<std::pair<std::string, std::string>> connected;
  };
  const Step steps[] = {
      {"the address server, NTP added", {{mt::emAPS, "10.0.0.1", true}}, {{"APS", "10.0.0.1"}, {"NTP", "10.1.2.3"}}},
      {"a new server appended, the address server overwritten",
       {{mt::emXNU, "10.0.0.2", true}, {mt::emAPS, "10.0.0.9", true}},
       {{"APS", "10.0.0.9"}, {"NTP", "10.1.2.3"}, {"XNU", "10.0.0.2"}}},
      {"the address server lost, it stays in its place", {{mt::emAPS, "10.0.0.9", false}},
       {{"NTP", "10.1.2.3"}, {"XNU", "10.0.0.2"}}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    fx.Svc().Send(ev::Ev_MT_Agent_Report_ConSrvs_Cmd, AgtRptServers(s.report));
    ASSERT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_CONNSRV_CONN_MSG});
    EXPECT_EQ(AgtRptStates(fx.AdpRecord<TAgtSrvStateList>(EV_CONNSRV_CONN_MSG)), s.connected);
  }
  CMtAgentMsgHandler* handler = CMtAgentMsgHandler::GetInstance();
  ASSERT_NE(handler, nullptr);
  ASSERT_EQ(handler->m_cSvrInfos.svr_infos_size(), 4) << "APS, NTP, SUS, XNU";
  EXPECT_EQ(handler->m_cSvrInfos.svr_infos(0).svr_ip(), "10.0.0.9");
  EXPECT_EQ(handler->m_cSvrInfos.svr_infos(2).svr_type(), mt::emSUS);
  EXPECT_FALSE(handler->m_cSvrInfos.svr_infos(2).is_svr_con());
}

// ---------------------------------------------------------------- alarms

TEST(AgentReports, RegistrationAlarmFollowsEachChangeOfTheProtocolInUse) {
  AgentFixture fx(kAgtRptFakeAdp);
  AgtRptSetCallProtocol(mt::emsip);
  struct Step {
    const char* name;
    std::function<CMtMsg()> msg;
    int alarm;  // the status of the 1006 alarm posted, -1: none
  };
  const Step steps[] = {
      {"a first success after the start", [] { return AgtRptRegResult(mt::emsip, true); }, -1},
      {"a failure raises", [] { return AgtRptRegResult(mt::emsip, false); }, 1},
      {"a second failure", [] { return AgtRptRegResult(mt::emsip, false); }, -1},
      {"a success of another protocol", [] { return AgtRptRegResult(mt::em323, true); }, -1},
      {"no success flag", [] {
         mt::TU32 p;
         p.set_value(mt::emsip);
         return MtMakeMsg(ev::Ev_Mtpa_RegResult_Ntf, {&p});
       }, -1},
      {"a success flag of another type", [] {
         mt::TU32 p;
         p.set_value(mt::emsip);
         mt::TU32 flag;
         flag.set_value(1);
         return MtMakeMsg(ev::Ev_Mtpa_RegResult_Ntf, {&p, &flag});
       }, -1},
      {"the success clears", [] { return AgtRptRegResult(mt::emsip, true); }, 0},
      {"a second success", [] { return AgtRptRegResult(mt::emsip, true); }, -1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    fx.Svc().Send(s.msg());
    fx.Bus().RunUntilIdle();
    if (s.alarm < 0) {
      EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{});
      continue;
    }
    ASSERT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_ALARM_MSG});
    const auto alarm = fx.AdpRecord<TAlarmInfo>(EV_ALARM_MSG);
    EXPECT_EQ(alarm.m_dwCodeId, 1006u);
    EXPECT_EQ(alarm.m_nStatus, s.alarm);
  }
}

TEST(AgentReports, AlarmsAndTheVersionRecommendationCarryTheirValues) {
  struct Case {
    const char* name;
    std::function<void(AgentFixture&)> send;
    std::vector<uint16_t> events;
    uint32_t code;
    int32_t status;
    std::optional<uint32_t> recommend;
  };
  const auto trap = [](uint32_t code, bool raised) {
    mt::TAlarmTrap t;
    t.set_alarm_code(code);
    t.set_alarm_state(raised);
    return t;
  };
  const auto flag = [](bool value) {
    mt::TBOOL32 b;
    b.set_value(value);
    return b;
  };
  const Case cases[] = {
      {"an alarm raised", [&](AgentFixture& fx) { fx.Svc().Send(ev::Ev_MT_Agent_Report_Alarm_Cmd, trap(2001, true)); },
       {EV_ALARM_MSG}, 2001, 1, std::nullopt},
      {"an alarm cleared",
       [&](AgentFixture& fx) { fx.Svc().Send(ev::Ev_MT_Agent_Report_Alarm_Cmd, trap(4294967295u, false)); },
       {EV_ALARM_MSG}, 4294967295u, 0, std::nullopt},
      {"a recommended version",
       [&](AgentFixture& fx) { fx.Svc().Send(ev::Ev_MT_Agent_Report_IsRecommandVer_Cmd, flag(true)); },
       {EV_ALARM_MSG, EV_VERSION_MSG}, 1007, 1, 1u},
      {"a version not recommended",
       [&](AgentFixture& fx) { fx.Svc().Send(ev::Ev_MT_Agent_Report_IsRecommandVer_Cmd, flag(false)); },
       {EV_ALARM_MSG, EV_VERSION_MSG}, 1007, 0, 0u},
  };
  AgentFixture fx(kAgtRptFakeAdp);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.send(fx);
    ASSERT_EQ(fx.AdpNew(), c.events);
    EXPECT_EQ(fx.AdpLast(EV_ALARM_MSG).size(), 44u);
    const auto alarm = fx.AdpRecord<TAlarmInfo>(EV_ALARM_MSG);
    EXPECT_EQ(alarm.m_dwCodeId, c.code);
    EXPECT_EQ(alarm.m_nStatus, c.status);
    EXPECT_TRUE(AgtRptIsTimeText(alarm.m_achReportTime)) << alarm.m_achReportTime;
    EXPECT_EQ(alarm.m_abyReserved[0] | alarm.m_abyReserved[1] | alarm.m_abyReserved[2], 0);
    if (c.recommend) {
      EXPECT_EQ(AgtRptDiff(AgtRptBytes(*c.recommend), fx.AdpLast(EV_VERSION_MSG)), "");
    }
  }
}

// ---------------------------------------------------------------- the exception log

struct AgtRptExceptionCase {
  const char* name;
  std::optional<std::string> stored;  // emMt_Cfg_NewExceptionTime; none: not readable
  std::string time;
  std::string ver;
  std::optional<std::string> file;    // the log's bytes; none: no such file
  bool sent;                          // the file, the two alarms and the time notification
  std::string content = "";           // the record's content when sent
  const char* error = nullptr;        // the ERROR line it logs
};

TEST(AgentReports, ANewExceptionTimeSendsTheLogRaisesAndClearsTheAlarmAndTellsTheTime) {
  const std::string longLog = std::string(8192, 'a') + std::string(808, 'b');
  const AgtRptExceptionCase cases[] = {
      {"the stored time", "2024/03/05:09:07:02", "2024/03/05:09:07:02", "5.0.1", "boom\n", false},
      {"an empty time", "2024/03/05:09:07:02", "", "5.0.1", "boom\n", false},
      {"a new time", "2024/03/05:09:07:02", "2024/03/06:10:00:00", "5.0.1.2", "boom\nat 0x1234\n", true,
       "boom\nat 0x1234\n"},
      {"a first exception", "", "2024/03/06:10:00:00", "5.0.1.2", "boom\n", true, "boom\n"},
      {"a log over 8192 bytes is cut", "", "2024/03/06:10:00:00", "5.0.1.2", longLog, true,
       std::string(8192, 'a')},
      {"a log that does not open", "", "2024/03/06:10:00:00", "5.0.1.2", std::nullopt, true, "",
       "[CMtAgentMsgHandler::GetExceptionLogContent] Can not open exception log!!!"},
      {"the stored time cannot be read", std::nullopt, "2024/03/06:10:00:00", "5.0.1.2", "boom\n", false, "",
       "[CMtAgentMsgHandler::OnReportExceptionLogCmd]: Get old ExceptionTime failed,error code :1!"},
  };
  int n = 0;
  for (const AgtRptExceptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    AgentFixture fx(kAgtRptFakeAdp);
    if (c.error != nullptr) fx.Log().ExpectError(c.error);
    if (c.stored) AgtRptSetStoredExceptionTime(*c.stored);
    const std::string name = "agent_reports_exception_" + std::to_string(n++) + ".log";
    const std::string path = c.file ? AgtRptWriteFile(name, *c.file) : ::testing::TempDir() + "/absent_" + name;
    fx.Svc().Send(ev::Ev_MT_Agent_Report_Exception_Log_Cmd, AgtRptException(c.time, c.ver, path));
    fx.Bus().RunUntilIdle();
    if (c.error != nullptr) {
      EXPECT_EQ(fx.Log().Count(c.error), 1u);
    }
    if (!c.sent) {
      EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{});
      fx.Svc().ExpectNone(ev::Ev_MT_Agent_Report_Exception_Time_Ntf);
      continue;
    }
    ASSERT_EQ(fx.AdpNew(), (std::vector<uint16_t>{EV_EXCEPTION_FILE, EV_ALARM_MSG, EV_ALARM_MSG}));
    TAgtExceptionFile want{};
    PutText(want.m_achExceptionTime, c.time);
    PutText(want.m_achExceptionFile, c.content);
    PutText(want.m_achDevVer, c.ver);
    EXPECT_EQ(AgtRptDiff(AgtRptBytes(want), fx.AdpLast(EV_EXCEPTION_FILE)), "");
    const std::vector<std::vector<uint8_t>> alarms = fx.AdpGot(EV_ALARM_MSG);
    ASSERT_EQ(alarms.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      TAlarmInfo alarm{};
      std::memcpy(&alarm, alarms[i].data(), sizeof alarm);
      EXPECT_EQ(alarm.m_dwCodeId, 1008u);
      EXPECT_EQ(alarm.m_nStatus, i == 0 ? 1 : 0) << "raised, then cleared";
    }
    mt::TString told;
    told.set_value(c.time);
    fx.Svc().Expect(ev::Ev_MT_Agent_Report_Exception_Time_Ntf).With(told).WithBodyCount(1);
    EXPECT_EQ(AgentFixture::Read<mt::TString>("emMt_Cfg_NewExceptionTime").value(), *c.stored)
        << "the agent leaves the stored time to the terminal service";
  }
}

TEST(AgentReports, ExceptionTimeAndVersionAreCutTo32Characters) {
  AgentFixture fx(kAgtRptFakeAdp);
  AgtRptSetStoredExceptionTime("");
  const std::string time(40, '7');
  const std::string ver(40, 'v');
  fx.Svc().Send(ev::Ev_MT_Agent_Report_Exception_Log_Cmd,
                AgtRptException(time, ver, AgtRptWriteFile("agent_reports_cut.log", "x")));
  fx.Bus().RunUntilIdle();
  const auto rec = fx.AdpRecord<TAgtExceptionFile>(EV_EXCEPTION_FILE);
  EXPECT_EQ(std::string(rec.m_achExceptionTime), time.substr(0, 32));
  EXPECT_EQ(std::string(rec.m_achDevVer), ver.substr(0, 32));
  mt::TString told;
  told.set_value(time);
  fx.Svc().Expect(ev::Ev_MT_Agent_Report_Exception_Time_Ntf).With(told);
}

// ---------------------------------------------------------------- conference report hand-over

TEST(AgentReports, ConferenceReportRequestsWithin6sGiveOneReport) {
  AgentFixture fx(kAgtRptFakeAdp);
  const std::string fired = "[CMtAgentMsgHandler::OnReportConfInfoTimer] PostToGuard";
  fx.Svc().Send(ev::Ev_MT_Agent_ReportConfInfo_Cmd);
  fx.Bus().AdvanceBy(3s);
  fx.Svc().Send(ev::Ev_MT_Agent_ReportConfInfo_Cmd);  // starts the 6 s again
  fx.Bus().AdvanceBy(5800ms);
  EXPECT_EQ(fx.Log().Count(fired), 0u);
  EXPECT_EQ(fx.AdpCount(EV_CONF_INFO), 0u);
  fx.Bus().AdvanceBy(400ms);
  EXPECT_EQ(fx.Log().Count(fired), 1u);
  EXPECT_EQ(fx.AdpCount(EV_CONF_INFO), 1u) << "the guard reports the conference";
  fx.Bus().AdvanceBy(20s);
  EXPECT_EQ(fx.Log().Count(fired), 1u) << "the timer is stopped";
  EXPECT_EQ(fx.AdpCount(EV_CONF_INFO), 1u);
}

// ---------------------------------------------------------------- status relays

// A relay: what triggers it, the event the adapter gets and its whole record.
struct AgtRptRelayCase {
  const char* name;
  std::function<void(AgentFixture&)> trigger;
  uint16_t event;
  std::function<std::vector<uint8_t>()> record;
};

mt::TMTNetStatus AgtRptNetStatus(bool timeout, std::optional<std::pair<uint32_t, uint32_t>> up,
                                 std::optional<std::pair<uint32_t, uint32_t>> down) {
  mt::TMTNetStatus s;
  s.set_is_timeout(timeout);
  if (up) {
    s.mutable_up_bandwidth_info()->set_band_width(up->first);
    s.mutable_up_bandwidth_info()->set_drop_rate(up->second);
  }
  if (down) {
    s.mutable_down_bandwidth_info()->set_band_width(down->first);
    s.mutable_down_bandwidth_info()->set_drop_rate(down->second);
  }
  return s;
}

TAgtBandwidth AgtRptBandwidth(uint32_t send, uint16_t sendDrop, uint32_t recv, uint16_t recvDrop) {
  TAgtBandwidth b{};
  b.m_dwSendBandwidth = send;
  b.m_wSendDropRate = sendDrop;
  b.m_dwRecvBandwidth = recv;
  b.m_wRecvDropRate = recvDrop;
  return b;
}

void AgtRptStoreNetworkCfg(bool resend, bool audioFirst, bool fec, bool adaptive) {
  mt::TPrsParam prs;
  prs.set_enable(resend);
  AgentFixture::Write("emMt_Cfg_LostPktResend", prs);
  mt::TBOOL32 first;
  first.set_value(audioFirst);
  AgentFixture::Write("emMt_Cfg_AudioPrecedence", first);
  mt::TMTFecInfo fecInfo;
  fecInfo.set_is_enable(fec);
  AgentFixture::Write("emMt_Cfg_FEC", fecInfo);
  mt::TBOOL32 load;
  load.set_value(adaptive);
  AgentFixture::Write("emMt_Cfg_LoadAdaptiveVideo", load);
}

TEST(AgentReports, EveryStatusRelayPostsItsRecord) {
  const std::string longIp(140, '1');
  const std::string longText(30, 'x');
  const auto u32 = [](uint32_t v) {
    mt::TU32 m;
    m.set_value(v);
    return m;
  };
  const auto b32 = [](bool v) {
    mt::TBOOL32 m;
    m.set_value(v);
    return m;
  };
  const AgtRptRelayCase cases[] = {
      {"bandwidth",
       [](AgentFixture& fx) {
         fx.Svc().Send(ev::Ev_MT_Agent_Bandwidth_Cmd, AgtRptNetStatus(false, {{1000, 0x10005}}, {{2000, 7}}));
       },
       EV_BANDWIDTH_MSG, [] { return AgtRptBytes(AgtRptBandwidth(1000, 5, 2000, 7)); }},
      {"bandwidth timed out",
       [](AgentFixture& fx) {
         fx.Svc().Send(ev::Ev_MT_Agent_Bandwidth_Cmd, AgtRptNetStatus(true, {{1000, 3}}, {{2000, 7}}));
       },
       EV_BANDWIDTH_MSG, [] { return AgtRptBytes(AgtRptBandwidth(0, 1000, 0, 1000)); }},
      {"bandwidth without its parts",
       [](AgentFixture& fx) {
         fx.Svc().Send(ev::Ev_MT_Agent_Bandwidth_Cmd, AgtRptNetStatus(false, std::nullopt, std::nullopt));
       },
       EV_BANDWIDTH_MSG, [] { return AgtRptBytes(AgtRptBandwidth(0, 0, 0, 0)); }},
      {"network information",
       [&](AgentFixture& fx) {
         AgentFixture::Write("emMt_Cfg_SipConnection", u32(1));
         mt::TNMSNetInfo info;
         info.set_ip(longIp);
         info.set_dns(longText);
         info.set_gateway("192.0.2.1");
         fx.Svc().Send(ev::Ev_MT_Agent_NetInfo_Cmd, info);
       },
       EV_NETINFO_MSG,
       [&] {
         TAgtNetInfo n{};
         PutText(n.m_achIp, longIp.substr(0, 128));
         PutText(n.m_achDns, longText.substr(0, 16));
         PutText(n.m_achSipLinkProtocol, "tcp");
         PutText(n.m_achGateway, "192.0.2.1");
         return AgtRptBytes(n);
       }},
      {"usage figures",
       [](AgentFixture& fx) {
         mt::TMtPfmInfo pfm;
         pfm.set_cpu_userate(11);
         pfm.set_disk_userate(22);
         pfm.set_mem_userate(33);
         fx.Svc().Send(ev::Ev_MT_Agent_MTPFMInfo_Ntf, pfm);
       },
       EV_PFMINFO_MSG, [] { return AgtRptBytes(std::array<uint32_t, 3>{11, 22, 33}); }},
      {"the NMS asks for the volume",
       [&](AgentFixture& fx) {
         AgentFixture::Write("emMt_Cfg_AudVolIn", u32(7));
         AgentFixture::Write("emMt_Cfg_AudVolOut", u32(29));
         fx.FromAdp(EV_VOLUME_REQ);
       },
       EV_VOLUME_ACK, [] { return AgtRptBytes(TAgtVolume{7, 29}); }},
      {"packet-loss resend set",
       [](AgentFixture& fx) {
         AgtRptStoreNetworkCfg(true, false, true, true);
         mt::TPrsParam prs;
         prs.set_enable(true);
         fx.Svc().Send(ev::Ev_MT_SetLostPktResendCfg_Cmd, prs);
       },
       EV_NETWORK_CONFIG_INFO, [] { return AgtRptBytes(TAgtNetworkCfg{1, 0, 1, 1}); }},
      {"FEC set",
       [&](AgentFixture& fx) {
         AgtRptStoreNetworkCfg(false, true, false, false);
         fx.Svc().Send(ev::Ev_MT_SetFECCfg_Cmd, b32(false));
       },
       EV_NETWORK_CONFIG_INFO, [] { return AgtRptBytes(TAgtNetworkCfg{0, 1, 0, 0}); }},
      {"audio first set",
       [&](AgentFixture& fx) {
         AgtRptStoreNetworkCfg(false, false, true, false);
         fx.Svc().Send(ev::Ev_MT_SetAudioPrecedenceCfg_Cmd, b32(true));
       },
       EV_NETWORK_CONFIG_INFO, [] { return AgtRptBytes(TAgtNetworkCfg{0, 0, 1, 0}); }},
      {"adaptive video set, without a body",
       [](AgentFixture& fx) {
         AgtRptStoreNetworkCfg(false, false, false, true);
         fx.Svc().Send(ev::Ev_MT_SetLoadAdaptiveVideoCfg_Cmd);
       },
       EV_NETWORK_CONFIG_INFO, [] { return AgtRptBytes(TAgtNetworkCfg{0, 0, 0, 1}); }},
      {"state-secret mode on",
       [&](AgentFixture& fx) { fx.Svc().Send(ev::Ev_MT_SetEnableSecureCfg_Cmd, b32(true)); }, EV_STATE_SECRET_INFO,
       [] { return AgtRptBytes(uint32_t{1}); }},
      {"state-secret mode off",
       [&](AgentFixture& fx) { fx.Svc().Send(ev::Ev_MT_SetEnableSecureCfg_Cmd, b32(false)); }, EV_STATE_SECRET_INFO,
       [] { return AgtRptBytes(uint32_t{0}); }},
      {"stalls", [&](AgentFixture& fx) { fx.Svc().Send(ev::Ev_MT_Agent_BluntCount_Ntf, u32(4000000000u)); },
       EV_BLUNT_INFO, [] { return AgtRptBytes(uint32_t{4000000000u}); }},
      {"an operation",
       [&](AgentFixture& fx) {
         mt::TMTAgentOperateInfo op;
         op.set_dev_id("dev-7");
         op.set_model(mt::emOrbWindows);
         op.set_rpt_time(std::string(40, '9'));
         op.set_operate(longText);
         fx.Svc().Send(ev::Ev_MT_Agent_Report_OperateInfo_Ntf, op);
       },
       EV_MT_OPERATE_INFO,
       [&] {
         TAgtOperateInfo o{};
         PutText(o.m_achDevId, "dev-7");
         PutText(o.m_achDevType, "ORB for Windows");
         PutText(o.m_achRptTime, std::string(32, '9'));
         PutText(o.m_achOperate, longText.substr(0, 16));
         return AgtRptBytes(o);
       }},
  };
  AgentFixture fx(kAgtRptFakeAdp);
  for (const AgtRptRelayCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.trigger(fx);
    ASSERT_EQ(fx.AdpNew(), std::vector<uint16_t>{c.event});
    EXPECT_EQ(AgtRptDiff(c.record(), fx.AdpLast(c.event)), "");
  }
  CMtAgentMsgHandler* handler = CMtAgentMsgHandler::GetInstance();
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->m_tPfmUsage.cpu, 11u);
  EXPECT_EQ(handler->m_tPfmUsage.disk, 22u);
  EXPECT_EQ(handler->m_tPfmUsage.memory, 33u);
}

mt::TMtNtfAgentSignalInfo AgtRptSignals(int audIn) {
  mt::TMtNtfAgentSignalInfo info;
  for (int i = 0; i < audIn; ++i) {
    mt::TAudInputState* in = info.add_aud_in_list();
    in->set_emaudinputtype(static_cast<mt::EmHDAudPortIn>(1 + i % 18));
    in->set_bused(i % 2 == 0);
  }
  mt::TAudOutputState* out = info.add_aud_out_list();
  out->set_emaudoutputtype(mt::emHDAudOutHDMI);
  out->set_bused(true);
  mt::TVidInputState* cam = info.add_vid_in_list();
  cam->set_video_port(mt::emMtVidInnerCamera);
  cam->set_bused(true);
  mt::TVidInputState* hdmi = info.add_vid_in_list();
  hdmi->set_video_port(mt::emMtVidHDMI1);
  hdmi->set_bused(false);
  return info;
}

TEST(AgentReports, SignalStatusIsAskedOfTheServiceAndNamesAtMost10PortsALine) {
  AgentFixture fx(kAgtRptFakeAdp);
  mt::TMTVideoSrcTagList tags;
  mt::TMTVideoSrcTag* tag = tags.add_video_tag_list();
  tag->set_video_port_id(mt::emMtVidHDMI1);
  tag->set_video_port_tag("Document camera 1");  // 17 characters: cut to 16
  AgentFixture::Write("emHD_Cfg_VideoSrcTag", tags);

  fx.FromAdp(EV_AUDIO_VIDEO_STATUS_REQ);
  mtbustest::Expectation req = fx.Svc().Expect(ev::Ev_MT_GetSianal_Req).WithBodyCount(0);
  ASSERT_TRUE(req.Found());
  EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{});
  const mt::TMtNtfAgentSignalInfo info = AgtRptSignals(12);
  fx.Svc().Reply(req, ev::Ev_MT_GetSianal_Rsp, {info});
  fx.Bus().RunUntilIdle();
  ASSERT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_AUDIO_VIDEO_STATUS_ACK});

  TAgtAudVidStatus want{};
  const char* const kInNames[] = {"DMic1", "DMic2", "XLR", "WMic1", "WMic2", "WMic3", "RCA", "TRS3_5", "HDMI1", "HDMI2"};
  want.m_tAudioInput.m_byCount = 10;
  for (int i = 0; i < 10; ++i) {
    PutText(want.m_tAudioInput.m_atSign[i].m_achType, kInNames[i]);
    want.m_tAudioInput.m_atSign[i].m_bStatus = i % 2 == 0 ? 1 : 0;
  }
  want.m_tAudioOutput.m_byCount = 1;
  PutText(want.m_tAudioOutput.m_atSign[0].m_achType, "HDMI");
  want.m_tAudioOutput.m_atSign[0].m_bStatus = 1;
  want.m_tVideoInput.m_byCount = 2;
  PutText(want.m_tVideoInput.m_atSign[0].m_achType, "InnerCamera");
  want.m_tVideoInput.m_atSign[0].m_bStatus = 1;
  PutText(want.m_tVideoInput.m_atSign[1].m_achType, "Document camera ");
  EXPECT_EQ(AgtRptDiff(AgtRptBytes(want), fx.AdpLast(EV_AUDIO_VIDEO_STATUS_ACK)), "");
  EXPECT_EQ(fx.Log().Count("[OnGetAudVidStatusRsp]EmHDAudPortIn_Name[emHDAudInDMic1]"), 1u);
  EXPECT_EQ(fx.Log().Count("CMtAgentMsgHandler::OnGetAudVidStatusRsp[emMtVidHDMI1][Document camera ][2][1]"), 1u);
}

TEST(AgentReports, DeviceListUpdatesReplaceTheListsAndReportThem) {
  AgentFixture fx(kAgtRptFakeAdp);
  mt::TMTAgentCameraInfolist cameras = AgentFixture::Cameras();
  cameras.mutable_camera(1)->set_status(false);
  fx.Svc().Send(ev::Ev_MT_Agent_UpgradeVidCapDevList_Ntf, cameras);
  ASSERT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_CAMERAS_UPDATE});
  ASSERT_EQ(fx.AdpLast(EV_CAMERAS_UPDATE).size(), 2144u);
  const auto cams = fx.AdpRecord<TAgtDeviceList>(EV_CAMERAS_UPDATE);
  EXPECT_EQ(cams.m_byCount, 2);
  EXPECT_STREQ(cams.m_atDevice[0].m_achId, "cam-0");
  EXPECT_STREQ(cams.m_atDevice[0].m_achName, "Front camera");
  EXPECT_EQ(cams.m_atDevice[0].m_nStatus, 1);
  EXPECT_STREQ(cams.m_atDevice[1].m_achId, "cam-1");
  EXPECT_EQ(cams.m_atDevice[1].m_nStatus, 0);

  const mt::TMTAgentMicrophoneList mics = AgentFixture::Microphones();
  fx.Svc().Send(ev::Ev_MT_Agent_UpgradeAudCapDevList_Ntf, mics);
  ASSERT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_MICROPHONES_UPDATE});
  const auto mic = fx.AdpRecord<TAgtDeviceList>(EV_MICROPHONES_UPDATE);
  EXPECT_EQ(mic.m_byCount, 1);
  EXPECT_STREQ(mic.m_atDevice[0].m_achId, "mic-0");
  EXPECT_STREQ(mic.m_atDevice[0].m_achName, "Desk microphone");

  CMtAgentMsgHandler* handler = CMtAgentMsgHandler::GetInstance();
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->m_tCameraList.SerializeAsString(), cameras.SerializeAsString());
  EXPECT_EQ(handler->m_tMicList.SerializeAsString(), mics.SerializeAsString());

  fx.Svc().Send(ev::Ev_MT_Agent_UpgradeVidCapDevList_Ntf, mt::TMTAgentCameraInfolist{});
  ASSERT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_CAMERAS_UPDATE});
  EXPECT_TRUE(nmstest::AllZero(fx.AdpRecord<TAgtDeviceList>(EV_CAMERAS_UPDATE))) << "an empty list";
  EXPECT_EQ(handler->m_tCameraList.camera_size(), 0);
}

TEST(AgentReports, WebRtcStatisticsCarryTheLoggedInDevice) {
  AgentFixture fx(kAgtRptFakeAdp);
  (void)fx.LogIn();
  (void)fx.AdpNew();
  mt::TString stats;
  stats.set_value("[" + std::string(9000, '1') + "]");
  mt::TAgentWebRtcStatis head;
  head.set_mt_e164(std::string(20, '5'));
  head.set_conf_e164("0512345");
  head.set_timestamp(1700000000123u);
  head.set_mediatype("video-main-stream");  // 17 characters: cut to 16
  head.set_direct("receiving");             // 9: cut to 8
  fx.Svc().Send(MtMakeMsg(ev::Ev_MT_Agent_WebRtcStatis_Ntf, {&stats, &head}));
  fx.Bus().RunUntilIdle();
  ASSERT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_WEBRTC_STATIS});
  TAgtWebrtcStatis want{};
  PutText(want.m_achDevType, "ORB for Windows");
  PutText(want.m_achDevId, "dev-1");
  PutText(want.m_achConfE164, "0512345");
  PutText(want.m_achMtE164, std::string(13, '5'));
  want.m_llCapTimestamp = 1700000000123;
  PutText(want.m_achMediaType, "video-main-strea");
  PutText(want.m_achDirect, "receivin");
  PutText(want.m_achStats, stats.value().substr(0, 8191));
  EXPECT_EQ(AgtRptDiff(AgtRptBytes(want), fx.AdpLast(EV_WEBRTC_STATIS)), "");

  fx.Svc().Send(MtMakeMsg(ev::Ev_MT_Agent_WebRtcStatis_Ntf, {&stats}));
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{}) << "both bodies are needed";
}

// A report without its body is not reported; the lines it logs.
TEST(AgentReports, AReportWithoutItsBodySendsNothing) {
  struct Case {
    const char* name;
    const char* error;  // the ERROR line, or nullptr
    const char* line;   // the line logged
  };
  const Case cases[] = {
      {ev::Ev_MT_Agent_Bandwidth_Cmd, "[CMtAgentMsgHandler::OnBandwidthCmd]NULL == pcNetStatus",
       "[CMtAgentMsgHandler::OnBandwidthCmd]NULL == pcNetStatus"},
      {ev::Ev_MT_Agent_NetInfo_Cmd, "[CMtAgentMsgHandler::OnNetInfoCmd]NULL == pcNetInfo",
       "[CMtAgentMsgHandler::OnNetInfoCmd]NULL == pcNetInfo"},
      {ev::Ev_MT_Agent_Report_OperateInfo_Ntf, nullptr, "[CMtAgentMsgHandler::OnReportOperateInfoNtf] no body"},
      {ev::Ev_MT_Agent_UpgradeVidCapDevList_Ntf, nullptr, "[CMtAgentMsgHandler::OnUpdateCamerasNtf] no body"},
      {ev::Ev_MT_Agent_UpgradeAudCapDevList_Ntf, nullptr, "[CMtAgentMsgHandler::OnUpdateMicrophonesNtf] no body"},
      {ev::Ev_MT_Agent_MTPFMInfo_Ntf, nullptr, "[CMtAgentMsgHandler::OnMtPfmInfoNtf] no body"},
      {ev::Ev_MT_SetEnableSecureCfg_Cmd, nullptr, "[CMtAgentMsgHandler::OnStateSecretUpdNtf] no body"},
      {ev::Ev_MT_Agent_BluntCount_Ntf, nullptr, "[CMtAgentMsgHandler::OnBluntInfoNtf] no body"},
      {ev::Ev_MT_Agent_WebRtcStatis_Ntf, nullptr, "[CMtAgentMsgHandler::OnWebRtcStatisNtf] no body"},
      {ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd, nullptr, "[CMtAgentMsgHandler::OnReportShouldConSrvsCmd] no"},
      {ev::Ev_MT_Agent_Report_ConSrvs_Cmd, nullptr, "[CMtAgentMsgHandler::OnReportConSrvsCmd] no"},
      {ev::Ev_MT_Agent_Report_Alarm_Cmd, nullptr, "[CMtAgentMsgHandler::OnReportAlarmCmd] no"},
      {ev::Ev_MT_Agent_Report_IsRecommandVer_Cmd, nullptr, "[CMtAgentMsgHandler::OnReportIsRecommandCmd] no"},
      {ev::Ev_MT_Agent_Report_Exception_Log_Cmd, nullptr, "[CMtAgentMsgHandler::OnReportExceptionLogCmd] no"},
  };
  AgentFixture fx(kAgtRptFakeAdp);
  AgtRptSetStoredExceptionTime("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.error != nullptr) fx.Log().ExpectError(c.error);
    const size_t before = fx.Log().Count(c.line);
    fx.Svc().Send(c.name);
    fx.Bus().RunUntilIdle();
    EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{});
    EXPECT_EQ(fx.Log().Count(c.line), before + 1);
    // A body of another type counts as none.
    fx.Svc().Send(c.name, mt::TMTVideoSrcTag{});
    fx.Bus().RunUntilIdle();
    EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{});
  }
  EXPECT_NE(fx.Log().Errors().find("NULL == pcNetStatus"), std::string::npos);
}

// A null message: what each handler returns and the line it logs; a
// bodiless conference status still goes to the guard, which decides.
TEST(AgentReports, NullMessagesAreTakenOrNotWithTheirLines) {
  AgentFixture fx(kAgtRptFakeAdp);
  fx.Bus().RunUntilIdle();
  CMtAgentMsgHandler* h = CMtAgentMsgHandler::GetInstance();
  ASSERT_NE(h, nullptr);
  struct Row {
    const char* name;
    uint32_t (CMtAgentMsgHandler::*handler)(CMtMsg*, uint32_t, uint32_t);
    uint32_t taken;
    const char* line;
  };
  const Row rows[] = {
      {"operate info", &CMtAgentMsgHandler::OnReportOperateInfoNtf, 1,
       "[CMtAgentMsgHandler::OnReportOperateInfoNtf] pcMtMsg is null"},
      {"cameras", &CMtAgentMsgHandler::OnUpdateCamerasNtf, 1, "[CMtAgentMsgHandler::OnUpdateCamerasNtf] pcMtMsg is null"},
      {"microphones", &CMtAgentMsgHandler::OnUpdateMicrophonesNtf, 1,
       "[CMtAgentMsgHandler::OnUpdateMicrophonesNtf] pcMtMsg is null"},
      {"conference info", &CMtAgentMsgHandler::OnReportConfInfoCmd, 0,
       "[CMtAgentMsgHandler::OnReportConfInfoCmd] pcMtMsg is null"},
      {"conference status", &CMtAgentMsgHandler::OnConfStatusCmd, 0,
       "[CMtAgentMsgHandler::OnConfStatusCmd] no status"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const size_t before = fx.Log().Count(row.line);
    EXPECT_EQ((h->*row.handler)(nullptr, 0, 0), row.taken);
    EXPECT_EQ(fx.Log().Count(row.line), before + 1);
    EXPECT_EQ(fx.Log().Count("no body"), 0u) << "the no-body line is for a message without its body";
  }
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{});

  const char kGuardGot[] = "[CMtGuardIns::OnConfGuardStatusCmd]";
  const size_t guardBefore = fx.Log().Count(kGuardGot);
  CMtMsg bare;
  bare.SetMsgId(ev::Ev_MT_Agent_ConfStatus_Cmd);
  EXPECT_EQ(h->OnConfStatusCmd(&bare, 0, 0), 1u);
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(fx.Log().Count(kGuardGot), guardBefore + 1) << "forwarded as it came";
}

// ---------------------------------------------------------------- end to end

// One report through the real adapter: what the stack sends, and the frame
// the NMS receives.
size_t AgtRptFrameCount(AgentFixture& fx, const std::string& eventid) {
  size_t n = 0;
  for (const nmstest::NmsFrame& f : fx.Nms().Frames()) n += f.eventid == eventid;
  return n;
}

struct AgtRptWireCase {
  const char* name;
  std::function<void(AgentFixture&)> trigger;
  const char* eventid;
  std::function<void(const Json::Value&)> check;
};

TEST(AgentReportsToTheNms, ReportsReachTheNmsAsTheirMessages) {
  AgentFixture fx;
  ASSERT_TRUE(fx.LogIn());
  AgtRptSetCallProtocol(mt::emsip);
  AgtRptSetLogins({{mt::emAPS, mt::emLogin_Succ}});
  mt::TMtNTPAddr ntp;
  ntp.set_domain("ntp.example.org");
  AgentFixture::Write("emMt_Cfg_NTP", ntp);
  AgtRptSetStoredExceptionTime("2024/03/05:09:07:02");
  const std::string logPath = AgtRptWriteFile("agent_reports_wire.log", "fault at 0x1234\n");
  mt::TU32 volIn;
  volIn.set_value(12);
  AgentFixture::Write("emMt_Cfg_AudVolIn", volIn);
  mt::TU32 volOut;
  volOut.set_value(24);
  AgentFixture::Write("emMt_Cfg_AudVolOut", volOut);

  const AgtRptWireCase cases[] = {
      {"an alarm",
       [](AgentFixture& fx) {
         mt::TAlarmTrap trap;
         trap.set_alarm_code(2001);
         trap.set_alarm_state(true);
         fx.Svc().Send(ev::Ev_MT_Agent_Report_Alarm_Cmd, trap);
       },
       "EV_ALARM_MSG",
       [](const Json::Value& j) {
         EXPECT_EQ(j["alarm_info"]["code_id"].asUInt(), 2001u);
         EXPECT_EQ(j["alarm_info"]["status"].asInt(), 1);
         EXPECT_TRUE(AgtRptIsTimeText(j["alarm_info"]["report_time"].asString())) << j;
       }},
      {"the registration failed",
       [](AgentFixture& fx) { fx.Svc().Send(AgtRptRegResult(mt::emsip, false)); }, "EV_ALARM_MSG",
       [](const Json::Value& j) {
         EXPECT_EQ(j["alarm_info"]["code_id"].asUInt(), 1006u);
         EXPECT_EQ(j["alarm_info"]["status"].asInt(), 1);
       }},
      {"a timed-out bandwidth test",
       [](AgentFixture& fx) {
         fx.Svc().Send(ev::Ev_MT_Agent_Bandwidth_Cmd, AgtRptNetStatus(true, {{800, 2}}, {{900, 3}}));
       },
       "EV_BANDWIDTH_MSG",
       [](const Json::Value& j) {
         EXPECT_EQ(j["send_bandwidth"]["bandwidth"].asUInt(), 0u);
         EXPECT_EQ(j["send_bandwidth"]["drop_rate"].asInt(), 1000);
         EXPECT_EQ(j["recv_bandwidth"]["bandwidth"].asUInt(), 0u);
         EXPECT_EQ(j["recv_bandwidth"]["drop_rate"].asInt(), 1000);
       }},
      {"the servers to reach",
       [](AgentFixture& fx) {
         fx.Svc().Send(ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd,
                       AgtRptTypes({mt::emAPS, mt::emSIP, mt::emAPS, mt::emNTP}));
       },
       "EV_SHOULD_CONNSRV_MSG",
       [](const Json::Value& j) {
         Json::Value names(Json::arrayValue);
         for (const char* n : {"APS", "PAS", "NTP"}) names.append(n);
         EXPECT_EQ(j["conn_srv_type_info"], names);
       }},
      {"the servers reached",
       [](AgentFixture& fx) {
         fx.Svc().Send(ev::Ev_MT_Agent_Report_ConSrvs_Cmd,
                       AgtRptServers({{mt::emAPS, "10.0.0.1", true}, {mt::emSIP, "10.0.0.5", true}}));
       },
       "EV_CONNSRV_CONN_MSG",
       [](const Json::Value& j) {
         const Json::Value& list = j["conn_srv_state_info"];
         ASSERT_EQ(list.size(), 3u) << j;
         EXPECT_EQ(list[0]["type"].asString(), "APS");
         EXPECT_EQ(list[0]["ip"].asString(), "10.0.0.1");
         EXPECT_EQ(list[1]["type"].asString(), "PAS");
         EXPECT_EQ(list[1]["ip"].asString(), "10.0.0.5");
         EXPECT_EQ(list[2]["type"].asString(), "NTP");
         EXPECT_EQ(list[2]["ip"].asString(), "ntp.example.org");
       }},
      {"a recommended version",
       [](AgentFixture& fx) {
         mt::TBOOL32 yes;
         yes.set_value(true);
         fx.Svc().Send(ev::Ev_MT_Agent_Report_IsRecommandVer_Cmd, yes);
       },
       "EV_VERSION_MSG", [](const Json::Value& j) { EXPECT_EQ(j["recommend"].asInt(), 1); }},
      {"the exception log",
       [&](AgentFixture& fx) {
         fx.Svc().Send(ev::Ev_MT_Agent_Report_Exception_Log_Cmd,
                       AgtRptException("2024/03/06:10:00:00", "5.0.1.2", logPath));
         mt::TString told;
         told.set_value("2024/03/06:10:00:00");
         fx.Svc().Expect(ev::Ev_MT_Agent_Report_Exception_Time_Ntf).With(told);
       },
       "EV_EXCEPTION_FILE",
       [](const Json::Value& j) {
         EXPECT_EQ(j["execption_info"]["execption_time"].asString(), "2024/03/06:10:00:00");
         EXPECT_EQ(j["execption_info"]["execption_file"].asString(), "fault at 0x1234\n");
         EXPECT_EQ(j["execption_info"]["devver"].asString(), "5.0.1.2");
       }},
      {"the volume the NMS asks for", [](AgentFixture& fx) { ASSERT_TRUE(fx.Nms().SendRequest("EV_VOLUME_REQ")); },
       "EV_VOLUME_ACK",
       [](const Json::Value& j) {
         EXPECT_EQ(j["volume_info"]["input"].asUInt(), 12u);
         EXPECT_EQ(j["volume_info"]["output"].asUInt(), 24u);
       }},
      {"the signal status",
       [](AgentFixture& fx) {
         fx.FromAdp(EV_AUDIO_VIDEO_STATUS_REQ);
         mtbustest::Expectation req = fx.Svc().Expect(ev::Ev_MT_GetSianal_Req);
         ASSERT_TRUE(req.Found());
         mt::TMtNtfAgentSignalInfo info;
         mt::TAudInputState* in = info.add_aud_in_list();
         in->set_emaudinputtype(mt::emHDAudInDsiMic2);
         in->set_bused(true);
         fx.Svc().Reply(req, ev::Ev_MT_GetSianal_Rsp, {info});
       },
       "EV_AUDIO_VIDEO_STATUS_ACK",
       [](const Json::Value& j) {
         ASSERT_EQ(j["audio_input_sign"].size(), 1u) << j;
         EXPECT_EQ(j["audio_input_sign"][0]["type"].asString(), "DsiMic2");
         EXPECT_EQ(j["audio_input_sign"][0]["status"].asInt(), 1);
         EXPECT_EQ(j["audio_output_sign"].size(), 0u);
       }},
  };
  std::map<std::string, size_t> seen;
  for (const AgtRptWireCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.trigger(fx);
    // A request of the NMS reaches the agent from the adapter's receive task:
    // the bus runs until the answer is at the NMS.
    const size_t want = ++seen[c.eventid];
    EXPECT_TRUE(fx.Bus().RunUntilEvery([&] { return AgtRptFrameCount(fx, c.eventid) >= want; }, 10s, 20ms));
    const std::optional<nmstest::NmsFrame> frame = fx.Nms().WaitFrame(c.eventid);
    ASSERT_TRUE(frame) << "the NMS got no " << c.eventid;
    c.check(frame->json);
  }

  // Around the exception log: the 1007 alarm of the version, then 1008
  // raised and cleared after the file.
  std::vector<std::string> order;
  for (const nmstest::NmsFrame& f : fx.Nms().Frames()) {
    if (f.eventid == "EV_EXCEPTION_FILE") order.push_back("file");
    if (f.eventid == "EV_ALARM_MSG") {
      order.push_back(std::to_string(f.json["alarm_info"]["code_id"].asUInt()) + "/" +
                      std::to_string(f.json["alarm_info"]["status"].asInt()));
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"2001/1", "1006/1", "1007/1", "file", "1008/1", "1008/0"}));
}

}  // namespace
