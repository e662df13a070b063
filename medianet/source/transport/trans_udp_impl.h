#pragma once
// The UDP implementation of the transport: one datagram socket per
// instance, a list of instances, lookup of an instance by local port, and
// the instance dumps of the debug shell.

#include "source/transport/mnet_transport.h"

// The tag of a UDP instance block.
#define MNET_UDP_INS_TAG 0x890101u

// Registers the implementation "UDP" (idempotent): 0, -4 when the registry
// mutex cannot be made, or the registration's code.
s32 udp_trans_init();
mnet_transport_t* create_udp_ins(trans_create_option_t* opt);
mnet_transport_t* find_udp_ins(trans_create_option_t* opt);
s32 destroy_udp_ins(mnet_transport_t* t);
// The debug shell command "mndt": prints every UDP instance.
void mndt();
// The number of UDP instances.
u32 udp_trans_count();
