#include "sysctrl_renames.h"

#include "mtmsg/msgnames.h"

const TSysCtrlRename kSysCtrlBllToBus[] = {
    {ev::Ev_MT_BLL_SrvBind_Cmd, ev::Ev_MT_SrvBind_Cmd},
    {ev::Ev_MT_BLL_SrvUnBind_Cmd, ev::Ev_MT_SrvUnBind_Cmd},
    {ev::Ev_MT_BLL_SrvStart_Cmd, ev::Ev_MT_SrvStart_Cmd},
    {ev::Ev_MT_BLL_SrvEnd_Cmd, ev::Ev_MT_SrvEnd_Cmd},
    {ev::Ev_MT_BLL_GetDataShareSrvCmd, ev::Ev_MT_GetDataShareSrvCmd},
    {ev::Ev_MT_BLL_SrvAddSrvDefListCmd, ev::Ev_MT_SrvAddSrvDefListCmd},
    {ev::Ev_MT_BLL_SrvModifySrvDefListCmd, ev::Ev_MT_SrvModifySrvDefListCmd},
    {ev::Ev_MT_BLL_SrvDelSrvDefListCmd, ev::Ev_MT_SrvDelSrvDefListCmd},
};
const size_t kSysCtrlBllToBusNum = sizeof(kSysCtrlBllToBus) / sizeof(kSysCtrlBllToBus[0]);

const TSysCtrlRename kSysCtrlBusToBll[] = {
    {ev::Ev_MT_SrvStartResult_Ntf, ev::Ev_MT_BLL_SrvStartResult_Ntf},
    {ev::Ev_MT_SrvEndtResult_Ntf, ev::Ev_MT_BLL_SrvEndtResult_Ntf},
};
const size_t kSysCtrlBusToBllNum = sizeof(kSysCtrlBusToBll) / sizeof(kSysCtrlBusToBll[0]);

namespace {

const char* Lookup(const TSysCtrlRename* rows, size_t num, std::string_view name) {
  for (size_t i = 0; i < num; ++i) {
    if (name == rows[i].incoming) return rows[i].outgoing;
  }
  return nullptr;
}

}  // namespace

const char* SysCtrlRenameBllToBus(std::string_view name) {
  return Lookup(kSysCtrlBllToBus, kSysCtrlBllToBusNum, name);
}

const char* SysCtrlRenameBusToBll(std::string_view name) {
  return Lookup(kSysCtrlBusToBll, kSysCtrlBusToBllNum, name);
}
