#include "mtcommon.h"

#include <cstring>
#include <mutex>

#include "mtapi_factory.h"

void IMtCommon::ClearInitRecords() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  std::memset(&m_tGmAndRandomNumTest, 0, sizeof m_tGmAndRandomNumTest);
  std::memset(&m_tKisServerInfo, 0, sizeof m_tKisServerInfo);
  std::memset(&m_tAiFuncCfgList, 0, sizeof m_tAiFuncCfgList);
  std::memset(&m_tAiFuncStatusList, 0, sizeof m_tAiFuncStatusList);
}

uint32_t CMtCommon::Init(void*) {
  InitFunctionObject();
  RegMsgHandlers();
  ClearInitRecords();
  return 0;
}

// Empties the message map; the kept records stay for the getters.
uint32_t CMtCommon::Exit() {
  ClearMsgHandlers();
  return 0;
}

uint32_t CMtCommon::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) {
  return QueryOwnInterface(IID_IMtCommon, iid, out);
}

IMtApiIF* NewMtCommon(void*) { return new CMtCommon; }
