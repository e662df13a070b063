// The SIP transport change on the platform's manual clock: an enabled SIP
// server is stored disabled (the registration goes down), and 3000 ms later
// enabled again (it comes back with the new transport), while the service
// goes on handling other messages; a further change or a SIP server stored
// by the user during the wait.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "cfg_reg_fixture.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

using namespace std::chrono_literals;
using cfgregtest::CfgRegTest;
using cfgregtest::CfgRegCount;
using cfgregtest::CfgRegDs;
using cfgregtest::kCfgRegIpA;
using cfgregtest::kCfgRegIpB;
using cfgregtest::kCfgRegSipCall;
using cfgregtest::CfgRegPosts;
using cfgregtest::CfgRegSipSvr;
using cfgregtest::U32;
using cfgregtest::WriteKey;

// The platform's timer wheel turns in 100 ms slots: a 3 s timer has fired
// by 3.1 s and not at 2.9 s.
constexpr auto kCfgSipConnBefore = 2900ms;
constexpr auto kCfgSipConnDue = 200ms;

class CfgRegSipConnTest : public CfgRegTest {
 protected:
  CfgRegSipConnTest() {
    server_.set_domain("sip.example");
    server_.set_password("SipConn-Pw-2207");
    WriteKey("emMt_Cfg_SipSvr", server_);
    WriteKey("emMt_Cfg_SipConnection", U32(0));
  }

  static mt::TMtSipSvrAddr Disabled(mt::TMtSipSvrAddr s) {
    s.set_is_enable(false);
    return s;
  }
  size_t SipCalls() { return CfgRegCount(Log(), kCfgRegSipCall); }
  void Transport(uint32_t value) {
    Send(ev::Ev_MT_BLL_SetSipConnectionCfg_Cmd, U32(value));
    cfgsrv_.Expect(ev::Ev_MT_SetSipConnectionCfg_Cmd).With(U32(value)).WithBodyCount(1);
    EXPECT_EQ(CfgRegDs("emMt_Cfg_SipConnection"), U32(value).SerializeAsString());
  }
  void Advance(std::chrono::milliseconds ms) { fx_.Bus().AdvanceBy(ms); }

  mt::TMtSipSvrAddr server_ = CfgRegSipSvr(true, kCfgRegIpA, 5060, 5061, 5062);
};

TEST_F(CfgRegSipConnTest, NewTransportTakesTheServerDownAndUpAgainAfterThreeSeconds) {
  Transport(2);
  EXPECT_NE(Log().find("[CMtServiceCfgHandler::OnSetSipConnectionCfgCmd] old=0, new=2"), std::string::npos);
  EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), Disabled(server_).SerializeAsString());
  EXPECT_EQ(SipCalls(), 1u);
  EXPECT_EQ(TakePa(), CfgRegPosts{"unreg2"});

  // The service is not blocked meanwhile: another change is handled at once.
  Send(ev::Ev_MT_BLL_SetMTUCfg_Cmd, U32(1400));
  cfgsrv_.Expect(ev::Ev_MT_SetMTUCfg_Cmd).With(U32(1400));
  EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), Disabled(server_).SerializeAsString());

  Advance(kCfgSipConnBefore);
  EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), Disabled(server_).SerializeAsString());
  EXPECT_EQ(SipCalls(), 1u);
  EXPECT_EQ(TakePa(), CfgRegPosts{});
  Advance(kCfgSipConnDue);  // the module's timer reaches it on the service
  EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), server_.SerializeAsString());
  EXPECT_EQ(SipCalls(), 2u);
  // Registered again over TLS, not at the user's request.
  EXPECT_EQ(TakePa(), CfgRegPosts{"reg2"});
  EXPECT_EQ(LastReq(2).sip_reg_addr().ip(), kCfgRegIpA);
  EXPECT_EQ(LastReq(2).sip_reg_addr().port(), 5061u);

  Advance(10s);
  EXPECT_EQ(SipCalls(), 2u);
  EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), server_.SerializeAsString());
  EXPECT_EQ(LogAndFiles().find("SipConn-Pw-2207"), std::string::npos);
  ExpectQuiet();
}

