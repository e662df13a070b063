// A conference notification as the conference object's handlers take it
// from a peer: the first byte picks one of the 162 bound names, the rest is
// the bus envelope (mt.TMessage) whose bodies the handler reads. The
// observer reads every byte it is handed, so a payload cut short or laid
// out past its length shows under the sanitizers; the inputs run on a
// stack as large as the API task's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mtabstractinstance/mtapps.h"
#include "mtconf.h"
#include "mtmsg/mtmsg.h"
#include "mtvcapi.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

IMtApiIF* g_conf = nullptr;
std::vector<std::string>* g_names = nullptr;
volatile uint8_t g_sink = 0;

uint32_t ConfNtfFuzzObserver(uint32_t, const void* p1, const void* p2, uint32_t len1, uint32_t len2, uint16_t) {
  const auto* a = static_cast<const uint8_t*>(p1);
  const auto* b = static_cast<const uint8_t*>(p2);
  for (uint32_t i = 0; a && i < len1; ++i) g_sink = g_sink ^ a[i];
  for (uint32_t i = 0; b && i < len2; ++i) g_sink = g_sink ^ b[i];
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The conference object as the factory makes it (its Init binds the map);
  // kept for the whole run, so the cache grows and empties across inputs.
  if (CreateVcObject(CLSID_CMtConf, &g_conf, nullptr) != 0) return 1;
  g_conf->SetSessionInfo(0, 0x6E0001, 0, 0x830001, nullptr, nullptr, 0);
  g_conf->SetNotifyCallback(&ConfNtfFuzzObserver);
  g_names = new std::vector<std::string>(g_conf->GetMsgNames());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMtMsgMaxLen + 1 || g_names->empty()) return 0;
  CMtMsg msg;
  (void)msg.Decode(data + 1, uint16_t(size - 1));  // whatever was read is handled
  msg.SetMsgId((*g_names)[data[0] % g_names->size()]);
  (void)g_conf->HandleMsg(&msg, 0, 0);
  return 0;
}
