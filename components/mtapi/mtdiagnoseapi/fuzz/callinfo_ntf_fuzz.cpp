// An answer as the call- and terminal-information objects' handlers take it
// from a peer: the first byte picks one of the four bound names (port lists,
// codec statistics, run time, terminal record), the rest is the bus envelope
// (mt.TMessage) whose bodies the handler reads. After each answer the kept
// copies are read back and the statistics raised again, so a cache written
// past its counts shows too. The observer reads every byte it is handed;
// the inputs run on a stack as large as the API task's.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "mtabstractinstance/mtapps.h"
#include "mtapi/mtapi_diagnose.h"
#include "mtapitesting/fuzz_frame.h"
#include "mtcallinfo.h"
#include "mtmsg/msgnames.h"
#include "mtterminalinfo.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

// The handlers' names in the order the first byte picks them, with the
// object (0 call information, 1 terminal information) that binds each.
struct FuzzRoute {
  const char* name;
  int object;
};
constexpr FuzzRoute kRoutes[] = {
    {ev::Ev_MT_BLL_DiagnoseGetPortInfo_Rsp, 0},
    {ev::Ev_MT_BLL_CodecGetStatistic_Rsp, 0},
    {ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Rsp, 1},
    {ev::Ev_MT_BLL_DiagnoseGetTerInfo_Rsp, 1},
};

IMtCallInfo* g_call = nullptr;
IMtTerminalInfo* g_terminal = nullptr;

// The object as the factory makes it (its Init binds the map), asked for its
// interface; kept for the whole run, so the caches carry across inputs.
template <class I>
I* Make(const TMtApiGuid& clsid, const TMtApiGuid& iid) {
  IMtApiIF* obj = mtapitesting::MakeFuzzObject(&CreateDiagnoseObject, clsid, 0x6A0001);
  if (obj == nullptr) std::abort();
  I* p = mtapitesting::QueryFuzzInterface<I>(*obj, iid);
  if (p == nullptr) std::abort();
  obj->Release();
  return p;
}

// Every name an object binds is one of the table's, and the other way round.
void CheckRoutes(const IMtApiIF& obj, int object) {
  size_t mine = 0;
  for (const FuzzRoute& r : kRoutes) mine += r.object == object ? 1 : 0;
  const std::vector<std::string> bound = obj.GetMsgNames();
  if (bound.size() != mine) std::abort();
  for (const std::string& name : bound) {
    bool found = false;
    for (const FuzzRoute& r : kRoutes) found = found || (r.object == object && name == r.name);
    if (!found) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_call = Make<IMtCallInfo>(CLSID_CMtCallInfo, IID_IMtCallInfo);
  g_terminal = Make<IMtTerminalInfo>(CLSID_CMtTerminalInfo, IID_IMtTerminalInfo);
  CheckRoutes(*g_call, 0);
  CheckRoutes(*g_terminal, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMtMsg msg;
  if (!mtapitesting::DecodeFuzzInput(data, size, msg)) return 0;
  const FuzzRoute& route = kRoutes[data[0] % std::size(kRoutes)];
  msg.SetMsgId(route.name);
  if (route.object == 0) {
    (void)g_call->HandleMsg(&msg, 0, 0);
    auto ports = std::make_unique<TMTTotalUsedPort_Api>(g_call->GetPortInfo());
    (void)mtapitesting::ReadEveryByteObserver(0, ports.get(), nullptr, sizeof *ports, 0, 1);
    (void)g_call->NotifyCallStatisticsInfo();
  } else {
    (void)g_terminal->HandleMsg(&msg, 0, 0);
    const TTerminalInfo_Api ter = g_terminal->GetTerInfo();
    const uint32_t runTime = g_terminal->GetMTRunTime();
    (void)mtapitesting::ReadEveryByteObserver(0, &ter, &runTime, sizeof ter, sizeof runTime, 1);
  }
  return 0;
}
