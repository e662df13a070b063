#include "sysctrl_renames.h"

const TSysCtrlRename kSysCtrlBllToBus[] = {
    {"Ev_MT_BLL_SrvBind_Cmd", "Ev_MT_SrvBind_Cmd"},
    {"Ev_MT_BLL_SrvUnBind_Cmd", "Ev_MT_SrvUnBind_Cmd"},
    {"Ev_MT_BLL_SrvStart_Cmd", "Ev_MT_SrvStart_Cmd"},
    {"Ev_MT_BLL_SrvEnd_Cmd", "Ev_MT_SrvEnd_Cmd"},
    {"Ev_MT_BLL_GetDataShareSrvCmd", "Ev_MT_GetDataShareSrvCmd"},
    {"Ev_MT_BLL_SrvAddSrvDefListCmd", "Ev_MT_SrvAddSrvDefListCmd"},
    {"Ev_MT_BLL_SrvModifySrvDefListCmd", "Ev_MT_SrvModifySrvDefListCmd"},
    {"Ev_MT_BLL_SrvDelSrvDefListCmd", "Ev_MT_SrvDelSrvDefListCmd"},
};
const size_t kSysCtrlBllToBusNum = sizeof(kSysCtrlBllToBus) / sizeof(kSysCtrlBllToBus[0]);

const TSysCtrlRename kSysCtrlBusToBll[] = {
    {"Ev_MT_SrvStartResult_Ntf", "Ev_MT_BLL_SrvStartResult_Ntf"},
    {"Ev_MT_SrvEndtResult_Ntf", "Ev_MT_BLL_SrvEndtResult_Ntf"},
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
