// The telnet access states as the two flags, emMt_Rt_EnableZurTelnet and
// the desktop notifications show them, walked through every transition with
// the platform's real shell: switched on and off, the shell's idle time-out
// on the platform clock, and the protocol side's time-out.

#include <gtest/gtest.h>

#include "cfg_remote_fixture.h"

namespace cfgremotetest {
namespace {

using mtpbtest::Bool;

using CfgRemoteStateTest = CfgRemoteFixture;

enum class CfgRemoteStep { kOn, kOff, kIdle, kPfcTimeOut };

TEST_F(CfgRemoteStateTest, EveryTransitionOfTheTelnetStates) {
  struct Row {
    const char* state;  // the state reached
    CfgRemoteStep step;
    int told;  // the desktop notification's flag; -1: none
    uint32_t zur;
    uint32_t pfc;
    bool stored;
  };
  const Row rows[] = {
      {"on", CfgRemoteStep::kOn, 1, 1, 1, true},
      {"protocol side timed out, platform shell on", CfgRemoteStep::kPfcTimeOut, -1, 1, 0, true},
      {"both timed out", CfgRemoteStep::kIdle, 0, 0, 0, false},
      {"on again", CfgRemoteStep::kOn, 1, 1, 1, true},
      {"platform shell timed out", CfgRemoteStep::kIdle, 0, 0, 1, false},
      {"both timed out, told once more", CfgRemoteStep::kPfcTimeOut, 0, 0, 0, false},
      {"on from both timed out", CfgRemoteStep::kOn, 1, 1, 1, true},
      {"off", CfgRemoteStep::kOff, 0, 0, 0, false},
      {"off, protocol side time-out", CfgRemoteStep::kPfcTimeOut, 0, 0, 0, false},
      {"off from off", CfgRemoteStep::kOff, 0, 0, 0, false},
  };
  GiveShellPort();
  GiveCredentials();
  // After Init: off.
  EXPECT_EQ(Cfg().m_bZurTelnetOn.load(), 0u);
  EXPECT_EQ(Cfg().m_bPfcTelnetOn, 0u);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.state);
    // The key as it stood, turned over where the step writes: every write shows.
    const bool writes = r.told >= 0 || r.step == CfgRemoteStep::kIdle;
    svctest::WriteKey(kCfgRemoteTelnetKey, Bool(writes ? !r.stored : r.stored));
    switch (r.step) {
      case CfgRemoteStep::kOn:
      case CfgRemoteStep::kOff:
        Switch(ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, r.step == CfgRemoteStep::kOn);
        pa_.Expect(ev::Ev_Mtpa_SetUsePfcTelnet_Cmd).With(Bool(r.step == CfgRemoteStep::kOn));
        break;
      case CfgRemoteStep::kIdle:
        IdleTimeOut();  // takes the notification
        break;
      case CfgRemoteStep::kPfcTimeOut:
        PfcTimeOut();
        break;
    }
    if (r.step != CfgRemoteStep::kIdle && r.told >= 0) {
      ui_.Expect(ev::Ev_MT_BLL_SetUseTelnetCfg_Ntf).With(Bool(r.told == 1));
    }
    EXPECT_EQ(Cfg().m_bZurTelnetOn.load(), r.zur);
    EXPECT_EQ(Cfg().m_bPfcTelnetOn, r.pfc);
    EXPECT_EQ(StoredTelnet(), r.stored);
    EXPECT_EQ(ZurTelSvrState(), r.zur);
    ui_.ExpectNothingElse();
    pa_.ExpectNothingElse();
  }
}

}  // namespace
}  // namespace cfgremotetest
