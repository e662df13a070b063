// The upgrade controller: checks, downloads, pauses and resumptions.

#include "upgrade/upgrade_ctrl.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "mtblock/mtblock.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

constexpr char kDefaultOemMark[] = "quorvan";
constexpr uint32_t kNoVerLevel = 0xFFFFFFFF;

struct TSusErrRow {
  uint32_t susErr;
  uint32_t upgradeErr;
};
constexpr TSusErrRow kSusErrRows[] = {
    {21003, emUpgradeErrDisk},     {22000, emUpgradeErrServerFull}, {22001, emUpgradeErrTimeout},
    {22002, emUpgradeErrNotStarted}, {22005, emUpgradeErrNoFile},   {22006, emUpgradeErrNoVersion},
    {23036, emUpgradeErrOem},
};

void CopyCut(char* dst, size_t size, const std::string& src) {
  std::memset(dst, 0, size);
  std::memcpy(dst, src.data(), std::min(src.size(), size - 1));
}

bool IsDir(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

uint64_t StatvfsFreeSpace(const char* path) {
  struct statvfs vfs {};
  if (::statvfs(path, &vfs) != 0) return 0;
  return static_cast<uint64_t>(vfs.f_frsize) * static_cast<uint64_t>(vfs.f_bavail);
}

// Makes the directories of a save path below the download directory (the
// path was checked: it stays inside).
void MakeParentDirs(const std::string& savePath) {
  const size_t slash = savePath.rfind('/');
  if (slash == std::string::npos || slash == 0) return;
  (void)mtMakeDirs(savePath.substr(0, slash).c_str());
}

bool LibInit(const TSusConnParam* c, const TSusDevInfo* d, MsgTranFunc m, ConnectSusStateFunc s) {
  return InitSus(c, d, m, s);
}
bool LibClose() { return CloseSus(); }
bool LibOptimal() { return GetOptimalVer(); }
bool LibVer(uint32_t sn, const char* path) { return LoadAssignedVer(sn, path); }
bool LibModule(uint32_t sn, const char* name, const char* path) { return LoadAssignedModule(sn, name, path); }
constexpr TUpgradeSusApi kLibSusApi = {&LibInit, &LibClose, &LibOptimal, &LibVer, &LibModule, nullptr};

const TUpgradeSusApi* g_ptSusApi = &kLibSusApi;

}  // namespace

void UpgradeSetSusApi(const TUpgradeSusApi* api) { g_ptSusApi = api != nullptr ? api : &kLibSusApi; }
const TUpgradeSusApi& UpgradeSusApi() { return *g_ptSusApi; }

uint32_t UpgradeErrOfSusErr(uint32_t susErrId) {
  for (const TSusErrRow& row : kSusErrRows) {
    if (row.susErr == susErrId) return row.upgradeErr;
  }
  return emUpgradeErrUnknown;
}

void SusConnectStateCallback(int32_t connected) { CMtUpgradeCtrl::GetInstance()->OnSusConnectStateChanged(connected); }

void SusMsgTransCallback(uint32_t type, const void* data, uint16_t len) {
  CMtUpgradeCtrl::GetInstance()->HandleSusMsg(type, data, len);
}

// ---- object

CMtUpgradeCtrl* CMtUpgradeCtrl::GetInstance() {
  static CMtUpgradeCtrl* const s_pcCtrl = new CMtUpgradeCtrl();
  return s_pcCtrl;
}

CMtUpgradeCtrl::CMtUpgradeCtrl() { ResetForNewProcess(); }

void CMtUpgradeCtrl::ResetForNewProcess() {
  std::lock_guard lock(m_mutex);
  m_emUpgradeState = emUpgradeIdle;
  m_bInConf = 0;
  m_emLastUpgradeType = 0;
  m_pfNotify = nullptr;
  ResetUpgradeInfo();
}

uint32_t CMtUpgradeCtrl::GetState() {
  std::lock_guard lock(m_mutex);
  return m_emUpgradeState;
}

void CMtUpgradeCtrl::InitVerInfo(TSusVerInfo& ver) {
  std::memset(&ver, 0, sizeof ver);
  std::snprintf(ver.m_szOemMark, sizeof ver.m_szOemMark, "%s", kDefaultOemMark);
  ver.m_emVerLevel = kNoVerLevel;
}

