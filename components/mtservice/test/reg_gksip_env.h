#pragma once
// Helpers of the GK and SIP registration tests, over RegEnv: the settings
// records, the requests the service is expected to build, a registered
// state per protocol, and the names the protocol side got.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reg_test_env.h"

namespace regtest {

// 192.168.1.30: the gatekeeper or registrar of these tests.
inline constexpr uint32_t kGkSipSvrIp = 0x1E01A8C0;

inline mt::TMtAlias GkSipAlias(mt::EmMtAliasType type, const std::string& text) {
  mt::TMtAlias a;
  a.set_type(type);
  a.set_alias(text);
  return a;
}

inline mt::TMtCSUAddr RegGkCsu(bool enable, uint32_t ip = kGkSipSvrIp, uint32_t port = 0) {
  mt::TMtCSUAddr csu;
  csu.set_is_enable(enable);
  csu.set_ip(ip);
  csu.set_port(port);
  csu.set_timetolive(0);
  return csu;
}

inline mt::TMtSipSvrAddr RegSipSvr(bool enable, uint32_t ip = kGkSipSvrIp, uint32_t port = 0) {
  mt::TMtSipSvrAddr svr;
  svr.set_is_enable(enable);
  svr.set_ip(ip);
  svr.set_port(port);
  svr.set_expire(0);
  return svr;
}

// The protocol's login notice of the address-server client: the service
// judges the settings of protocol 1 (GK) or 2 (SIP).
inline void GkSipJudge(RegEnv& env, uint32_t protocol) {
  env.aps.Send(ev::Ev_MT_ChangeGk_Ntf, U32(protocol));
  env.Bus().RunUntilIdle();
}

// Registered with the settings in the store: the request went out, the
// protocol side answered success; every inbox emptied.
inline void GkSipRegistered(RegEnv& env, uint32_t protocol) {
  GkSipJudge(env, protocol);
  env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd).With(U32(protocol));
  env.pa.Send(Msg(ev::Ev_Mtpa_RegResult_Ntf, U32(protocol), Bool(true)));
  env.ClearAll();
}

inline std::vector<std::string> GkSipSentNames(RegEnv& env) {
  env.Bus().RunUntilIdle();
  return env.pa.PendingNames();
}

}  // namespace regtest