TEST_F(CfgRegSipConnTest, OnlyTheTransportIsStoredWhenThereIsNothingToReRegister) {
  struct Case {
    const char* name;
    mt::TMtSipSvrAddr server;
    uint32_t from;
    uint32_t to;
    bool ipEmpty;
  };
  mt::TMtSipSvrAddr v6only = CfgRegSipSvr(true, 0, 5060, 0, 0);
  v6only.set_ipv6("fd00::7");
  const Case cases[] = {
      {"no address", CfgRegSipSvr(true, 0, 5060, 5061, 0), 0, 2, true},
      {"disabled server", CfgRegSipSvr(false, kCfgRegIpA, 5060, 5061, 0), 0, 2, false},
      {"same transport", CfgRegSipSvr(true, kCfgRegIpA, 5060, 5061, 0), 2, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteKey("emMt_Cfg_SipSvr", c.server);
    WriteKey("emMt_Cfg_SipConnection", U32(c.from));
    const std::string before = Log();
    Transport(c.to);
    Advance(4s);
    const std::string added = Log().substr(before.size());
    EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), c.server.SerializeAsString());
    EXPECT_EQ(CfgRegCount(added, kCfgRegSipCall), 0u);
    EXPECT_EQ(TakePa(), CfgRegPosts{});
    EXPECT_EQ(CfgRegCount(added, "[CMtServiceCfgHandler::OnSetSipConnectionCfgCmd] ip is empty."), c.ipEmpty ? 1u : 0u);
  }

  // An IPv6 address alone is an address.
  WriteKey("emMt_Cfg_SipSvr", v6only);
  WriteKey("emMt_Cfg_SipConnection", U32(0));
  Transport(3);
  EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), Disabled(v6only).SerializeAsString());
  Advance(kCfgSipConnBefore + kCfgSipConnDue);
  EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), v6only.SerializeAsString());
  EXPECT_EQ(SipCalls(), 2u);
  EXPECT_EQ(TakePa(), (CfgRegPosts{"unreg2", "reg2"}));
  EXPECT_EQ(LastReq(2).sip_reg_addr().ip_v6(), "fd00::7");
  ExpectQuiet();
}

// A second transport change during the wait puts the server back first and
// then runs as any change: with another transport the wait starts anew
// (one re-registration at its end).
TEST_F(CfgRegSipConnTest, ASecondChangeDuringTheWaitStartsItAnew) {
  Transport(2);
  Advance(1000ms);
  Transport(3);
  EXPECT_NE(Log().find("[CMtServiceCfgHandler::OnSetSipConnectionCfgCmd] old=2, new=3"), std::string::npos);
  EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), Disabled(server_).SerializeAsString());
  EXPECT_EQ(SipCalls(), 2u);
  EXPECT_EQ(TakePa(), (CfgRegPosts{"unreg2", "unreg2"}));

  Advance(2100ms);  // past the first wait's end
  EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), Disabled(server_).SerializeAsString());
  EXPECT_EQ(SipCalls(), 2u);
  EXPECT_EQ(TakePa(), CfgRegPosts{});
  Advance(1000ms);
  EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), server_.SerializeAsString());
  EXPECT_EQ(SipCalls(), 3u);
  EXPECT_EQ(TakePa(), CfgRegPosts{"reg2"});
  EXPECT_EQ(LastReq(2).sip_reg_addr().port(), 5062u);  // the GTLS port
  Advance(5s);
  EXPECT_EQ(SipCalls(), 3u);
  ExpectQuiet();
}

// Back to the transport in use during the wait: the server is put back and
// brought up at once, and the wait's end does nothing more.
TEST_F(CfgRegSipConnTest, ASecondChangeToTheSameTransportBringsTheServerUpAtOnce) {
  Transport(2);
  Advance(1000ms);
  Transport(2);
  EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), server_.SerializeAsString());
  EXPECT_EQ(SipCalls(), 2u);
  EXPECT_EQ(TakePa(), (CfgRegPosts{"unreg2", "reg2"}));
  EXPECT_EQ(LastReq(2).sip_reg_addr().port(), 5061u);
  Advance(5s);
  EXPECT_EQ(SipCalls(), 2u);
  EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), server_.SerializeAsString());
  ExpectQuiet();
}

