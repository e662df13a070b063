#include "sysctrl_handler.h"

#include <atomic>
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "mtblock/mtblock.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrpcserver/mtrpcserver.h"
#include "mtsysctrl/mtsysctrl.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "sysctrl_loadpath.h"
#include "sysctrl_names.h"
#include "zur/clock.h"
#include "zur/log.h"
#include "zur/post.h"
#include "zur/shell.h"

namespace {

constexpr const char* kMdl = kMtSysCtrlLogModule;

// Route table: one row per bus name the manager binds, in the given order.
const TMtMsgRoute<CMtSysCtrlMsgHandler> kRoutes[] = {
    {ev::Ev_MT_SrvBind_Cmd, &CMtSysCtrlMsgHandler::OnBind},
    {ev::Ev_MT_SrvUnBind_Cmd, &CMtSysCtrlMsgHandler::OnUnBind},
    {ev::Ev_MT_SrvStart_Cmd, &CMtSysCtrlMsgHandler::ServiceStart},
    {ev::Ev_MT_SrvEnd_Cmd, &CMtSysCtrlMsgHandler::ServiceEnd},
    {ev::Ev_MT_SrvStartResult_Ntf, &CMtSysCtrlMsgHandler::OnEvSrvStartResultNtf},
    {ev::Ev_MT_SrvEndtResult_Ntf, &CMtSysCtrlMsgHandler::OnEvSrvEndResultNtf},
    {ev::Ev_MT_SrvKeepAlive_Ntf, &CMtSysCtrlMsgHandler::OnEvSrvKeepAliveRsp},
    {ev::Ev_MT_GetDataShareSrvCmd, &CMtSysCtrlMsgHandler::OnGetDataShareSrtCmd},
    {ev::Ev_MT_SrvAddSrvDefListCmd, &CMtSysCtrlMsgHandler::AddServiceDefList},
    {ev::Ev_MT_SrvModifySrvDefListCmd, &CMtSysCtrlMsgHandler::ModfyServiceDefList},
    {ev::Ev_MT_SrvDelSrvDefListCmd, &CMtSysCtrlMsgHandler::DelServiceDefList},
    {ev::Ev_MT_BLL_ReInitDss_Cmd, &CMtSysCtrlMsgHandler::OnReInitDSSCmd},
};

const TMtTimerRoute<CMtSysCtrlMsgHandler> kTimers[] = {
    {CMtSysCtrlMsgHandler::kKeepAliveTimer, &CMtSysCtrlMsgHandler::OnKeepAliveTimer},
    {CMtSysCtrlMsgHandler::kScanBlockInfoTimer, &CMtSysCtrlMsgHandler::OnScanBlockInfoTimer},
};

const TMtDumpRoute<CMtSysCtrlMsgHandler> kDumps[] = {
    {CMtSysCtrlMsgHandler::kDumpServices, &CMtSysCtrlMsgHandler::DumpServices},
    {CMtSysCtrlMsgHandler::kDumpDefServices, &CMtSysCtrlMsgHandler::DumpDefServices},
    {CMtSysCtrlMsgHandler::kDumpLastMsgs, &CMtSysCtrlMsgHandler::DumpLastMsgs},
};

// Built-in rows: the components the stack start brings up itself.
struct TBuiltInRow {
  const char* path;
  const char* alias;
  const char* startFunc;
  uint32_t mtaid;
  const char* dllName;
};
const TBuiltInRow kBuiltInRows[] = {
    {"mtsysctrl.a", "sysctrl", "StartMtSysCtrl", kMtSysCtrlApp, "mtsysctrldll.dll"},
    {"mtdispatch.a", "dispatch", "MtDispatchStart", kMtDispatchApp, "mtdispatchdll.dll"},
    {"mtconfigservice.a", "config", "ConfigServiceStart", kMtCfgSrvApp, "mtconfigservicedll.dll"},
    {"mtservice.a", "mtservice", "MtServiceStart", kMtServiceApp, "mtservicedll.dll"},
    {"mtsecure.a", "mtsecure", "MtSecureStart", kMtSecApp, "mtsecuredll.dll"},
};

// Aliases that services report in their start result but that name another
// row of the table: the configuration service reports "ConfigService" while
// its built-in row is "config".
struct TReportedAlias {
  const char* reported;
  const char* row;
};
const TReportedAlias kReportedAliases[] = {
    {"ConfigService", "config"},
};

CMtSysCtrlMsgHandler* g_pHandler = nullptr;

uint32_t NowSec() { return static_cast<uint32_t>(ZurClockWallNowSec()); }

}  // namespace

// ---------------------------------------------------------------- construction

CMtSysCtrlMsgHandler::CMtSysCtrlMsgHandler(CInstance* owner) : CAbstractMsgHandler(owner) {
  m_mapStartMod[mt::emSysStartMod_By_lib] = &CMtSysCtrlMsgHandler::ServiceStartByLib;
  m_mapStartMod[mt::emSysStartMod_By_Dll] = &CMtSysCtrlMsgHandler::ServiceStartByDll;
  m_mapStartMod[mt::emSysStartMod_By_Process] = &CMtSysCtrlMsgHandler::ServiceStartByProess;
  RegRoutes(kRoutes, kTimers);
  InitDumps(kDumps);
  SetTimer(kScanBlockInfoTimer, kScanBlockInfoMs);
  SetTimer(kKeepAliveTimer, m_dwKeepAlivePeriod);
}

CMtSysCtrlMsgHandler::~CMtSysCtrlMsgHandler() {
  for (uint32_t i = 0; i < kMaxService; ++i) CloseDll(i);
  if (g_pHandler == this) g_pHandler = nullptr;
}

CMtSysCtrlMsgHandler* CMtSysCtrlMsgHandler::GetInstance() { return g_pHandler; }
void CMtSysCtrlMsgHandler::SetInstance(CMtSysCtrlMsgHandler* handler) { g_pHandler = handler; }

const std::vector<std::string>& MtSysCtrlSubscribedNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& r : kRoutes) v.emplace_back(r.name);
    v.emplace_back(ev::Ev_SysCtrl_Timer_KeepAlive);
    return v;
  }();
  return names;
}

