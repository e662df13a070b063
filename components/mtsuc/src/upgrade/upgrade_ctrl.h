#pragma once
// CMtUpgradeCtrl: the one upgrade controller of the process. A run connects
// to the upgrade server through the connection library (ConnectSus), asks
// for the version recommended for this terminal, reports it and, on
// command, downloads it into a directory of the caller's: incrementally
// (the new module list "version.xml", then only the changed and added
// modules) when the previous module list is there, else the whole version
// file. A conference pauses a download; a lost connection or a restart is
// resumed from the upgrade state file.
//
// The commands run on the upgrade task, the connection's callbacks on the
// ConnectSus task: every entry holds one lock for its whole duration.
// Notifications go through the route of the check (UpgradePostMsg).
//
// The controller installs nothing and runs nothing it downloaded.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "connectsus/connectsus.h"
#include "upgrade/upgrade_files.h"

class CMtMsg;
namespace mt {
class TMTUpgradeClientInfo;
}

inline constexpr char kUpgradeModule[] = "MDL_UPGRADE";

// Run states.
enum EmUpgradeState : uint32_t {
  emUpgradeIdle = 0,
  emUpgradeConnecting = 1,
  emUpgradeConnected = 2,
  emUpgradeGetRecommend = 3,
  emUpgradeRecommendOk = 4,
  emUpgradeRecommendErr = 5,
  emUpgradeLoadXml = 6,
  emUpgradeCompare = 7,
  emUpgradeDownloading = 8,
  emUpgradeDownloadOk = 9,
  emUpgradeDownloadErr = 10,
};

// Upgrade error codes: 120000000 plus the number.
inline constexpr uint32_t kUpgradeErrBase = 120000000;
enum EmUpgradeErr : uint32_t {
  emUpgradeErrUnknown = 0,
  emUpgradeErrPath = 2,
  emUpgradeErrConnect = 4,
  emUpgradeErrDisk = 11,
  emUpgradeErrServerFull = 12,
  emUpgradeErrTimeout = 13,
  emUpgradeErrNotStarted = 14,
  emUpgradeErrNoFile = 15,
  emUpgradeErrNoVersion = 16,
  emUpgradeErrOem = 17,
  emUpgradeErrDns = 18,
};
constexpr uint32_t UpgradeErrCode(uint32_t number) { return kUpgradeErrBase + number; }
// The upgrade error number of a server error id (0 for an unknown one).
uint32_t UpgradeErrOfSusErr(uint32_t susErrId);

// Server states of Ev_MT_ServerState_Ntf.
inline constexpr uint32_t kUpgradeSrvTypeSus = 2;  // emSUS
inline constexpr uint32_t kSrvLoggingIn = 2;
inline constexpr uint32_t kSrvLoginSucc = 3;
inline constexpr uint32_t kSrvDisconnected = 5;

// The notification route: sends one bus message.
using UpgradeNotifyFn = int (*)(const CMtMsg& msg);

// What the controller calls of the connection library (and the free-space
// probe of the download directory). The process uses the library; tests may
// put a scripted connection in its place.
struct TUpgradeSusApi {
  bool (*init)(const TSusConnParam* conn, const TSusDevInfo* dev, MsgTranFunc msg, ConnectSusStateFunc state);
  bool (*close)();
  bool (*getOptimalVer)();
  bool (*loadAssignedVer)(uint32_t sn, const char* savePath);
  bool (*loadAssignedModule)(uint32_t sn, const char* moduleName, const char* savePath);
  // Bytes available to unprivileged users on the file system of the path;
  // null: statvfs.
  uint64_t (*freeSpace)(const char* path);
};
// Null: the connection library.
void UpgradeSetSusApi(const TUpgradeSusApi* api);
const TUpgradeSusApi& UpgradeSusApi();

// The callbacks the connection library is started with: they fetch the
// controller and forward.
void SusConnectStateCallback(int32_t connected);
void SusMsgTransCallback(uint32_t type, const void* data, uint16_t len);

class CMtUpgradeCtrl {
 public:
  static CMtUpgradeCtrl* GetInstance();

  // ---- commands (upgrade task)
  void CheckUpdate(const mt::TMTUpgradeClientInfo& info, UpgradeNotifyFn route, uint32_t getRecommend);
  void CancelUpdate();
  void StartDownload(const char* dir, uint32_t verSn);
  void CancelDownload();
  void OnChangeDownloadState(bool inConf);
  void ResumeUpgrade(int32_t reason);

  // ---- callbacks (ConnectSus task)
  void OnSusConnectStateChanged(int32_t connected);
  void HandleSusMsg(uint32_t type, const void* data, uint16_t len);

  uint32_t GetState();
  // Back to the state of a new process (the tests' runs start from it).
  void ResetForNewProcess();

  // ---- files (upgrade_ctrl_files.cpp)
  bool LoadMoudleInfoFromXmlFile(const char* path, std::vector<TUpgradeModuleInfo>& list);
  void SaveUpgradeStateToFile(uint32_t inProgress);
  void LoadUpgradeStateFromFile(uint32_t sn);

 private:
  CMtUpgradeCtrl();

  void GetRecommendOk(const void* data, uint16_t len);
  void GetRecommendErr(const void* data, uint16_t len);
  void LoadFileOk(const void* data, uint16_t len);
  void LoadFileErr(const void* data, uint16_t len);
  void LoadFileScheduleNtf(const void* data, uint16_t len);

  void DoStartDownload(const char* dir);
  void DealDownloadFullVer();
  void DownloadNextModule();
  void CompareModuleList();
  void CompleteDownload();
  void EndRun();
  void ResetUpgradeInfo();
  void ClearResumeData();
  uint32_t ConvertErrorCode(const void* data, uint16_t len);
  bool CheckDownloadedFileVer(const char* fileName, const char* version);

  void NotifyServerState(uint32_t state);
  void NotifyDownloadInfo(uint32_t errcode);
  void NotifyCheckResult(uint32_t code);
  void NotifyVersionInfo();
  void NotifyNamed(const char* name);
  void Send(const CMtMsg& msg);

  static void InitVerInfo(TSusVerInfo& ver);
  static void InitDevInfo(TSusDevInfo& dev);

  std::recursive_mutex m_mutex;
  uint32_t m_emUpgradeState = emUpgradeIdle;
  uint32_t m_bInConf = 0;
  uint32_t m_bGetRecommend = 1;
  TSusConnParam m_tConnParam{};
  TSusDevInfo m_tDevInfo{};
  std::string m_achFileDownloadPath;
  TSusVerInfo m_tRecommendVer{};
  TSusVerInfo m_tDownloadVer{};
  uint32_t m_bDownloadFullVer = 0;
  TUpgradeModuleInfo m_tCurModule{};
  std::vector<TUpgradeModuleInfo> m_vecNewModules;
  std::vector<TUpgradeModuleInfo> m_vecOldModules;
  std::vector<TUpgradeModuleInfo> m_vecDownload;
  std::vector<TUpgradeModuleAction> m_vecAction;
  uint32_t m_dwLastTotalPercent = 0;
  uint32_t m_dwLastCurPercent = 0;
  uint32_t m_dwTotalSize = 0;
  uint32_t m_dwDownloadedSize = 0;
  uint32_t m_bResumeDownload = 0;
  uint32_t m_emLastUpgradeType = 0;
  UpgradeNotifyFn m_pfNotify = nullptr;
};
