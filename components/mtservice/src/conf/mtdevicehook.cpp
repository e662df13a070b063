// The service's device-message hook.

#include "conf/mtdevicehook.h"

#include <atomic>

namespace {

// Set from the host's (or a test's) task, read on the service's task.
std::atomic<MtDeviceMsgHook> g_deviceMsgHook{nullptr};

}  // namespace

void MtServiceSetDeviceMsgHook(MtDeviceMsgHook hook) { g_deviceMsgHook.store(hook, std::memory_order_release); }

void MtServiceHandDeviceMsg(const CMtMsg& msg) {
  const MtDeviceMsgHook hook = g_deviceMsgHook.load(std::memory_order_acquire);
  if (hook != nullptr) hook(msg);
}
