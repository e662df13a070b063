#include "mtporttest/media_rpc.h"

#include "mtdsc/mtdsc.h"
#include "mtport/mediarpc.h"
#include "mtrpcserver/mtrpcserver.h"
#include "structcfg.pb.h"

namespace mtporttest {

bool StorePortCfg(const TPortCfg& cfg) {
  mt::TMTPortCfg record;
  record.set_is_used(cfg.random);
  record.set_tcp_base_port(cfg.tcpBase);
  record.set_udp_base_port(cfg.udpBase);
  return mtDscSetData("emMt_Cfg_Port", &record) == 0;
}

uint16_t StartMediaRpc(uint16_t firstPort) {
  MtPortUseRpcServer();
  RpcServerSetFirstPortForTest(firstPort);
  uint16_t port = 0;
  const int started = InitRpcServer(&port);
  RpcServerSetFirstPortForTest(kMtRpcServerFirstPort);
  if (started != 1 || port == 0) return 0;
  RPC_InitClient(port);
  return port;
}

void StopMediaRpc() {
  StopRpcServer();
  RpcServerSetMethodSet(nullptr);
  RpcClientForgetForTest();
}

}  // namespace mtporttest
