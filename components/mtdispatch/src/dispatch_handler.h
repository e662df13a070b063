#pragma once
// The bus's handler: takes the subscription commands itself, posts the
// bus's reports to the service manager and hands every other message to the
// bus.

#include <cstdint>

#include "mtabstractinstance/mtlifecycle.h"

class CMtMsg;

inline constexpr uint32_t kDispatchKeepAliveTimer = 29412;
inline constexpr uint32_t kDispatchKeepAliveMs = 5000;
inline constexpr uint32_t kSysCtrlInsId = ZurMakeIID(kMtSysCtrlApp, 1);  // the service manager, instance 1
inline constexpr const char* kDispatchVersion = "mtdispatch-1.1.20140411";

class CMtDispatchMsgHandler : public CAbstractMsgHandler {
 public:
  // The singleton, created on the first call with `owner` (the instance
  // whose timers it uses) together with the bus.
  static CMtDispatchMsgHandler* Init(CInstance* owner);
  static CMtDispatchMsgHandler* GetInstance();
  static void Destroy();

  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  int HandleMsg(CMessage* msg) override;
  virtual void InitMsgHandlers();

  // Posts a report of the bus's instance straight to the service manager
  // (not through the bus), logging a failure under the report's step.
  void PostReport(const CMtMsg& msg, EmMtReport kind);

  // Dumps of the bus tables for the shell commands (run on the bus's task).
  enum : uint32_t {
    kDumpSessionTable = 1,  // mtshowsubstab
    kDumpSubsTable,         // mtshowsubs
    kDumpSubsOfMsg,         // mtshowsubstring: text = message name
    kDumpRecords,           // mtshowdisp: arg1 = 0 delivered, 1 failed
    kDumpSetRecordCount,    // mtsetdisprcount: arg1 = count
  };

 private:
  explicit CMtDispatchMsgHandler(CInstance* owner) : CAbstractMsgHandler(owner) {}

  uint32_t OnSubscribeCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUnSubscribeCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  void DumpSessionTable(const TMtDumpReq& req);
  void DumpSubsTable(const TMtDumpReq& req);
  void DumpSubsOfMsg(const TMtDumpReq& req);
  void DumpRecords(const TMtDumpReq& req);
  void DumpSetRecordCount(const TMtDumpReq& req);
  static const TMtDumpRoute<CMtDispatchMsgHandler> kDumps[];

  static const TMtMsgRoute<CMtDispatchMsgHandler> kRoutes[];
};