void CMtUpgradeCtrl::InitDevInfo(TSusDevInfo& dev) {
  std::memset(&dev, 0, sizeof dev);
  std::snprintf(dev.achOemMark, sizeof dev.achOemMark, "%s", kDefaultOemMark);
}

void CMtUpgradeCtrl::ClearResumeData() {
  m_bDownloadFullVer = 0;
  m_tCurModule = TUpgradeModuleInfo{};
  m_vecNewModules.clear();
  m_vecOldModules.clear();
  m_vecDownload.clear();
  m_vecAction.clear();
  m_dwLastTotalPercent = 0;
  m_dwLastCurPercent = 0;
  m_dwTotalSize = 0;
  m_dwDownloadedSize = 0;
  m_bResumeDownload = 0;
}

void CMtUpgradeCtrl::ResetUpgradeInfo() {
  // A conference pause keeps the run: its end continues it.
  if (m_bInConf != 0) return;
  InitVerInfo(m_tRecommendVer);
  InitVerInfo(m_tDownloadVer);
  m_achFileDownloadPath.clear();
  ClearResumeData();
  std::memset(&m_tConnParam, 0, sizeof m_tConnParam);
  InitDevInfo(m_tDevInfo);
  m_bGetRecommend = 1;
}

// ---- notifications

void CMtUpgradeCtrl::Send(const CMtMsg& msg) {
  if (m_pfNotify != nullptr) (void)m_pfNotify(msg);
}

void CMtUpgradeCtrl::NotifyNamed(const char* name) { Send(MtMakeMsg(name)); }

void CMtUpgradeCtrl::NotifyServerState(uint32_t state) {
  mt::TU32 type;
  type.set_value(kUpgradeSrvTypeSus);
  mt::TU32 value;
  value.set_value(state);
  Send(MtMakeMsg(ev::Ev_MT_ServerState_Ntf, {&type, &value}));
}

void CMtUpgradeCtrl::NotifyDownloadInfo(uint32_t errcode) {
  mt::TMTUpgradeDownloadInfo info;
  info.set_errcode(errcode);
  info.set_total_percent(m_dwLastTotalPercent);
  info.set_cur_percent(m_dwLastCurPercent);
  info.set_cur_file_name(m_tCurModule.achName);
  Send(MtMakeMsg(ev::Ev_MT_UpgradeFileDownloadInfo_Ntf, {&info}));
}

void CMtUpgradeCtrl::NotifyCheckResult(uint32_t code) {
  mt::TU32 value;
  value.set_value(code);
  Send(MtMakeMsg(ev::Ev_MT_CheckUpgradeResult_Ntf, {&value}));
}

void CMtUpgradeCtrl::NotifyVersionInfo() {
  const TSusVerInfo& v = m_tRecommendVer;
  // Compared over the recommended text only: a current version that begins
  // with it counts as the same.
  const size_t n = strnlen(v.m_szSoftVer, sizeof v.m_szSoftVer);
  const bool differs = std::strncmp(m_tDevInfo.achCurSoftVer, v.m_szSoftVer, n) != 0;
  mt::TMTUpgradeVersionInfoList list;
  list.set_is_get_recommend(differs);
  mt::TMTUpgradeVersionInfo* info = list.add_ver_list();
  info->set_ver_id(v.m_dwSn);
  info->set_oem_mark(std::string(v.m_szOemMark, strnlen(v.m_szOemMark, sizeof v.m_szOemMark)));
  info->set_dev_type(std::string(v.m_szDevType, strnlen(v.m_szDevType, sizeof v.m_szDevType)));
  info->set_ver_level(v.m_emVerLevel == 1   ? mt::emUpgradeLevelSuggested
                      : v.m_emVerLevel == 2 ? mt::emUpgradeLevelNormal
                                            : mt::emUpgradeLevelForced);
  info->set_soft_ver(std::string(v.m_szSoftVer, n));
  info->set_ver_notes(std::string(v.m_szReleaseNotes, strnlen(v.m_szReleaseNotes, sizeof v.m_szReleaseNotes)));
  info->set_size(v.m_dwFileSize);
  info->set_file_name(std::string(v.m_szFileName, strnlen(v.m_szFileName, sizeof v.m_szFileName)));
  Send(MtMakeMsg(ev::Ev_MT_UpgradeVersionInfo_Ntf, {&list}));
}

