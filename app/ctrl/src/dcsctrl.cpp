// CDcsCtrl (see dcsctrl.h).

#include "mtc/ctrl/dcsctrl.h"

#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "ctrlprint.h"
#include "mtapi/apistruct_structdcs.h"

// The cached operations queued for the model, and the task waiting on them.
struct CDcsCtrl::ReplayGate {
  std::mutex lock;
  std::condition_variable drained;
  size_t queued = 0;
  size_t queuedBytes = 0;
  bool passing = false;  // the model stalled: posts go on without waiting
  std::chrono::milliseconds stallBound{2000};
};

namespace dcsgate {

// The operation events the replay posts (8065 + oper, oper 0..22) that go to
// the serial queue (not 8071, on a concurrent queue, nor the unregistered
// 8081), and their cached flag as the delivered content holds it (a short
// content is none).
constexpr uint32_t kFirstOperation = 8065;
constexpr uint32_t kLastOperation = 8087;

bool IsCachedOperation(const MtApiEvent& ev) {
  if (ev.dwEventId < kFirstOperation || ev.dwEventId > kLastOperation) return false;
  if (ev.dwEventId == 8071 || ev.dwEventId == 8081) return false;
  constexpr size_t kFlagEnd = offsetof(TDCSOperContent_Api, dwReserved) + sizeof(TDCSOperContent_Api::dwReserved);
  if (ev.pData1 == nullptr || ev.dwLen1 < kFlagEnd) return false;
  decltype(TDCSOperContent_Api::dwReserved) flag{};
  std::memcpy(&flag, static_cast<const char*>(ev.pData1) + offsetof(TDCSOperContent_Api, dwReserved), sizeof flag);
  return flag != 0;
}

}  // namespace dcsgate

CDcsCtrl::CDcsCtrl() : m_replayGate(std::make_shared<ReplayGate>()) {
  RegisterTableHandlers();
  m_serialQueue = mtc::platform::DispatchQueue::serial("com.quorvan.mtc.DcsSerialQueue");
}

CDcsCtrl::~CDcsCtrl() = default;

void CDcsCtrl::SetReplayStallBound(std::chrono::milliseconds bound) {
  std::lock_guard<std::mutex> g(m_replayGate->lock);
  m_replayGate->stallBound = bound;
}

size_t CDcsCtrl::ReplayQueued() const {
  std::lock_guard<std::mutex> g(m_replayGate->lock);
  return m_replayGate->queued;
}

size_t CDcsCtrl::ReplayQueuedBytes() const {
  std::lock_guard<std::mutex> g(m_replayGate->lock);
  return m_replayGate->queuedBytes;
}

uint32_t CDcsCtrl::HandleMsg(const MtApiEvent& ev) {
  if (!dcsgate::IsCachedOperation(ev)) return CMtApiMsgHandler::HandleMsg(ev);
  ReplayGate& gate = *m_replayGate;
  const size_t bytes = size_t{ev.dwLen1} + ev.dwLen2;
  {
    std::unique_lock<std::mutex> g(gate.lock);
    const auto below = [&gate] {
      return gate.queued == 0 || (gate.queued < kReplayHighWater && gate.queuedBytes < kReplayHighWaterBytes);
    };
    if (gate.passing) {
      gate.passing = !below();
    } else if (!gate.drained.wait_for(g, gate.stallBound, below)) {
      gate.passing = true;
      mtc::ctrl::CtrlPrint("CDcsCtrl: %zu replayed operations wait for the whiteboard: the replay goes on without "
                           "waiting\n", gate.queued);
    }
    ++gate.queued;
    gate.queuedBytes += bytes;
  }
  const uint32_t taken = CMtApiMsgHandler::HandleMsg(ev);
  // The serial queue runs this right after the operation's own block: the
  // model has it then.
  m_serialQueue->async([gate = m_replayGate, bytes] {
    {
      std::lock_guard<std::mutex> g(gate->lock);
      --gate->queued;
      gate->queuedBytes -= bytes;
    }
    gate->drained.notify_all();
  });
  return taken;
}
