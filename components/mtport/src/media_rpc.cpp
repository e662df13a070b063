// The media methods the RPC server offers: the switch methods when the
// data-switch instance could be made, "GetPort" when the port pool could be
// started from the configuration.

#include <xmlrpcpp/XmlRpcServer.h>

#include <cstdio>

#include "dataswitch/dataswitch.h"
#include "enum.pb.h"
#include "mtcommon/mthelpers.h"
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

// Where no platform log file is open, the data switch opens its own: in the
// stack's log directory once the stack made its paths (an absolute path),
// never in whatever the working directory is.
void PointDataSwitchLogAtTheStack() {
  char dir[sizeof(TDSInitParam::LogPath)] = {};
  if (MtGetSysDirPath(mt::emMtPathLog, dir, sizeof dir, 1) != 1 || dir[0] != '/') return;
  TDSInitParam param{};
  std::snprintf(param.LogPath, sizeof param.LogPath, "%s", dir);
  std::snprintf(param.LogFile, sizeof param.LogFile, "%s", "dataswitch.log");
  (void)dsSetInitParam(&param);
}

void Install(XmlRpc::XmlRpcServer* server) {
  PointDataSwitchLogAtTheStack();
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
