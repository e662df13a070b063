// The desktop's telnet switches with the platform's real telnet shell on a
// loopback port: a login with the test credentials once on, the port closed
// once off, the idle time-out reported off, the protocol side's time-out, and
// a switch that the platform cannot follow (no shell port, no credentials,
// the port taken) reported as the state the platform has.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cfg_remote_fixture.h"
#include "mtlog/mtlog.h"
#include "zurtest/loopback.h"

namespace cfgremotetest {
namespace {

using mtpbtest::Bool;

using CfgRemoteTelnetTest = CfgRemoteFixture;

// Both desktop switches: the shell on, the state reported and stored, the
// request handed to the protocol side as it came; a login with the test
// credentials succeeds; off closes the logged-in session and the port.
TEST_F(CfgRemoteTelnetTest, OnLetsTheTestUserLogInAndOffClosesThePort) {
  struct Case {
    const char* cmd;
    const char* ntf;
  };
  const Case cases[] = {
      {ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf},
      {ev::Ev_MT_BLL_SetUseZurTelnetCfg_Cmd, ev::Ev_MT_BLL_SetUseZurTelnetCfg_Ntf},
  };
  GiveCredentials();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    // A port of its own: the last one waits out the closed session.
    const uint16_t port = GiveShellPort();
    ASSERT_TRUE(CfgRemoteRefused(port));
    Switch(c.cmd, true);
    ui_.Expect(c.ntf).With(Bool(true));
    pa_.Expect(ev::Ev_Mtpa_SetUsePfcTelnet_Cmd).With(Bool(true)).WithUserData(kMtpaUserId);
    EXPECT_EQ(ZurTelSvrState(), 1u);
    EXPECT_EQ(ZurTelSvrPort(), port);
    EXPECT_TRUE(StoredTelnet());
    EXPECT_EQ(Cfg().m_bZurTelnetOn.load(), 1u);
    EXPECT_EQ(Cfg().m_bPfcTelnetOn, 1u);

    CfgRemoteShellClient client(Bus(), port);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.Login(kCfgRemoteUser, kCfgRemotePassword)) << client.All();

    Switch(c.cmd, false);
    ui_.Expect(c.ntf).With(Bool(false));
    pa_.Expect(ev::Ev_Mtpa_SetUsePfcTelnet_Cmd).With(Bool(false)).WithUserData(kMtpaUserId);
    EXPECT_TRUE(client.WaitClosed());
    EXPECT_TRUE(Bus().RunUntil([] { return ZurTelSvrPort() == 0; }));
    EXPECT_TRUE(CfgRemoteRefused(port));
    EXPECT_EQ(ZurTelSvrState(), 0u);
    EXPECT_FALSE(StoredTelnet());
    EXPECT_EQ(Cfg().m_bZurTelnetOn.load(), 0u);
    EXPECT_EQ(Cfg().m_bPfcTelnetOn, 0u);
  }
  ui_.ExpectNothingElse();
  pa_.ExpectNothingElse();
}

// A wrong password gets nobody in: the shell the switch opened keeps its
// own login rules.
TEST_F(CfgRemoteTelnetTest, OnShellRefusesAnotherPassword) {
  const uint16_t port = GiveShellPort();
  GiveCredentials();
  Switch(ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, true);
  ui_.Expect(ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf).With(Bool(true));
  CfgRemoteShellClient client(Bus(), port);
  ASSERT_TRUE(client.WaitFor("Username:"));
  ASSERT_TRUE(client.Send(std::string(kCfgRemoteUser) + "\r\n"));
  ASSERT_TRUE(client.WaitFor("Password:"));
  ASSERT_TRUE(client.Send("not-the-password\r\n"));
  EXPECT_TRUE(client.WaitFor("Username:")) << client.All();
  EXPECT_EQ(client.All().find("->"), std::string::npos);
}

