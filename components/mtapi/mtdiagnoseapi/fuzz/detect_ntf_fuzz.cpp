// An answer or notification as the detection and server-information
// objects' handlers take it from a peer: the first byte picks one of their
// 21 bound names (kNames, in the objects' registration order), the rest is
// the bus envelope (mt.TMessage) whose bodies the handler reads. The
// observer reads every byte it is handed, so a payload cut short or laid
// out past its length shows under the sanitizers; the inputs run on a stack
// as large as the API task's.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "mtabstractinstance/mtapps.h"
#include "mtapi/mtapi_diagnose.h"
#include "mtapitesting/fuzz_frame.h"
#include "mtdgns_ids.h"
#include "mtmsg/msgnames.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

// The server-information object's one name first, then the detection
// object's 20 (the corpus's first bytes index this table).
const char* const kNames[] = {
    ev::Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Rsp,  ev::Ev_MT_BLL_NetCaptureState_Ntf,
    ev::Ev_MT_BLL_ExportNetCapture_Rsp,        ev::Ev_MT_BLL_ExportLog_Rsp,
    ev::Ev_MT_BLL_BandwidthTestResult_Ntf,     ev::Ev_MT_BLL_ExportLogProgress_Ntf,
    ev::Ev_MT_BLL_OsdSnapshotBrowse_Ntf,       ev::Ev_MT_BLL_SyncTooltipBox_Ntf,
    ev::Ev_MT_BLL_GetNetCapFileList_Rsp,       ev::Ev_MT_BLL_GetCurCapStatus_Rsp,
    ev::Ev_MT_BLL_Diagnose_ServerTest_Ntf,     ev::Ev_MT_BLL_DiagnoseGetIsDbgCfgExist_Rsp,
    ev::Ev_MT_BLL_ExportNetCaptureProgress_Ntf, ev::Ev_MT_BLL_DeleteNetCapFile_Ntf,
    ev::Ev_MT_BLL_TermKeepMicrophoneInfo_Rsp,  ev::Ev_MT_BLL_ExportDiagInfo_Ntf,
    ev::Ev_MT_BLL_ExportDiagInfoProgress_Ntf,  ev::Ev_MT_BLL_GetPacketDurationTime_Rsp,
    ev::Ev_MT_BLL_ElectricFan_Ntf,             ev::Ev_MT_BLL_GetElectricFanTime_Rsp,
    ev::Ev_MT_BLL_UploadZip_Ntf,
};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];

IMtApiIF* g_server = nullptr;
IMtApiIF* g_detect = nullptr;

bool Binds(const IMtApiIF& o, const char* name) {
  for (const std::string& n : o.GetMsgNames())
    if (n == name) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The two objects as the factory makes them (their Init binds the maps);
  // kept for the whole run, so the kept states change across inputs.
  g_server = mtapitesting::MakeFuzzObject(&CreateDiagnoseObject, CLSID_CMtServerInfo);
  g_detect = mtapitesting::MakeFuzzObject(&CreateDiagnoseObject, CLSID_CMtDetect);
  if (g_server == nullptr || g_detect == nullptr) std::abort();
  // The table names what the maps bind, every name of both.
  if (!Binds(*g_server, kNames[0]) || g_server->GetMsgNames().size() != 1 ||
      g_detect->GetMsgNames().size() != kNameCount - 1)
    std::abort();
  for (size_t i = 1; i < kNameCount; ++i)
    if (!Binds(*g_detect, kNames[i])) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMtMsg msg;
  if (!mtapitesting::DecodeFuzzInput(data, size, msg)) return 0;
  const size_t at = data[0] % kNameCount;
  msg.SetMsgId(kNames[at]);
  (void)(at == 0 ? g_server : g_detect)->HandleMsg(&msg, 0, 0);
  return 0;
}