void CMtSysCtrlMsgHandler::InitServiceTable() {
  const uint64_t nowMs = ZurClockNowMs();
  CSysCtrlLoadLib* registry = CSysCtrlLoadLib::GetInstance();
  uint32_t slot = 0;
  for (uint32_t i = 0; i < registry->Count() && slot < kMaxService; ++i, ++slot) {
    mt::TServiceInfo& e = m_atServiceInfo[slot];
    e.Clear();
    e.set_sysalias(registry->At(i)->achAlias);
    e.set_startmod(mt::emSysStartMod_By_lib);
    e.set_srvstate(mt::emSysSrvState_Binded);
    m_aqwLastSeenMs[slot] = nowMs;
    m_abKeepAliveSeen[slot] = false;
    ++m_dwBindSysTolIndex;
  }
  for (const TBuiltInRow& row : kBuiltInRows) {
    if (slot >= kMaxService) break;
    mt::TServiceInfo& e = m_atServiceInfo[slot];
    e.Clear();
    e.set_index(slot);
    e.set_path(row.path);
    e.set_sysalias(row.alias);
    e.set_srtfuncname(row.startFunc);
    e.set_mtaid(row.mtaid);
    e.set_startmod(mt::emSysStartMod_By_lib);
    e.set_srvklstate(mt::emSysKLState_Alive);
    e.set_srvstate(mt::emSysSrvState_Running);
    if (row.mtaid == kMtSysCtrlAppId) {
      e.set_time(m_dwKeepAlivePeriod);
      e.set_timestamp(NowSec());
    }
    m_aqwLastSeenMs[slot] = nowMs;
    m_abKeepAliveSeen[slot] = false;
    ++m_dwBindSysTolIndex;
    ++slot;
    ZurRegModuleDll(row.dllName);
  }
  ZurRegModuleDll("mtlogdll.dll");
}

bool CMtSysCtrlMsgHandler::ExitAllServices() {
  bool ok = true;
  // Ending may change the table (slots stay bound), so take the aliases first.
  std::vector<std::string> aliases;
  for (uint32_t i = 0; i < kMaxService; ++i) {
    if (!m_atServiceInfo[i].sysalias().empty()) aliases.push_back(m_atServiceInfo[i].sysalias());
  }
  std::vector<std::string> done;
  for (const std::string& alias : aliases) {
    // ServiceEnd ends every slot of an alias at once.
    bool seen = false;
    for (const auto& d : done) seen = seen || d == alias;
    if (seen) continue;
    done.push_back(alias);
    if (!EndServiceByAlias(alias)) ok = false;
  }
  CSysCtrlLoadLib::GetInstance()->Clear();
  KillTimer(kKeepAliveTimer);
  KillTimer(kScanBlockInfoTimer);
  ReapEndedProcesses();
  return ok;
}

// ---------------------------------------------------------------- checks

uint32_t CMtSysCtrlMsgHandler::FindPostion(uint32_t* pos) const {
  for (uint32_t i = 0; i < kMaxService; ++i) {
    if (m_atServiceInfo[i].sysalias().empty()) {
      MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::FindPostion]: dwPos = %d. ", static_cast<int>(i));
      if (pos != nullptr) *pos = i;
      return emSysCtrlErCod_Ok;
    }
  }
  return emSysCtrlErCod_NoPostion;
}

uint32_t CMtSysCtrlMsgHandler::BindCheck(const mt::TServiceInfo& e) const {
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::BindCheck]: m_dwBindSysTolIndex = %d ",
              static_cast<int>(m_dwBindSysTolIndex));
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::BindCheck]: Alias Length = %d,ID:%d, Path Length = %d",
              static_cast<int>(e.sysalias().size()), static_cast<int>(e.mtaid()),
              static_cast<int>(e.path().size()));
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::BindCheck]: Start Mod = %d", static_cast<int>(e.startmod()));
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::BindCheck]: SrtFuncName Length = %d, EndFuncName Length = %d",
              static_cast<int>(e.srtfuncname().size()), static_cast<int>(e.endfuncname().size()));
  if (static_cast<uint32_t>(e.startmod()) > 2) return emSysCtrlErCod_BadStartMod;
  if (e.sysalias().empty() && e.path().empty()) return emSysCtrlErCod_NoAliasPath;
  if (e.srtfuncname().empty()) return emSysCtrlErCod_NoSrtFunc;
  if (e.endfuncname().empty()) return emSysCtrlErCod_NoEndFunc;
  if (e.mtaid() == 0) return emSysCtrlErCod_Ok;
  uint32_t seen = 0;
  for (uint32_t i = 0; i < kMaxService && seen < m_dwBindSysTolIndex; ++i) {
    if (m_atServiceInfo[i].sysalias().empty()) continue;
    ++seen;
    if (m_atServiceInfo[i].mtaid() == e.mtaid()) return emSysCtrlErCod_SameMtAid;
  }
  return emSysCtrlErCod_Ok;
}

uint32_t CMtSysCtrlMsgHandler::LoadCheck(mt::TServiceInfo& e) const {
  if (e.startmod() == mt::emSysStartMod_By_lib) return emSysCtrlErCod_Ok;
  if (CSysCtrlLoadLib::GetInstance()->Find(e.sysalias().c_str()) != nullptr) {
    // A linked-in component: start and end it through its registered
    // functions; nothing is loaded from the path.
    MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::LoadCheck]: %s is a registered service, started by lib. ",
                e.sysalias().c_str());
    e.set_startmod(mt::emSysStartMod_By_lib);
    return emSysCtrlErCod_Ok;
  }
  if (SysCtrlResolveLoadPath(e.path(), nullptr)) return emSysCtrlErCod_Ok;
  MT_LOG_WARN(kMdl,
              "[CMtSysCtrlMsgHandler::LoadCheck]: Alias = %s, Path = %s is neither a registered service nor "
              "inside the load directory%s. Refused. ",
              e.sysalias().c_str(), e.path().c_str(), SysCtrlLoadDirEnabled() ? "" : " (loading is off)");
  return emSysCtrlErCod_NotPermitted;
}

uint32_t CMtSysCtrlMsgHandler::SrvInfoAvailableCheck(const mt::TServiceDefInfo& d) {
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::SrvInfoAvailableCheck]: Alias = %s. ", d.sysalias().c_str());
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::SrvInfoAvailableCheck]: Path = %s. ", d.path().c_str());
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::SrvInfoAvailableCheck]: Start Mod = %d. ",
              static_cast<int>(d.startmod()));
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::SrvInfoAvailableCheck]: SrtFuncName = %s. ", d.srtfuncname().c_str());
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::SrvInfoAvailableCheck]:EndFuncName = %s. ", d.endfuncname().c_str());
  if (static_cast<uint32_t>(d.startmod()) > 2) return emSysCtrlErCod_BadStartMod;
  if (d.sysalias().empty() && d.path().empty()) return emSysCtrlErCod_DefNoAliasPath;
  if (d.srtfuncname().empty()) return emSysCtrlErCod_DefNoSrtFunc;
  if (d.endfuncname().empty()) return emSysCtrlErCod_DefNoEndFunc;
  return emSysCtrlErCod_DefOk;
}