// The switch the platform cannot follow: nothing listens, and the desktop
// side and the data store are told off; the protocol side still gets the
// request as it came, and its flag follows it.
TEST_F(CfgRemoteTelnetTest, OnThatThePlatformRefusesReportsOff) {
  struct Case {
    const char* name;
    bool port;
    bool credentials;
    bool portTaken;
    const char* why;  // the service's line
  };
  const Case cases[] = {
      {"no shell port", false, true, false, "no debug-shell port was given: the platform's telnet shell stays off"},
      {"no credentials", true, false, false, "the platform did not start its telnet shell on 127.0.0.1:"},
      // Taken, as is the whole range the shell falls back to.
      {"shell port taken", true, true, true, "the platform did not start its telnet shell on 127.0.0.1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)ZurTelSvrSetPort(0);
    ZurSetTelnetUserPwd(nullptr, nullptr);
    const uint16_t port = c.port ? GiveShellPort() : 0;
    if (c.credentials) GiveCredentials();
    std::optional<zurtest::HeldPort> holder;
    if (c.portTaken) {
      holder.emplace(zurtest::PortUse::kListening, port);
      ASSERT_EQ(holder->port(), port);
      ASSERT_EQ(ZurTelSvrSetPortRange(port, port), 0);
    }

    svctest::ServiceLogCapture log(fx_.Base() + "/cfg_remote_refused.log");
    Switch(ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, true);
    log.Stop();
    EXPECT_NE(log.Text().find(std::string("[CMtServiceCfgHandler::SetZurTelnetState]") + c.why), std::string::npos)
        << log.Text();
    ui_.Expect(ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf).With(Bool(false));
    pa_.Expect(ev::Ev_Mtpa_SetUsePfcTelnet_Cmd).With(Bool(true));
    EXPECT_EQ(ZurTelSvrState(), 0u);
    EXPECT_EQ(ZurTelSvrPort(), 0);
    if (c.port && !c.portTaken) {
      EXPECT_TRUE(CfgRemoteRefused(port));
    }
    EXPECT_FALSE(StoredTelnet());
    EXPECT_EQ(Cfg().m_bZurTelnetOn.load(), 0u);
    EXPECT_EQ(Cfg().m_bPfcTelnetOn, 1u);
    ASSERT_EQ(ZurTelSvrSetPortRange(2500, 7999), 0);
  }
  ui_.ExpectNothingElse();
  pa_.ExpectNothingElse();
}

// The idle time-out of the shell the switch opened: at 1800 s of platform
// time without a connection the shell stops and telnet is reported off,
// whatever the protocol side's telnet does.
TEST_F(CfgRemoteTelnetTest, IdleTimeOutReportsOffAndClosesThePort) {
  const uint16_t port = GiveShellPort();
  GiveCredentials();
  Switch(ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, true);
  ui_.Expect(ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf).With(Bool(true));
  pa_.Expect(ev::Ev_Mtpa_SetUsePfcTelnet_Cmd).With(Bool(true));

  IdleTimeOut();
  EXPECT_TRUE(CfgRemoteRefused(port));
  EXPECT_FALSE(StoredTelnet());
  EXPECT_EQ(Cfg().m_bZurTelnetOn.load(), 0u);
  EXPECT_EQ(Cfg().m_bPfcTelnetOn, 1u);  // the protocol side's telnet has not timed out
  ui_.ExpectNothingElse();
  pa_.ExpectNothingElse();  // nothing is switched at the protocol side
}

// An idle time-out whose event reaches the service only after the desktop
// switched the shell on again: the platform stopped the old server before
// the event left, so the shell running now is the later start. The late
// event tells nothing and leaves the stored state on.
TEST_F(CfgRemoteTelnetTest, LateIdleEventAfterARestartChangesNothing) {
  const uint16_t port = GiveShellPort();
  GiveCredentials();
  Switch(ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, true);
  ui_.Expect(ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf).With(Bool(true));
  pa_.Expect(ev::Ev_Mtpa_SetUsePfcTelnet_Cmd).With(Bool(true));
  ASSERT_EQ(ZurTelSvrState(), 1u);

  svctest::ServiceLogCapture log(fx_.Base() + "/cfg_remote_late_idle.log");
  TZurTelCbEvent idle{1u, nullptr};
  CMtServiceCfgHandler::TelSvrEvtCallback(&Cfg(), &idle);  // as the telnet task does
  Bus().RunUntilIdle();
  log.Stop();
  EXPECT_NE(log.Text().find("[CMtServiceCfgHandler::OnTelSvrEvt]type = 1"), std::string::npos) << log.Text();
  EXPECT_TRUE(StoredTelnet());
  EXPECT_EQ(ZurTelSvrState(), 1u);
  EXPECT_EQ(ZurTelSvrPort(), port);
  ui_.ExpectNothingElse();
  pa_.ExpectNothingElse();
}

// The protocol side's time-out while the platform's shell runs: telnet stays
// reachable, nothing is written or told. After the shell's own idle
// time-out the protocol side's time-out reports off once more.
TEST_F(CfgRemoteTelnetTest, ProtocolSideTimeOutWhileTheShellRunsTellsNothing) {
  const uint16_t port = GiveShellPort();
  GiveCredentials();
  Switch(ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, true);
  ui_.Expect(ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf).With(Bool(true));
  pa_.Expect(ev::Ev_Mtpa_SetUsePfcTelnet_Cmd).With(Bool(true));

  svctest::ServiceLogCapture log(fx_.Base() + "/cfg_remote_telnet.log");
  PfcTimeOut();
  ui_.ExpectNone(ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf);
  EXPECT_TRUE(StoredTelnet());
  EXPECT_EQ(ZurTelSvrState(), 1u);
  EXPECT_EQ(ZurTelSvrPort(), port);
  EXPECT_EQ(Cfg().m_bZurTelnetOn.load(), 1u);
  EXPECT_EQ(Cfg().m_bPfcTelnetOn, 0u);

  IdleTimeOut();
  EXPECT_FALSE(StoredTelnet());
  // Written false a second time, and told a second time.
  svctest::WriteKey(kCfgRemoteTelnetKey, Bool(true));
  PfcTimeOut();
  ui_.Expect(ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf).With(Bool(false));
  EXPECT_FALSE(StoredTelnet());
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtServiceCfgHandler::OnSetUseTelnetCfgCmd]recv Ev_Mtpa_PfcTelnetTimeOut_Ntf"),
            std::string::npos);
  EXPECT_NE(text.find("[CMtServiceCfgHandler::OnTelSvrEvt]type = 1"), std::string::npos);
  EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
  ui_.ExpectNothingElse();
  pa_.ExpectNothingElse();
}

