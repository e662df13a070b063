#pragma once
// The record application "record" (128): the address book and the call
// records. One working instance, CMtRecordIns, hands every bus message to
// the handler manager, which offers it to the call-record handler first and
// to the address-book handler second.
//
// The manager and its two handlers are process-wide: they are made on first
// use and keep the address book and the call records in memory across a
// stop and a new start of the application (a new start does not reload; an
// address-book init does). Everything runs on the record task.

#include <cstdint>
#include <memory>

#include "mtabstractinstance/mtapps.h"
#include "mtabstractinstance/mtlifecycle.h"

class CMtCallRecordHandler;
class CMtLocalRosterHandler;

inline constexpr char kRecordModule[] = "MDL_RECORD";
inline constexpr char kRecordVersion[] = "mtrecord-1.1.20140620";
inline constexpr uint32_t kRecordIid = MtAppInsId(kMtRecordApp, 1);  // 0x800001
inline constexpr uint32_t kRecordKeepAliveTimer = 29412;
inline constexpr uint32_t kRecordKeepAliveMs = 5000;

// The application's row: start result {"record", 128, 5000,
// "mtrecord-1.1.20140620"}, a keep-alive every 5 s on timer 29412, and the
// end result (TBOOL32 false, TU32 128) when the application quits.
extern const TMtComponentRow kRecordRow;

class CMtRecordMsgHandlerMgr {
 public:
  // The manager, made (with both handlers) on first use.
  static CMtRecordMsgHandlerMgr& GetInstance();
  // Deletes the manager and its handlers, with everything they hold in
  // memory (process exit; a test's fresh start). The next GetInstance
  // makes new ones.
  static void Release();

  // Each handler subscribes its own names: the call records', then the
  // address book's.
  void SubscribeMsg();
  // The call-record handler first; when it does not take the message, the
  // address book's. 1 in every case.
  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int HandleMsg(CMessage* msg);

  CMtCallRecordHandler& CallRecords() { return *m_pcCallRecord; }
  CMtLocalRosterHandler& Roster() { return *m_pcLocalRoster; }

 private:
  CMtRecordMsgHandlerMgr();
  ~CMtRecordMsgHandlerMgr();
  friend struct std::default_delete<CMtRecordMsgHandlerMgr>;

  std::unique_ptr<CMtCallRecordHandler> m_pcCallRecord;
  std::unique_ptr<CMtLocalRosterHandler> m_pcLocalRoster;
};

class CMtRecordIns : public CMtReportingIns {
 public:
  using CMtReportingIns::MessageProc;
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;

 protected:
  // Subscribes both handlers' names.
  uint32_t StartIns(uint32_t initParam) override;
  // The address book's pages still waiting for the timer are dropped.
  void StopIns() override;
  uint32_t EventProc(CMessage* msg) override;
};

// The debug commands "mtrecordhelp" and "mtrecordver".
void RecordRegisterCommands();
void mtrecordhelp();
void mtrecordver();