uint32_t CMtSysCtrlMsgHandler::AddDefSrvInfoCheck(const mt::TServiceDefInfo& d) const {
  const uint32_t code = SrvInfoAvailableCheck(d);
  if (code != emSysCtrlErCod_DefOk) {
    MT_LOG_WARN(kMdl,
                "[CMtSysCtrlMsgHandler::AddDefSrvInfoCheck]: emSysCtrlErrorCode = %d, The ServiceDefInfo is "
                "unAvaliable so Exit. ",
                static_cast<int>(code));
    return code;
  }
  if (m_dwDefBindSysTolIndex == 0) return emSysCtrlErCod_DefAddable;
  for (uint32_t i = 0; i < m_dwDefBindSysTolIndex && i < kMaxService; ++i) {
    const mt::TServiceDefInfo& have = m_atDefServiceInfo[i];
    if (have.sysalias() == d.sysalias() || have.path() == d.path()) {
      MT_LOG_WARN(kMdl,
                  "[CMtSysCtrlMsgHandler::AddDefSrvInfoCheck]: dwIndex = %d, The ServiceDefInfo is Muti. so "
                  "Exit. ",
                  static_cast<int>(i));
      return emSysCtrlErCod_DefMuti;
    }
  }
  return emSysCtrlErCod_DefAddable;
}

int CMtSysCtrlMsgHandler::FindSlotByAlias(const std::string& alias) const {
  for (uint32_t i = 0; i < kMaxService; ++i) {
    if (!alias.empty() && m_atServiceInfo[i].sysalias() == alias) return static_cast<int>(i);
  }
  return -1;
}

int CMtSysCtrlMsgHandler::FindSlotByReportedAlias(const std::string& alias) const {
  int slot = FindSlotByAlias(alias);
  if (slot >= 0) return slot;
  for (const TReportedAlias& a : kReportedAliases) {
    if (alias == a.reported) return FindSlotByAlias(a.row);
  }
  return -1;
}

// ---------------------------------------------------------------- binding

uint32_t CMtSysCtrlMsgHandler::OnBind(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_DEBUG(kMdl, "[CMtSysCtrlMsgHandler::OnBind]: Func In. ");
  const auto* list = msg->GetBody<mt::TMutiTServiceInfo>(0);
  if (list == nullptr) return 1;
  for (int item = 0; item < list->tserviceinfo_size(); ++item) {
    const mt::TServiceInfoFromUI& in = list->tserviceinfo(item);
    uint32_t pos = 0;
    uint32_t code = FindPostion(&pos);
    if (code == emSysCtrlErCod_NoPostion) {
      MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::Bind]: emSysCtrlErCod = %d. Not Find Postion, so Exit. ",
                  static_cast<int>(code));
      break;
    }
    mt::TServiceInfo e;
    e.set_mtaid(in.mtaid());
    e.set_path(in.path());
    e.set_sysalias(in.sysalias());
    e.set_srtfuncname(in.srtfuncname());
    e.set_endfuncname(in.endfuncname());
    e.set_startmod(in.startmod() == mt::emSysStart_By_Dll ? mt::emSysStartMod_By_Dll
                                                          : mt::emSysStartMod_By_Process);
    code = BindCheck(e);
    if (code == emSysCtrlErCod_Ok) code = LoadCheck(e);
    if (code != emSysCtrlErCod_Ok) {
      MT_LOG_WARN(kMdl,
                  "[CMtSysCtrlMsgHandler::Bind]: emSysCtrlErCod = %d. The %d ServiceInfo is not avaliable, so "
                  "Next. ",
                  static_cast<int>(code), item);
      continue;
    }
    e.set_index(pos);
    e.set_srvstate(mt::emSysSrvState_Binded);
    m_atServiceInfo[pos] = e;
    m_aqwLastSeenMs[pos] = ZurClockNowMs();
    ++m_dwBindSysTolIndex;
  }
  return 1;
}

void CMtSysCtrlMsgHandler::ClearSlot(uint32_t slot) {
  CloseDll(slot);
  m_atServiceInfo[slot].Clear();
  m_aqwLastSeenMs[slot] = 0;
  m_abKeepAliveSeen[slot] = false;
}

uint32_t CMtSysCtrlMsgHandler::OnUnBind(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_DEBUG(kMdl, "[CMtSysCtrlMsgHandler::OnUnBind]: Func In. ");
  const auto* aliases = msg->GetBody<mt::TMultiStr>(0);
  if (aliases == nullptr) return 1;
  bool any = false;
  for (const std::string& alias : aliases->str()) {
    if (alias.empty()) continue;
    for (uint32_t i = 0; i < kMaxService; ++i) {
      mt::TServiceInfo& e = m_atServiceInfo[i];
      if (e.sysalias() != alias) continue;
      if (e.srvstate() == mt::emSysSrvState_Running) {
        MT_LOG_WARN(kMdl,
                    "[CMtSysCtrlMsgHandler::OnUnBind]: m_atServiceInfo[%d].srvstate() = %d(emSysSrvState_Running), "
                    "so Exit. ",
                    static_cast<int>(i), static_cast<int>(e.srvstate()));
        continue;
      }
      ClearSlot(i);
      if (m_dwBindSysTolIndex > 0) --m_dwBindSysTolIndex;
      any = true;
    }
  }
  if (!any) {
    MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::UnBind]: Not Find Avaliable Service to unBind, So Exit. ");
  }
  return 1;
}

// ---------------------------------------------------------------- start

