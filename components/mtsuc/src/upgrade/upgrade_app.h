#pragma once
// The upgrade component: the application "upgrade" (125), its instance, the
// bus posts and the debug commands. Started by UpgradeStart (mtsuc/start.h).
//
//   upgrade_app.cpp        UpgradeStart/UpgradeStop, CMtUpgradeInst, UpgradePostMsg;
//   upgrade_cmd.cpp        the debug-shell commands;
//   upgrade_handler.cpp    CMtUpgradeHandler and CProductTestUpgradeCtrl;
//   upgrade_ctrl.cpp       CMtUpgradeCtrl, the checks and downloads;
//   upgrade_ctrl_files.cpp the controller's module lists and state file;
//   upgrade_files.cpp      module-list parser, save paths, state-file format.

#include <cstdint>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtapps.h"

class CMtMsg;
class CMtUpgradeHandler;

inline constexpr uint32_t kUpgradeIid = MtAppInsId(kMtUpgradeApp, 1);  // 0x7D0001
inline constexpr uint32_t kUpgradePostTimeoutMs = 2000;
inline constexpr char kUpgradeVersion[] = "1.0";

// Both instances of the application: each owns one handler; the ordinary
// instance does the work.
class CMtUpgradeInst : public CAbstractIns {
 public:
  CMtUpgradeInst();
  ~CMtUpgradeInst() override;
  uint32_t InsInit(uint32_t initParam) override;
  void InsExit() override;
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  uint32_t MessageProc(CMessage* msg) override;

  // Ev_MT_Subscribe_Cmd with the names of kUpgradeSubscribed.
  void SubscribeMsg();

 private:
  CMtUpgradeHandler* m_pcHandler;
};

// The names the component subscribes, in order: the six commands, then the
// conference pause, which the terminal service notifies to its subscribers
// (without it a pause would never reach the controller).
extern const char* const kUpgradeSubscribed[7];

// Encodes the message into a buffer of its own (safe from the upgrade and
// the ConnectSus tasks at once) and posts it as EV_MTMSG to the bus
// (0x6B0001) from 0x7D0001, time-out 2000 ms. 1 posted; 0 when it did not
// encode (nothing posted) or the post failed.
int UpgradePostMsg(const CMtMsg& msg);

// Registers the ten debug commands (upgrade_cmd.cpp).
void UpgradeRegCommands();

// The application alone, created and quit (UpgradeStart creates it; the
// process keeps it until it ends, the tests quit it). 1 done.
int UpgradeStartApp();
int UpgradeStopApp();
