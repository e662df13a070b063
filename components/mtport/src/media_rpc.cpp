// The media methods the RPC server offers: the switch methods when the
// data-switch instance could be made, "GetPort" when the port pool could be
// started from the configuration.

#include <xmlrpcpp/XmlRpcServer.h>

#include "mtlog/mtlog.h"
#include "mtport/mediarpc.h"
#include "mtrpcserver/mtrpcserver.h"
#include "rpc_methods.h"
#include "rtp_switch_mgr.h"

namespace media_rpc {

// The server's module (registered by InitRpcServer before it installs).
constexpr const char* kServerModule = "MDL_RPCSERVER";

// Made when the program loads; added to each new server, never deleted by it.
CAddSwitch g_addSwitch;
CRemoveSwitch g_removeSwitch;
CAddDump g_addDump;
CRemoveDump g_removeDump;
CAddRtpRtcpSwitch g_addRtpRtcpSwitch;
CRemoveRtpRtcpSwitch g_removeRtpRtcpSwitch;
CGetPortFunc g_getPort;

void Install(XmlRpc::XmlRpcServer* server) {
  if (CRtpSwitchMgr::Instance().Create()) {
    server->addMethod(&g_addSwitch);
    server->addMethod(&g_removeSwitch);
    server->addMethod(&g_addDump);
    server->addMethod(&g_removeDump);
    server->addMethod(&g_addRtpRtcpSwitch);
    server->addMethod(&g_removeRtpRtcpSwitch);
  } else {
    MT_LOG_ERROR(kServerModule, "[InitRpcServer]create dataswitch failed\n");
  }
  if (InitPort()) {
    server->addMethod(&g_getPort);
  } else {
    MT_LOG_ERROR(kServerModule, "[InitRpcServer]InitPort failed\n");
  }
}

// After the server task ended: no method runs on the instance any more.
void Release() { CRtpSwitchMgr::Instance().Destroy(); }

constexpr TRpcServerMethodSet kMethodSet = {&Install, &Release};

}  // namespace media_rpc

void MtPortUseRpcServer() { RpcServerSetMethodSet(&media_rpc::kMethodSet); }
