// The controller's module lists and upgrade state file.

#include <cstdio>
#include <cstring>

#include "mtblock/mtblock.h"
#include "mtlog/mtlog.h"
#include "upgrade/upgrade_ctrl.h"

bool CMtUpgradeCtrl::LoadMoudleInfoFromXmlFile(const char* path, std::vector<TUpgradeModuleInfo>& list) {
  const EmModuleListResult result = LoadModuleListFile(path, list);
  if (result == EmModuleListResult::kUnreadable) {
    MT_LOG_ERROR(kUpgradeModule, "[CMtUpgradeCtrl::LoadMoudleInfoFromXmlFile] LoadXMLDocument: %s failed!", path);
    return false;
  }
  if (result == EmModuleListResult::kNoModules) {
    std::fputs(PrintModuleListFile(path).c_str(), stdout);
    MT_LOG_ERROR(kUpgradeModule, "[CMtUpgradeCtrl::ParseMoudleInfoXmlFile] LoadXMLDocument: %s failed!", path);
    ResetUpgradeInfo();
    return false;
  }
  return true;
}

void CMtUpgradeCtrl::SaveUpgradeStateToFile(uint32_t inProgress) {
  TUpgradeState state;
  state.tHead.bInProgress = inProgress;
  state.tHead.dwSn = m_tDownloadVer.m_dwSn;
  state.tHead.bDownloadFullVer = m_bDownloadFullVer;
  state.tHead.dwTotalSize = m_dwTotalSize;
  state.tHead.dwDownloadedSize = m_dwDownloadedSize;
  state.tHead.tCurModule = m_tCurModule;
  state.vecDownload = m_vecDownload;
  state.vecAction = m_vecAction;
  for (const TUpgradeModuleInfo& m : m_vecDownload) {
    MT_LOG_DEBUG(kUpgradeModule, "[CMtUpgradeCtrl::SaveUpgradeStateToFile] achName: %s", m.achName);
    MT_LOG_DEBUG(kUpgradeModule, "[CMtUpgradeCtrl::SaveUpgradeStateToFile] dwSize: %d", m.dwSize);
  }
  const std::string path = UpgradeStateFilePath();
  // The state file's folder is made on first use.
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) (void)mtMakeDirs(path.substr(0, slash).c_str());
  if (path.empty() || !WriteUpgradeStateFile(path, state)) {
    MT_LOG_ERROR(kUpgradeModule, "[CMtUpgradeCtrl::SaveUpgradeStateToFile] open file failed ! \n");
  }
}

void CMtUpgradeCtrl::LoadUpgradeStateFromFile(uint32_t sn) {
  TUpgradeState state;
  const std::string path = UpgradeStateFilePath();
  const EmStateFileResult result = path.empty() ? EmStateFileResult::kOpenFailed : ReadUpgradeStateFile(path, state);
  if (result == EmStateFileResult::kOpenFailed) {
    // No file yet is the normal case of a first download.
    MT_LOG_INFO(kUpgradeModule, "[CMtUpgradeCtrl::SaveUpgradeStateToFile] open file failed ! \n");
    return;
  }
  if (result == EmStateFileResult::kRead && state.tHead.bInProgress != 0 && state.tHead.dwSn == sn) {
    m_bDownloadFullVer = state.tHead.bDownloadFullVer;
    m_bResumeDownload = state.tHead.bInProgress;
    m_dwDownloadedSize = state.tHead.dwDownloadedSize;
    m_dwTotalSize = state.tHead.dwTotalSize;
    m_tDownloadVer.m_dwSn = sn;
    m_tCurModule = state.tHead.tCurModule;
    m_vecDownload = std::move(state.vecDownload);
    m_vecAction = std::move(state.vecAction);
    return;
  }
  ClearResumeData();
}
