// The rename table between the desktop side's system-control messages and
// the service manager's bus names.
#include "mtmsg/msgnames.h"
#include "sysctrl_renames.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

TEST(SysCtrlRenames, DesktopNamesBecomeBusNamesAndBack) {
  struct Case {
    const char* in;
    const char* out;
  } const toBus[] = {
      {ev::Ev_MT_BLL_SrvBind_Cmd, ev::Ev_MT_SrvBind_Cmd},
      {ev::Ev_MT_BLL_SrvUnBind_Cmd, ev::Ev_MT_SrvUnBind_Cmd},
      {ev::Ev_MT_BLL_SrvStart_Cmd, ev::Ev_MT_SrvStart_Cmd},
      {ev::Ev_MT_BLL_SrvEnd_Cmd, ev::Ev_MT_SrvEnd_Cmd},
      {ev::Ev_MT_BLL_GetDataShareSrvCmd, ev::Ev_MT_GetDataShareSrvCmd},
      {ev::Ev_MT_BLL_SrvAddSrvDefListCmd, ev::Ev_MT_SrvAddSrvDefListCmd},
      {ev::Ev_MT_BLL_SrvModifySrvDefListCmd, ev::Ev_MT_SrvModifySrvDefListCmd},
      {ev::Ev_MT_BLL_SrvDelSrvDefListCmd, ev::Ev_MT_SrvDelSrvDefListCmd},
  };
  ASSERT_EQ(std::size(toBus), kSysCtrlBllToBusNum);
  for (const Case& c : toBus) EXPECT_STREQ(c.out, SysCtrlRenameBllToBus(c.in)) << c.in;
  EXPECT_STREQ(ev::Ev_MT_BLL_SrvStartResult_Ntf, SysCtrlRenameBusToBll(ev::Ev_MT_SrvStartResult_Ntf));
  EXPECT_STREQ(ev::Ev_MT_BLL_SrvEndtResult_Ntf, SysCtrlRenameBusToBll(ev::Ev_MT_SrvEndtResult_Ntf));
  EXPECT_EQ(nullptr, SysCtrlRenameBllToBus(ev::Ev_MT_SrvStart_Cmd));
  EXPECT_EQ(nullptr, SysCtrlRenameBusToBll(ev::Ev_MT_BLL_SrvStartResult_Ntf));
  EXPECT_EQ(2u, kSysCtrlBusToBllNum);
}

}  // namespace
