#pragma once
// The terminal service between the desktop side and the components its
// bridges serve: the service fixture with the access gateway (and, when
// asked, the configuration service), the service started as at stack
// start, two desktop sessions logged in with the inner password, and fake
// peers in place of the components the bridges talk to, under their own
// application ids:
//   rest  the REST service ("rest", 121)
//   im    the IM service ("im", 123)
//   dcs   the data-conference service ("MtDcs", 138)
// None of them subscribes anything: a test subscribes what it expects.
//
//   bridgetest::BridgeEnv env;
//   env.rest.Subscribe({ev::Ev_MT_RestGetAccountInfo_Req});
//   env.A().Send(ev::Ev_MT_BLL_RestGetAccountInfo_Req);
//   auto req = env.rest.Expect(ev::Ev_MT_RestGetAccountInfo_Req);
//   env.rest.Reply(req, ev::Ev_MT_RestGetAccountInfo_Rsp, {info});

#include <gtest/gtest.h>

#include "mtabstractinstance/mtapps.h"
#include "mtaccess/mtaccess.h"
#include "mtmsg/msgfamilies.h"
#include "mtapitest/api_session.h"
#include "mtbustest/bus_harness.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"

namespace bridgetest {

inline constexpr char kBridgeInnerPwd[] = "bridge-inner-secret";
using svctest::kServiceIid;

// The bridges' renaming rule: a desktop-side name (Ev_MT_BLL_X) goes to its
// component as Ev_MT_X, and a component's name comes back with "BLL_".
inline bool IsDesktopName(std::string_view name) { return name.starts_with(ev::family::kMtBll); }
inline std::string RuleRenamed(std::string_view name) {
  using ev::family::kMt;
  using ev::family::kMtBll;
  if (IsDesktopName(name)) return std::string(kMt) + std::string(name.substr(kMtBll.size()));
  return std::string(kMtBll) + std::string(name.substr(kMt.size()));
}

struct BridgeOptions {
  bool cfgsrv = false;  // the configuration service (mtcfg.db)
};

class BridgeEnv {
 public:
  BridgeEnv() : BridgeEnv(BridgeOptions{}) {}
  explicit BridgeEnv(const BridgeOptions& options)
      : pwdSet_(MtAccessSetInnerPwd(kBridgeInnerPwd)),
        fx_(mtservicetest::ServiceOptions{.cfgsrv = options.cfgsrv,
                                          .access = true,
                                          .components = {{"mtservice", &MtServiceStart, &MtServiceStop}}}) {
    EXPECT_TRUE(pwdSet_);
    rest = fx_.Bus().Fake("rest", kMtRestApp);
    im = fx_.Bus().Fake("im", kMtImApp);
    dcs = fx_.Bus().Fake("MtDcs", kMtDcsApp);
    a_ = &svctest::LoggedInSession(fx_, 1, kBridgeInnerPwd);
    b_ = &svctest::LoggedInSession(fx_, 2, kBridgeInnerPwd);
    fx_.Bus().RunUntilIdle();
  }

  mtservicetest::ServiceFixture& Fixture() { return fx_; }
  mtbustest::BusHarness& Bus() { return fx_.Bus(); }
  // The two desktop sessions.
  mtapitest::ApiSession& A() { return *a_; }
  mtapitest::ApiSession& B() { return *b_; }

  mtbustest::FakePeer rest;
  mtbustest::FakePeer im;
  mtbustest::FakePeer dcs;

 private:
  bool pwdSet_;  // before the gateway starts
  mtservicetest::ServiceFixture fx_;
  mtapitest::ApiSession* a_ = nullptr;
  mtapitest::ApiSession* b_ = nullptr;
};

}  // namespace bridgetest
