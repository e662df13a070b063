// What the upgrade server's bytes reach in the terminal: the readers of its
// XML bodies (refusal, version) and the ConnectSus daemon's handling of a
// server message or a receive thread's report. The first byte picks the
// event, the rest is the body. The daemon runs outside its task here, as
// after an accepted registration (or during it, for the registration
// answers), without a node: its posts fail, which it logs.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "connectsus/connectsus_inst.h"
#include "connectsus/sus_protocol.h"
#include "connectsus/sus_xml.h"
#include "filetransfer/filetransfer.h"
#include "mtlogtest/fuzz_platform.h"
#include "zur/message.h"
#include "zurtest/task_stack.h"
#include "mtabstractinstance/mtapps.h"

// The task that parses the input in the program: the "ConnectSus"
// application reads the server's bodies.
MT_FUZZ_TASK_STACK(MtAppRow(kMtConnectSusApp).stackSize);

namespace {

void NoMsg(uint32_t, const void*, uint16_t) {}
void NoState(int32_t) {}

const uint16_t kEvents[] = {
    SUS_DEV_REG_ACK,
    SUS_DEV_REG_NACK,
    SUS_DEV_QUERY_RECOMMEND_VER_ACK,
    SUS_DEV_QUERY_RECOMMEND_VER_NACK,
    SUS_DEV_START_DOWNLOAD_ACK,
    SUS_DEV_START_DOWNLOAD_NACK,
    SUS_DEV_START_MODULE_ACK,
    SUS_DEV_START_MODULE_NACK,
    FT_UPLOAD_FILE_REQ,
    FT_RCV_PROGRESS_NTF,
    FT_RCV_RESULT_NTF,
    ZUR_DISCONNECT,
    CONSUS_SET_DOWNLOAD_PATH,
};

using App = zTemplate<CConnectSusInst, 1, CConnectSusData>;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  mtlogtest::FuzzPlatformUpQuietly();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint16_t event = kEvents[data[0] % (sizeof kEvents / sizeof kEvents[0])];
  const size_t len = size - 1 > 0xFFFF ? 0xFFFF : size - 1;
  std::vector<uint8_t> body(data + 1, data + 1 + len);

  // The readers on their own.
  uint32_t id = 0;
  (void)SusReadNackXml(body.data(), body.size(), &id);
  TSusVerInfo ver = SusEmptyVerInfo();
  (void)SusReadVerXml(body.data(), body.size(), &ver);

  // The daemon.
  static App* app = new App;
  CSusInitParam param{};
  param.pfMsgTran = &NoMsg;
  param.pfState = &NoState;
  std::strcpy(param.achSavePath, "/nonexistent/kernel.bin");
  const bool registering = event == SUS_DEV_REG_ACK || event == SUS_DEV_REG_NACK;
  app->daemIns.Adopt(param, 0, registering ? STATE_CONNECT : STATE_NORMAL);
  CMessage msg{};
  msg.event = event;
  msg.srcid = ZurMakeIID(kSusServerApp, 1);
  msg.length = static_cast<uint16_t>(body.size());
  msg.content = body.empty() ? nullptr : body.data();
  app->daemIns.DaemonInstanceEntry(&msg, app);
  return 0;
}