void CMtUpgradeCtrl::EndRun() {
  NotifyServerState(kSrvDisconnected);
  (void)UpgradeSusApi().close();
}

// ---- commands

void CMtUpgradeCtrl::CheckUpdate(const mt::TMTUpgradeClientInfo& info, UpgradeNotifyFn route, uint32_t getRecommend) {
  std::lock_guard lock(m_mutex);
  mt::TBOOL32 autoUpgrade;
  (void)mtDscGetData("emHD_Rt_AutoUpgrade", &autoUpgrade);
  const bool bAutoUpgrade = autoUpgrade.value();
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeCtrl::CheckUpdate] bAutoUpgrade = %d, m_emLastUpgradeType = %d",
              bAutoUpgrade ? 1 : 0, m_emLastUpgradeType);
  if (m_emLastUpgradeType == 2 && bAutoUpgrade) {
    mt::TBOOL32 off;
    off.set_value(false);
    (void)mtDscSetData("emHD_Rt_AutoUpgrade", &off);
  }
  if (m_emLastUpgradeType == 0) m_emLastUpgradeType = bAutoUpgrade ? 1 : 2;
  if (m_emUpgradeState != emUpgradeIdle && m_bInConf == 0) {
    MT_LOG_ERROR(kUpgradeModule, "[CMtUpgradeCtrl::CheckUpdate] Upgrade is running!!!");
    return;
  }
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeCtrl::CheckUpdate]...");
  m_bGetRecommend = getRecommend;

  const mt::TMTUpgradeNetParam& net = info.server_info();
  TSusConnParam conn{};
  conn.dwSusIp = net.server_ip();
  conn.bUseProxy = net.is_proxy_used() ? 1 : 0;
  // The command's port is not used: the connection goes to the server's own port.
  if (conn.bUseProxy != 0) {
    const mt::TMTZurSock5Proxy& proxy = net.proxy_info();
    conn.tProxy.dwProxyIp = proxy.proxy_ip();
    conn.tProxy.wProxyPort = static_cast<uint16_t>(proxy.proxy_port());
    conn.tProxy.byAuthNum = static_cast<uint8_t>(proxy.authen_num());
    std::memcpy(conn.tProxy.abyAuthMethod, proxy.authen_method().data(), std::min<size_t>(proxy.authen_method().size(), 7));
    CopyCut(conn.tProxy.achUserName, sizeof conn.tProxy.achUserName, proxy.user_name());
    CopyCut(conn.tProxy.achPassword, sizeof conn.tProxy.achPassword, proxy.password());
  }
  const mt::TMTUpgradeDeviceInfo& di = info.dev_info();
  TSusDevInfo dev;
  InitDevInfo(dev);
  CopyCut(dev.achDevType, sizeof dev.achDevType, di.dev_type());
  CopyCut(dev.achCurSoftVer, sizeof dev.achCurSoftVer, di.cur_soft_ver());
  CopyCut(dev.achE164, sizeof dev.achE164, di.e164());
  if (!di.oem_mark().empty()) CopyCut(dev.achOemMark, sizeof dev.achOemMark, di.oem_mark());
  dev.dwDevIp = __builtin_bswap32(di.dev_ip());
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeCtrl::CheckUpdate] UpgradeParam:\n%s", DescribeRecord(info).c_str());

  if (m_bInConf == 0) {
    m_tConnParam = conn;
    m_tDevInfo = dev;
    m_pfNotify = route;
  }
  m_emUpgradeState = emUpgradeConnecting;
  NotifyServerState(kSrvLoggingIn);
  TMtBlockGuard guard;
  mtBlockGuardInit(&guard);
  (void)mtBlockGuardReg(&guard, "%s:%d--->::InitSus()", __FILE_NAME__, __LINE__);
  const bool started =
      UpgradeSusApi().init(&m_tConnParam, &m_tDevInfo, &SusMsgTransCallback, &SusConnectStateCallback);
  (void)mtBlockGuardUnReg(&guard);
  if (!started) MT_LOG_ERROR(kUpgradeModule, "[CMtUpgradeCtrl::CheckUpdate] initsus error!!");
}

