#pragma once
// The terminal service on the service fixture (data store, bus, virtual
// clock) with fake peers around the login module:
//   aps    the APS client ("mtaps"): logins, responses, results, server changes
//   im     the IM service: Ev_MT_ImLogin_Req / Ev_MT_ImLogOut_Cmd
//   rest   the REST service: the platform API login
//   agent  the NMS agent: server reports, NMS login
//   ui     the desktop side: results, server states
//   probe  subscribes what the login module asks of the ping module
// Run-time keys are written straight into the data store.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "modules/mtserviceloginhandler.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicehandlermgr.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace logintest {

using namespace std::chrono_literals;
using mtbustest::FakePeer;
using mtpbtest::Bool;
using mtpbtest::U32;
using svctest::Msg;
using svctest::ReadKey;
using svctest::WriteKey;

inline const uint32_t kServiceIid = MtAppInsId(kMtServiceApp);
// The platform's timer wheel turns in 100 ms slots: a timer of n ms fires
// after n ms and within n + 100 ms.
inline constexpr auto kSelectDue = 200ms;

// Configured address servers (emMt_Cfg_APSList).
inline mt::TMtAPSSvr ConfiguredAps(uint32_t ip, mt::EmServerAddrType type = mt::emSrvAddrTypeDefault) {
  mt::TMtAPSSvr svr;
  svr.set_addr_type(type);
  svr.set_aps_login_ip(ip);
  return svr;
}

// An address server of the run-time list (first octet in the lowest byte).
inline mt::TMtAPSSvrAddr ApsAddr(uint32_t ip, uint32_t priority, bool sorted = true, uint32_t timeout = 0) {
  mt::TMtAPSSvrAddr addr;
  addr.set_aps_login_ip(ip);
  addr.set_priority(priority);
  addr.set_is_sort_fininsh(sorted);
  if (timeout != 0) addr.set_timeout(timeout);
  return addr;
}

inline mt::TMtAPSAddrFromSrv ApsList(std::initializer_list<mt::TMtAPSSvrAddr> entries) {
  mt::TMtAPSAddrFromSrv list;
  for (const auto& e : entries) *list.add_srv_list() = e;
  return list;
}

// The APS client's response to one login attempt.
inline CMtMsg ApsRsp(bool ok, uint32_t code = 0) {
  mt::TMtApsLoginErrcode err;
  err.set_is_sucess(ok);
  if (code != 0) err.set_aps_errcode(code);
  return Msg(ev::Ev_MT_LoginApsSvr_Rsp, U32(0), err);
}

inline mt::TMtSvrState SvrState(mt::EmServerType type, mt::EmServerState state) {
  mt::TMtSvrState item;
  item.set_svr_type(type);
  item.set_svr_state(state);
  return item;
}

class LoginEnv {
 public:
  LoginEnv() : LoginEnv(mtservicetest::ServiceOptions{}) {}
  explicit LoginEnv(mtservicetest::ServiceOptions options) : fx_(WithService(std::move(options))) {
    // The login unit's values as at a process start.
    g_bApsExit = 0;
    g_strToken.clear();
    g_dwKeepAliveDuration = 0;
    g_bLoginBackUp = false;
    g_emPlatform = mt::emOLD_PLATFORM;
    g_tPlatformIp.Clear();
    aps = fx_.Bus().Fake("mtaps");
    im = fx_.Bus().Fake("im");
    rest = fx_.Bus().Fake("rest");
    agent = fx_.Bus().Fake("agent");
    ui = fx_.Bus().Fake("ui");
    probe = fx_.Bus().Fake("probe");
    aps.Subscribe({ev::Ev_MT_LoginApsSvr_Cmd, ev::Ev_MT_LogoutApsSvr_Cmd, ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd});
    im.Subscribe({ev::Ev_MT_ImLogin_Req, ev::Ev_MT_ImLogOut_Cmd});
    rest.Subscribe({ev::Ev_MT_RestPlatformAPILogin_Req, ev::Ev_MT_RestPlatformAPILogOut_Cmd});
    agent.Subscribe({ev::Ev_MT_Agent_Report_ConSrvs_Cmd, ev::Ev_MT_AgentLogIn_Cmd, ev::Ev_MT_AgentLogOut_Cmd,
                     ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd});
    ui.Subscribe({ev::Ev_MT_BLL_ApsLoginResult_Ntf, ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf,
                  ev::Ev_MT_BLL_AgentLogInResult_Ntf, ev::Ev_MT_BLL_AgentLogOutResult_Ntf,
                  ev::Ev_MT_BLL_ImLogin_Rsp});
    probe.Subscribe({ev::Ev_MT_ExitAllThread_Req, ev::Ev_MT_GetNextFastIp_Req});
    Bus().RunUntilIdle();
  }

  mtbustest::BusHarness& Bus() { return fx_.Bus(); }
  mtservicetest::ServiceFixture& Fixture() { return fx_; }
  static CMtServiceLoginHandler* Login() {
    return static_cast<CMtServiceLoginHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleLogin));
  }

  void ClearAll() {
    Bus().RunUntilIdle();
    for (FakePeer* p : {&aps, &im, &rest, &agent, &ui, &probe}) p->Clear();
  }
  void ExpectQuiet() {
    Bus().RunUntilIdle();
    for (FakePeer* p : {&aps, &im, &rest, &agent, &ui, &probe}) p->ExpectNothingElse();
  }
  static mt::TMtAPSSvrAddr CurAps() {
    mt::TMtAPSSvrAddr cur;
    (void)ReadKey("emMt_Rt_CurAPS", &cur);  // nothing stored: an empty record
    return cur;
  }
  static mt::TMtSvrStateTable StoredStates() {
    mt::TMtSvrStateTable table;
    (void)ReadKey("emMt_Rt_SvrLoginStatus", &table);  // nothing stored: an empty record
    return table;
  }

 private:
  static mtservicetest::ServiceOptions WithService(mtservicetest::ServiceOptions options) {
    options.components.push_back({"mtservice", &MtServiceStart, &MtServiceStop});
    return options;
  }

  mtservicetest::ServiceFixture fx_;

 public:
  FakePeer aps;
  FakePeer im;
  FakePeer rest;
  FakePeer agent;
  FakePeer ui;
  FakePeer probe;  // beside the ping module: what the login module asks of it
};

}  // namespace logintest
