#include "sysctrl_renames.h"

#include "mtmsg/msgnames.h"

namespace {

constexpr TSysCtrlRename kSysCtrlRenames[] = {
    {ev::Ev_MT_BLL_SrvBind_Cmd, "OnSrvBindCmd", ev::Ev_MT_SrvBind_Cmd, EmSysCtrlLog::kInfo},
    {ev::Ev_MT_BLL_SrvUnBind_Cmd, "OnSrvUnBindCmd", ev::Ev_MT_SrvUnBind_Cmd, EmSysCtrlLog::kInfo},
    {ev::Ev_MT_BLL_SrvStart_Cmd, "OnSrvStartCmd", ev::Ev_MT_SrvStart_Cmd, EmSysCtrlLog::kInfo},
    {ev::Ev_MT_BLL_SrvEnd_Cmd, "OnSrvEndCmd", ev::Ev_MT_SrvEnd_Cmd, EmSysCtrlLog::kInfo},
    {ev::Ev_MT_BLL_GetDataShareSrvCmd, "OnGetDataShareSrvCmd", ev::Ev_MT_GetDataShareSrvCmd, EmSysCtrlLog::kInfo},
    {ev::Ev_MT_BLL_SrvAddSrvDefListCmd, "OnSrvAddSrvDefListCmd", ev::Ev_MT_SrvAddSrvDefListCmd, EmSysCtrlLog::kInfo},
    {ev::Ev_MT_BLL_SrvModifySrvDefListCmd, "OnSrvModifySrvDefListCmd", ev::Ev_MT_SrvModifySrvDefListCmd,
     EmSysCtrlLog::kInfo},
    {ev::Ev_MT_BLL_SrvDelSrvDefListCmd, "OnSrvDelSrvDefListCmd", ev::Ev_MT_SrvDelSrvDefListCmd, EmSysCtrlLog::kInfo},
    {ev::Ev_MT_BLL_ThreadDetectRegCmd, "OnThreadDetectRegCmd", ev::Ev_MT_ThreadDetectRegCmd, EmSysCtrlLog::kInfo},
    {ev::Ev_MT_BLL_ThreadDetectUpdateCmd, "OnThreadDetectUpdateCmd", ev::Ev_MT_ThreadDetectUpdateCmd,
     EmSysCtrlLog::kDebug},
    {ev::Ev_MT_SrvStartResult_Ntf, "OnSrvStartResultNtf", ev::Ev_MT_BLL_SrvStartResult_Ntf, EmSysCtrlLog::kInfo},
    {ev::Ev_MT_SrvEndtResult_Ntf, "OnSrvEndtResultNtf", ev::Ev_MT_BLL_SrvEndtResult_Ntf, EmSysCtrlLog::kInfo},
    {ev::Ev_MT_ReInitDss_Ntf, "OnReInitDssNtf", ev::Ev_MT_BLL_ReInitDss_Ntf, EmSysCtrlLog::kNone},
};

}  // namespace

std::span<const TSysCtrlRename> SysCtrlRenames() { return kSysCtrlRenames; }

const TSysCtrlRename* FindSysCtrlRename(std::string_view incoming) {
  for (const TSysCtrlRename& row : kSysCtrlRenames) {
    if (incoming == row.incoming) return &row;
  }
  return nullptr;
}