void CMtUpgradeCtrl::CancelUpdate() {
  std::lock_guard lock(m_mutex);
  if (m_emUpgradeState == emUpgradeIdle) return;
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeCtrl] CancelUpdate !!!");
  m_emUpgradeState = emUpgradeIdle;
  EndRun();
}

void CMtUpgradeCtrl::CancelDownload() {
  std::lock_guard lock(m_mutex);
  if (m_emUpgradeState != emUpgradeLoadXml && m_emUpgradeState != emUpgradeDownloading) return;
  m_emUpgradeState = emUpgradeIdle;
  EndRun();
  m_bResumeDownload = 1;
}

void CMtUpgradeCtrl::OnChangeDownloadState(bool inConf) {
  std::lock_guard lock(m_mutex);
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeCtrl::OnChangeDownloadState] m_emUpgradeState = %d", m_emUpgradeState);
  if (inConf) {
    m_bInConf = 1;
    MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeCtrl::OnChangeDownloadState] In Conf");
    EndRun();
    return;
  }
  if (m_bInConf == 0) return;
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeCtrl::OnChangeDownloadState] Out Conf");
  CheckUpdate(mt::TMTUpgradeClientInfo{}, nullptr, 1);
}

void CMtUpgradeCtrl::ResumeUpgrade(int32_t reason) {
  std::lock_guard lock(m_mutex);
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeCtrl::ResumeUpgrade] reason: %d.", reason);
  if (reason != 1) return;
  if (m_emUpgradeState == emUpgradeIdle && m_bInConf != 0) {
    OnChangeDownloadState(false);
    return;
  }
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeCtrl::CheckUpdate] Need Not Resume.");
}

bool CMtUpgradeCtrl::CheckDownloadedFileVer(const char* fileName, const char* version) {
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeCtrl::CheckDownloadedFileVer] pchFileName: %s, pchVersion: %s", fileName,
              version);
  return true;
}

void CMtUpgradeCtrl::StartDownload(const char* dir, uint32_t /*verSn*/) {
  std::lock_guard lock(m_mutex);
  DoStartDownload(dir);
}

void CMtUpgradeCtrl::DoStartDownload(const char* dir) {
  const std::string given = dir != nullptr ? std::string(dir, strnlen(dir, 256)) : std::string();
  if (!IsDir(given)) {
    MT_LOG_ERROR(kUpgradeModule, "[CMtUpgradeCtrl::StartDownload] Invalid file path: %s ", given.c_str());
    NotifyDownloadInfo(UpgradeErrCode(emUpgradeErrPath));
    EndRun();
    return;
  }
  (void)CheckDownloadedFileVer(m_tRecommendVer.m_szFileName, m_tRecommendVer.m_szSoftVer);
  LoadUpgradeStateFromFile(m_tRecommendVer.m_dwSn);
  m_tDownloadVer = m_tRecommendVer;
  if (given != m_achFileDownloadPath) m_achFileDownloadPath = given;
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeCtrl::StartDownload] m_bResumeDownload =%d,m_bDownloadFullVer =%d",
              m_bResumeDownload, m_bDownloadFullVer);
  if (m_achFileDownloadPath.back() != '/') m_achFileDownloadPath += '/';
  if (m_achFileDownloadPath.size() > kUpgradePathMax) {
    MT_LOG_ERROR(kUpgradeModule, "[CMtUpgradeCtrl::StartDownload] Invalid file path: %s ", given.c_str());
    NotifyDownloadInfo(UpgradeErrCode(emUpgradeErrPath));
    EndRun();
    return;
  }

  if (m_bResumeDownload != 0) {
    m_bResumeDownload = 0;
    if (m_bDownloadFullVer != 0) {
      DealDownloadFullVer();
      return;
    }
    if (!m_vecDownload.empty() && !m_vecAction.empty()) {
      m_emUpgradeState = emUpgradeDownloading;
      DownloadNextModule();
      return;
    }
    // A saved state with nothing left to fetch would wait for nothing: the
    // download starts afresh.
    ClearResumeData();
  }

  m_bDownloadFullVer = 0;
  const std::string xml = m_achFileDownloadPath + kUpgradeModuleListFile;
  const std::string bak = m_achFileDownloadPath + kUpgradeModuleListBakFile;
  if (FileExists(xml)) {
    if (FileExists(bak)) (void)mtRemoveFile(bak.c_str());
    if (std::rename(xml.c_str(), bak.c_str()) == 0) {
      std::snprintf(m_tCurModule.achName, sizeof m_tCurModule.achName, "%s", kUpgradeModuleListFile);
      if (UpgradeSusApi().loadAssignedModule(m_tRecommendVer.m_dwSn, kUpgradeModuleListFile, xml.c_str())) {
        m_emUpgradeState = emUpgradeLoadXml;
      } else {
        MT_LOG_ERROR(kUpgradeModule, "[CMtUpgradeCtrl::StartDownload] call LoadXML error !");
        EndRun();
      }
      return;
    }
    (void)mtRemoveFile(xml.c_str());
  }
  m_bDownloadFullVer = 1;
  m_dwDownloadedSize = 0;
  m_dwTotalSize = m_tDownloadVer.m_dwFileSize;
  m_tCurModule = TUpgradeModuleInfo{};
  std::snprintf(m_tCurModule.achName, sizeof m_tCurModule.achName, "%.127s", m_tDownloadVer.m_szFileName);
  DealDownloadFullVer();
}

