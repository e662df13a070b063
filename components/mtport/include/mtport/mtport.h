#pragma once
// The media port pool: local TCP and UDP ports by key ("PORTS_RecvAud0",
// ...), in fixed mode (slices of ranges from configured bases) or random
// mode (fresh consecutive runs from 20000-65535, avoiding ports handed out
// and ports the system uses). Log module "MDL_PORT". Reached by the media
// RPC server's "GetPort" method.

#include <cstdint>

namespace mt::port {
class TPort;
}

// Registers the debug commands and initialises the pool's manager: random
// mode when bRandom is non-zero, else fixed ranges from the two bases.
// Returns 1.
int mtPortInit(int bRandom, uint16_t tcpBase, uint16_t udpBase);
// The ports of `key` for IPv4 (bV4 non-zero) or IPv6: 1 with *port filled,
// 0 when the key is unknown, a fixed range passes 65535 or no random run
// could be drawn (*port unchanged).
int mtGetPort(const char* key, mt::port::TPort* port, int bV4);
// Registers mtportshowrecord, mtportshowpool, mtportver and mtporthelp.
void mtPortRegCmd();
// Prints "wport=%d, bUdp=%d, bV4=%d, bUsed=%d" with the system's bind test.
void mtPortShowUsed(uint16_t port, int bUdp, int bV4);

// Debug-shell commands.
int mtportshowrecord();
int mtportshowpool();
int mtportver();
int mtporthelp();
