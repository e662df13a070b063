#pragma once
// The library's network address: a kind, the length of the socket address
// that follows, and the socket address in the platform's storage layout.

#include <sys/socket.h>

#include "common/mnet_types.h"

#define MNET_NETADDR_NONE 0
#define MNET_NETADDR_IPV4 1
#define MNET_NETADDR_IPV6 2

struct mnet_netaddr_t {
  u16 type;  // MNET_NETADDR_NONE, _IPV4 or _IPV6
  u16 len;   // the length of the socket address in addr: 16 (IPv4) or 28 (IPv6)
  struct sockaddr_storage addr;
};