void CMtUpgradeCtrl::DealDownloadFullVer() {
  // The version's file name comes from the server: a base name only, and
  // the save path is not cut.
  const char* name = m_tDownloadVer.m_szFileName;
  const std::string path = m_achFileDownloadPath + std::string(name, strnlen(name, sizeof m_tDownloadVer.m_szFileName));
  if (!IsSafeBaseName(name, sizeof m_tDownloadVer.m_szFileName) || path.size() > kUpgradePathMax) {
    MT_LOG_ERROR(kUpgradeModule, "[CMtUpgradeCtrl::DealDownloadFullVer] refused file name: %s", name);
    m_emUpgradeState = emUpgradeDownloadErr;
    NotifyDownloadInfo(UpgradeErrCode(emUpgradeErrUnknown));
    EndRun();
    return;
  }
  if (UpgradeSusApi().loadAssignedVer(m_tDownloadVer.m_dwSn, path.c_str())) {
    m_emUpgradeState = emUpgradeDownloading;
  } else {
    MT_LOG_ERROR(kUpgradeModule, "[CMtUpgradeCtrl::DealDownloadFullVer] call LoadVer error !");
    EndRun();
  }
}

void CMtUpgradeCtrl::DownloadNextModule() {
  if (m_vecAction.empty()) return;
  m_emUpgradeState = emUpgradeDownloading;
  if (m_vecDownload.empty()) return;
  m_tCurModule = m_vecDownload.front();
  std::string path;
  if (!MakeModuleSavePath(m_achFileDownloadPath, m_tCurModule, path)) {
    // A name or path of the server's that would leave the download
    // directory (or is too long): nothing is fetched, the run ends.
    MT_LOG_ERROR(kUpgradeModule, "[CMtUpgradeCtrl::DownloadNextModule] refused module name: %s, path: %s",
                 m_tCurModule.achName, m_tCurModule.achPath);
    m_emUpgradeState = emUpgradeDownloadErr;
    NotifyDownloadInfo(UpgradeErrCode(emUpgradeErrUnknown));
    EndRun();
    return;
  }
  MakeParentDirs(path);
  if (!UpgradeSusApi().loadAssignedModule(m_tRecommendVer.m_dwSn, m_tCurModule.achName, path.c_str())) {
    MT_LOG_ERROR(kUpgradeModule, "[CMtUpgradeCtrl::DownloadNextModule] call LoadModule error !");
    EndRun();
  }
}

void CMtUpgradeCtrl::CompareModuleList() {
  m_vecAction.clear();
  m_vecDownload.clear();
  for (const TUpgradeModuleInfo& old : m_vecOldModules) {
    auto found = std::find_if(m_vecNewModules.begin(), m_vecNewModules.end(), [&](const TUpgradeModuleInfo& m) {
      return std::strcmp(m.achName, old.achName) == 0;
    });
    if (found == m_vecNewModules.end()) {
      m_vecAction.push_back({old, emModuleRemoved});
      continue;
    }
    if (std::strcmp(found->achVersion, old.achVersion) != 0) {
      m_vecAction.push_back({*found, emModuleChanged});
      m_vecDownload.push_back(*found);
    }
    m_vecNewModules.erase(found);
  }
  for (const TUpgradeModuleInfo& added : m_vecNewModules) {
    m_vecAction.push_back({added, emModuleAdded});
    m_vecDownload.push_back(added);
  }
  m_vecNewModules.clear();
  m_vecOldModules.clear();
}

