#pragma once
// The media RPC server started in the test process as the service manager
// starts it: the port configuration the pool reads stored first, the media
// methods handed to the server, the server started and the shared client
// pointed at it.
//
//   ASSERT_TRUE(mtporttest::StorePortCfg());  // the data store runs
//   const uint16_t port = mtporttest::StartMediaRpc();
//   ... RPC_GetPort(...), RPC_AddRtpRtcpSwitch(...) ...
//   mtporttest::StopMediaRpc();

#include <cstdint>

namespace mtporttest {

// emMt_Cfg_Port: fixed mode (every key a slice from the bases; nothing binds
// those ports) unless random.
struct TPortCfg {
  bool random = false;
  uint32_t tcpBase = 60010;
  uint32_t udpBase = 60040;
};
// Stores the port configuration in the running data store; true when stored.
bool StorePortCfg(const TPortCfg& cfg = {});

// MtPortUseRpcServer, InitRpcServer and RPC_InitClient. The server first
// tries firstPort: 0 takes a port the kernel picks at the first try, so the
// start neither retries nor waits; kMtRpcServerFirstPort runs the product's
// order (8000, then random ports 100 ms apart). Later starts try 8000 again.
// The port in use, or 0 when the server did not start (the client is then
// left as it was).
uint16_t StartMediaRpc(uint16_t firstPort = 0);

// Stops the server, takes the media methods off it and forgets the shared
// client: later RPC calls of the program send nothing rather than reach
// whatever listens on the old port.
void StopMediaRpc();

}  // namespace mtporttest
