// The address printer of the dumps.

#include "source/common/mnet_print.h"

#include <netinet/in.h>

#include <cstring>

void mnet_print_netaddr(const mnet_netaddr_t* address) {
  if (address == nullptr) {
    mnet_printf("\n");
    return;
  }
  if (address->type == MNET_NETADDR_IPV4) {
    sockaddr_in in4;
    // Copied into a typed structure rather than cast; the type field alone selects the layout, and
    // len is not consulted.
    std::memcpy(&in4, &address->addr, sizeof(in4));
    u8 a[4];
    std::memcpy(a, &in4.sin_addr, sizeof(a));
    // The address bytes already lie in print order; the port needs ntohs.
    mnet_printf("    ipv4=%u.%u.%u.%u, port=%d\n", a[0], a[1], a[2], a[3], static_cast<int>(ntohs(in4.sin_port)));
    return;
  }
  if (address->type == MNET_NETADDR_IPV6) {
    sockaddr_in6 in6;
    std::memcpy(&in6, &address->addr, sizeof(in6));
    u8 a[16];
    std::memcpy(a, &in6.sin6_addr, sizeof(a));
    // All eight groups are printed in full, without the "::" shortening.
    mnet_printf(
        "    ipv6=%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x, port=%d\n", a[0], a[1],
        a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14], a[15],
        static_cast<int>(ntohs(in6.sin6_port)));
    return;
  }
  mnet_printf("\n");
}

// Swaps on any host, unlike the system's ntohs: 0x1234 becomes 0x3412.
u16 mnet_ntohs(u16 value) { return static_cast<u16>((value >> 8) | (value << 8)); }