uint32_t CMtSysCtrlMsgHandler::ServiceStart(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_DEBUG(kMdl, "[CMtSysCtrlMsgHandler::ServiceStart]: Func In. ");
  const auto* body = msg->GetBody<mt::TString>(0);
  if (body == nullptr) return 1;
  const std::string& alias = body->value();
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::ServiceStart]: achAlias = %s. ", alias.c_str());
  if (alias.empty()) {
    MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::ServiceStart]: Strlen(achAlias) = 0, so Exit. ");
    return 1;
  }
  uint32_t seen = 0;
  for (uint32_t i = 0; i < kMaxService && seen < m_dwBindSysTolIndex; ++i) {
    mt::TServiceInfo& e = m_atServiceInfo[i];
    if (e.sysalias().empty()) continue;
    ++seen;
    if (e.sysalias() != alias) continue;
    const auto op = m_mapStartMod.find(static_cast<uint32_t>(e.startmod()));
    if (op == m_mapStartMod.end()) {
      MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::ServiceStart]: m_atServiceInfo[%d].startmod() = %d(Unavaliable), so Next. ",
                  static_cast<int>(i), static_cast<int>(e.startmod()));
      continue;
    }
    if (e.srvstate() == mt::emSysSrvState_Binded || e.srvstate() == mt::emSysSrvState_Stop) {
      e.set_srvstate(mt::emSysSrvState_Running);
      e.set_srvklstate(mt::emSysKLState_Ready);
      m_aqwLastSeenMs[i] = ZurClockNowMs();
      m_abKeepAliveSeen[i] = false;
      (this->*(op->second))(i);
      return 1;
    }
    MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::ServiceStart]: m_atServiceInfo[%d].srvstate() = %d(not Binded), so Next. ",
                static_cast<int>(i), static_cast<int>(e.srvstate()));
  }
  MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::ServiceStart]: Not Find Avaliable Service to Start, So Exit. ");
  return 1;
}

void CMtSysCtrlMsgHandler::ServiceStartByLib(uint32_t slot) {
  const std::string alias = m_atServiceInfo[slot].sysalias();
  ZurPrintf(1, 0, "[CMtSysCtrlMsgHandler::ServiceStartByLib]: Func In. ");
  ZurPrintf(1, 0, "[CMtSysCtrlMsgHandler::ServiceStartByLib]: Alias = %s. ", alias.c_str());
  ZurPrintf(1, 0, "[CMtSysCtrlMsgHandler::ServiceStartByLib]: Path = %s. ", m_atServiceInfo[slot].path().c_str());
  if (alias.empty()) return;
  const CSysCtrlLoadLib::TEntry* entry = CSysCtrlLoadLib::GetInstance()->Find(alias.c_str());
  if (entry == nullptr || entry->pStartFunc == nullptr || entry->pEndFunc == nullptr) return;
  uint64_t startParam = 0;  // run mode 0: in the kernel's process
  // Intended: the start's result is not looked at; the service counts as
  // running and its keep-alives (or their absence) tell the rest.
  (void)entry->pStartFunc(&startParam);
  const int again = FindSlotByAlias(alias);
  if (again >= 0) {
    m_atServiceInfo[again].set_srvstate(mt::emSysSrvState_Running);
    m_atServiceInfo[again].set_srvklstate(mt::emSysKLState_Ready);
  }
}

void CMtSysCtrlMsgHandler::ServiceStartByDll(uint32_t slot) {
  mt::TServiceInfo& e = m_atServiceInfo[slot];
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::ServiceStartByDll]: Alias = %s. ", e.sysalias().c_str());
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::ServiceStartByDll]: Path = %s. ", e.path().c_str());
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::ServiceStartByDll]: SrtFunName = %s. ", e.srtfuncname().c_str());
  // The load directory may have changed since the bind: check the path again
  // and open what it resolves to.
  std::string resolved;
  if (!SysCtrlResolveLoadPath(e.path(), &resolved)) {
    MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::ServiceStartByDll]: Path = %s is not inside the load directory. Refused. ",
                e.path().c_str());
    MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::ServiceStartByDll]: pHandler = NULL. So Exit. ");
    return;
  }
  void* handle = dlopen(resolved.c_str(), RTLD_LAZY);
  if (handle == nullptr) {
    MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::ServiceStartByDll]: pHandler = NULL. So Exit. ");
    return;
  }
  if (e.srtfuncname().empty()) {
    MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::ServiceStartByDll]: SrtFuncName's Length = 0. So Exit. ");
    dlclose(handle);
    return;
  }
  void* sym = dlsym(handle, e.srtfuncname().c_str());
  if (sym == nullptr) {
    MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::ServiceStartByDll]: Dlsym failed. pPointer= NULL. So Exit. ");
    dlclose(handle);
    return;
  }
  // The library stays open while the service runs; a restart drops the
  // reference of the earlier start.
  CloseDll(slot);
  m_apDllHandle[slot] = handle;
  uint64_t startParam = 0;
  reinterpret_cast<MtSrvStartFunc>(sym)(&startParam);
}

void CMtSysCtrlMsgHandler::ServiceStartByProess(uint32_t slot) {
  mt::TServiceInfo& e = m_atServiceInfo[slot];
  if (e.path().empty()) {
    MT_LOG_WARN(kMdl, "[APP_LOAD]:ERR! AppRunLocalFile->pbyAppFile is null. ");
    return;
  }
  std::string resolved;
  if (!SysCtrlResolveLoadPath(e.path(), &resolved)) {
    MT_LOG_WARN(kMdl, "[APP_LOAD]: %s is not inside the load directory. Refused. ", e.path().c_str());
    return;
  }
  // posix_spawn instead of fork + execve: the child of a threaded process must
  // not log (a lock held by another thread would hang it), and spawn reports a
  // failed exec to the parent.
  std::string arg0 = resolved.substr(0, 128);
  char* argv[] = {arg0.data(), nullptr};
  char* envp[] = {nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, resolved.c_str(), nullptr, nullptr, argv, envp);
  if (rc != 0) {
    MT_LOG_WARN(kMdl, "[APP_LOAD]:Creating process for application %s failed for fork return -1", e.path().c_str());
    MT_LOG_WARN(kMdl, "[%s]: Error!!! execve returned, PID:%d, errno:%d\n", e.path().c_str(), 0, rc);
    return;
  }
  e.set_processpid(static_cast<uint32_t>(pid));
  MT_LOG_WARN(kMdl, "[APP_LOAD]:Creating process for application %s ... ok, PID=%d", e.path().c_str(),
              static_cast<int>(pid));
}

// ---------------------------------------------------------------- end

uint32_t CMtSysCtrlMsgHandler::ServiceEnd(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_DEBUG(kMdl, "[CMtSysCtrlMsgHandler::ServiceEnd]: Func In. ");
  const auto* body = msg->GetBody<mt::TString>(0);
  if (body == nullptr) return 1;
  EndServiceByAlias(body->value());
  return 1;
}