// A SIP server the user stores during the wait stands: the wait's end does
// not overwrite it, also when it is the shown server switched off (equal to
// the disabled copy the wait stored), automatic or manual.
TEST_F(CfgRegSipConnTest, AServerStoredDuringTheWaitIsNotOverwritten) {
  struct Case {
    const char* name;
    const char* cmd;
    const char* announce;
    mt::TMtSipSvrAddr user;
    mt::TMtSipSvrAddr stored;  // with the TLS port completed from the disabled copy
    CfgRegPosts pa;                  // for the user's change
  };
  const Case cases[] = {
      {"another server", ev::Ev_MT_BLL_SetSipSvrCfg_Cmd, ev::Ev_MT_SetSipSvrCfg_Cmd,
       CfgRegSipSvr(true, kCfgRegIpB, 5070, 0, 0), CfgRegSipSvr(true, kCfgRegIpB, 5070, 5061, 0), {"reg2u"}},
      {"the same address, switched off", ev::Ev_MT_BLL_SetSipSvrCfg_Cmd, ev::Ev_MT_SetSipSvrCfg_Cmd,
       Disabled(CfgRegSipSvr(true, kCfgRegIpA, 5060, 5061, 5062)),
       Disabled(CfgRegSipSvr(true, kCfgRegIpA, 5060, 5061, 5062)), {"unreg2"}},
      {"the shown server, switched off", ev::Ev_MT_BLL_SetSipSvrCfg_Cmd, ev::Ev_MT_SetSipSvrCfg_Cmd,
       Disabled(server_), Disabled(server_), {"unreg2"}},
      {"the shown server, switched off as the manual one", ev::Ev_MT_BLL_SetSipSvrManuCfg_Cmd,
       ev::Ev_MT_SetSipSvrManuCfg_Cmd, Disabled(server_), Disabled(server_), {"unreg2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteKey("emMt_Cfg_SipSvr", server_);
    WriteKey("emMt_Cfg_SipConnection", U32(0));
    const size_t calls = SipCalls();
    const size_t logFrom = Log().size();
    Transport(2);
    EXPECT_EQ(TakePa(), CfgRegPosts{"unreg2"});
    Advance(1000ms);
    Send(c.cmd, c.user);
    cfgsrv_.Expect(c.announce).With(c.stored);
    EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), c.stored.SerializeAsString());
    EXPECT_EQ(TakePa(), c.pa);
    Advance(kCfgSipConnBefore);
    EXPECT_EQ(TakePa(), CfgRegPosts{});
    EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), c.stored.SerializeAsString());
    EXPECT_EQ(SipCalls(), calls + 2);  // the transport change's and the user's
    EXPECT_NE(Log().find("[CMtServiceCfgHandler::OnSipConnReRegTimer] the SIP server was changed during the "
                         "re-registration, left as it is",
                         logFrom),
              std::string::npos);
  }
  ExpectQuiet();
}

// A stop during the wait kills its timer: the next start puts the server
// back (enabled) and registration comes back with the new transport.
TEST_F(CfgRegSipConnTest, AStopDuringTheWaitIsEndedByTheNextStart) {
  Transport(2);
  EXPECT_EQ(TakePa(), CfgRegPosts{"unreg2"});
  Advance(1000ms);
  ASSERT_EQ(fx_.Bus().Stop("mtservice"), 1);
  Advance(5s);
  EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), Disabled(server_).SerializeAsString());
  fx_.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
  Run();
  EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), server_.SerializeAsString());
  Advance(5s);
  EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), server_.SerializeAsString());
  EXPECT_EQ(LogAndFiles().find("SipConn-Pw-2207"), std::string::npos);
}

}  // namespace
