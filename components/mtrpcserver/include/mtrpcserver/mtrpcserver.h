#pragma once
// The media RPC server and client: an XML-RPC server on 127.0.0.1 (task
// "RpcServerTask", log module "MDL_RPCSERVER") and one process-wide XML-RPC
// client to it. The service manager starts the server and points the client
// at the port the server reports.
//
// Access: like the data store, the server answers only requests to the path
// "/RPC2/<token>", where <token> is a random text made by InitRpcServer and
// kept until StopRpcServer; RPC_InitClient gives it to the shared client.
// Other paths are answered with HTTP 403 and no method runs. The token is
// known in this process only (no file). Connections are bounded as the
// loopback server's defaults say (mtxmlrpc::TConnectionLimits).
//
// The media methods (the port pool and the media data switch) are not this
// library's: their owner hands a method set to RpcServerSetMethodSet before
// InitRpcServer, and InitRpcServer installs it on the server before the task
// starts.

#include <cstdint>
#include <string>

namespace XmlRpc {
class XmlRpcServer;
}

// The port the server tries first.
inline constexpr uint16_t kMtRpcServerFirstPort = 8000;

// The methods a component adds to the server. InitRpcServer calls install
// with the new server before the task starts (the method objects stay the
// component's and are only added: the server never deletes them);
// StopRpcServer calls release once the task has ended, before the server
// goes. Both run on the starting (stopping) thread.
struct TRpcServerMethodSet {
  void (*install)(XmlRpc::XmlRpcServer* server);
  void (*release)();
};
// Sets the method set the next InitRpcServer installs (null: none). The
// pointed-to record must outlive the server.
void RpcServerSetMethodSet(const TRpcServerMethodSet* set);

// Registers the log module and the debug commands, starts "RpcServerTask" and
// waits until it listens. The value in *port is not read: the task tries 8000
// first and, while a port is in use or cannot be bound, 10000 + a random
// number below 50000 after 100 ms, 20 tries in all.
// 1 and *port = the port in use; 0 when the semaphore, the token or the task
// cannot be made, no port could be bound (*port = 0), or the server already
// runs (*port = its port).
[[nodiscard]] int InitRpcServer(uint16_t* port);
// Ends the serving task (waiting for it as StopRpcServer does), closes the
// server's sockets and starts the task again (the token and the installed
// methods stay); it first tries the port in use before. 1 and *port = the
// port in use; 0 when the server is not started, the old task did not end
// in time (the server is then stopped) or no port could be bound.
int ReInitRpcServer(uint16_t* port);
// Ends the serving task and waits for it (at most 5 s), closes every socket,
// runs the method set's release and frees the server and its semaphores.
// A task that does not end in time (a method that never returns) is logged
// and left running with its server, which is freed by a later
// InitRpcServer or StopRpcServer once that task has ended (the release is
// not run for it); a later InitRpcServer starts anew. Safe to call when not
// started.
void StopRpcServer();
// The port the server listens on (0 when it does not).
uint16_t RpcServerPort();
// The access token of the started server ("" when none). In-process only:
// never log it.
std::string RpcServerAccessToken();

// Creates the shared client to 127.0.0.1 on the first call and points it at
// `port` on every call, with the server's current access token.
void RPC_InitClient(uint16_t port);
// The port the shared client calls (0 before RPC_InitClient).
uint16_t RpcClientPort();

// Tests only (programs that start the server in their own process).
// The port the next InitRpcServer tries first: 0 lets the kernel pick a free
// one at the first try (no retry, no wait); kMtRpcServerFirstPort again for
// the product's order. A restart still tries the port in use first.
void RpcServerSetFirstPortForTest(uint16_t port);
// Forgets the shared client, as before the first RPC_InitClient: later calls
// send nothing (for a test whose server is gone).
void RpcClientForgetForTest();

// Debug-shell commands (registered by InitRpcServer).
int mtrpcserverhelp();
int mtrpcserverver();
