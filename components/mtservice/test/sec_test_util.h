#pragma once
// The security module outlives every service of a test program, and call
// control reads its QT members and its authentication state: guards that give
// a test the module as it was made (QT off, nothing waiting, no call id, the
// 20-second guard stopped; the strong authentication idle, its timers
// stopped) at its start and leave it so at its end, whatever the test did or
// where it stopped. Also the steps the security tests share.
//
//   CallOutFixture f;            // the service runs
//   sectest::SecQtModeOn qtOn;   // QT calls from here on; cleared at the end
//   sectest::SecQtClear clear;   // or: only cleared
//   sectest::SecAuthClear auth;  // the strong authentication idle at the end
//   sectest::SetQtCallGuid("qt-call-9");
//   const std::string id = sectest::QtCallRequested(f.Ui(), f.Pa(), kSipByNumber);
//   ASSERT_NO_FATAL_FAILURE(sectest::StoreStrongAuthUnreadable());

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "modules/mtservicesechandler.h"
#include "mtabstractinstance/mtapps.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtmsg/msgnames.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

namespace sectest {

// True while the service runs the module's timers (a stopped service's
// timers ended with it).
inline bool SecTimersRun() {
  const TMtComponentRow* row = MtFindComponentRow(kMtServiceApp);
  return row != nullptr && MtComponentIsRunning(*row) && CMtServiceSecHandler::GetInstance()->GetOwner() != nullptr;
}

class SecQtClear {
 public:
  SecQtClear() { Clear(); }
  ~SecQtClear() { Clear(); }
  SecQtClear(const SecQtClear&) = delete;
  SecQtClear& operator=(const SecQtClear&) = delete;

  static void Clear() {
    CMtServiceSecHandler* sec = CMtServiceSecHandler::GetInstance();
    if (SecTimersRun()) sec->KillTimer(CMtServiceSecHandler::kQtPreCallTimer);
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

// The strong authentication back to idle (ResetStrongAuth: timer 29496
// stopped) and the peer's-call timer 29497 stopped, at the guard's start and
// end, while the service runs; a service that starts resets it itself.
class SecAuthClear {
 public:
  SecAuthClear() { Clear(); }
  ~SecAuthClear() { Clear(); }
  SecAuthClear(const SecAuthClear&) = delete;
  SecAuthClear& operator=(const SecAuthClear&) = delete;

  static void Clear() {
    if (!SecTimersRun()) return;
    CMtServiceSecHandler* sec = CMtServiceSecHandler::GetInstance();
    sec->ResetStrongAuth();
    sec->KillTimer(CMtServiceSecHandler::kStrongAuthCallTimer);
  }
};

// The QT call id the module keeps, as a strong authentication or an earlier
// exchange leaves it ("" none).
inline void SetQtCallGuid(const char* id) {
  CMtServiceSecHandler* sec = CMtServiceSecHandler::GetInstance();
  (void)std::snprintf(sec->m_achQtCallGuid, sizeof(sec->m_achQtCallGuid), "%s", id);
}

// The strong-authentication setting (emMt_Cfg_TEnableStrongAut) stored so
// that it cannot be read: a field tag without its value. Fatal failures
// when the store refuses it or it still reads.
inline void StoreStrongAuthUnreadable() {
  const std::string garbage(1, '\x08');
  ASSERT_EQ(mtDscSet("emMt_Cfg_TEnableStrongAut", reinterpret_cast<const uint8_t*>(garbage.data()),
                     static_cast<int>(garbage.size())),
            0);
  mt::TBOOL32 probe;
  ASSERT_NE(mtDscGetData("emMt_Cfg_TEnableStrongAut", &probe), 0) << "the setting must be unreadable";
}

// A QT exchange message of a call (TMtTerQtMsg): for a call, `callId`, of
// `type`, nothing else.
inline mt::TMtTerQtMsg QtCallMsg(const std::string& callId, mt::EmQtMsgType type) {
  mt::TMtTerQtMsg qt;
  qt.set_is_for_call(true);
  qt.set_call_id(callId);
  qt.set_msg_type(type);
  return qt;
}

// With QT calls on, the desktop side's make-call of `call` (TMtCallParam
// text) prepares the keys: the QT client is told to start (no body), and
// the service asks the protocol side for the peer's device id with one
// record, the plain request of the call's id. That call id ("" and a test
// failure when the request did not come so).
inline std::string QtCallRequested(mtbustest::FakePeer& ui, mtbustest::FakePeer& pa, const std::string& call) {
  ui.Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, svctest::FromText<mt::TMtCallParam>(call));
  ui.Expect(ev::Ev_MT_QtClientCreatSession_Start_Ntf).WithBodyCount(0);
  auto req = pa.Expect(ev::Ev_Mtpa_SendTerQtMsg_Cmd).From(svctest::kServiceIid).WithBodyCount(1);
  const auto* qt = req.Found() ? req.Msg().GetBody<mt::TMtTerQtMsg>(0) : nullptr;
  EXPECT_NE(qt, nullptr) << "no device-id request";
  if (qt == nullptr) return "";
  EXPECT_EQ(qt->SerializeAsString(), QtCallMsg(qt->call_id(), mt::emDevIdReq).SerializeAsString())
      << mtbustest::DescribeWhole(*qt);
  EXPECT_FALSE(qt->has_dev_id());
  return qt->call_id();
}

}  // namespace sectest