// Missing and foreign bodies switch nothing; a foreign one is logged.
TEST_F(CfgRemoteTelnetTest, SwitchWithoutItsFlagSwitchesNothing) {
  GiveShellPort();
  GiveCredentials();
  svctest::WriteKey(kCfgRemoteTelnetKey, Bool(true));
  svctest::ServiceLogCapture log(fx_.Base() + "/cfg_remote_bodies.log");
  for (const char* cmd : {ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, ev::Ev_MT_BLL_SetUseZurTelnetCfg_Cmd}) {
    SCOPED_TRACE(cmd);
    ui_.Send(cmd);
    ui_.Send(cmd, mtpbtest::U32(1));
    Bus().RunUntilIdle();
    EXPECT_EQ(ZurTelSvrState(), 0u);
    EXPECT_TRUE(StoredTelnet());
  }
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtServiceCfgHandler::OnSetUseTelnetCfgCmd] Ev_MT_BLL_SetUseTelnetCfg_Cmd carries mt.TU32, "
                      "not mt.TBOOL32: nothing switched"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[CMtServiceCfgHandler::OnSetUseZurTelnetCfgCmd] Ev_MT_BLL_SetUseZurTelnetCfg_Cmd carries "
                      "mt.TU32, not mt.TBOOL32: nothing switched"),
            std::string::npos);
  EXPECT_EQ(text.find("bUse->"), std::string::npos);
  ui_.ExpectNothingElse();
  pa_.ExpectNothingElse();
}

// The telnet server's other events are logged and change nothing.
TEST_F(CfgRemoteTelnetTest, OtherTelnetEventsChangeNothing) {
  svctest::WriteKey(kCfgRemoteTelnetKey, Bool(true));
  Cfg().m_bZurTelnetOn.store(1);
  svctest::ServiceLogCapture log(fx_.Base() + "/cfg_remote_events.log");
  for (const uint32_t type : {2u, 0x10002u}) {
    TZurTelCbEvent event{type, nullptr};
    CMtServiceCfgHandler::TelSvrEvtCallback(&Cfg(), &event);  // as the telnet task does
    Bus().RunUntilIdle();
  }
  log.Stop();
  EXPECT_NE(log.Text().find("[CMtServiceCfgHandler::OnTelSvrEvt]type = 2"), std::string::npos);
  EXPECT_TRUE(StoredTelnet());
  EXPECT_EQ(Cfg().m_bZurTelnetOn.load(), 1u);
  Cfg().m_bZurTelnetOn.store(0);
  ui_.ExpectNothingElse();

  // Only the low 16 bits name the event: 0x10001 is the idle time-out.
  TZurTelCbEvent idle{0x10001u, nullptr};
  Cfg().m_bZurTelnetOn.store(1);
  CMtServiceCfgHandler::TelSvrEvtCallback(&Cfg(), &idle);
  EXPECT_EQ(Cfg().m_bZurTelnetOn.load(), 0u);  // on the telnet task already
  Bus().RunUntilIdle();
  ui_.Expect(ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf).With(Bool(false));
  EXPECT_FALSE(StoredTelnet());
  ui_.ExpectNothingElse();
}

}  // namespace
}  // namespace cfgremotetest