void CMtSysCtrlMsgHandler::EndFailed(uint32_t slot, const char* how) {
  mt::TServiceInfo& e = m_atServiceInfo[slot];
  // The service did not end: not "Stop" (it may still run) and not startable
  // again until an end succeeds; reported in the data store.
  e.set_srvstate(mt::emSysSrvState_Err);
  e.set_srvklstate(mt::emSysKLState_Err);
  MT_LOG_ERROR(kMdl, "[CMtSysCtrlMsgHandler::ServiceEnd]: %s of m_atServiceInfo[%d] (%s) failed. ", how,
               static_cast<int>(slot), e.sysalias().c_str());
  SaveServiceInfoToDS();
}

bool CMtSysCtrlMsgHandler::EndServiceByAlias(const std::string& alias) {
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::ServiceEnd]: achAlias = %s. ", alias.c_str());
  if (alias.empty()) {
    MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::ServiceEnd]: Strlen(achAlias) = 0, so Exit. ");
    return true;
  }
  uint32_t seen = 0;
  for (uint32_t i = 0; i < kMaxService && seen < m_dwBindSysTolIndex; ++i) {
    mt::TServiceInfo& e = m_atServiceInfo[i];
    if (e.sysalias().empty()) continue;
    ++seen;
    if (e.sysalias() != alias) continue;
    if (e.startmod() == mt::emSysStartMod_By_lib) {
      const CSysCtrlLoadLib::TEntry* entry = CSysCtrlLoadLib::GetInstance()->Find(alias.c_str());
      if (entry == nullptr) {
        e.set_srvstate(mt::emSysSrvState_Stop);
        continue;
      }
      if (entry->pEndFunc == nullptr) return true;
      if (entry->pEndFunc() == 0) {
        EndFailed(i, "the end function");
        return false;
      }
      e.set_srvstate(mt::emSysSrvState_Stop);
      MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::ServiceEnd]: suc. ");
      return true;
    }
    if (e.startmod() == mt::emSysStartMod_By_Dll) {
      std::string resolved;
      if (!SysCtrlResolveLoadPath(e.path(), &resolved)) {
        MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::OnServiceEnd]: Path = %s is not inside the load directory. So Exit. ",
                    e.path().c_str());
        return true;
      }
      void* handle = dlopen(resolved.c_str(), RTLD_LAZY);
      if (handle == nullptr) {
        MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::OnServiceEnd]: pHandler = NULL. So Exit. ");
        return true;
      }
      if (e.endfuncname().empty()) {
        MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::OnServiceEnd]: EndFuncName's Length = 0. So Exit. ");
        dlclose(handle);
        return true;
      }
      void* sym = dlsym(handle, e.endfuncname().c_str());
      if (sym == nullptr) {
        MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::OnServiceEnd]: Dlsym failed. pPointer= NULL. So Exit. ");
        dlclose(handle);
        return true;
      }
      uint64_t param = 0;
      const int rc = reinterpret_cast<int (*)(void*)>(sym)(&param);
      dlclose(handle);
      if (rc == 0) {
        EndFailed(i, "the end function");
        return false;
      }
      e.set_srvstate(mt::emSysSrvState_Stop);
      continue;
    }
    if (e.startmod() == mt::emSysStartMod_By_Process && e.processpid() != 0) {
      const pid_t pid = static_cast<pid_t>(e.processpid());
      kill(pid, SIGTERM);
      m_vecEndedPids.push_back(pid);
      e.set_processpid(0);
      ReapEndedProcesses();
    }
    e.set_srvstate(mt::emSysSrvState_Stop);
  }
  MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::ServiceEnd]: Not Find Avaliable Service to End, So Exit. ");
  return true;
}

void CMtSysCtrlMsgHandler::CloseDll(uint32_t slot) {
  if (m_apDllHandle[slot] != nullptr) {
    dlclose(m_apDllHandle[slot]);
    m_apDllHandle[slot] = nullptr;
  }
}

void CMtSysCtrlMsgHandler::ReapEndedProcesses() {
  for (size_t i = 0; i < m_vecEndedPids.size();) {
    int status = 0;
    const pid_t r = waitpid(m_vecEndedPids[i], &status, WNOHANG);
    if (r == 0) {
      ++i;
      continue;
    }
    m_vecEndedPids.erase(m_vecEndedPids.begin() + static_cast<long>(i));
  }
}

// ---------------------------------------------------------------- results and keep-alives

uint32_t CMtSysCtrlMsgHandler::OnEvSrvStartResultNtf(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_DEBUG(kMdl, "[CMtSysCtrlMsgHandler::OnEvSrvStartResultNtf]: Func In. ");
  const auto* result = msg->GetBody<mt::TBOOL32>(0);
  const auto* info = msg->GetBody<mt::TSrvKeepLiveInfo>(1);
  const auto* version = msg->GetBody<mt::TString>(2);
  if (result == nullptr || info == nullptr || version == nullptr) return 1;
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::OnEvSrvStartResultNtf]: The Service Start Result = %d ",
              result->value() ? 1 : 0);
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::OnEvSrvStartResultNtf]: MtAid = %d ", static_cast<int>(info->mtaid()));
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::OnEvSrvStartResultNtf]: Time = %d ", static_cast<int>(info->time()));
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::OnEvSrvStartResultNtf]: Version = %s ", version->value().c_str());
  const int slot = FindSlotByReportedAlias(info->sysalias());
  if (slot < 0) return 1;
  mt::TServiceInfo& e = m_atServiceInfo[slot];
  e.set_mtaid(info->mtaid());
  e.set_time(info->time());
  e.set_version(version->value());
  e.set_timestamp(NowSec());
  m_aqwLastSeenMs[slot] = ZurClockNowMs();
  if (result->value()) {
    e.set_srvklstate(mt::emSysKLState_Alive);
    // A time of 0 would make the check spin; it is not taken as a period.
    if (info->time() != 0 && info->time() < m_dwKeepAlivePeriod) m_dwKeepAlivePeriod = info->time();
    ZurRegModuleDll(e.path().c_str());
  } else {
    e.set_srvklstate(mt::emSysKLState_Err);
    MT_LOG_WARN(kMdl,
                "[CMtSysCtrlMsgHandler::OnEvSrvStartResultNtf]: The SrvStart Result is FALSE. So Set "
                "emSysKLState_Err(m_atServiceInfo[%d]). ",
                slot);
  }
  SaveServiceInfoToDS();
  return 1;
}

