// The terminal service's external hook.

#include "conf/mtdevicehook.h"

#include <atomic>

namespace {

// Set from the host's (or a test's) task, read on the service's task.
std::atomic<MtDeviceMsgHook> g_msgHook{nullptr};
std::atomic<MtServiceHostHook> g_hostHook{nullptr};
std::atomic<MtServiceEventHook> g_eventHook{nullptr};

}  // namespace

void MtServiceRegHook(const TMtServiceHook* hook) {
  const TMtServiceHook copy = hook != nullptr ? *hook : TMtServiceHook{};
  g_msgHook.store(copy.pfMsgHook, std::memory_order_release);
  g_hostHook.store(copy.pfHostHook, std::memory_order_release);
  g_eventHook.store(copy.pfEventHook, std::memory_order_release);
}

void MtServiceSetDeviceMsgHook(MtDeviceMsgHook hook) { g_msgHook.store(hook, std::memory_order_release); }

void MtServiceHandDeviceMsg(const CMtMsg& msg) {
  const MtDeviceMsgHook hook = g_msgHook.load(std::memory_order_acquire);
  if (hook != nullptr) hook(msg, 0, 0);
}

bool MtServiceHasEventHook() { return g_eventHook.load(std::memory_order_acquire) != nullptr; }

bool MtServiceCallEventHook(uint32_t kind, void* data, uint32_t size) {
  const MtServiceEventHook hook = g_eventHook.load(std::memory_order_acquire);
  if (hook == nullptr) return false;
  hook(kind, data, size);
  return true;
}

void MtServiceHookCallEvent(uint32_t first, uint32_t second) {
  uint32_t words[2] = {first, second};
  (void)MtServiceCallEventHook(0, words, sizeof words);
}
