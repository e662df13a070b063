#pragma once
// The console print routines of the dumps. The prints themselves are the
// log layer's mnet_printf and mnet_printf_error (common/mnet_log.h), each
// following its own destination setting (mnld_print, mnld_print_error); this
// adds the address printer and the byte swap the dumps use.

#include "common/mnet_log.h"
#include "common/mnet_types.h"
#include "source/common/mnet_netaddr.h"

// One line through mnet_printf: "    ipv4=%u.%u.%u.%u, port=%d\n" for an
// IPv4 address, "    ipv6=%02x%02x:...:%02x%02x, port=%d\n" with the sixteen
// bytes for an IPv6 one, the port in host order; "\n" for a null address or
// one of another kind.
void mnet_print_netaddr(const mnet_netaddr_t* address);

// The two bytes swapped.
u16 mnet_ntohs(u16 value);