uint32_t CMtSysCtrlMsgHandler::OnEvSrvEndResultNtf(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_DEBUG(kMdl, "[CMtSysCtrlMsgHandler::OnEvSrvEndResultNtf]: Func In. ");
  const auto* result = msg->GetBody<mt::TBOOL32>(0);
  const auto* aid = msg->GetBody<mt::TU32>(1);
  if (result == nullptr || aid == nullptr) return 1;
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::OnEvSrvEndResultNtf]: The Service End Result = %d ",
              result->value() ? 1 : 0);
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::OnEvSrvEndResultNtf]: MtAid = %d ", static_cast<int>(aid->value()));
  for (uint32_t i = 0; i < kMaxService; ++i) {
    mt::TServiceInfo& e = m_atServiceInfo[i];
    if (e.mtaid() == 0 || e.mtaid() != aid->value()) continue;
    if (result->value()) {
      if (e.startmod() == mt::emSysStartMod_By_Dll) CloseDll(i);
      e.set_srvstate(mt::emSysSrvState_Stop);
    } else {
      e.set_srvklstate(mt::emSysKLState_Err);
      MT_LOG_WARN(kMdl,
                  "[CMtSysCtrlMsgHandler::OnEvSrvEndResultNtf]: The SrvEnd Result is FALSE. So Set "
                  "emSysKLState_Err(m_atServiceInfo[%d]). ",
                  static_cast<int>(i));
    }
    break;
  }
  SaveServiceInfoToDS();
  return 1;
}

uint32_t CMtSysCtrlMsgHandler::OnEvSrvKeepAliveRsp(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_DEBUG(kMdl, "[CMtSysCtrlMsgHandler::OnEvSrvKeepAliveRsp]: Func In. ");
  const auto* aid = msg->GetBody<mt::TU32>(0);
  if (aid == nullptr || m_dwBindSysTolIndex == 0 || aid->value() == 0) return 1;
  for (uint32_t i = 0; i < kMaxService; ++i) {
    mt::TServiceInfo& e = m_atServiceInfo[i];
    if (e.mtaid() != aid->value()) continue;
    e.set_timestamp(NowSec());
    e.set_srvklstate(mt::emSysKLState_Alive);
    m_aqwLastSeenMs[i] = ZurClockNowMs();
    m_abKeepAliveSeen[i] = true;
    // Saved so that the data store shows the service alive.
    SaveServiceInfoToDS();
    break;
  }
  return 1;
}

int CMtSysCtrlMsgHandler::OnKeepAliveTimer(CMessage*) {
  KillTimer(kKeepAliveTimer);
  const uint64_t nowMs = ZurClockNowMs();
  bool changed = false;
  for (uint32_t i = 0; i < kMaxService; ++i) {
    mt::TServiceInfo& e = m_atServiceInfo[i];
    if (e.mtaid() == 0) continue;
    if (e.mtaid() == kMtSysCtrlAppId) {
      e.set_timestamp(NowSec());
      continue;
    }
    if (e.srvklstate() != mt::emSysKLState_Alive) continue;
    // Only a service that has sent keep-alives since its start is watched:
    // a start result alone names a keep-alive time that some components
    // never keep (mtrtcservice sends none by design), and a service that
    // never told its keep-alive time (a built-in row that reports nothing)
    // cannot be judged. Otherwise silence is measured in milliseconds from
    // its last report, and a service is overdue once it has been silent for
    // longer than its keep-alive time plus one check period: a component
    // that sends exactly every `time` ms (the configuration service does)
    // must not be flagged for the delay of its timer or of the bus.
    if (!m_abKeepAliveSeen[i] || e.time() == 0) continue;
    const uint64_t silentMs = nowMs >= m_aqwLastSeenMs[i] ? nowMs - m_aqwLastSeenMs[i] : 0;
    if (silentMs <= static_cast<uint64_t>(e.time()) + m_dwKeepAlivePeriod) continue;
    e.set_timestamp(NowSec());
    e.set_srvklstate(mt::emSysKLState_Err);
    m_aqwLastSeenMs[i] = nowMs;
    changed = true;
    MT_LOG_WARN(kMdl,
                "[CMtSysCtrlMsgHandler::OnKeepAliveTimer]: The Service Connect over time. So Set "
                "emSysKLState_Err(m_atServiceInfo[%d]). ",
                static_cast<int>(i));
  }
  if (changed) SaveServiceInfoToDS();
  ReapEndedProcesses();
  SetTimer(kKeepAliveTimer, m_dwKeepAlivePeriod);
  return 1;
}

int CMtSysCtrlMsgHandler::OnScanBlockInfoTimer(CMessage*) {
  KillTimer(kScanBlockInfoTimer);
  MT_LOG_INFO(kMdl, "[OnScanBlockInfoTimer]");
  mtShowBlock();
  SetTimer(kScanBlockInfoTimer, kScanBlockInfoMs);
  return 1;
}

void CMtSysCtrlMsgHandler::SaveServiceInfoToDS() {
  mt::TMutiTServiceInfoRtData all;
  uint32_t seen = 0;
  for (uint32_t i = 0; i < kMaxService && seen < m_dwBindSysTolIndex; ++i) {
    if (m_atServiceInfo[i].sysalias().empty()) continue;
    ++seen;
    *all.add_tserviceinfo() = m_atServiceInfo[i];
  }
  if (mtDscSetData("emMt_Rt_SysCtrlSrvInfo", &all) != 0) {
    MT_LOG_ERROR(kMdl, "[CMtSysCtrlMsgHandler::SaveServiceInfoToDS]: set Service Info failed!");
  }
  mt::TU32 num;
  num.set_value(m_dwBindSysTolIndex);
  if (mtDscSetData("emMt_Rt_SysCtrlSrvNum", &num) != 0) {
    MT_LOG_ERROR(kMdl, "[CMtSysCtrlMsgHandler::SaveServiceInfoToDS]: set Service Num failed!");
  }
}

// ---------------------------------------------------------------- definition list

