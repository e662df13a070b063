#pragma once
// Helpers of the GK and SIP registration tests, over RegEnv: the settings
// records, the requests the service is expected to build, a registered
// state per protocol, and the names the protocol side got.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <span>
#include <sstream>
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

// Everything the file at `path` holds (empty when it cannot be read).
inline std::string GkSipFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A settings change of a registered (or not yet registered) terminal and the
// names the protocol side gets when the service judges it again.
struct GkSipChangeCase {
  const char* name;
  bool registered;
  std::function<void()> change;
  std::vector<std::string> sent;
  std::function<void()> before = {};  // what the terminal registers with, over the base settings
};

// Runs each case on a fresh service: `base` writes the settings, the case's
// `before` what it adds, the protocol (1 or 2) registers or is only judged,
// the case changes the settings and the service judges them again. The
// protocol side gets the case's names, all for the protocol, and nothing
// else; the registered flag `flagKey` stays true only when nothing was sent
// to a registered terminal.
inline void RunGkSipChangeCases(uint32_t protocol, const char* flagKey, const std::function<void()>& base,
                                std::span<const GkSipChangeCase> cases) {
  for (const GkSipChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    RegEnv env;
    base();
    if (c.before) c.before();
    if (c.registered) {
      GkSipRegistered(env, protocol);
    } else {
      GkSipJudge(env, protocol);
      env.ClearAll();
    }
    c.change();
    GkSipJudge(env, protocol);
    EXPECT_EQ(GkSipSentNames(env), c.sent);
    for (const std::string& name : c.sent) env.pa.Expect(name).With(U32(protocol));
    env.pa.ExpectNothingElse();
    // A registration or an unregistration clears the flag; none leaves it.
    EXPECT_EQ(ReadKey<mt::TBOOL32>(flagKey).value(), c.registered && c.sent.empty());
  }
}

}  // namespace regtest
