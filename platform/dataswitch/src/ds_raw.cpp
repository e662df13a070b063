// Raw send sockets and the hand-built IPv4/IPv6 UDP headers through which a
// copy leaves with the address of a modification endpoint as its source, and
// the Internet checksum (RFC 1071) they need.
//
// The raw sockets exist only when the setting allows them and the process may
// open them (CAP_NET_RAW); otherwise both stay -1 and the rules that would
// need them are refused when they are added.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ds_internal.h"

#ifndef IPV6_HDRINCL
#define IPV6_HDRINCL 36
#endif

void dsSetRawSendEnable(uint32_t on) { g_dsRawSendEnable = on ? 1 : 0; }

static int dsRawOpenOne(int family) {
  const int s = socket(family, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW);
  if (s < 0) {
    dsLog(DS_LOG_DBG, "raw send socket family[%d] not available (errno %d)\n", family, errno);
    return -1;
  }
  if (family == AF_INET6) {
    // IPPROTO_RAW already implies the header is ours; say so where the kernel asks.
    const int one = 1;
    (void)setsockopt(s, IPPROTO_IPV6, IPV6_HDRINCL, &one, sizeof(one));
  } else {
    const int one = 1;
    (void)setsockopt(s, IPPROTO_IP, IP_HDRINCL, &one, sizeof(one));
  }
  return s;
}

void dsOpenRawSockets(CSockSwitch* inst) {
  if (!inst) return;
  dsCloseRawSockets(inst);
  if (!g_dsRawSendEnable) return;
  inst->rawSock4 = dsRawOpenOne(AF_INET);
  inst->rawSock6 = dsRawOpenOne(AF_INET6);
}

void dsCloseRawSockets(CSockSwitch* inst) {
  if (!inst) return;
  if (inst->rawSock4 >= 0) close(inst->rawSock4);
  if (inst->rawSock6 >= 0) close(inst->rawSock6);
  inst->rawSock4 = -1;
  inst->rawSock6 = -1;
}

void dsFreeSendWork(CSockSwitch* inst) {
  if (inst) std::vector<uint8_t>().swap(inst->sendWork);
}

// ---------------------------------------------------------------------------
// Checksum. Words are summed as they lie in memory (host order), which RFC
// 1071 shows gives the right bytes once the complement is stored back the
// same way; an odd last byte is the first byte of a word padded with zero.

static uint32_t dsRawFold(uint64_t s) {
  while (s >> 16) s = (s & 0xFFFF) + (s >> 16);
  return static_cast<uint32_t>(s);
}

uint32_t dsInetChecksum(const void* data, uint32_t len, uint32_t sum) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint64_t s = sum;
  if (!p) return sum;
  while (len >= 2) {
    uint16_t w;
    memcpy(&w, p, 2);
    s += w;
    p += 2;
    len -= 2;
  }
  if (len) {
    uint8_t last[2] = {*p, 0};
    uint16_t w;
    memcpy(&w, last, 2);
    s += w;
  }
  return dsRawFold(s);
}

int dsInetChecksumPieces(const iovec* pieces, uint32_t count, uint32_t* sum) {
  uint32_t s = *sum;
  int carry = -1;  // the odd last byte of the previous piece
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = static_cast<const uint8_t*>(pieces[i].iov_base);
    size_t n = pieces[i].iov_len;
    if (!p || n == 0) return 0;
    if (carry >= 0) {
      const uint8_t pair[2] = {static_cast<uint8_t>(carry), p[0]};
      s = dsInetChecksum(pair, 2, s);
      carry = -1;
      ++p;
      --n;
    }
    s = dsInetChecksum(p, static_cast<uint32_t>(n & ~static_cast<size_t>(1)), s);
    if (n & 1) carry = p[n - 1];
  }
  if (carry >= 0) {
    const uint8_t last = static_cast<uint8_t>(carry);
    s = dsInetChecksum(&last, 1, s);
  }
  *sum = s;
  return 1;
}

uint16_t dsInetChecksumFinish(uint32_t sum) {
  return static_cast<uint16_t>(~dsRawFold(sum) & 0xFFFF);
}

// ---------------------------------------------------------------------------
// Headers.

static void dsRawPut16(uint8_t* p, uint16_t hostValue) {
  const uint16_t n = htons(hostValue);
  memcpy(p, &n, 2);
}