void CMtUpgradeCtrl::CompleteDownload() {
  m_emLastUpgradeType = 0;
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeCtrl::LoadFileOk] download complete");
  m_emUpgradeState = emUpgradeDownloadOk;
  // The files are on disk as the transfer delivered them: the protocol
  // carries no digest to check them against, and this component neither
  // installs nor runs any of them.
  NotifyNamed(ev::Ev_MT_UpgradeFileDownloadOk_Ntf);
  SaveUpgradeStateToFile(0);
  EndRun();
}

// ---- callbacks

void CMtUpgradeCtrl::OnSusConnectStateChanged(int32_t connected) {
  std::lock_guard lock(m_mutex);
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeCtrl::OnSusConnectStateChanged] bConnState = %d", connected);
  if (m_emUpgradeState == emUpgradeConnecting) {
    if (connected != 0) {
      MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeCtrl::OnSusConnectStateChanged] connect server sucess !!");
      m_emUpgradeState = emUpgradeConnected;
      NotifyServerState(kSrvLoginSucc);
      if (m_bGetRecommend != 0) {
        MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeCtrl::OnSusConnectStateChanged] GetRecommendVer()");
        (void)UpgradeSusApi().getOptimalVer();
      }
      m_emUpgradeState = emUpgradeGetRecommend;
      return;
    }
    MT_LOG_ERROR(kUpgradeModule, "[CMtUpgradeCtrl::OnSusConnectStateChanged] connect server failed !!");
    NotifyCheckResult(UpgradeErrCode(emUpgradeErrConnect));
    m_bInConf = 0;
    mt::TBOOL32 off;
    off.set_value(false);
    (void)mtDscSetData("emHD_Rt_AutoUpgrade", &off);
    m_emLastUpgradeType = 0;
    ResetUpgradeInfo();
    m_emUpgradeState = emUpgradeIdle;
    return;
  }
  if (connected != 0) return;
  if (m_emUpgradeState == emUpgradeDownloading) {
    m_bResumeDownload = 1;
    SaveUpgradeStateToFile(1);
  }
  NotifyNamed(ev::Ev_MT_UpgradeDisconnectServer_Ntf);
  ResetUpgradeInfo();
  m_emUpgradeState = emUpgradeIdle;
}

void CMtUpgradeCtrl::HandleSusMsg(uint32_t type, const void* data, uint16_t len) {
  std::lock_guard lock(m_mutex);
  using Fn = void (CMtUpgradeCtrl::*)(const void*, uint16_t);
  struct Row {
    uint32_t type;
    Fn fn;
  };
  static constexpr Row kRows[] = {
      {emSusRecommendVer, &CMtUpgradeCtrl::GetRecommendOk},  {emSusRecommendVerErr, &CMtUpgradeCtrl::GetRecommendErr},
      {emSusLoadFileOk, &CMtUpgradeCtrl::LoadFileOk},        {emSusLoadFileErr, &CMtUpgradeCtrl::LoadFileErr},
      {emSusLoadFileProgress, &CMtUpgradeCtrl::LoadFileScheduleNtf},
  };
  for (const Row& row : kRows) {
    if (row.type == type) {
      (this->*row.fn)(data, data != nullptr ? len : 0);
      return;
    }
  }
  MT_LOG_ERROR(kUpgradeModule, "[CMtUpgradeCtrl::HandleSusMsg] unkown SusCallBackType: %d", type);
}

