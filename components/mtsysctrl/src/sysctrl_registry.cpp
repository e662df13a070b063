// The registry of linked-in components and the load-directory setting.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "mtsysctrl/mtsysctrl.h"
#include "sysctrl_loadpath.h"
#include "zur/log.h"

CSysCtrlLoadLib* CSysCtrlLoadLib::GetInstance() {
  // Lives until the process ends.
  static CSysCtrlLoadLib* registry = new CSysCtrlLoadLib();
  return registry;
}

int CSysCtrlLoadLib::OnAdd(const char* alias, MtSrvStartFunc start, MtSrvEndFunc end) {
  if (alias == nullptr) {
    ZurPrintf(1, 0, "[CSysCtrlLoadLib::OnAdd]: SysAlias = NULL. So Exit. ");
    return 0;
  }
  const size_t len = strlen(alias);
  if (len == 0 || len > kMaxAliasLen) {
    ZurPrintf(1, 0, "[CSysCtrlLoadLib::OnAdd]: strlen(SysAlias) is unavaliable（ =0 or >%d ）. So Exit. ",
              static_cast<int>(kMaxAliasLen));
    return 0;
  }
  if (start == nullptr) {
    ZurPrintf(1, 0, "[CSysCtrlLoadLib::OnAdd]: StartFunc's Pointer = NULL. So Exit. ");
    return 0;
  }
  if (end == nullptr) {
    ZurPrintf(1, 0, "[CSysCtrlLoadLib::OnAdd]: EndFunc's Pointer = NULL. So Exit. ");
    return 0;
  }
  if (m_dwCount >= kMaxNum) {
    ZurPrintf(1, 0, "[CSysCtrlLoadLib::OnAdd]: The Number of binded Service > %d. So Exit. ",
              static_cast<int>(kMaxNum));
    return 0;
  }
  if (Find(alias) != nullptr) return 1;
  TEntry& entry = m_atEntry[m_dwCount];
  memcpy(entry.achAlias, alias, len);
  entry.achAlias[len] = '\0';
  entry.pStartFunc = start;
  entry.pEndFunc = end;
  ++m_dwCount;
  ZurPrintf(1, 0, "[CSysCtrlLoadLib::OnAdd]: achAlias = %s. \n", entry.achAlias);
  return 1;
}

const CSysCtrlLoadLib::TEntry* CSysCtrlLoadLib::Find(const char* alias) const {
  if (alias == nullptr) return nullptr;
  for (uint32_t i = 0; i < m_dwCount; ++i) {
    if (strcmp(m_atEntry[i].achAlias, alias) == 0) return &m_atEntry[i];
  }
  return nullptr;
}

void CSysCtrlLoadLib::Clear() {
  m_dwCount = 0;
  memset(m_atEntry, 0, sizeof(m_atEntry));
}

// ---------------------------------------------------------------- load directory

namespace {

std::mutex g_loadDirLock;
std::string g_loadDir;  // empty: loading from paths is off

}  // namespace

void MtSysCtrlSetLoadDir(const char* dir) {
  std::lock_guard<std::mutex> lock(g_loadDirLock);
  g_loadDir = dir != nullptr ? dir : "";
}

bool SysCtrlLoadDirEnabled() {
  std::lock_guard<std::mutex> lock(g_loadDirLock);
  return !g_loadDir.empty();
}

bool SysCtrlResolveLoadPath(const std::string& path, std::string* resolved) {
  std::string dir;
  {
    std::lock_guard<std::mutex> lock(g_loadDirLock);
    dir = g_loadDir;
  }
  if (dir.empty() || path.empty()) return false;
  char realDir[PATH_MAX];
  char realFile[PATH_MAX];
  if (realpath(dir.c_str(), realDir) == nullptr) return false;
  if (realpath(path.c_str(), realFile) == nullptr) return false;
  std::string prefix = realDir;
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  const std::string file = realFile;
  if (file.size() <= prefix.size() || file.compare(0, prefix.size(), prefix) != 0) return false;
  if (resolved != nullptr) *resolved = file;
  return true;
}