int dsRawHdrBuild(TDSRawHdr* h, const sockaddr_storage* src, const sockaddr_storage* dst) {
  memset(h, 0, sizeof(*h));
  if (!src || !dst || src->ss_family != dst->ss_family) return 0;
  if (src->ss_family == AF_INET) {
    const auto* s4 = reinterpret_cast<const sockaddr_in*>(src);
    const auto* d4 = reinterpret_cast<const sockaddr_in*>(dst);
    h->b[0] = 0x45;
    h->b[8] = 128;  // TTL
    h->b[9] = IPPROTO_UDP;
    memcpy(h->b + 12, &s4->sin_addr, 4);
    memcpy(h->b + 16, &d4->sin_addr, 4);
    memcpy(h->b + 20, &s4->sin_port, 2);
    memcpy(h->b + 22, &d4->sin_port, 2);
    h->len = 28;
    return 1;
  }
  if (src->ss_family == AF_INET6) {
    const auto* s6 = reinterpret_cast<const sockaddr_in6*>(src);
    const auto* d6 = reinterpret_cast<const sockaddr_in6*>(dst);
    h->b[0] = 0x60;
    h->b[6] = IPPROTO_UDP;
    h->b[7] = 32;  // hop limit
    memcpy(h->b + 8, &s6->sin6_addr, 16);
    memcpy(h->b + 24, &d6->sin6_addr, 16);
    memcpy(h->b + 40, &s6->sin6_port, 2);
    memcpy(h->b + 42, &d6->sin6_port, 2);
    h->len = 48;
    return 1;
  }
  return 0;
}

int dsRawHdrFill(TDSRawHdr* h, const iovec* pieces, uint32_t count) {
  if (h->len != 28 && h->len != 48) return 0;
  uint64_t data = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!pieces[i].iov_base || pieces[i].iov_len == 0) return 0;
    data += pieces[i].iov_len;
  }
  const uint64_t udpLen = data + 8;
  uint8_t* udp = h->b + (h->len == 28 ? 20 : 40);
  uint32_t sum = 0;
  if (h->len == 28) {
    if (data + 28 > 0xFFFF) return 0;
    dsRawPut16(h->b + 2, static_cast<uint16_t>(data + 28));
    sum = dsInetChecksum(h->b + 12, 8, 0);  // source and destination
  } else {
    if (udpLen > 0xFFFF) return 0;
    dsRawPut16(h->b + 4, static_cast<uint16_t>(udpLen));
    sum = dsInetChecksum(h->b + 8, 32, 0);
  }
  // Pseudo-header: protocol and UDP length (the zero bytes add nothing).
  uint8_t pseudo[4] = {0, IPPROTO_UDP, 0, 0};
  dsRawPut16(pseudo + 2, static_cast<uint16_t>(udpLen));
  sum = dsInetChecksum(pseudo, 4, sum);
  dsRawPut16(udp + 4, static_cast<uint16_t>(udpLen));
  udp[6] = udp[7] = 0;
  sum = dsInetChecksum(udp, 8, sum);
  if (count && !dsInetChecksumPieces(pieces, count, &sum)) return 0;
  uint16_t c = dsInetChecksumFinish(sum);
  if (c == 0) c = 0xFFFF;  // 0 would mean "no checksum"
  memcpy(udp + 6, &c, 2);
  return 1;
}

int dsSendPieces(int32_t instIdx, int32_t sock, const sockaddr_storage* to, TDSRawHdr* raw, const iovec* pieces,
                 uint32_t count, uint32_t* sent) {
  if (count > kDsSendMaxIov) return 0;
  iovec all[kDsSendMaxIov + 1];
  uint32_t n = 0;
  sockaddr_storage name = *to;
  if (raw) {
    if (!dsRawHdrFill(raw, pieces, count)) return -1;
    all[n++] = {raw->b, raw->len};
    if (name.ss_family == AF_INET6)
      reinterpret_cast<sockaddr_in6*>(&name)->sin6_port = 0;
    else
      reinterpret_cast<sockaddr_in*>(&name)->sin_port = 0;
  }
  for (uint32_t i = 0; i < count; ++i) all[n++] = pieces[i];
  msghdr msg{};
  msg.msg_name = &name;
  msg.msg_namelen = name.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  msg.msg_iov = all;
  msg.msg_iovlen = n;
  return SendDatamsg(instIdx, sock, &msg, 0, sent) ? 1 : 0;
}
