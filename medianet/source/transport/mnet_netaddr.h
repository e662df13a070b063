#pragma once
// The network address record of the media network library, shared by every
// layer: an address type (1 IPv4, 2 IPv6, 0 none), the length of the socket
// address that follows (16 for sockaddr_in, 28 for sockaddr_in6) and the
// socket address itself in the platform's storage (sockaddr_storage, 128
// bytes). Ports inside the socket address are in network order.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "common/mnet_types.h"

#define MNET_NETADDR_NONE 0
#define MNET_NETADDR_IPV4 1
#define MNET_NETADDR_IPV6 2
#define MNET_NETADDR_IPV4_LEN 16
#define MNET_NETADDR_IPV6_LEN 28

struct mnet_netaddr_t {
  u16 type;  // MNET_NETADDR_IPV4, MNET_NETADDR_IPV6 or MNET_NETADDR_NONE
  u16 len;   // bytes of the socket address in use
  sockaddr_storage addr;
};

// The mnet_netaddr_t type of a socket address: 1 for AF_INET, 2 for
// AF_INET6, 0 otherwise (and for null).
inline u16 mnet_sockaddr_type(const void* sa) {
  if (!sa) return MNET_NETADDR_NONE;
  sa_family_t family;
  std::memcpy(&family, static_cast<const u8*>(sa) + offsetof(struct sockaddr, sa_family), sizeof(family));
  if (family == AF_INET) return MNET_NETADDR_IPV4;
  if (family == AF_INET6) return MNET_NETADDR_IPV6;
  return MNET_NETADDR_NONE;
}

// The port of an address in host order; -1 for null and for an address
// whose type disagrees with its socket address's family (type 1 needs
// AF_INET, type 2 AF_INET6).
inline s32 mnet_netaddr_port(const mnet_netaddr_t* a) {
  if (!a) return -1;
  if (a->type == MNET_NETADDR_IPV4 && a->addr.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in*>(&a->addr)->sin_port);
  if (a->type == MNET_NETADDR_IPV6 && a->addr.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&a->addr)->sin6_port);
  return -1;
}

// Fills an address from a socket address of `len` bytes: the type from the
// family, the length as given (cut to the storage). 0, or -3 for null or an
// empty length.
inline s32 mnet_netaddr_from_sockaddr(mnet_netaddr_t* out, const void* sa, u32 len) {
  if (!out || !sa || len == 0) return MNET_EINVAL;
  std::memset(out, 0, sizeof(*out));
  if (len > sizeof(out->addr)) len = sizeof(out->addr);
  std::memcpy(&out->addr, sa, len);
  out->type = mnet_sockaddr_type(&out->addr);
  out->len = static_cast<u16>(len);
  return MNET_OK;
}

// Fills an address from a numeric IPv4 or IPv6 text and a host-order port.
// 0, or -3 for null or a text that is neither form.
s32 mnet_netaddr_set(mnet_netaddr_t* out, const char* ip, u16 port);
