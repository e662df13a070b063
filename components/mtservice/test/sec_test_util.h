#pragma once
// The security module outlives every service of a test program, and call
// control reads its QT members: guards that give a test the module as it was
// made (QT off, nothing waiting, no call id, the 20-second guard stopped) at
// its start and leave it so at its end, whatever the test did or where it
// stopped.
//
//   CallOutFixture f;            // the service runs
//   sectest::SecQtModeOn qtOn;   // QT calls from here on; cleared at the end
//   sectest::SecQtClear clear;   // or: only cleared

#include <cstring>

#include "modules/mtservicesechandler.h"
#include "mtabstractinstance/mtapps.h"
#include "mtabstractinstance/mtlifecycle.h"

namespace sectest {

class SecQtClear {
 public:
  SecQtClear() { Clear(); }
  ~SecQtClear() { Clear(); }
  SecQtClear(const SecQtClear&) = delete;
  SecQtClear& operator=(const SecQtClear&) = delete;

  static void Clear() {
    CMtServiceSecHandler* sec = CMtServiceSecHandler::GetInstance();
    // The guard is the service's timer: only a running service has one (a
    // stopped service's timers ended with it).
    const TMtComponentRow* row = MtFindComponentRow(kMtServiceApp);
    if (row != nullptr && MtComponentIsRunning(*row) && sec->GetOwner() != nullptr) {
      sec->KillTimer(CMtServiceSecHandler::kQtPreCallTimer);
    }
    sec->m_bIsQtMode = 0;
    sec->m_bQtPreCallWaiting = 0;
    std::memset(sec->m_achQtCallGuid, 0, sizeof(sec->m_achQtCallGuid));
  }
};

// QT mode on for the guard's life, on a cleared module.
class SecQtModeOn {
 public:
  SecQtModeOn() { CMtServiceSecHandler::GetInstance()->m_bIsQtMode = 1; }
  SecQtModeOn(const SecQtModeOn&) = delete;
  SecQtModeOn& operator=(const SecQtModeOn&) = delete;

 private:
  SecQtClear clear_;  // made first, ends last
};

}  // namespace sectest
