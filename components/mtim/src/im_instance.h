#pragma once
// CMtImIns: the working instance of the IM service "im" (123, instance 1,
// 0x7B0001). Its start on the im task initialises the XMPP client with the
// relay's callback, registers the client's two log outputs, builds the
// handler manager and subscribes the handlers' names; the framework's
// reporting base then arms the keep-alive (timer 29412, every 5 s, logged
// in or not) and posts the start result {"im", 123, 5000} with the version
// "mtim-1.1.20140317". When the client refuses its initialisation (it takes
// one per process), the instance stays silent: no manager, no subscription,
// no report. Bus messages go to the manager; the names a handler took are
// kept, the last 50.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "mtabstractinstance/mtlifecycle.h"

class CMtImMsgHandlerMgr;

// The keep-alive timer of the service (Ev_Im_Timer_KeepAlive).
inline constexpr uint32_t kImKeepAliveTimer = 29412;
inline constexpr uint32_t kImKeepAliveMs = 5000;
inline constexpr size_t kImHistoryMax = 50;

class CMtImIns : public CMtReportingIns {
 public:
  CMtImIns();
  ~CMtImIns() override;

  // With 'c' (99): the history, oldest first, "byIdx: %d, event-id: %s \n"
  // a name; any other parameter prints nothing.
  void InstanceDump(uint32_t param) override;

  using CMtReportingIns::MessageProc;
  // 1 when a handler took the message (its name enters the history), else 0.
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;

  CMtImMsgHandlerMgr* HandlerMgr() { return m_pcMgr.get(); }
  const std::deque<std::string>& History() const { return m_dqHistory; }

 protected:
  uint32_t StartIns(uint32_t initParam) override;
  void StopIns() override;
  // Timers and dumps, offered to the handlers; 1.
  uint32_t EventProc(CMessage* msg) override;

 private:
  std::unique_ptr<CMtImMsgHandlerMgr> m_pcMgr;
  std::deque<std::string> m_dqHistory;
};

// The application's row.
extern const TMtComponentRow kImRow;