uint32_t CMtSysCtrlMsgHandler::AddServiceDefList(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_DEBUG(kMdl, "[CMtSysCtrlMsgHandler::AddServiceDefList]: Func In. ");
  const auto* defs = msg->GetBody<mt::TMutiTServiceDefInfo>(0);
  if (defs == nullptr) return 1;
  for (const mt::TServiceDefInfo& d : defs->tservicedefinfo()) {
    if (m_dwDefBindSysTolIndex >= kMaxService) {
      MT_LOG_WARN(kMdl,
                  "[CMtSysCtrlMsgHandler::AddServiceDefList]: m_dwDefBindSysTolIndex = %d. More than %d, So Exit. ",
                  static_cast<int>(m_dwDefBindSysTolIndex), static_cast<int>(kMaxService));
      break;
    }
    const uint32_t code = AddDefSrvInfoCheck(d);
    if (code != emSysCtrlErCod_DefAddable) {
      MT_LOG_WARN(kMdl,
                  "[CMtSysCtrlMsgHandler::AddServiceDefList]: emSysCtrlErrorCode = %d. The ServiceDefInfo is "
                  "unAvaliable. So Exit. ",
                  static_cast<int>(code));
      continue;
    }
    m_atDefServiceInfo[m_dwDefBindSysTolIndex] = d;
    m_atDefServiceInfo[m_dwDefBindSysTolIndex].set_index(m_dwDefBindSysTolIndex);
    ++m_dwDefBindSysTolIndex;
  }
  return 1;
}

uint32_t CMtSysCtrlMsgHandler::ModfyServiceDefList(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_DEBUG(kMdl, "[CMtSysCtrlMsgHandler::ModfyServiceDefList]: Func In. ");
  const auto* defs = msg->GetBody<mt::TMutiTServiceDefInfo>(0);
  if (defs == nullptr) return 1;
  for (int b = 0; b < defs->tservicedefinfo_size(); ++b) {
    const mt::TServiceDefInfo& d = defs->tservicedefinfo(b);
    const uint32_t code = SrvInfoAvailableCheck(d);
    if (code != emSysCtrlErCod_DefOk) {
      MT_LOG_WARN(kMdl,
                  "[CMtSysCtrlMsgHandler::ModfyServiceDefList]: emSysCtrlErrorCode = %d. The ServiceDefInfo[%d] is "
                  "unAvaliable. so Next. ",
                  static_cast<int>(code), b);
      continue;
    }
    for (uint32_t i = 0; i < m_dwDefBindSysTolIndex && i < kMaxService; ++i) {
      mt::TServiceDefInfo& have = m_atDefServiceInfo[i];
      if (have.sysalias() == d.sysalias() || have.path() == d.path()) have = d;
    }
  }
  return 1;
}

uint32_t CMtSysCtrlMsgHandler::DelServiceDefList(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_DEBUG(kMdl, "[CMtSysCtrlMsgHandler::DelServiceDefList]: Func In. ");
  const auto* body = msg->GetBody<mt::TString>(0);
  if (body == nullptr) return 1;
  const std::string& alias = body->value();
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::DelServiceDefList]: achAlias = %s. ", alias.c_str());
  if (alias.empty()) {
    MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::DelServiceDefList]: achAlias's Length = 0. So Exit. ");
    return 1;
  }
  if (m_dwDefBindSysTolIndex == 0) {
    MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::DelServiceDefList]: m_dwDefBindSysTolIndex = 0. So Exit. ");
    return 1;
  }
  for (uint32_t i = 0; i < m_dwDefBindSysTolIndex && i < kMaxService; ++i) {
    if (m_atDefServiceInfo[i].sysalias() != alias) continue;
    for (uint32_t j = i; j + 1 < m_dwDefBindSysTolIndex && j + 1 < kMaxService; ++j) {
      m_atDefServiceInfo[j] = m_atDefServiceInfo[j + 1];
    }
    m_atDefServiceInfo[m_dwDefBindSysTolIndex - 1].Clear();
    --m_dwDefBindSysTolIndex;
    break;
  }
  return 1;
}

uint32_t CMtSysCtrlMsgHandler::OnGetDataShareSrtCmd(CMtMsg*, uint32_t, uint32_t) {
  MT_LOG_DEBUG(kMdl, "[CMtSysCtrlMsgHandler::OnGetDataShareSrtCmd]: Func In. ");
  mt::TMutiTServiceDefInfo defs;
  if (mtDscGetData("emMt_Cfg_SysCtrlDefSrvInfo", &defs) != 0) {
    MT_LOG_ERROR(kMdl, "[CMtSysCtrlMsgHandler::OnGetDataShareSrtCmd]: get Def Service Info failed!");
  } else {
    for (int i = 0; i < defs.tservicedefinfo_size() && i < static_cast<int>(kMaxService); ++i) {
      m_atDefServiceInfo[i] = defs.tservicedefinfo(i);
    }
  }
  mt::TU32 num;
  if (mtDscGetData("emMt_Cfg_SysCtrlDefSrvNum", &num) != 0) {
    MT_LOG_ERROR(kMdl, "[CMtSysCtrlMsgHandler::OnGetDataShareSrtCmd]: get Def Service Num failed!");
    num.set_value(0);
  }
  for (uint32_t i = 0; i < num.value() && i < kMaxService; ++i) {
    uint32_t pos = 0;
    uint32_t code = FindPostion(&pos);
    if (code == emSysCtrlErCod_NoPostion) {
      MT_LOG_WARN(kMdl, "[CMtSysCtrlMsgHandler::OnGetDataShareSrtCmd]: emSysCtrlErCod = %d. Not Find Postion, so Exit. ",
                  static_cast<int>(code));
      break;
    }
    const mt::TServiceDefInfo& d = m_atDefServiceInfo[i];
    mt::TServiceInfo e;
    e.set_index(m_dwBindSysTolIndex);
    e.set_path(d.path());
    e.set_sysalias(d.sysalias());
    e.set_startmod(d.startmod());
    e.set_srtfuncname(d.srtfuncname());
    e.set_endfuncname(d.endfuncname());
    code = BindCheck(e);
    if (code == emSysCtrlErCod_Ok) code = LoadCheck(e);
    if (code != emSysCtrlErCod_Ok) {
      MT_LOG_WARN(kMdl,
                  "[CMtSysCtrlMsgHandler::OnGetDataShareSrtCmd]: emSysCtrlErCod = %d. The %d ServiceInfo is not "
                  "avaliable, so Next. ",
                  static_cast<int>(code), static_cast<int>(i));
      continue;
    }
    e.set_srvstate(mt::emSysSrvState_Binded);
    m_atServiceInfo[pos] = e;
    m_aqwLastSeenMs[pos] = ZurClockNowMs();
    ++m_dwBindSysTolIndex;
  }
  return 1;
}

// ---------------------------------------------------------------- data store re-initialisation

