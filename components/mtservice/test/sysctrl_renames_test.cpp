// The rename table between the desktop side's system-control messages and
// the bus names of the service manager and the components.
#include "mtmsg/msgnames.h"
#include "sysctrl_renames.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// Walks a hand-written copy of the table beside SysCtrlRenames(), checking each row's position by
// index and its content through FindSysCtrlRename. The first ten rows lead from the desktop side
// to the bus, the last three back. Both sides use the ev:: constants, so the test pins pairing,
// order, handler and log level, not the spelling of the message names.
TEST(SysCtrlRenames, DesktopNamesBecomeBusNamesAndBack) {
  struct Case {
    const char* in;
    // Text the module puts in its log line, so a renamed handler changes the log; the kNone row
    // has one too, though it logs nothing.
    const char* handler;
    const char* out;
    EmSysCtrlLog log;
  } const rows[] = {
      {ev::Ev_MT_BLL_SrvBind_Cmd, "OnSrvBindCmd", ev::Ev_MT_SrvBind_Cmd, EmSysCtrlLog::kInfo},
      {ev::Ev_MT_BLL_SrvUnBind_Cmd, "OnSrvUnBindCmd", ev::Ev_MT_SrvUnBind_Cmd, EmSysCtrlLog::kInfo},
      {ev::Ev_MT_BLL_SrvStart_Cmd, "OnSrvStartCmd", ev::Ev_MT_SrvStart_Cmd, EmSysCtrlLog::kInfo},
      {ev::Ev_MT_BLL_SrvEnd_Cmd, "OnSrvEndCmd", ev::Ev_MT_SrvEnd_Cmd, EmSysCtrlLog::kInfo},
      {ev::Ev_MT_BLL_GetDataShareSrvCmd, "OnGetDataShareSrvCmd", ev::Ev_MT_GetDataShareSrvCmd, EmSysCtrlLog::kInfo},
      {ev::Ev_MT_BLL_SrvAddSrvDefListCmd, "OnSrvAddSrvDefListCmd", ev::Ev_MT_SrvAddSrvDefListCmd,
       EmSysCtrlLog::kInfo},
      {ev::Ev_MT_BLL_SrvModifySrvDefListCmd, "OnSrvModifySrvDefListCmd", ev::Ev_MT_SrvModifySrvDefListCmd,
       EmSysCtrlLog::kInfo},
      {ev::Ev_MT_BLL_SrvDelSrvDefListCmd, "OnSrvDelSrvDefListCmd", ev::Ev_MT_SrvDelSrvDefListCmd,
       EmSysCtrlLog::kInfo},
      {ev::Ev_MT_BLL_ThreadDetectRegCmd, "OnThreadDetectRegCmd", ev::Ev_MT_ThreadDetectRegCmd, EmSysCtrlLog::kInfo},
      {ev::Ev_MT_BLL_ThreadDetectUpdateCmd, "OnThreadDetectUpdateCmd", ev::Ev_MT_ThreadDetectUpdateCmd,
       EmSysCtrlLog::kDebug},
      {ev::Ev_MT_SrvStartResult_Ntf, "OnSrvStartResultNtf", ev::Ev_MT_BLL_SrvStartResult_Ntf, EmSysCtrlLog::kInfo},
      {ev::Ev_MT_SrvEndtResult_Ntf, "OnSrvEndtResultNtf", ev::Ev_MT_BLL_SrvEndtResult_Ntf, EmSysCtrlLog::kInfo},
      {ev::Ev_MT_ReInitDss_Ntf, "OnReInitDssNtf", ev::Ev_MT_BLL_ReInitDss_Ntf, EmSysCtrlLog::kNone},
  };
  // Must stop the test here: the loop indexes SysCtrlRenames() up to the size of rows, so a
  // shorter table would be read past its end and a longer one would leave rows unchecked.
  ASSERT_EQ(std::size(rows), SysCtrlRenames().size());
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Case& c = rows[i];
    SCOPED_TRACE(c.in);
    // Table order is the registration and subscription order.
    EXPECT_STREQ(c.in, SysCtrlRenames()[i].incoming);
    const TSysCtrlRename* row = FindSysCtrlRename(c.in);
    // Fatal because the lines below dereference row.
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(c.out, row->outgoing);
    EXPECT_STREQ(c.handler, row->handler);
    EXPECT_EQ(c.log, row->log);
    // An outgoing name is never renamed again.
    EXPECT_EQ(nullptr, FindSysCtrlRename(c.out));
  }
  // Only the ReInitDss notification has a row; the command of the same stem must miss.
  EXPECT_EQ(nullptr, FindSysCtrlRename(ev::Ev_MT_BLL_ReInitDss_Cmd));
  EXPECT_EQ(nullptr, FindSysCtrlRename(""));
}

}  // namespace
