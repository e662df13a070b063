#pragma once
// The data-conference (whiteboard) adapter: the whiteboard events, the board
// operations and their answers in arrival order on its serial queue, and the
// 47 whiteboard requests, each passed unchanged to its data-conference entry
// on session 1 with the entry's result handed back (0 sent; the file
// transfers answer 1 by design, their ends come as events 8121 and 8122).
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/dcsctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CDcsCtrl : public CMtApiMsgHandler {
 public:
  CDcsCtrl();
  ~CDcsCtrl() override;

#include "mtc/ctrl/gen/dcsctrl.inc"

 public:
  // A board's replay posts its cached operations (up to 65,536, a pencil
  // stroke's record 24 KB) from the HTTP stack's task as fast as it parses
  // them. The task waits while this many of them, or this many bytes, are
  // still queued for the model (one is always let through), so the queue
  // holds a bounded amount; a model that takes none for the stall bound is
  // passed by (nothing is dropped) until it drains below the marks again.
  static constexpr size_t kReplayHighWater = 256;
  static constexpr size_t kReplayHighWaterBytes = size_t{16} << 20;
  uint32_t HandleMsg(const MtApiEvent& ev) override;
  // The stall bound (2 s; tests make it short). Cached operations queued now.
  void SetReplayStallBound(std::chrono::milliseconds bound);
  size_t ReplayQueued() const;
  size_t ReplayQueuedBytes() const;

 private:
  struct ReplayGate;
  // Posts the result record of the first payload and, when its first integer
  // (the success flag) is nonzero and a second payload came, the record of the
  // second: 8047, 8048, 8051, 8052. 1.
  uint32_t PostAnswer(const MtApiEvent& ev, const char* result, size_t resultSize, const char* record,
                      size_t recordSize);

  std::shared_ptr<mtc::platform::DispatchQueue> m_serialQueue;  // "com.quorvan.mtc.DcsSerialQueue"
  std::shared_ptr<ReplayGate> m_replayGate;  // shared with the queued blocks that release it
};