void CMtUpgradeCtrl::GetRecommendOk(const void* data, uint16_t len) {
  if (m_bInConf != 0) {
    // The paused download continues; nothing is reported again.
    m_bInConf = 0;
    DoStartDownload(m_achFileDownloadPath.c_str());
    return;
  }
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeCtrl::GetRecommendOk]...");
  m_emUpgradeState = emUpgradeRecommendOk;
  if (len != sizeof(TSusVerInfo)) {
    MT_LOG_ERROR(kUpgradeModule, "[CMtUpgradeCtrl::GetRecommendOk] mismatching message body len !!!");
    NotifyCheckResult(UpgradeErrCode(emUpgradeErrUnknown));
    // Nothing to wait for without a version: the run ends.
    EndRun();
    return;
  }
  NotifyCheckResult(0);
  TSusVerInfo ver;
  std::memcpy(&ver, data, sizeof ver);
  // Texts from the server always end within their fields.
  ver.m_szOemMark[sizeof ver.m_szOemMark - 1] = '\0';
  ver.m_szDevType[sizeof ver.m_szDevType - 1] = '\0';
  ver.m_szSoftVer[sizeof ver.m_szSoftVer - 1] = '\0';
  ver.m_szReleaseNotes[sizeof ver.m_szReleaseNotes - 1] = '\0';
  ver.m_szFileName[sizeof ver.m_szFileName - 1] = '\0';
  ver.m_szNiidList[sizeof ver.m_szNiidList - 1] = '\0';
  ver.m_szE164List[sizeof ver.m_szE164List - 1] = '\0';
  LoadUpgradeStateFromFile(ver.m_dwSn);
  m_tRecommendVer = ver;
  MT_LOG_INFO(kUpgradeModule, "CMtUpgradeCtrl::GetRecommendOk\n");
  MT_LOG_INFO(kUpgradeModule, "DevType: %s", ver.m_szDevType);
  MT_LOG_INFO(kUpgradeModule, "FileSize: %d", ver.m_dwFileSize);
  MT_LOG_INFO(kUpgradeModule, "OemMarkString: %s", ver.m_szOemMark);
  MT_LOG_INFO(kUpgradeModule, "ReleaseNotes: %s", ver.m_szReleaseNotes);
  MT_LOG_INFO(kUpgradeModule, "Sn: %d", ver.m_dwSn);
  MT_LOG_INFO(kUpgradeModule, "SoftVer: %s", ver.m_szSoftVer);
  MT_LOG_INFO(kUpgradeModule, "VerLevel: %d", ver.m_emVerLevel);
  m_tDownloadVer = m_tRecommendVer;
  NotifyVersionInfo();
}

uint32_t CMtUpgradeCtrl::ConvertErrorCode(const void* data, uint16_t len) {
  if (len != sizeof(uint32_t)) {
    MT_LOG_ERROR(kUpgradeModule, "[CMtUpgradeCtrl::ConvertErrorCode] mismatching message body len !!!");
    return UpgradeErrCode(emUpgradeErrUnknown);
  }
  uint32_t id;
  std::memcpy(&id, data, sizeof id);
  MT_LOG_INFO(kUpgradeModule, "CMtUpgradeCtrl::ConvertErrorCode: dwErrId=%d\n", id);
  return UpgradeErrCode(UpgradeErrOfSusErr(id));
}

void CMtUpgradeCtrl::GetRecommendErr(const void* data, uint16_t len) {
  m_emUpgradeState = emUpgradeRecommendErr;
  if (m_bInConf != 0) {
    m_bInConf = 0;
    EndRun();
    return;
  }
  const uint32_t code = ConvertErrorCode(data, len);
  MT_LOG_INFO(kUpgradeModule, "CMtUpgradeCtrl::GetRecommendErr: tErrCode=%d\n", code);
  NotifyCheckResult(code);
  EndRun();
}

