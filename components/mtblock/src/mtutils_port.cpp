// Port checks (bind tests, and the UDP socket tables) and the port manager.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "mtblock/mtblock.h"
#include "mtutils_port_internal.h"
#include "zur/log.h"
#include "zur/os.h"

namespace {

// One bit per port number; each check fills its own map.
class PortMap {
 public:
  PortMap() : bits_(65536 / 8, 0) {}
  void Set(unsigned port) {
    if (port < 65536) bits_[port / 8] |= static_cast<uint8_t>(1u << (port % 8));
  }
  bool Test(unsigned port) const { return port < 65536 && (bits_[port / 8] >> (port % 8)) & 1u; }

 private:
  std::vector<uint8_t> bits_;
};

// Reads the local ports of a /proc/net table; false when it cannot be read.
bool ReadSocketTable(const char* path, bool ipv4, PortMap* map) {
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return false;
  char line[512];
  if (std::fgets(line, sizeof line, f) == nullptr) {  // header line
    std::fclose(f);
    return false;
  }
  while (std::fgets(line, sizeof line, f) != nullptr) {
    int slot = 0;
    unsigned port = 0;
    if (ipv4) {
      unsigned addr = 0;
      if (std::sscanf(line, "%d: %08x:%04x", &slot, &addr, &port) == 3) map->Set(port);
    } else {
      char addr[33];
      if (std::sscanf(line, "%d: %32[0-9A-Fa-f]:%04x", &slot, addr, &port) == 3) map->Set(port);
    }
  }
  std::fclose(f);
  return true;
}

// 1 when a socket of `type` cannot bind the any-address on `port`, 0 when
// it can (or no socket could be made to tell). An IPv4 socket has
// SO_REUSEADDR switched off; an IPv6 one is left as made.
int BindAnyFails(int type, uint16_t port, int ipv4, const char* caller) {
  const int sock = socket(ipv4 ? AF_INET : AF_INET6, type | SOCK_CLOEXEC, 0);
  if (sock < 0) {
    ZurPrintf(1, 0, "[%s]call socket failed! nError->%d\n", caller, errno);
    return 0;
  }
  if (ipv4) {
    const int off = 0;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &off, sizeof off);
  }
  int rc;
  if (ipv4) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    rc = bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(port);
    rc = bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  close(sock);
  return rc != 0 ? 1 : 0;
}

int CheckUdpPort(uint16_t port, int ipv4) {
  PortMap map;
  if (ReadSocketTable(ipv4 ? "/proc/net/udp" : "/proc/net/udp6", ipv4 != 0, &map) && map.Test(port)) return 1;
  return mtIsUdpPortUsed(port, 1, ipv4);
}

}  // namespace

int mtIsUdpPortUsed(uint16_t port, int udp, int ipv4) {
  SockInit();
  return BindAnyFails(udp ? SOCK_DGRAM : SOCK_STREAM, port, ipv4, "mtIsUdpPortUsed");
}

// A TCP port is taken when the system's TCP table lists it as a local port
// (listening, connected or in TIME_WAIT); when the table does not list it or
// cannot be read, when a bind of the any-address without SO_REUSEADDR fails.
int mtCheckTcpPortUsedIn(const char* table, uint16_t port, int ipv4) {
  SockInit();
  PortMap map;
  if (ReadSocketTable(table, ipv4 != 0, &map) && map.Test(port)) return 1;
  return mtIsUdpPortUsed(port, 0, ipv4);
}

int mtCheckTcpPortUsed(uint16_t port, int ipv4) {
  return mtCheckTcpPortUsedIn(ipv4 ? "/proc/net/tcp" : "/proc/net/tcp6", port, ipv4);
}

int mtCheckUdpPortUsed(uint16_t port, int ipv4) { return CheckUdpPort(port, ipv4); }

int mtGetSysTcpPortUsed(uint8_t* /*portMap*/, int /*ipv4*/) { return 0; }

int mtGetSysUdpPortUsed(uint8_t* /*portMap*/, int /*ipv4*/) { return 0; }

int mtGetLastError() { return errno; }

// ---------------------------------------------------------------- CBindPortMgr
// Used from one task at a time (no lock), as the callers do.

CBindPortMgr& CBindPortMgr::Instance() {
  static CBindPortMgr* mgr = new CBindPortMgr();
  return *mgr;
}

CBindPortMgr::CBindPortMgr() : m_patSocket(new Slot[kSlots]) {
  for (int i = 0; i < kSlots; ++i) m_patSocket[i] = Slot{-1, 0, 0};
}

CBindPortMgr::~CBindPortMgr() {
  for (int i = 0; i < kSlots; ++i) {
    if (m_patSocket[i].inUse) CloseSocket(m_patSocket[i].sock);
  }
  delete[] m_patSocket;
}

int CBindPortMgr::GetFreeIndex() {
  if (m_patSocket == nullptr) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (!m_patSocket[i].inUse) return i;
  }
  return -1;
}

int CBindPortMgr::CloseSocket(int sock) { return sock >= 0 && close(sock) == 0 ? 1 : 0; }

int CBindPortMgr::BindSocket(int kind, uint16_t port) {
  if (m_patSocket == nullptr) {
    ZurPrintf(1, 0, "CBindPortMgr::BindSocket: m_patSocket is NULL!\n");
    return 0;
  }
  const int index = GetFreeIndex();
  if (index < 0) return 0;
  const int sock = socket(AF_INET, kind | SOCK_CLOEXEC, 0);
  if (sock < 0) {
    ZurPrintf(1, 0, "CBindPortMgr::BindSocket: INVALID_SOCKET\n");
    return 0;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(port);
  if (bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ZurPrintf(1, 0, "CBindPortMgr::BindSocket: bind %d failed\n", port);
    CloseSocket(sock);
    return 0;
  }
  m_patSocket[index] = Slot{sock, port, 1};
  if (kind == SOCK_STREAM) return listen(sock, 5) == 0 ? 1 : 0;
  return 1;
}

void CBindPortMgr::ReleasePort(uint16_t port) {
  if (m_patSocket == nullptr) return;
  for (int i = 0; i < kSlots; ++i) {
    if (m_patSocket[i].inUse && m_patSocket[i].port == port) {
      CloseSocket(m_patSocket[i].sock);
      m_patSocket[i] = Slot{-1, 0, 0};
      return;
    }
  }
}

int mtBindUdpPort(uint16_t port) { return CBindPortMgr::Instance().BindSocket(SOCK_DGRAM, port) == 1 ? 0 : 1; }

int mtReleasePort(uint16_t port) {
  CBindPortMgr::Instance().ReleasePort(port);
  return 1;
}
