#pragma once
// The media RPC server as "RpcServerTask" serves it (private to the library,
// its tests and its fuzz target).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "mtxmlrpc/loopback_server.h"

// The server of an access token: its access path, request bodies of at most
// 64 KB, its log module and the introspection methods on.
std::unique_ptr<mtxmlrpc::CLoopbackRpcServer> MakeRpcServer(const std::string& token);

// Tests only: how long a stop or restart waits for the task to end, in
// platform ms (0: the normal 5 s again).
void RpcServerSetTaskEndWaitMsForTest(uint32_t ms);
// Tests only: waits at most waitMs (platform ms) for the tasks a stop gave up
// on to end and free their servers; how many are still running.
size_t RpcServerReapForTest(uint32_t waitMs);