namespace {
std::atomic<MtSysCtrlReInitHook> g_pfnReInitHook{nullptr};
}  // namespace

void MtSysCtrlSetReInitHook(MtSysCtrlReInitHook hook) { g_pfnReInitHook.store(hook); }

MtSysCtrlReInitHook MtSysCtrlGetReInitHook() { return g_pfnReInitHook.load(); }

uint32_t CMtSysCtrlMsgHandler::OnReInitDSSCmd(CMtMsg*, uint32_t, uint32_t) {
  MT_LOG_DEBUG(kMdl, "[CMtSysCtrlMsgHandler::OnReInitDSSCmd]: Func In. ");
  mtDscSetReInit(1);
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::OnReInitDSSCmd] ReInitDSS");
  uint16_t port = 0;
  ReInitDSS(&port);
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::OnReInitDSSCmd] InitMtDsc");
  InitMtDsc(port);
  MtSysCtrlKeepDssPort(port);
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::OnReInitDSSCmd] ReInitRpcServer");
  uint16_t rpcPort = 0;
  if (ReInitRpcServer(&rpcPort) == 1) RPC_InitClient(rpcPort);
  MtSysCtrlKeepRpcServerPort(rpcPort);  // 0 when nothing listens
  if (MtSysCtrlReInitHook hook = g_pfnReInitHook.load()) {
    MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::OnReInitDSSCmd] restart hook");
    hook();
  }
  mtDscSetReInit(0);
  MT_LOG_INFO(kMdl, "[CMtSysCtrlMsgHandler::OnReInitDSSCmd] send msg");
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_ReInitDss_Ntf);
  return static_cast<uint32_t>(PostMsgToDispatch(ntf));
}

// ---------------------------------------------------------------- posting

int CMtSysCtrlMsgHandler::PostMsgToDispatch(const CMtMsg& msg) {
  // Called on the manager's task only.
  static char s_achBuf[kMtMsgMaxLen];
  memset(s_achBuf, 0, sizeof(s_achBuf));
  uint16_t len = sizeof(s_achBuf);
  if (!msg.Encode(s_achBuf, len)) {
    MT_LOG_ERROR(kMdl, "[CMtSysCtrlMsgHandler::PostMsgToDispatch] Encode Failed!!!");
    return 0;
  }
  if (ZurPost(MT_DISPATCH_IID, EV_MTMSG, s_achBuf, len, 0, kMtSysCtrlInsId, 0, MT_POST_TIMEOUT_MS) != 0) {
    MT_LOG_ERROR(kMdl, "[CMtSysCtrlMsgHandler::PostMsgToDispatch] Post Msg Failed!!!");
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------- dumps

void CMtSysCtrlMsgHandler::ShowServiceInfo() const {
  ZurPrintf(1, 0, "m_dwBindSysTolIndex = %d\n", static_cast<int>(m_dwBindSysTolIndex));
  uint32_t seen = 0;
  for (uint32_t i = 0; i < kMaxService && seen < m_dwBindSysTolIndex; ++i) {
    const mt::TServiceInfo& e = m_atServiceInfo[i];
    if (e.sysalias().empty()) continue;
    ++seen;
    if (e.mtaid() == 0) continue;
    const int n = static_cast<int>(i);
    ZurPrintf(1, 0, "m_atServiceInfo[%d].Index = %d\n", n, static_cast<int>(e.index()));
    ZurPrintf(1, 0, "m_atServiceInfo[%d].MtAid = %d\n", n, static_cast<int>(e.mtaid()));
    ZurPrintf(1, 0, "m_atServiceInfo[%d].Alias = %s\n", n, e.sysalias().c_str());
    ZurPrintf(1, 0, "m_atServiceInfo[%d].Path = %s\n", n, e.path().c_str());
    ZurPrintf(1, 0, "m_atServiceInfo[%d].StartMod = %d\n", n, static_cast<int>(e.startmod()));
    ZurPrintf(1, 0, "m_atServiceInfo[%d].SrtFuncName = %s\n", n, e.srtfuncname().c_str());
    ZurPrintf(1, 0, "m_atServiceInfo[%d].EndFuncname = %s\n", n, e.endfuncname().c_str());
    ZurPrintf(1, 0, "m_atServiceInfo[%d].SrvState = %d\n", n, static_cast<int>(e.srvstate()));
    ZurPrintf(1, 0, "m_atServiceInfo[%d].SrvKeepLiveState = %d\n", n, static_cast<int>(e.srvklstate()));
    ZurPrintf(1, 0, "m_atServiceInfo[%d].Time = %d\n", n, static_cast<int>(e.time()));
    ZurPrintf(1, 0, "m_atServiceInfo[%d].Time Stamp = %d\n", n, static_cast<int>(e.timestamp()));
  }
}

void CMtSysCtrlMsgHandler::DumpServices(const TMtDumpReq&) { ShowServiceInfo(); }

void CMtSysCtrlMsgHandler::DumpDefServices(const TMtDumpReq&) { ShowDefServiceInfo(); }

void CMtSysCtrlMsgHandler::DumpLastMsgs(const TMtDumpReq&) {
  if (auto* ins = dynamic_cast<CAbstractIns*>(GetOwner())) ins->ShowLastMsgs();
}

void CMtSysCtrlMsgHandler::ShowDefServiceInfo() const {
  ZurPrintf(1, 0, "m_dwDefBindSysTolIndex = %d\n", static_cast<int>(m_dwDefBindSysTolIndex));
  for (uint32_t i = 0; i < m_dwDefBindSysTolIndex && i < kMaxService; ++i) {
    const mt::TServiceDefInfo& d = m_atDefServiceInfo[i];
    const int n = static_cast<int>(i);
    ZurPrintf(1, 0, "m_atServiceInfo[%d].Index = %d\n", n, static_cast<int>(d.index()));
    ZurPrintf(1, 0, "m_atServiceInfo[%d].Alias = %s\n", n, d.sysalias().c_str());
    ZurPrintf(1, 0, "m_atServiceInfo[%d].Path = %s\n", n, d.path().c_str());
    ZurPrintf(1, 0, "m_atServiceInfo[%d].StartMod = %d\n", n, static_cast<int>(d.startmod()));
    ZurPrintf(1, 0, "m_atServiceInfo[%d].SrtFuncName = %s\n", n, d.srtfuncname().c_str());
    ZurPrintf(1, 0, "m_atServiceInfo[%d].EndFuncname = %s\n", n, d.endfuncname().c_str());
  }
}
