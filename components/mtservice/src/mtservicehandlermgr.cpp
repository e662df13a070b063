// The handler manager (the module chain) and the module table.

#include "mtservicehandlermgr.h"

#include "conf/mtserviceconfhandler.h"
#include "modules/mtserviceagenthandler.h"
#include "modules/mtservicecfghandler.h"
#include "modules/mtservicedcshandler.h"
#include "modules/mtservicediagnosehandler.h"
#include "modules/mtserviceimhandler.h"
#include "modules/mtserviceloginhandler.h"
#include "modules/mtservicemischandler.h"
#include "modules/mtservicemphandler.h"
#include "modules/mtservicerecordhandler.h"
#include "modules/mtserviceresthandler.h"
#include "modules/mtservicesechandler.h"
#include "modules/mtserviceupgradehandler.h"
#include "modules/mtservicevodhandler.h"
#include "mtserviceabstracthandler.h"
#include "sysctrl_forward.h"

namespace {

// How the table is filled: the getters in this order (the order of creation
// matters to the modules, not to the chain, which runs by index).
struct TMtModuleGetterRow {
  uint32_t index;
  CMtServiceAbstractHandler* (*get)(CAbstractIns* ins);
};
const TMtModuleGetterRow kMtModuleGetters[] = {
    {emMtModuleConf, [](CAbstractIns* ins) -> CMtServiceAbstractHandler* { return CMtServiceConfHandler::GetInstance(ins); }},
    {emMtModuleVod, [](CAbstractIns*) -> CMtServiceAbstractHandler* { return CMtServiceVodHandler::GetInstance(); }},
    {emMtModuleCfg, [](CAbstractIns*) -> CMtServiceAbstractHandler* { return CMtServiceCfgHandler::GetInstance(); }},
    {emMtModuleMp, [](CAbstractIns*) -> CMtServiceAbstractHandler* { return CMtServiceMpHandler::GetInstance(); }},
    {emMtModuleAgent, [](CAbstractIns*) -> CMtServiceAbstractHandler* { return CMtServiceAgentHandler::GetInstance(); }},
    {emMtModuleLogin, [](CAbstractIns* ins) -> CMtServiceAbstractHandler* { return CMtServiceLoginHandler::GetInstance(ins); }},
    {emMtModuleRecord, [](CAbstractIns*) -> CMtServiceAbstractHandler* { return CMtServiceRecordHandler::GetInstance(); }},
    {emMtModuleIm, [](CAbstractIns*) -> CMtServiceAbstractHandler* { return CMtServiceImHandler::GetInstance(); }},
    {emMtModuleRest, [](CAbstractIns* ins) -> CMtServiceAbstractHandler* { return CMtServiceRestHandler::GetInstance(ins); }},
    {emMtModuleUpgrade, [](CAbstractIns*) -> CMtServiceAbstractHandler* { return CMtServiceUpgradeHandler::GetInstance(); }},
    {emMtModuleDiagnose, [](CAbstractIns* ins) -> CMtServiceAbstractHandler* { return CMtServiceDiagnoseHandler::GetInstance(ins); }},
    {emMtModuleSysCtrl, [](CAbstractIns*) -> CMtServiceAbstractHandler* { return CMtServiceSysCtrlHandler::GetInstance(); }},
    {emMtModuleMisc, [](CAbstractIns*) -> CMtServiceAbstractHandler* { return CMtServiceMiscHandler::GetInstance(); }},
    {emMtModuleSec, [](CAbstractIns* ins) -> CMtServiceAbstractHandler* { return CMtServiceSecHandler::GetInstance(ins); }},
    {emMtModuleDcs, [](CAbstractIns*) -> CMtServiceAbstractHandler* { return CMtServiceDcsHandler::GetInstance(); }},
};
static_assert(std::size(kMtModuleGetters) == kMtServiceModuleNum);

}  // namespace

// ---------------------------------------------------------------- handler manager

CMtServiceMsgHandlerMgr* CMtServiceMsgHandlerMgr::s_pInstance = nullptr;

CMtServiceMsgHandlerMgr::CMtServiceMsgHandlerMgr() : CAbstractMsgHandler(nullptr) {}

CMtServiceMsgHandlerMgr::~CMtServiceMsgHandlerMgr() = default;

CMtServiceMsgHandlerMgr* CMtServiceMsgHandlerMgr::GetInstance() {
  if (s_pInstance == nullptr) s_pInstance = new CMtServiceMsgHandlerMgr();
  return s_pInstance;
}

bool CMtServiceMsgHandlerMgr::Exists() { return s_pInstance != nullptr; }

void CMtServiceMsgHandlerMgr::Init(CAbstractIns* ins) { CMtServiceModulesMgr::GetInstance()->InitModules(ins); }

void CMtServiceMsgHandlerMgr::Release() {
  if (CMtServiceModulesMgr::Exists()) CMtServiceModulesMgr::GetInstance()->ReleaseAll();
  if (s_pInstance == this) s_pInstance = nullptr;
  delete this;
}

uint32_t CMtServiceMsgHandlerMgr::HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  for (uint32_t i = 0; i < kMtServiceModuleNum; ++i) {
    CMtServiceAbstractHandler* module = CMtServiceModulesMgr::GetModule(i);
    if (module != nullptr && module->HandleMsg(msg, srcId, srcNode) == 1) return 1;
  }
  return 0;
}

int CMtServiceMsgHandlerMgr::HandleMsg(CMessage* msg) {
  for (uint32_t i = 0; i < kMtServiceModuleNum; ++i) {
    CMtServiceAbstractHandler* module = CMtServiceModulesMgr::GetModule(i);
    if (module != nullptr && module->HandleMsg(msg) == 1) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- module table

CMtServiceModulesMgr* CMtServiceModulesMgr::s_pInstance = nullptr;
CMtServiceAbstractHandler* CMtServiceModulesMgr::s_apModules[kMtServiceModuleNum] = {};

CMtServiceModulesMgr::~CMtServiceModulesMgr() = default;

CMtServiceModulesMgr* CMtServiceModulesMgr::GetInstance() {
  if (s_pInstance == nullptr) s_pInstance = new CMtServiceModulesMgr();
  return s_pInstance;
}

bool CMtServiceModulesMgr::Exists() { return s_pInstance != nullptr; }

CMtServiceAbstractHandler* CMtServiceModulesMgr::GetModule(uint32_t index) { return s_apModules[index]; }

void CMtServiceModulesMgr::SetModuleForTest(uint32_t index, CMtServiceAbstractHandler* module) {
  s_apModules[index] = module;
}

void CMtServiceModulesMgr::InitModules(CAbstractIns* ins) {
  for (const TMtModuleGetterRow& row : kMtModuleGetters) s_apModules[row.index] = row.get(ins);
  for (CMtServiceAbstractHandler* module : s_apModules) {
    if (module != nullptr) module->Init();
  }
}

void CMtServiceModulesMgr::ReleaseAll() {
  // Index 0, the configuration module, stays (with its maps) for a later start.
  for (uint32_t i = 1; i < kMtServiceModuleNum; ++i) {
    CMtServiceAbstractHandler* module = s_apModules[i];
    if (module == nullptr) continue;
    s_apModules[i] = nullptr;
    module->Exit();  // deletes the module
  }
  if (s_pInstance == this) s_pInstance = nullptr;
  delete this;
}