void CMtUpgradeCtrl::LoadFileOk(const void* /*data*/, uint16_t /*len*/) {
  if (m_emUpgradeState == emUpgradeLoadXml) {
    m_emUpgradeState = emUpgradeCompare;
    const std::string bak = m_achFileDownloadPath + kUpgradeModuleListBakFile;
    const std::string xml = m_achFileDownloadPath + kUpgradeModuleListFile;
    const std::string* failed = nullptr;
    if (!LoadMoudleInfoFromXmlFile(bak.c_str(), m_vecOldModules)) {
      failed = &bak;
    } else if (!LoadMoudleInfoFromXmlFile(xml.c_str(), m_vecNewModules)) {
      failed = &xml;
    }
    if (failed != nullptr) {
      MT_LOG_ERROR(kUpgradeModule, "[CMtUpgradeCtrl::LoadFileOk] LoadMoudleInfoFromXmlFile:%s failed !", failed->c_str());
      // Reported as a download error: the run cannot go on.
      NotifyDownloadInfo(UpgradeErrCode(emUpgradeErrUnknown));
      ResetUpgradeInfo();
      EndRun();
      return;
    }
    CompareModuleList();
    m_dwTotalSize = 0;
    m_dwDownloadedSize = 0;
    uint64_t total = 0;
    if (m_bDownloadFullVer != 0) {
      total = m_tDownloadVer.m_dwFileSize;
    } else {
      for (const TUpgradeModuleInfo& m : m_vecDownload) total += m.dwSize;
    }
    const auto& api = UpgradeSusApi();
    const uint64_t space = api.freeSpace != nullptr ? api.freeSpace(m_achFileDownloadPath.c_str())
                                                    : StatvfsFreeSpace(m_achFileDownloadPath.c_str());
    if (space < total || total > UINT32_MAX) {
      NotifyDownloadInfo(UpgradeErrCode(emUpgradeErrDisk));
      ResetUpgradeInfo();
      EndRun();
      return;
    }
    m_dwTotalSize = static_cast<uint32_t>(total);
    if (m_vecDownload.empty()) {
      // Nothing changed or only removed modules: the download is complete.
      CompleteDownload();
      return;
    }
    DownloadNextModule();
    return;
  }
  if (m_emUpgradeState != emUpgradeDownloading) return;
  if (m_bDownloadFullVer == 0) {
    m_dwDownloadedSize += m_tCurModule.dwSize;
    auto found = std::find_if(m_vecDownload.begin(), m_vecDownload.end(), [&](const TUpgradeModuleInfo& m) {
      return std::strcmp(m.achName, m_tCurModule.achName) == 0;
    });
    if (found != m_vecDownload.end()) m_vecDownload.erase(found);
    if (!m_vecDownload.empty()) {
      DownloadNextModule();
      SaveUpgradeStateToFile(1);
      return;
    }
  }
  CompleteDownload();
}

void CMtUpgradeCtrl::LoadFileErr(const void* data, uint16_t len) {
  m_emUpgradeState = emUpgradeDownloadErr;
  uint32_t id = 0;
  if (data != nullptr && len == sizeof id) std::memcpy(&id, data, sizeof id);
  MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeCtrl::LoadFileErr] dwSusErrid = %d", id);
  NotifyDownloadInfo(UpgradeErrOfSusErr(id));
  EndRun();
}

void CMtUpgradeCtrl::LoadFileScheduleNtf(const void* data, uint16_t len) {
  uint32_t cur = 0;
  uint32_t size = 0;
  if (data != nullptr && len >= 2 * sizeof(uint32_t)) {
    std::memcpy(&cur, data, sizeof cur);
    std::memcpy(&size, static_cast<const uint8_t*>(data) + sizeof cur, sizeof size);
  }
  const uint64_t done = uint64_t{cur} + m_dwDownloadedSize;
  MT_LOG_INFO(kUpgradeModule, " [CMtUpgradeCtrl::LoadFileScheduleNtf]CurFilesize = %d, TotalFileSize = %d", cur, size);
  MT_LOG_INFO(kUpgradeModule, " [CMtUpgradeCtrl::LoadFileScheduleNtf]dwDownloadedSize = %llu",
              static_cast<unsigned long long>(done));
  const auto total = static_cast<uint32_t>(m_dwTotalSize == 0 ? 0 : done * 100 / m_dwTotalSize);
  const auto current = static_cast<uint32_t>(size == 0 ? 0 : uint64_t{cur} * 100 / size);
  if (total != m_dwLastTotalPercent || current != m_dwLastCurPercent) {
    MT_LOG_INFO(kUpgradeModule, " [CMtUpgradeCtrl::LoadFileScheduleNtf]dwCurPercent = %d, dwTotalPercent = %d", current,
                total);
    m_dwLastTotalPercent = total;
    m_dwLastCurPercent = current;
    NotifyDownloadInfo(0);
  }
  m_dwLastTotalPercent = total;
  m_dwLastCurPercent = current;
  SaveUpgradeStateToFile(1);
}
