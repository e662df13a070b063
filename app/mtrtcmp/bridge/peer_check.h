#pragma once
// Who holds the other end of a loopback connection. The bridge takes its node
// only from a socket of the process that started it (the stack): the socket
// is found by its two ends in the kernel's TCP tables, and the process by a
// descriptor of its own on that socket.

#include <sys/types.h>

#include <cstdint>

namespace mtrtcmpbridge {

// The inode of the TCP socket whose local end is localIp:localPort and whose
// remote end is remoteIp:remotePort (addresses in network order, ports in
// host order), from /proc/net/tcp or, as IPv4-mapped addresses, from
// /proc/net/tcp6; 0 when there is none.
uint64_t TcpSocketInode(uint32_t localIp, uint16_t localPort, uint32_t remoteIp, uint16_t remotePort);

// True when /proc/<pid>/fd holds a descriptor on the socket with this inode.
bool ProcessHoldsSocket(pid_t pid, uint64_t inode);

// True when the connection from peerIp:peerPort (network order, host order)
// to 127.0.0.1:listenPort is held at its other end by process pid.
bool PeerIsProcess(pid_t pid, uint32_t peerIp, uint16_t peerPort, uint16_t listenPort);

}  // namespace mtrtcmpbridge
