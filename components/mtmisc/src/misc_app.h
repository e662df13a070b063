#pragma once
// The misc application "misc" (116): its one instance CMtMiscInst, which
// owns the component's handlers (misc_handlers.h), and the post every
// message of the component leaves through.
//
// The instance, its handlers and their timers run on the misc task; the
// bandwidth-test client's callback runs on the client's task and only posts
// (MiscPostMsg) and writes the data store.

#include <cstdint>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtapps.h"

class CMtMsg;

inline constexpr char kMiscModule[] = "MDL_MISC";
inline constexpr char kMiscVersion[] = "1.0";
inline constexpr uint32_t kMiscIid = MtAppInsId(kMtMiscApp, 1);  // 0x740001
// Each post encodes into a buffer of this size, owned by the call.
inline constexpr uint16_t kMiscEncodeBuf = 24576;

// Keep-alive timer of the instance (CMiscCommonHandler).
inline constexpr uint32_t MISC_TIMER_KEEPALIVE = 29412;
inline constexpr uint32_t kMiscKeepAliveMs = 15000;

class CMtMiscInst : public CAbstractIns {
 public:
  CMtMiscInst() = default;
  // Deletes the handlers.
  ~CMtMiscInst() override;
  CMtMiscInst(const CMtMiscInst&) = delete;
  CMtMiscInst& operator=(const CMtMiscInst&) = delete;

  // Starts the keep-alive timer and creates the handlers.
  uint32_t InsInit(uint32_t initParam) override;
  void InsExit() override {}
  // Bus messages and platform messages (timers) go to the handlers in list
  // order; the first that takes one ends the search: 1 taken, 0 not.
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  uint32_t MessageProc(CMessage* msg) override;
  // Creates CMiscCommonHandler, then CMiscBandWidthTestHandler.
  virtual void CreateHandlers();

  // Diagnostic print of the stored bandwidth result and the configured test
  // server.
  static void OnShowNdsResult();

 private:
  void DeleteHandlers();
  std::vector<CAbstractMsgHandler*> m_vecHandlers;
};

// Encodes msg into a buffer of kMiscEncodeBuf bytes of this call and posts
// it as EV_MTMSG from (116, 1) to the bus on the kernel node (0 in this
// process). True when posted; a message that does not encode or a failed
// post is logged and gives false. Callable from any task.
bool MiscPostMsg(const CMtMsg& msg);
