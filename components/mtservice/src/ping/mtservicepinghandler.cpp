// The ping handler of "pingtest" (stand-in).

#include "ping/mtservicepinghandler.h"

#include "mtlog/mtlog.h"
#include "mtservicelog.h"

CMtServicePingHandler* CMtServicePingHandler::s_pInstance = nullptr;

CMtServicePingHandler* CMtServicePingHandler::GetInstance() {
  if (s_pInstance == nullptr) s_pInstance = new CMtServicePingHandler();
  return s_pInstance;
}

bool CMtServicePingHandler::Exists() { return s_pInstance != nullptr; }

void CMtServicePingHandler::DestroyInstance() {
  CMtServicePingHandler* self = s_pInstance;
  s_pInstance = nullptr;
  delete self;
}

CMtServicePingHandler::~CMtServicePingHandler() {
  if (m_hSem != nullptr) (void)ZurSemDelete(m_hSem);
  m_hSem = nullptr;
}

int CMtServicePingHandler::Init() {
  if (m_hSem != nullptr) return 1;
  // ZurSemBCreate answers 1 when the semaphore was made.
  if (ZurSemBCreate(&m_hSem) != 1) {
    m_hSem = nullptr;
    MT_LOG_ERROR(kMdlMtService, "ZurSemBCreate error\n");
    return 0;
  }
  return 1;
}
