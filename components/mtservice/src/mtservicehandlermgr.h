#pragma once
// The handler manager and the module table of the terminal service.
//
// CMtServiceMsgHandlerMgr stands between the service instance and its fifteen
// modules: it offers each bus message and each timer expiry to modules 0 to
// 14 in table order and stops at the first that returns exactly 1.
// CMtServiceModulesMgr creates the modules (each a singleton of its own),
// initialises them, lets other code of the service fetch a sibling by index,
// and releases them at stop.
//
// Everything here runs on the one task of the "mtservice" application.

#include <cstddef>
#include <cstdint>

#include "mtabstractinstance/mtabstractinstance.h"

class CMtServiceAbstractHandler;

// Indexes of the module table.
enum EmMtServiceModule : uint32_t {
  emMtModuleCfg = 0,
  emMtModuleConf = 1,
  emMtModuleIm = 2,
  emMtModuleRest = 3,
  emMtModuleVod = 4,
  emMtModuleMp = 5,
  emMtModuleDiagnose = 6,
  emMtModuleAgent = 7,
  emMtModuleLogin = 8,
  emMtModuleUpgrade = 9,
  emMtModuleRecord = 10,
  emMtModuleSysCtrl = 11,
  emMtModuleMisc = 12,
  emMtModuleSec = 13,
  emMtModuleDcs = 14,
};
inline constexpr size_t kMtServiceModuleNum = 15;

class CMtServiceMsgHandlerMgr : public CAbstractMsgHandler {
 public:
  // The manager, created on first use.
  static CMtServiceMsgHandlerMgr* GetInstance();
  // Whether the manager exists now (tests).
  static bool Exists();

  // Creates and initialises the modules (CMtServiceModulesMgr::InitModules).
  void Init(CAbstractIns* ins);
  // Releases the module table when it exists, then deletes the manager.
  void Release();

  // Modules 0..14 in order, null entries skipped: 1 at the first module that
  // returns exactly 1, else 0.
  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  int HandleMsg(CMessage* msg) override;

  ~CMtServiceMsgHandlerMgr() override;

 private:
  CMtServiceMsgHandlerMgr();
  static CMtServiceMsgHandlerMgr* s_pInstance;
};

class CMtServiceModulesMgr {
 public:
  // The table object, created on first use.
  static CMtServiceModulesMgr* GetInstance();
  static bool Exists();

  // The module at index 0..14 (not checked), or null while it is not created.
  static CMtServiceAbstractHandler* GetModule(uint32_t index);

  // Fills the table through the modules' getters (indexes 1, 3, 8 and 13 get
  // the instance), in the order 1, 4, 0, 5, 7, 8, 10, 2, 3, 9, 6, 11, 12, 13,
  // 14; then runs Init of every entry in index order.
  void InitModules(CAbstractIns* ins);
  // Exits and clears entries 1..14, then deletes the table object. Entry 0
  // (configuration) is neither exited nor cleared: it stays for a later start.
  void ReleaseAll();

  virtual ~CMtServiceModulesMgr();

  // Test hook: puts a module into the table (null clears the entry).
  static void SetModuleForTest(uint32_t index, CMtServiceAbstractHandler* module);

 private:
  CMtServiceModulesMgr() = default;
  static CMtServiceModulesMgr* s_pInstance;
  static CMtServiceAbstractHandler* s_apModules[kMtServiceModuleNum];
};
