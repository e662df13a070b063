/*
 * Matches a connection's two ends against the kernel's text tables to get a socket inode, then
 * looks for that inode among the descriptor links of one process. Zero stands for "no socket"
 * throughout, so a table that does not open or a missing row ends as false in the final answer.
 * Nothing is kept between calls: each one reads /proc afresh and sees only that moment.
 */
#include "peer_check.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace mtrtcmpbridge {
namespace {

// An address of the table as the kernel prints it: each 32-bit word of the
// address as it lies in memory, in hexadecimal.
bool SameAddress(const char* hex, const void* addr, size_t size) {
  // The exact length, 8 digits for IPv4 or 32 for IPv6, keeps the 8-digit copies below inside the
  // text.
  if (std::strlen(hex) != size * 2) return false;
  for (size_t i = 0; i < size / 4; ++i) {
    char word_text[9] = {};
    std::memcpy(word_text, hex + i * 8, 8);
    char* end = nullptr;
    const unsigned long word = std::strtoul(word_text, &end, 16);
    if (end != word_text + 8) return false;
    uint32_t expected = 0;
    std::memcpy(&expected, static_cast<const unsigned char*>(addr) + i * 4, 4);
    if (word != expected) return false;
  }
  return true;
}

// Looks through one table; addr points at the local then the remote address
// (size bytes each).
uint64_t FindInTable(const char* path, const void* local, const void* remote, size_t size, uint16_t localPort,
                     uint16_t remotePort) {
  FILE* table = std::fopen(path, "re");
  if (table == nullptr) return 0;
  uint64_t found = 0;
  char line[512];
  (void)std::fgets(line, sizeof line, table);  // the heading
  while (found == 0 && std::fgets(line, sizeof line, table) != nullptr) {
    char local_hex[40] = {};
    char remote_hex[40] = {};
    unsigned local_port = 0;
    unsigned remote_port = 0;
    unsigned long long inode = 0;
    // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
    if (std::sscanf(line, " %*u: %39[0-9A-Fa-f]:%x %39[0-9A-Fa-f]:%x %*x %*s %*s %*s %*u %*u %llu", local_hex,
                    &local_port, remote_hex, &remote_port, &inode) != 5) {
      continue;
    }
    // A row with inode 0 has no owning socket to look for, and 0 would also read as "not found".
    if (inode != 0 && local_port == localPort && remote_port == remotePort &&
        SameAddress(local_hex, local, size) && SameAddress(remote_hex, remote, size)) {
      found = inode;
    }
  }
  std::fclose(table);
  return found;
}

in6_addr Mapped(uint32_t ip) {
  in6_addr a{};
  a.s6_addr[10] = 0xff;
  a.s6_addr[11] = 0xff;
  std::memcpy(&a.s6_addr[12], &ip, 4);
  return a;
}

}  // namespace

uint64_t TcpSocketInode(uint32_t localIp, uint16_t localPort, uint32_t remoteIp, uint16_t remotePort) {
  if (const uint64_t inode = FindInTable("/proc/net/tcp", &localIp, &remoteIp, 4, localPort, remotePort)) {
    return inode;
  }
  // An IPv4 connection made through an IPv6 socket is listed only in tcp6, as ::ffff:a.b.c.d.
  const in6_addr local6 = Mapped(localIp);
  const in6_addr remote6 = Mapped(remoteIp);
  return FindInTable("/proc/net/tcp6", &local6, &remote6, sizeof local6, localPort, remotePort);
}

bool ProcessHoldsSocket(pid_t pid, uint64_t inode) {
  if (pid <= 0 || inode == 0) return false;
  const std::string dir_path = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(dir_path.c_str());
  if (dir == nullptr) return false;
  const std::string wanted = "socket:[" + std::to_string(inode) + "]";
  bool held = false;
  while (!held) {
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    if (entry->d_name[0] == '.') continue;
    char target[64];
    const ssize_t n = readlinkat(dirfd(dir), entry->d_name, target, sizeof target);
    // readlinkat writes no terminator, so the length is compared first; a target cut at 64 bytes
    // is longer than any wanted text and cannot match.
    held = n > 0 && static_cast<size_t>(n) == wanted.size() && wanted.compare(0, wanted.size(), target, static_cast<size_t>(n)) == 0;
  }
  closedir(dir);
  return held;
}

bool PeerIsProcess(pid_t pid, uint32_t peerIp, uint16_t peerPort, uint16_t listenPort) {
  if (listenPort == 0) return false;
  // The ends are given as the peer sees them: for a peer on port 40000 and a listener on 5000, the
  // row has local 40000 and remote 5000. The accepted socket's row is the reverse and does not
  // match.
  const uint64_t inode = TcpSocketInode(peerIp, peerPort, htonl(INADDR_LOOPBACK), listenPort);
  return ProcessHoldsSocket(pid, inode);
}

}  // namespace mtrtcmpbridge
