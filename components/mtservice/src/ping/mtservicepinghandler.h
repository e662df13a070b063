#pragma once
// The ping handler of the "pingtest" application (the server reachability
// test of the login subsystem). Stand-in: the singleton with its semaphore;
// it takes no message yet.

#include "mtabstractinstance/mtabstractinstance.h"
#include "zur/os.h"

class CMtServicePingHandler : public CAbstractMsgHandler {
 public:
  // Created on first use, without an owning instance.
  static CMtServicePingHandler* GetInstance();
  static bool Exists();
  // Deletes the handler and its semaphore.
  static void DestroyInstance();

  // Creates the semaphore ("ZurSemBCreate error\n" when that fails). 1
  // created; 0 not.
  int Init();
  ZurSemHandle GetSem() const { return m_hSem; }

 private:
  CMtServicePingHandler() : CAbstractMsgHandler(nullptr) {}
  ~CMtServicePingHandler() override;
  ZurSemHandle m_hSem = nullptr;
  static CMtServicePingHandler* s_pInstance;
};
