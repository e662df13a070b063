// A server's state reported to the login module (as the IM bridge does when
// the XMPP server goes away): the state table in the data store, its
// notification to the desktop side, and the agent's report of that server
// with the address of its type.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bridge_env.h"
#include "modules/mtserviceloginhandler.h"
#include "mtmsg/msgnames.h"
#include "service_test_util.h"
#include "structagent.pb.h"
#include "structcfg.pb.h"

namespace {

using bridgetest::BridgeEnv;
using bridgetest::kServiceIid;
using mtbustest::FakePeer;
using svctest::WriteKey;

// The first part of the address is in the lowest byte: 0xC0 is 192, 0xA8 is 168, 0x01 is 1 and
// 0x0A is 10.
constexpr uint32_t kBridgeImSvrIp = 0x0A01A8C0;  // 192.168.1.10
constexpr char kBridgeImSvrDotted[] = "192.168.1.10";

// Fits the records that have both an ip and an ipv6 field. The APS record names its address
// differently, so its case writes it by hand.
template <class R>
void BridgeImSvrAddr(const char* key, const std::string& ipv6) {
  R r;
  r.set_ip(kBridgeImSvrIp);
  // Written even when empty, beside an ipv4 address that is always there. An empty ipv6 must
  // therefore lead to the ipv4 address in the report.
  r.set_ipv6(ipv6);
  WriteKey(key, r);
}

struct BridgeImSvrCase {
  const char* name;
  // A plain number rather than the enum, so that a type outside the enumeration can be passed as
  // well.
  uint32_t type;
  uint32_t state;
  // Run inside the loop and not while the table is built, because the environment is created only
  // after the table.
  std::function<void()> prepare;
  std::string addr;
  // When true, the call must leave the stored table alone and send neither the notification nor
  // the report.
  bool refused = false;
};

TEST(BridgeImSvrState, StateStoredNotifiedAndReportedWithTheAddressOfItsType) {
  // The two lengths on either side of the limit: 64 characters are still reported as they are,
  // with 65 the ipv4 address takes over.
  const std::string v6max(64, 'f');
  const std::string v6long(65, 'f');
  // The order matters. All cases share one data store, and the non-standard H.323 case prepares
  // nothing: it reads the CSU record, fd00::7, that the case before it wrote.
  const BridgeImSvrCase cases[] = {
      {"xmpp ipv6 wins over ipv4", mt::emXNU, mt::emLogin_Err,
       [] { BridgeImSvrAddr<mt::TMtXMPPInfo>("emMt_Rt_XNU", "fd00::5"); }, "fd00::5"},
      {"xmpp logged in: connected", mt::emXNU, mt::emLogin_Succ,
       [] { BridgeImSvrAddr<mt::TMtXMPPInfo>("emMt_Rt_XNU", ""); }, kBridgeImSvrDotted},
      {"aps from its login address", mt::emAPS, mt::emDisconnected,
       [] {
         mt::TMtAPSSvrAddr aps;
         aps.set_aps_login_ip(kBridgeImSvrIp);
         WriteKey("emMt_Rt_CurAPS", aps);
       },
       kBridgeImSvrDotted},
      {"sip ipv4 only", mt::emSIP, mt::emDisconnected,
       [] { BridgeImSvrAddr<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr", ""); }, kBridgeImSvrDotted},
      {"standard h323 from the csu", mt::emStdH323, mt::emLogin_Succ,
       [] { BridgeImSvrAddr<mt::TMtCSUAddr>("emMt_Cfg_CSU", "fd00::7"); }, "fd00::7"},
      {"non-standard h323 from the csu", mt::emNonH323, mt::emLogin_Err, [] {}, "fd00::7"},
      {"meeting server", mt::emNiMeeting, mt::emLogin_Err,
       [] { BridgeImSvrAddr<mt::TMtMeetingSvrAddr>("emMt_Rt_MeetingCtrl", ""); }, kBridgeImSvrDotted},
      {"vrs without a record: the empty address", mt::emVRS, mt::emLogin_Err, [] {}, "0.0.0.0"},
      {"dcs ipv6 of 64 characters", mt::emDCS, mt::emLogin_Err,
       [v6max] { BridgeImSvrAddr<mt::TMtDCSSvrAddr>("emMt_Cfg_DCS", v6max); }, v6max},
      {"dcs ipv6 too long: ipv4 instead", mt::emDCS, mt::emLogin_Err,
       [v6long] { BridgeImSvrAddr<mt::TMtDCSSvrAddr>("emMt_Cfg_DCS", v6long); }, kBridgeImSvrDotted},
      {"ns: no address", mt::emNS, mt::emLogin_Err, [] {}, ""},
      {"webrtc: no address here", mt::emWebRtc, mt::emLogin_Succ,
       [] { BridgeImSvrAddr<mt::TMtRtcSvrAddr>("emMt_Cfg_RtcSvr", ""); }, ""},
      {"last type", mt::emServerTypeEnd, mt::emLogin_Err, [] {}, ""},
      {"type outside the enumeration refused", 19, mt::emLogin_Err, [] {}, "", true},
  };

  BridgeEnv env;
  FakePeer agent = env.Bus().Fake("agent");
  agent.Subscribe({ev::Ev_MT_Agent_Report_ConSrvs_Cmd});
  env.A().Subscribe({ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf});
  // The subscriptions have to be in place before the first case, or its messages would go unseen.
  env.Bus().RunUntilIdle();
  for (const BridgeImSvrCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Another server's state, which stays.
    mt::TMtSvrStateTable table;
    auto* other = table.add_state_items();
    other->set_svr_type(mt::emAPS);
    other->set_svr_state(mt::emLogin_Succ);
    // Written anew for each case, so an entry added by the previous case does not carry over.
    WriteKey("emMt_Rt_SvrLoginStatus", table);
    c.prepare();
    svctest::ServiceLogCapture log(env.Fixture().Base() + "/bridge_im_svrstate.log");
    // On the service's task nothing runs while the bus is idle.
    const uint32_t result = CMtServiceLoginHandler::GetInstance()->OnServerDisConnectNtf(c.type, c.state);
    // Lets the notification and the agent's report reach their receivers before they are looked
    // for.
    env.Bus().RunUntilIdle();
    log.Stop();
    const std::string text = log.Text();
    // Both values are logged before the type is judged, so these two lines are expected for the
    // refused type as well.
    EXPECT_NE(text.find("[CMtServiceLoginHandler::OnServerDisConnectNtf] emServerType=" + std::to_string(c.type)),
              std::string::npos);
    EXPECT_NE(text.find("[CMtServiceLoginHandler::OnServerDisConnectNtf] emState=" + std::to_string(c.state)),
              std::string::npos);
    const bool noServer = text.find("[CMtServiceLoginHandler::SaveSvrStateAndReport] not have this server!") !=
                          std::string::npos;
    // This leans on the numeric order of the enumeration: types after emDCS log that they have no
    // server, yet their state is still stored and reported. A refused type does not get as far as
    // this line.
    EXPECT_EQ(noServer, !c.refused && c.type > mt::emDCS);

    if (c.refused) {
      // The same value as for an accepted type, so refusal shows only in the missing messages and
      // the unchanged table.
      EXPECT_EQ(result, 1u);  // logged and dropped
      env.A().ExpectNone(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf);
      agent.ExpectNone(ev::Ev_MT_Agent_Report_ConSrvs_Cmd);
      EXPECT_EQ(svctest::ReadKey<mt::TMtSvrStateTable>("emMt_Rt_SvrLoginStatus").DebugString(), table.DebugString());
      continue;
    }
    EXPECT_EQ(result, 1u);
    // The server's entry is replaced, or added after the others.
    auto* item = c.type == mt::emAPS ? table.mutable_state_items(0) : table.add_state_items();
    // From here on the table holds what is expected. For APS the seeded entry itself changes and
    // the table keeps one entry; for another type a second entry follows it.
    item->set_svr_type(static_cast<mt::EmServerType>(c.type));
    item->set_svr_state(static_cast<mt::EmServerState>(c.state));
    // Compared as text, so the order of the entries counts too.
    EXPECT_EQ(svctest::ReadKey<mt::TMtSvrStateTable>("emMt_Rt_SvrLoginStatus").DebugString(), table.DebugString());
    env.A().Expect(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf).WithBodyCount(1).With(table);

    // The agent hears of the one server that changed, while the desktop side gets the whole table.
    mt::TServerInfos report;
    auto* info = report.add_svr_infos();
    info->set_svr_type(static_cast<mt::EmServerType>(c.type));
    info->set_svr_ip(c.addr);
    // Only a successful login counts as connected; both emLogin_Err and emDisconnected are
    // reported as false.
    info->set_is_svr_con(c.state == mt::emLogin_Succ);
    agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).From(kServiceIid).WithBodyCount(1).With(report);
  }
  // Catches a second notification or report that one of the cases might have sent beyond the
  // expected one.
  env.A().ExpectNothingElse();
  agent.ExpectNothingElse();
}

}  // namespace
