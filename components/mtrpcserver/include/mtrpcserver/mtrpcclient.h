#pragma once
// The terminal service's calls to the media RPC server, over the shared
// client of RPC_InitClient (mtrpcserver.h). Records travel as base64 values
// holding their protobuf encoding. Before RPC_InitClient every call returns
// at once without traffic: 1 from the switch and dump calls, false from
// RPC_GetPort. A call waits for its reply at most kMtRpcClientReplyTimeoutMs;
// a call that fails, a fault and a result of 1 are logged under
// "MDL_RPCCLIENT".

#include <cstdint>

namespace mt {
class TNetAddr;
namespace port {
class TPort;
}
}  // namespace mt

// How long a call waits for its reply.
inline constexpr uint32_t kMtRpcClientReplyTimeoutMs = 5000;

// "GetPort": the ports of `key` (bV4 1: IPv4, 0: IPv6). True when *port was filled.
bool RPC_GetPort(const char* key, mt::port::TPort* port, int bV4);
// The switch calls: local address, destination, RTP (non-zero) or RTCP (0),
// source or null, mod address or null (and the option of the RTP/RTCP pair).
// 0 done, 1 failed.
int RPC_AddSwitch(const mt::TNetAddr* local, const mt::TNetAddr* dst, int bRtp, const mt::TNetAddr* src,
                  const mt::TNetAddr* mod);
int RPC_RemoveSwitch(const mt::TNetAddr* local, const mt::TNetAddr* dst, int bRtp, const mt::TNetAddr* src,
                     const mt::TNetAddr* mod);
int RPC_AddRtpRtcpSwitch(const mt::TNetAddr* local, const mt::TNetAddr* dst, int bRtp, const mt::TNetAddr* src,
                         const mt::TNetAddr* mod, int option);
int RPC_RemoveRtpRtcpSwitch(const mt::TNetAddr* local, const mt::TNetAddr* dst, int bRtp, const mt::TNetAddr* src,
                            const mt::TNetAddr* mod, int option);
// "AddDump" / "RemoveDump": 0 done, 1 failed (the server always answers 1).
int RPC_AddDump(const mt::TNetAddr* addr);
int RPC_RemoveDump(const mt::TNetAddr* addr);

// Debug-shell command (registered when the program loads).
int mtrpcclientver();
