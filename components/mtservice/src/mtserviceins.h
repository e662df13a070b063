#pragma once
// The instance of the terminal service application "mtservice" (131): every
// bus message and timer of the service arrives here, is logged, traced on
// demand, recorded in the history when a module took it, and handed to the
// handler manager (the fifteen modules).
//
// The debug-shell commands never touch the instance from the shell's task:
// they post a dump request (EV_MTINS_DUMP), which runs here, on the
// service's own task.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "mtabstractinstance/mtabstractinstance.h"

class CMtServiceIns : public CAbstractIns {
 public:
  static constexpr size_t kHistoryMax = 100;

  // Dump requests of the shell commands (TMtDumpReq.dumpId; arg1 is the
  // command's argument).
  enum : uint32_t {
    kDumpMsgTrace = 1,         // mtservicemsgtrace: the trace switch
    kDumpSetBackUp = 2,        // mtSetBackUp: the login module's switch of address server
    kDumpSetPlatform = 3,      // mtSetPlatform: the login module's keep-alive test
    kDumpDiagnoseDebug = 4,    // mtservicediagnosedebug: the diagnose module's switch
    kDumpTelSvrEvt = 5,        // the telnet server's event (arg1: its type) for the configuration module
    kDumpLastEvents = 99,      // mtservicelastevent: the history
  };

  CMtServiceIns();
  ~CMtServiceIns() override;

  // Builds the handler tree (CMtServiceMsgHandlerMgr::Init). 1.
  uint32_t InsInit(uint32_t initParam) override;
  // Releases the handler tree.
  void InsExit() override;
  // 1 when a module took the message (it enters the history), else 0.
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  // Platform events: the shell's dump requests (the instance's table, then
  // the modules'), then the modules' timers.
  uint32_t MessageProc(CMessage* msg) override { return ZurMessageProc(msg); }
  uint32_t ZurMessageProc(CMessage* msg);
  // Parameter 99 prints the history (on the service's task); any other
  // value does nothing.
  void InstanceDump(uint32_t param) override;

  // Prints "byIdx: %d, event-id: %s \n" per entry, oldest first.
  void PrintLastEvents() const;
  const std::deque<std::string>& GetHistory() const { return m_dqHistory; }
  uint8_t GetTrace() const { return m_byTrace; }

  // Instance 1 while it runs (between InsInit and InsExit); tests read it
  // while the bus is idle.
  static CMtServiceIns* Running();

  // The shell commands' handler: its dump table runs the requests.
  class CShellHandler : public CAbstractMsgHandler {
   public:
    explicit CShellHandler(CMtServiceIns* ins) : CAbstractMsgHandler(ins), ins_(ins) {}
    void Init();
    void DumpMsgTrace(const TMtDumpReq& req);
    void DumpSetBackUp(const TMtDumpReq& req);
    void DumpSetPlatform(const TMtDumpReq& req);
    void DumpDiagnoseDebug(const TMtDumpReq& req);
    void DumpTelSvrEvt(const TMtDumpReq& req);
    void DumpLastEvents(const TMtDumpReq& req);

   private:
    CMtServiceIns* ins_;
  };

 private:
  bool Traced(const std::string& name) const;


  std::deque<std::string> m_dqHistory;  // oldest first, at most kHistoryMax
  uint8_t m_byTrace = 0;                // tracing while it is 1
  CShellHandler m_cShell{this};
};
